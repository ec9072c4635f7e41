/*
 * Takes an outgoing message from a local pending copy to sent or failed, and edits and deletes
 * stored ones. The copy is cached at once, then goes out as a socket frame if the socket serves
 * the session and the conversation is subscribed, and by REST otherwise. The idempotency key ties
 * the parts together: an ack, a REST reply, an error or the ack timer finds the cached message by
 * it. The service, the session and the cached lists can all change during a wait, so code that
 * goes on afterwards checks that the service exists and looks the message up again.
 */
#include "services/chat_service.h"
#include "services/chat_log.h"

#include "base/log.h"
#include "platform/clock.h"
#include "base/json_read.h"
#include "platform/timings.h"
#include "services/chat_rest_client.h"

#include <QJsonArray>
#include <QTimer>
#include <QUuid>
#include <functional>

namespace quorvel {

namespace {

// Gives the index of the first match, or -1. An index holds only until the list is sorted, trimmed
// or changed during a wait, so look it up again after any of these.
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

QCoro::Task<void> ChatService::sendMessage(SessionWork session, QString conversationId, QList<ChatEmbed> embeds,
                                           std::optional<QString> content)
{
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ChatMessage message;
    // A provisional id made from the key. The REST reply, or an ack that carries an id, puts the
    // server's id in its place.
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
    co_await sendMessageInternal(session, std::move(message));
}

QCoro::Task<void> ChatService::retrySend(SessionWork session, QString conversationId, QString idempotencyKey)
{
    // Checked first because operator[] would create an empty list for a conversation that is not
    // cached.
    if (!messages_.contains(conversationId))
        co_return;
    QList<ChatMessage> &list = messages_[conversationId];
    const qsizetype at = indexOfKey(list, idempotencyKey);
    // Only a failed message goes again: one sent, or on its way, has nothing to retry.
    if (at < 0 || list.at(at).sendState != MessageSendState::failed)
        co_return;
    // The same id and key, so the server can tell a repeat from a new message; the old error
    // no longer stands.
    ChatMessage again = list.at(at);
    again.sendState = MessageSendState::sending;
    again.sendError.reset();
    list[at] = again;
    notifyListeners();
    // The message is passed as a copy, as the reference into the cache may no longer hold once
    // this coroutine has waited.
    co_await sendMessageInternal(session, again);
}

QCoro::Task<void> ChatService::sendMessageInternal(SessionWork session, ChatMessage message)
{
    QPointer<ChatService> self(this);
    const QString conversationId = message.conversationId;
    const QString key = message.idempotencyKey.value_or(QString());
    // The message goes under the session it was written in, or not at all: never under a later one.
    if (socketServes(session)) {
        // waitForSubscription sends nothing itself, so the SUBSCRIBE has to be requested before
        // the wait.
        ensureConversationSubscription(conversationId);
        bool subscribed = subscribed_.contains(conversationId);
        if (!subscribed)
            subscribed = co_await waitForSubscription(conversationId, Timings::current().chatSubscribeWait);
        if (!self)
            co_return;
        // If the session ended during the wait, the message fails here and does not reach the REST
        // path below.
        if (!session.live()) {
            markMessageFailed(conversationId, key);
            co_return;
        }
        // The wait may have cost us the socket, so it is checked again. A refused or late
        // subscription falls through to REST with the same key, and the message does not fail for
        // that alone.
        if (subscribed && socketServes(session)) {
            QJsonObject d{{"conversation_id", conversationId}, {"idempotency_key", key}};
            if (message.content && !message.content->isEmpty())
                d.insert(QStringLiteral("content"), *message.content);
            if (!message.embeds.isEmpty()) {
                QJsonArray embeds;
                for (const ChatEmbed &e : std::as_const(message.embeds))
                    embeds.append(e.toJson());
                d.insert(QStringLiteral("embeds"), embeds);
            }
            // The timer is armed before the frame goes out, so an unanswered message does not stay
            // in the sending state. The REST path needs none, as its reply settles the message.
            scheduleAckTimeout(conversationId, key);
            sendFrame(QStringLiteral("MESSAGE_CREATE"), d);
            co_return;
        }
    }
    co_await postByRest(session, std::move(message));
}

// The reply has three outcomes. A failed request is logged and marks the message failed without a
// reason, a refusal passes the server's detail on as the error text, and an accepted reply
// replaces the pending copy with the stored message. Listeners are told once at the end, whichever
// it was.
QCoro::Task<void> ChatService::postByRest(SessionWork session, ChatMessage message)
{
    QPointer<ChatService> self(this);
    const QString conversationId = message.conversationId;
    const QString key = message.idempotencyKey.value_or(QString());
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<ChatMessage> reply =
        co_await client->postMessage(session, conversationId, key, message.content, message.embeds);
    if (!self)
        co_return;

    if (reply.failed()) {
        logChatFailure(QStringLiteral("HTTP send failed: "), *reply.failure);
        markMessageFailed(conversationId, key);
    } else if (!reply.accepted()) {
        markMessageFailed(conversationId, key, reply.detail());
    } else if (messages_.contains(conversationId)) {
        QList<ChatMessage> &list = messages_[conversationId];
        // Found by key only now, since the list may have changed while the request was out. If the
        // message is no longer cached, the reply changes nothing.
        const qsizetype at = indexOfKey(list, key);
        if (at >= 0) {
            const ChatMessage stored = *reply.value;
            // The stored copy takes its place before any removal, because removing an earlier
            // entry would shift this index. The loop below runs from the end so that the entries
            // still to be checked keep their indexes.
            list[at] = stored;
            // A copy of the stored message may have come in meanwhile without the key.
            for (qsizetype i = list.size() - 1; i >= 0; --i)
                if (i != at && list.at(i).id == stored.id)
                    list.removeAt(i);
            sortAndTrimConversation(conversationId);
            refreshConversationLastMessage(conversationId);
        }
    }
    notifyListeners();
}

void ChatService::scheduleAckTimeout(const QString &conversationId, const QString &idempotencyKey)
{
    // A retry reuses the key. An older timer left running would drop out of the map and could fail
    // the new attempt too early.
    cancelAckTimer(idempotencyKey);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, conversationId, idempotencyKey] {
        cancelAckTimer(idempotencyKey);
        // Only a message still waiting fails: a copy from the server (matched by its key) was
        // delivered, however it came.
        const QList<ChatMessage> list = messages_.value(conversationId);
        const qsizetype at = indexOfKey(list, idempotencyKey);
        if (at < 0 || !list.at(at).isPending())
            return;
        markMessageFailed(conversationId, idempotencyKey);
        notifyListeners();
    });
    ackTimers_.insert(idempotencyKey, timer);
    ackConversation_.insert(idempotencyKey, conversationId);
    timer->start(Timings::current().chatAckDeadline);
}

