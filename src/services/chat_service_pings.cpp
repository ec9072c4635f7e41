#include "services/chat_service.h"

#include "base/json_read.h"

#include <QRegularExpression>
#include <QSet>

namespace quorvel {

namespace {

// The normal form of a name: trimmed, lower case, one leading "@" dropped, white space runs as
// "_", and nothing but a-z, 0-9, "_", "." and "-".
QString normalizeMentionKey(const QString &name)
{
    QString key = name.trimmed().toLower();
    if (key.startsWith(QLatin1Char('@')))
        key.remove(0, 1);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9_.-]"));
    key.replace(spaces, QStringLiteral("_"));
    key.remove(outside);
    return key;
}

// An "@name" at the start or after a character that cannot be part of a name.
bool messageHasMention(const std::optional<QString> &content, const QSet<QString> &keys)
{
    if (!content || content->isEmpty() || keys.isEmpty())
        return false;
    static const QRegularExpression token(QStringLiteral("(^|[^A-Za-z0-9_.-])@([A-Za-z0-9_.-]+)"));
    for (auto it = token.globalMatch(*content); it.hasNext();) {
        const QString key = normalizeMentionKey(it.next().captured(2));
        if (!key.isEmpty() && keys.contains(key))
            return true;
    }
    return false;
}

// A quoted or replied message whose author is the user.
bool messageRepliesToUser(const QList<ChatEmbed> &embeds, const QString &userId)
{
    const QString id = userId.trimmed();
    if (id.isEmpty())
        return false;
    for (const ChatEmbed &e : embeds) {
        if (e.objectType != QLatin1String("quoted_message") && e.objectType != QLatin1String("reply_message"))
            continue;
        if (!e.snapshot)
            continue;
        const QString author = readAnyAsText(e.snapshot->value(QLatin1String("author_id"))).trimmed();
        if (!author.isEmpty() && author == id)
            return true;
    }
    return false;
}

} // namespace

void ChatService::setMentionKeys(const QStringList &keys)
{
    QStringList normalised;
    for (const QString &key : keys) {
        const QString k = key.trimmed().toLower();
        if (!k.isEmpty() && !normalised.contains(k))
            normalised.append(k);
    }
    // Compared as sets: the order keys arrive in means nothing.
    if (QSet<QString>(normalised.cbegin(), normalised.cend())
        == QSet<QString>(mentionKeys_.cbegin(), mentionKeys_.cend()))
        return;
    mentionKeys_ = normalised;
    recalculatePingCounts();
    notifyListeners();
}

bool ChatService::isOwnMessage(const ChatMessage &message) const
{
    const QString me = memberId();
    return !me.isEmpty() && message.authorId == me;
}

bool ChatService::isPingForUser(const ChatMessage &message) const
{
    if (isOwnMessage(message))
        return false;
    QSet<QString> keys;
    for (const QString &k : mentionKeys_) {
        const QString key = normalizeMentionKey(k);
        if (!key.isEmpty())
            keys.insert(key);
    }
    return messageHasMention(message.content, keys) || messageRepliesToUser(message.embeds, memberId());
}

void ChatService::recalculatePingCountForConversation(const QString &conversationId)
{
    ChatConversation *conversation = heldConversation(conversationId);
    if (!conversation)
        return;
    const QList<ChatMessage> list = messages_.value(conversationId);
    if (conversation->unreadCount <= 0 || list.isEmpty()) {
        conversation->pingCount = 0;
        return;
    }
    // Only the newest unread messages can be pings the member has not seen.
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
