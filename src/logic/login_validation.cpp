/*
 * Checks the fields of the sign-in form and cuts user names out of e-mail text. Each validator
 * returns at its first failing rule, so a field gets one message at a time. The functions hold no
 * state and can be called in any order.
 */
#include "logic/login_validation.h"

namespace quorvel {

namespace {

constexpr int kMinimumPasswordLength = 8;

} // namespace

std::optional<QString> validateIdentifier(const QString &identifier)
{
    // Trimming serves the test only: an identifier made of spaces fails, but the caller's text is
    // not changed.
    if (identifier.trimmed().isEmpty())
        return QStringLiteral("This Field is Required");
    return std::nullopt;
}

std::optional<QString> validatePassword(const QString &password, LoginMode mode)
{
    if (password.isEmpty())
        return QStringLiteral("This Field is Required");
    // Existing accounts may have older, shorter passwords; only new ones must be long enough.
    if (mode == LoginMode::createAccount && password.size() < kMinimumPasswordLength)
        return QStringLiteral("Password is Too Short! (Password must be 8 characters or longer.)");
    return std::nullopt;
}

std::optional<QString> validateConfirmation(const QString &confirmation, const QString &password)
{
    if (confirmation.isEmpty())
        return QStringLiteral("Please confirm your password");
    if (confirmation != password)
        return QStringLiteral("Passwords do not match");
    return std::nullopt;
}

QString usernameAfterSignIn(const std::optional<QString> &email, const QString &identifier)
{
    // An e-mail that is present but empty still wins over the identifier and gives an empty name.
    const QString source = (email ? *email : identifier).trimmed();
    const qsizetype at = source.indexOf(QLatin1Char('@'));
    return at >= 0 ? source.left(at) : source;
}

QString emailLocalPart(const QString &email)
{
    // Unlike usernameAfterSignIn(), this keeps surrounding spaces.
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at >= 0 ? email.left(at) : email;
}

} // namespace quorvel
