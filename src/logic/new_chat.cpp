/*
 * Prepares what a new-conversation sheet lists and what it returns. shownMembers labels, sorts and
 * filters the offered people through memberLabel, which memberSubtitle also uses to avoid showing
 * one name twice. The draft functions then turn the choice into a NewChatDraft, with
 * canCreateGroup as the one size rule behind both the button text and the group draft.
 */
#include "logic/new_chat.h"

#include <algorithm>

namespace quorvel::newchat {

QString memberLabel(const RosterMember &member)
{
    const QString username = member.username.trimmed();
    if (!username.isEmpty())
        return username;
    const QString displayName = member.displayName.trimmed();
    if (!displayName.isEmpty())
        return displayName;
    // An id shorter than 8 characters is used whole; an empty one gives an empty label.
    return member.id.left(8);
}

QString avatarLetter(const QString &label)
{
    return label.isEmpty() ? QStringLiteral("?") : label.left(1).toUpper();
}

std::optional<QString> memberSubtitle(const RosterMember &member)
{
    const QString displayName = member.displayName.trimmed();
    if (displayName.isEmpty() || displayName == memberLabel(member))
        return std::nullopt;
    return displayName;
}

QList<RosterMember> shownMembers(const QList<RosterMember> &offered, const QString &search)
{
    QList<std::pair<QString, RosterMember>> labelled;
    labelled.reserve(offered.size());
    for (const RosterMember &m : offered)
        labelled.append({memberLabel(m), m});
    // Labels are computed once before sorting; members with equal labels keep their offered order.
    std::stable_sort(labelled.begin(), labelled.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
    const QString needle = search.trimmed().toLower();
    QList<RosterMember> shown;
    for (const auto &[label, member] : labelled) {
        // An empty needle lets everyone through. The id can match only where it serves as the
        // label.
        if (needle.isEmpty() || label.toLower().contains(needle) || member.displayName.toLower().contains(needle))
            shown.append(member);
    }
    return shown;
}

bool canCreateGroup(qsizetype chosen) { return chosen >= kMinGroupMembers; }

QString groupButtonLabel(qsizetype chosen)
{
    return canCreateGroup(chosen) ? QStringLiteral("Create group chat") : QStringLiteral("Pick at least 2 usernames");
}

NewChatDraft directMessageDraft(const QString &memberId)
{
    return NewChatDraft{NewChatMode::directMessage, {memberId}, std::nullopt};
}

std::optional<NewChatDraft> groupChatDraft(const QSet<QString> &chosenIds, const QString &groupName)
{
    if (!canCreateGroup(chosenIds.size()))
        return std::nullopt;
    // The set's order is unspecified, so sorting makes the same choice give the same draft.
    QStringList ids(chosenIds.begin(), chosenIds.end());
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    const QString name = groupName.trimmed();
    return NewChatDraft{NewChatMode::groupChat, ids, name.isEmpty() ? std::nullopt : std::optional<QString>(name)};
}

} // namespace quorvel::newchat
