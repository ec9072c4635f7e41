#include "services/chat_service.h"

#include <QSet>

namespace quorvel {

ChatService &ChatService::instance()
{
    static ChatService service;
    return service;
}

ChatService::ChatService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<void> ChatService::connectSocket() { co_return; }

QCoro::Task<void> ChatService::disconnectSocket()
{
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> ChatService::loadConversations() { co_return; }

void ChatService::setOnline(bool online)
{
    if (online == online_)
        return;
    online_ = online;
}

void ChatService::setMentionKeys(const QStringList &keys)
{
    QStringList normalised;
    for (const QString &key : keys) {
        const QString k = key.trimmed().toLower();
        if (!k.isEmpty() && !normalised.contains(k))
            normalised.append(k);
    }
    // Compared as sets: the order keys arrive in means nothing.
    if (QSet<QString>(normalised.cbegin(), normalised.cend()) == QSet<QString>(mentionKeys_.cbegin(), mentionKeys_.cend()))
        return;
    mentionKeys_ = normalised;
    Q_EMIT changed();
}

} // namespace quorvel
