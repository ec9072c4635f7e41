/*
 * Holds the decisions of the chat page apart from its widgets: which conversation to open, whom to
 * offer for a new chat, and which names stand for the member. syncSelection returns an instruction
 * and changes nothing itself, so the caller has to carry it out. The keys and labels built from
 * the roster take the form that the mention and notification code looks up.
 */
#include "logic/chat_page.h"

#include "logic/chat_mentions.h"

namespace quorvel::chatpage {

namespace {

DateTime activityOf(const ChatConversation &conversation)
{
    // A conversation without messages counts from its creation, so a new one can be the latest.
    return conversation.lastMessage ? conversation.lastMessage->createdAt : conversation.createdAt;
}

bool listed(const QList<ChatConversation> &conversations, const QString &id)
{
    for (const ChatConversation &c : conversations)
        if (c.id == id)
            return true;
    return false;
}

} // namespace

bool usesTwoPanes(int availableWidth) { return availableWidth >= kTwoPaneMinWidth; }

std::optional<QString> pickDefaultConversation(const QList<ChatConversation> &conversations)
{
    const ChatConversation *latest = nullptr;
    for (const ChatConversation &c : conversations) {
        // Strictly later only: of equal times the first listed wins, as a stable sort would.
        if (!latest || activityOf(c) > activityOf(*latest))
            latest = &c;
    }
    return latest ? std::optional<QString>(latest->id) : std::nullopt;
}

SelectionChange syncSelection(const QList<ChatConversation> &conversations, const SelectionState &state)
{
    using Kind = SelectionChange::Kind;
    // Handled first because pickDefaultConversation has no value for an empty list, and its result
    // is dereferenced further down.
    if (conversations.isEmpty())
        return {state.selectedId ? Kind::clear : Kind::nothing, {}};
    // The current choice stays even when another conversation has newer activity, so an incoming
    // message does not move the reader.
    if (state.selectedId && listed(conversations, *state.selectedId))
        return {Kind::keep, {}};
    // Only one pane showing the list can do without an open conversation. If the selected one
    // vanishes while it fills the single pane, another takes its place.
    if (!state.showingList || state.wide) {
        if (state.rememberedId && listed(conversations, *state.rememberedId))
            return {Kind::open, *state.rememberedId};
        return {Kind::open, *pickDefaultConversation(conversations)};
    }
    // Returned here even when nothing was selected, so the caller must accept a clear without a
    // choice.
    return {Kind::clear, {}};
}

QString memberChatHandle(const RosterMember &member)
{
    const QString username = member.username.trimmed();
    if (!username.isEmpty())
        return username;
    return member.displayName.trimmed();
}

QList<RosterMember> newChatCandidates(const QList<RosterMember> &roster, const std::optional<QString> &ownUserId)
{
    QList<RosterMember> candidates;
    for (const RosterMember &m : roster) {
        // Without a known own id nobody is left out, and the member's own entry is offered too.
        if (ownUserId && m.id == *ownUserId)
            continue;
        if (!memberChatHandle(m).isEmpty())
            candidates.append(m);
    }
    return candidates;
}

QSet<QString> mentionKeys(const std::optional<QString> &email, const QString &username,
                          const std::optional<QString> &ownUserId, const QList<RosterMember> &roster)
{
    QSet<QString> keys;
    if (email && email->contains(QLatin1Char('@')))
        keys.insert(normalizeMentionKey(email->section(QLatin1Char('@'), 0, 0)));
    // A name with no permitted characters normalises to an empty key, which messageHasMention
    // ignores.
    if (!username.isEmpty())
        keys.insert(normalizeMentionKey(username));
    if (ownUserId && !ownUserId->isEmpty()) {
        for (const RosterMember &m : roster) {
            if (m.id != *ownUserId)
                continue;
            if (!m.username.isEmpty())
                keys.insert(normalizeMentionKey(m.username));
            if (!m.displayName.isEmpty())
                keys.insert(normalizeMentionKey(m.displayName));
            // Only the first entry with the member's id counts.
            break;
        }
    }
    return keys;
}

QHash<QString, QString> knownUserLabels(const QList<RosterMember> &roster)
{
    QHash<QString, QString> labels;
    for (const RosterMember &m : roster) {
        const QString label = m.displayName.isEmpty() ? m.username : m.displayName;
        if (!label.isEmpty())
            labels.insert(m.id, label);
    }
    return labels;
}

QString failureText(QString text)
{
    const QLatin1String prefix("Exception: ");
    const qsizetype at = text.indexOf(prefix);
    // The prefix is found anywhere, not just at the start: "Login: Exception: timed out" becomes
    // "Login: timed out".
    if (at >= 0)
        text.remove(at, prefix.size());
    return text;
}

} // namespace quorvel::chatpage
