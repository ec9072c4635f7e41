/*
 * Chooses the texts that stand for an account (card name, avatar letter, sign-in identifier) and
 * decides whether two sign-ins are the same account. The functions keep no state. Each works as a
 * chain of fallbacks that returns at the first usable value, so the order of the checks is the
 * order of preference.
 */
#include "logic/account_name.h"

#include "logic/login_validation.h"

namespace quorvel {

QString accountCardName(bool signedIn, const std::optional<QString> &email, const QString &username)
{
    if (signedIn && email)
        return emailLocalPart(*email);
    if (!username.isEmpty())
        return username;
    return QStringLiteral("Guest");
}

QString avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two UTF-16 units; keep it whole.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

bool isSameAccount(const std::optional<QString> &knownId, const std::optional<QString> &knownEmail,
                   const std::optional<QString> &newId, const std::optional<QString> &newEmail)
{
    const auto present = [](const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); };
    // Two present ids settle it even when they differ: equal e-mails under different ids still
    // give false. An id known on one side only, or one of blanks, falls through to the e-mails.
    if (present(knownId) && present(newId))
        return knownId->trimmed() == newId->trimmed();
    if (present(knownEmail) && present(newEmail))
        return knownEmail->trimmed().compare(newEmail->trimmed(), Qt::CaseInsensitive) == 0;
    return false;
}

QString signInAgainIdentifier(const std::optional<QString> &email, const QString &signInName,
                              const QString &accountUsername)
{
    if (email && !email->trimmed().isEmpty())
        return email->trimmed();
    if (!signInName.trimmed().isEmpty())
        return signInName.trimmed();
    return accountUsername.trimmed();
}

} // namespace quorvel
