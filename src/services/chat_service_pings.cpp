/*
 * Decides which messages are pings for the member and keeps the ping count of the held
 * conversations in line with that. Counts are derived from the cached messages and the unread
 * count, so a change of mention keys recomputes them before listeners hear of it.
 */
#include "services/chat_service.h"

#include "logic/chat_mentions.h"

#include <algorithm>

namespace quorvel {

void ChatService::setMentionKeys(const QStringList &names)
{
    QSet<QString> keys;
    for (const QString &name : names) {
        const QString key = normalizeMentionKey(name);
        if (!key.isEmpty())
            keys.insert(key);
    }
    if (keys == mentionKeys_)
        return;
    mentionKeys_ = keys;
    recalculatePingCounts();
    notifyListeners();
}

QStringList ChatService::mentionKeys() const
{
    QStringList keys(mentionKeys_.cbegin(), mentionKeys_.cend());
    keys.sort();
    return keys;
}

bool ChatService::isOwnMessage(const ChatMessage &message) const
{
    const QString me = memberId();
    // While no member id is known nothing is our own, not even a message whose author is empty
    // too.
    return !me.isEmpty() && message.authorId == me;
}

bool ChatService::isPingForUser(const ChatMessage &message) const
{
    if (isOwnMessage(message))
        return false;
    return messageHasMention(message.content, mentionKeys_) || messageRepliesToUser(message.embeds, memberId());
}

void ChatService::recalculatePingCountForConversation(const QString &conversationId)
{
    ChatConversation *conversation = heldConversation(conversationId);
    if (!conversation)
        return;
    const auto cached = messages_.constFind(conversationId);
    if (conversation->unreadCount <= 0 || cached == messages_.cend() || cached->isEmpty()) {
        conversation->pingCount = 0;
        return;
    }
    // Only the newest unread messages can be pings the member has not seen.
    const QList<ChatMessage> &list = *cached;
    // With 3 unread and 10 cached messages, indexes 7 to 9 are looked at; with 12 unread and 10
    // cached, all ten are. This relies on the list running from oldest to newest.
    const qsizetype n = std::min<qsizetype>(conversation->unreadCount, list.size());
    qint64 pings = 0;
    for (qsizetype i = list.size() - n; i < list.size(); ++i)
        if (isPingForUser(list.at(i)))
            ++pings;
    conversation->pingCount = pings;
}

void ChatService::recalculatePingCounts()
{
    for (qsizetype i = 0; i < conversations_.size(); ++i)
        recalculatePingCountForConversation(conversations_.at(i).id);
}

} // namespace quorvel
