#include "services/chat_service.h"

#include "base/log.h"
#include "platform/clock.h"
#include "services/chat_rest_client.h"

#include <QUuid>
#include <functional>

namespace quorvel {

namespace {

void logFailure(const QString &what, const QString &error)
{
    qCWarning(lcChat).noquote() << QStringLiteral("[ChatService] ") + what + error;
}

qsizetype indexWhere(const QList<ChatMessage> &list, const std::function<bool(const ChatMessage &)> &matches)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (matches(list.at(i)))
            return i;
    return -1;
}

qsizetype indexOfKey(const QList<ChatMessage> &list, const QString &key)
{
    return indexWhere(list, [&key](const ChatMessage &m) { return m.idempotencyKey == key; });
}

qsizetype indexOfId(const QList<ChatMessage> &list, const QString &id)
{
    return indexWhere(list, [&id](const ChatMessage &m) { return m.id == id; });
}

} // namespace

QCoro::Task<void> ChatService::sendMessage(QString conversationId, QList<ChatEmbed> embeds,
                                           std::optional<QString> content)
{
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ChatMessage message;
    message.id = QStringLiteral("pending_") + key;
    message.conversationId = conversationId;
    message.authorId = memberId();
    message.content = std::move(content);
    message.embeds = std::move(embeds);
    message.createdAt = Clock::instance().nowUtc();
    message.idempotencyKey = key;
    message.sendState = MessageSendState::sending;
    // The last message and the counters wait for the server's copy.
    insertMessage(conversationId, message);
    notifyListeners();
    co_await sendMessageInternal(std::move(message));
}

QCoro::Task<void> ChatService::retrySend(QString conversationId, QString idempotencyKey)
{
    if (!messages_.contains(conversationId))
        co_return;
    QList<ChatMessage> &list = messages_[conversationId];
    const qsizetype at = indexOfKey(list, idempotencyKey);
    if (at < 0)
        co_return;
    // The same id and key, so the server can tell a repeat from a new message.
    const ChatMessage again = list.at(at).copyWith({.sendState = MessageSendState::sending});
    list[at] = again;
    notifyListeners();
    co_await sendMessageInternal(again);
}

QCoro::Task<void> ChatService::sendMessageInternal(ChatMessage message)
{
    // Once there is a socket, a ready one carries the message (MESSAGE_CREATE over a confirmed
    // subscription, with an acknowledgement deadline); until then every send goes by REST.
    QPointer<ChatService> self(this);
    const QString conversationId = message.conversationId;
    const QString key = message.idempotencyKey.value_or(QString());
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<ChatMessage> reply =
        co_await client->postMessage(conversationId, key, message.content, message.embeds);
    if (!self)
        co_return;

    if (reply.failed()) {
        logFailure(QStringLiteral("HTTP send failed: "), *reply.failure);
        markMessageFailed(conversationId, key);
    } else if (!reply.accepted()) {
        markMessageFailed(conversationId, key, reply.detail());
    } else if (messages_.contains(conversationId)) {
        QList<ChatMessage> &list = messages_[conversationId];
        const qsizetype at = indexOfKey(list, key);
        if (at >= 0) {
            const ChatMessage stored = *reply.value;
            list[at] = stored;
            // A copy of the stored message may have come in meanwhile without the key.
            for (qsizetype i = list.size() - 1; i >= 0; --i)
                if (i != at && list.at(i).id == stored.id)
                    list.removeAt(i);
            sortAndTrimConversation(list);
            refreshConversationLastMessage(conversationId);
        }
    }
    notifyListeners();
}

void ChatService::markMessageFailed(const QString &conversationId, const QString &idempotencyKey,
                                    const std::optional<QString> &reason)
{
    if (!messages_.contains(conversationId))
        return;
    QList<ChatMessage> &list = messages_[conversationId];
    const qsizetype at = indexOfKey(list, idempotencyKey);
    if (at < 0)
        return;
    // Without a reason the earlier error text stays.
    list[at] = list.at(at).copyWith({.sendError = reason, .sendState = MessageSendState::failed});
}

QCoro::Task<void> ChatService::editMessage(QString messageId, QString content)
{
    // With a ready socket this becomes MESSAGE_EDIT and waits for MESSAGE_UPDATED.
    QPointer<ChatService> self(this);
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<ChatMessage> reply = co_await client->editMessage(messageId, std::move(content));
    if (!self)
        co_return;
    if (reply.failed()) {
        logFailure(QStringLiteral("Edit failed: "), *reply.failure);
        co_return;
    }
    if (!reply.accepted())
        co_return;
    const ChatMessage edited = *reply.value;
    if (!messages_.contains(edited.conversationId))
        co_return;
    QList<ChatMessage> &list = messages_[edited.conversationId];
    const qsizetype at = indexOfId(list, messageId);
    if (at < 0)
        co_return;
    list[at] = edited;
    sortAndTrimConversation(list);
    refreshConversationLastMessage(edited.conversationId);
    notifyListeners();
}

QCoro::Task<void> ChatService::deleteMessage(QString messageId)
{
    // With a ready socket this becomes MESSAGE_DELETE and waits for MESSAGE_DELETED.
    QPointer<ChatService> self(this);
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<QString> reply = co_await client->deleteMessage(messageId);
    if (!self)
        co_return;
    if (reply.failed()) {
        logFailure(QStringLiteral("Delete failed: "), *reply.failure);
        co_return;
    }
    if (!reply.accepted())
        co_return;
    const QString conversationId = *reply.value;
    if (conversationId.isEmpty() || !messages_.contains(conversationId))
        co_return;
    QList<ChatMessage> &list = messages_[conversationId];
    const qsizetype at = indexOfId(list, messageId);
    if (at < 0)
        co_return;
    list[at] = list.at(at).copyWith({.deleted = true});
    refreshConversationLastMessage(conversationId);
    notifyListeners();
}

} // namespace quorvel
