#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// The two modes of the sign-in page.
enum class LoginMode { signIn, createAccount };

// Field rules of the sign-in form; each gives the field's message, or nothing when it passes.
std::optional<QString> validateIdentifier(const QString &identifier);
// Not trimmed: spaces count as characters of a password.
std::optional<QString> validatePassword(const QString &password, LoginMode mode);
std::optional<QString> validateConfirmation(const QString &confirmation, const QString &password);

// The user name a sign-in leaves behind: the account's e-mail, else the identifier as typed,
// trimmed, cut before the first "@". Empty means "leave the user name as it is".
QString usernameAfterSignIn(const std::optional<QString> &email, const QString &identifier);

// The part of an e-mail address before the first "@"; the whole text when it has none.
QString emailLocalPart(const QString &email);

} // namespace quorvel
