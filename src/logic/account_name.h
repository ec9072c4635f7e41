#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// The name on the account card: the e-mail's local part when signed in with a known e-mail,
// else the user name, else "Guest".
QString accountCardName(bool signedIn, const std::optional<QString> &email, const QString &username);

// The avatar's letter: the name's first character in upper case, "?" for an empty name.
QString avatarLetter(const QString &name);

// Whether a sign-in is the account a session on this device belongs to: the account ids decide
// when both are known, else the e-mail addresses (case aside); with neither it is not.
bool isSameAccount(const std::optional<QString> &knownId, const std::optional<QString> &knownEmail,
                   const std::optional<QString> &newId, const std::optional<QString> &newEmail);

// What the sign-in page is filled with to sign the same account in again: its e-mail address,
// else the name last signed in with on this device, else the account's user name on the
// server (each signs in). Never the display name, which the member may change.
QString signInAgainIdentifier(const std::optional<QString> &email, const QString &signInName,
                              const QString &accountUsername);

} // namespace quorvel
