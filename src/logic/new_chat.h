#pragma once

#include "models/roster_member.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// What the new-conversation sheet is for.
enum class NewChatMode { directMessage, groupChat };

// The sheet's result: the mode, the chosen user ids, and the group's name (trimmed; none when
// empty, and always none for a direct conversation).
struct NewChatDraft {
    NewChatMode mode = NewChatMode::directMessage;
    QStringList memberIds;
    std::optional<QString> groupName;

    bool operator==(const NewChatDraft &) const = default;
};

namespace newchat {

// How a member is listed: the user name, else the display name (both trimmed), else the first
// 8 characters of the id.
QString memberLabel(const RosterMember &member);
// The avatar's letter: the label's first character in upper case, "?" for an empty label.
QString avatarLetter(const QString &label);
// The line under the label: the display name when it is not empty and differs from the label.
std::optional<QString> memberSubtitle(const RosterMember &member);

// The offered members sorted by label (code-unit order, capitals first); with a search text
// (trimmed, case ignored) only those whose label or display name contains it.
QList<RosterMember> shownMembers(const QList<RosterMember> &offered, const QString &search);

// The group's create button: enabled from 2 chosen members.
inline constexpr int kMinGroupMembers = 2;
bool canCreateGroup(qsizetype chosen);
QString groupButtonLabel(qsizetype chosen);

NewChatDraft directMessageDraft(const QString &memberId);
// None with fewer than 2 chosen; else the ids in text order and the trimmed name.
std::optional<NewChatDraft> groupChatDraft(const QSet<QString> &chosenIds, const QString &groupName);

} // namespace newchat
} // namespace quorvel
