#pragma once

#include "models/chat_models.h"
#include "models/roster_member.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace quorvel::chatpage {

// Two panes (the list, then the open conversation) from this width on; the list pane's width.
inline constexpr int kTwoPaneMinWidth = 600;
inline constexpr int kListPaneWidth = 300;
bool usesTwoPanes(int availableWidth);

// The conversation with the latest activity (its last message's time, else its creation time);
// none for an empty list.
std::optional<QString> pickDefaultConversation(const QList<ChatConversation> &conversations);

// What the page knows when it lines its choice up with the conversation list.
struct SelectionState {
    std::optional<QString> selectedId;
    bool showingList = true; // one pane, at the list
    bool wide = false;
    std::optional<QString> rememberedId; // the last conversation chosen on any chat page
};

// What to do: keep the choice, open a conversation, clear the choice, or nothing at all.
struct SelectionChange {
    enum class Kind { keep, open, clear, nothing };
    Kind kind = Kind::nothing;
    QString conversationId; // for open

    bool operator==(const SelectionChange &) const = default;
};

// A listed choice stays. Otherwise, in two panes or away from the list, the remembered
// conversation (while listed) or the most recently active one opens; at the list in one pane
// the choice is cleared. An empty list clears a choice.
SelectionChange syncSelection(const QList<ChatConversation> &conversations, const SelectionState &state);

// The name by which a teammate is offered for a new chat: the trimmed user name, else the
// trimmed display name, else empty.
QString memberChatHandle(const RosterMember &member);
// Everyone but the member themself (when their id is known) with a chat handle.
QList<RosterMember> newChatCandidates(const QList<RosterMember> &roster, const std::optional<QString> &ownUserId);

// The member's mention keys, normalised: the e-mail's local part, the user name, and the user
// name and display name of their own roster entry.
QSet<QString> mentionKeys(const std::optional<QString> &email, const QString &username,
                          const std::optional<QString> &ownUserId, const QList<RosterMember> &roster);
// Display labels by user id: the display name, else the user name; members with neither are
// left out.
QHash<QString, QString> knownUserLabels(const QList<RosterMember> &roster);

// A failure's text as the page shows it: its first "Exception: " taken out.
QString failureText(QString text);

} // namespace quorvel::chatpage