void ChatService::cancelAckTimer(const QString &idempotencyKey)
{
    // take gives null for an unknown key, so cancelling twice, or for a message that has no timer,
    // does nothing. onMessageNew relies on this when it passes the key of whatever message came
    // in.
    if (QTimer *timer = ackTimers_.take(idempotencyKey)) {
        timer->stop();
        // Deletion is put off because this also runs inside the timer's own timeout handler.
        timer->deleteLater();
    }
    ackConversation_.remove(idempotencyKey);
}

void ChatService::handleMessageAck(const QJsonObject &d)
{
    const QString key = readAnyAsText(d.value(QLatin1String("idempotency_key")));
    if (key.isEmpty())
        return;
    // The timer is stopped before the search, so an acknowledged message that is no longer cached
    // does not leave one running.
    cancelAckTimer(key);
    QString conversationId;
    // The conversation is found through the key alone, by searching the cached lists.
    for (const QString &id : std::as_const(cacheOrder_))
        if (indexOfKey(messages_.value(id), key) >= 0) {
            conversationId = id;
            break;
        }
    if (conversationId.isEmpty())
        return;
    QList<ChatMessage> &list = messages_[conversationId];
    const qsizetype at = indexOfKey(list, key);
    const QJsonValue idValue = d.value(QLatin1String("id"));
    const QString ackedId = readAnyAsText(idValue);
    // The server's copy can arrive before the ack and without our key, which leaves two entries.
    // With pending_k and m42 cached, an ack for key k and id m42 removes pending_k; without m42 in
    // the list, pending_k itself becomes m42 and counts as sent.
    const bool serverCopyThere = !ackedId.isEmpty()
        && indexWhere(list, [&](const ChatMessage &m) { return m.id == ackedId && m.idempotencyKey != key; }) >= 0;
    if (serverCopyThere) {
        list.removeAt(at);
    } else {
        // Without an id the message keeps the one it has: an empty id would match nothing later.
        ChatMessage::Changes changes{.sendState = MessageSendState::sent};
        if (!ackedId.isEmpty())
            changes.id = ackedId;
        list[at] = list.at(at).copyWith(changes);
    }
    sortAndTrimConversation(conversationId);
    refreshConversationLastMessage(conversationId);
    notifyListeners();
}

