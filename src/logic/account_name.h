#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// The name on the account card: the e-mail's local part when signed in with a known e-mail,
// else the user name, else "Guest".
QString accountCardName(bool signedIn, const std::optional<QString> &email, const QString &username);

// The avatar's letter: the name's first character in upper case, "?" for an empty name.
QString avatarLetter(const QString &name);

} // namespace quorvel