void ChatService::markMessageFailed(const QString &conversationId, const QString &idempotencyKey,
                                    const std::optional<QString> &reason)
{
    if (!messages_.contains(conversationId))
        return;
    QList<ChatMessage> &list = messages_[conversationId];
    const qsizetype at = indexOfKey(list, idempotencyKey);
    // Once acknowledged or matched by the server's copy, a message stays sent whatever is said
    // of its key later (a reply lost after the server stored it, an error about a repeat).
    if (at < 0 || list.at(at).sendState == MessageSendState::sent)
        return;
    // Without a reason the earlier error text stays.
    list[at] = list.at(at).copyWith({.sendError = reason, .sendState = MessageSendState::failed});
}

QCoro::Task<void> ChatService::editMessage(SessionWork session, QString messageId, QString content)
{
    // Over the socket nothing changes here until MESSAGE_UPDATED comes back.
    if (socketServes(session)) {
        sendFrame(QStringLiteral("MESSAGE_EDIT"), QJsonObject{{"message_id", messageId}, {"content", content}});
        co_return;
    }
    QPointer<ChatService> self(this);
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<ChatMessage> reply = co_await client->editMessage(session, messageId, std::move(content));
    if (!self)
        co_return;
    if (reply.failed()) {
        logChatFailure(QStringLiteral("Edit failed: "), *reply.failure);
        co_return;
    }
    // A refused edit leaves the cached message as it was.
    if (!reply.accepted())
        co_return;
    const ChatMessage edited = *reply.value;
    if (!messages_.contains(edited.conversationId))
        co_return;
    QList<ChatMessage> &list = messages_[edited.conversationId];
    // The reply says which conversation to look in, and the id asked for finds the entry, which
    // may have left the cache during the request.
    const qsizetype at = indexOfId(list, messageId);
    if (at < 0)
        co_return;
    list[at] = edited;
    // The whole entry was replaced by the server's version, so the order and the conversation's
    // last message are worked out again.
    sortAndTrimConversation(edited.conversationId);
    refreshConversationLastMessage(edited.conversationId);
    notifyListeners();
}

QCoro::Task<void> ChatService::deleteMessage(SessionWork session, QString messageId)
{
    // Over the socket nothing changes here until MESSAGE_DELETED comes back.
    if (socketServes(session)) {
        sendFrame(QStringLiteral("MESSAGE_DELETE"), QJsonObject{{"message_id", messageId}});
        co_return;
    }
    QPointer<ChatService> self(this);
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<QString> reply = co_await client->deleteMessage(session, messageId);
    if (!self)
        co_return;
    if (reply.failed()) {
        logChatFailure(QStringLiteral("Delete failed: "), *reply.failure);
        co_return;
    }
    if (!reply.accepted())
        co_return;
    // The request names only the message; the accepted reply carries the id of its conversation,
    // which is needed to find the cached list.
    const QString conversationId = *reply.value;
    if (conversationId.isEmpty() || !messages_.contains(conversationId))
        co_return;
    QList<ChatMessage> &list = messages_[conversationId];
    const qsizetype at = indexOfId(list, messageId);
    if (at < 0)
        co_return;
    // The entry stays in the list and is only flagged, so positions do not change and no sorting
    // is needed.
    list[at] = list.at(at).copyWith({.deleted = true});
    refreshConversationLastMessage(conversationId);
    notifyListeners();
}

} // namespace quorvel
