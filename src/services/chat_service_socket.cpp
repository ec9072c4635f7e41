/*
 * Turns connection events and server frames into changes to the cached messages, counters and
 * subscriptions, then tells the listeners. A ready socket starts with empty subscription state,
 * subscribes to the held conversations and, if a resume is pending, reports the newest messages it
 * knows. A conversation is pending from SUBSCRIBE until the server answers, and coroutines that
 * need the answer wait on objects kept per conversation. Whatever ends a subscription must also
 * complete those waiters, or they sit until their timeout.
 */
#include "services/chat_service.h"

#include "base/json_read.h"
#include "base/log.h"
#include "base/until_signal.h"
#include "platform/timings.h"
#include "services/chat_connection.h"
#include "services/chat_subscription_waiter.h"

#include <QJsonArray>
#include <QTimer>

namespace quorvel {

namespace {

void log(const QString &line) { qCWarning(lcChat).noquote() << QStringLiteral("[ChatService] ") + line; }

QString textOf(const QJsonObject &d, const char *key) { return readAnyAsText(d.value(QLatin1String(key))); }

} // namespace

void ChatService::sendFrame(const QString &op, const QJsonObject &d) { connection_->send(op, d); }

// ---- Connection events ----

void ChatService::onSocketReady()
{
    // Subscriptions end with the connection they were made on. Ids left over from the last one
    // would make ensureConversationSubscription skip the SUBSCRIBE.
    clearSubscriptionState();
    startRefreshLoop();
    for (const ChatConversation &c : std::as_const(conversations_))
        ensureConversationSubscription(c.id);
    // The active conversation may not be among the held ones. If it is, the pending mark turns
    // this second call into nothing.
    if (activeConversationId_)
        ensureConversationSubscription(*activeConversationId_);
    // Each cached conversation reports its newest message id as its position. One without such an
    // id is left out, and with no positions at all no frame is sent.
    if (connection_->resumePending()) {
        QJsonObject positions;
        for (auto it = messages_.cbegin(); it != messages_.cend(); ++it)
            if (const std::optional<QString> newest = latestRealMessageId(it.key()))
                positions.insert(it.key(), *newest);
        if (!positions.isEmpty())
            sendFrame(QStringLiteral("RESUME"), QJsonObject{{"positions", positions}});
    }
    notifyListeners();
}

void ChatService::onSocketLost()
{
    refreshTimer_->stop();
    clearSubscriptionState();
    notifyListeners();
}

void ChatService::onFrame(const QString &op, const QJsonObject &d)
{
    if (op == QLatin1String("SUBSCRIBED")) {
        const QString id = textOf(d, "conversation_id");
        if (id.isEmpty())
            return;
        // The sets are updated before the waiters complete, so code that resumes already finds the
        // id in subscribed_.
        pendingSubscriptions_.remove(id);
        subscribed_.insert(id);
        completeWaiters(id, true);
    } else if (op == QLatin1String("UNSUBSCRIBED")) {
        const QString id = textOf(d, "conversation_id");
        if (id.isEmpty())
            return;
        pendingSubscriptions_.remove(id);
        subscribed_.remove(id);
        // Waiters get false at once instead of running into their timeout, and sendMessageInternal
        // then turns to REST.
        completeWaiters(id, false);
    } else if (op == QLatin1String("MESSAGE_NEW")) {
        onMessageNew(d);
    } else if (op == QLatin1String("MESSAGE_ACK")) {
        handleMessageAck(d);
    } else if (op == QLatin1String("MESSAGE_UPDATED")) {
        onMessageUpdated(d);
    } else if (op == QLatin1String("MESSAGE_DELETED")) {
        onMessageDeleted(d);
    } else if (op == QLatin1String("TYPING")) {
        onTyping(d);
    } else if (op == QLatin1String("READ_UPDATE")) {
        notifyListeners();
    } else if (op == QLatin1String("RESUME_BATCH")) {
        onResumeBatch(d);
    } else if (op == QLatin1String("RESUME_COMPLETE")) {
        // Nothing to do: the batches carried everything.
    } else if (op == QLatin1String("ERROR")) {
        onError(d);
    } else {
        log(QStringLiteral("Unknown op: ") + op);
    }
}

// ---- Subscriptions ----

void ChatService::ensureConversationSubscription(const QString &conversationId)
{
    if (!socketReady() || conversationId.isEmpty())
        return;
    if (subscribed_.contains(conversationId) || pendingSubscriptions_.contains(conversationId))
        return;
    // Marked before the server answers, so repeated calls send a single SUBSCRIBE. The mark goes
    // with the answer, with a timeout that leaves no other waiter, or when the state is cleared.
    pendingSubscriptions_.insert(conversationId);
    sendFrame(QStringLiteral("SUBSCRIBE"), QJsonObject{{"conversation_id", conversationId}});
}

void ChatService::completeWaiters(const QString &conversationId, bool subscribed)
{
    // The list is taken out of the map first, so a waiter added while these complete starts a new
    // list and does not disturb the loop.
    const QList<QPointer<SubscriptionWaiter>> waiters = subscriptionWaiters_.take(conversationId);
    for (const QPointer<SubscriptionWaiter> &w : waiters)
        if (w)
            w->finish(subscribed);
}

void ChatService::clearSubscriptionState()
{
    // The keys are copied because completeWaiters removes entries from the map being walked.
    const QStringList ids = subscriptionWaiters_.keys();
    for (const QString &id : ids)
        completeWaiters(id, false);
    pendingSubscriptions_.clear();
    subscribed_.clear();
}

// Gives true at once for a subscribed conversation and false at once without a ready socket;
// otherwise it waits for the server's answer and treats a timeout as false. It does not subscribe,
// so call ensureConversationSubscription first.
QCoro::Task<bool> ChatService::waitForSubscription(QString conversationId, std::chrono::milliseconds timeout)
{
    if (subscribed_.contains(conversationId))
        co_return true;
    if (!socketReady() || conversationId.isEmpty())
        co_return false;
    QPointer<ChatService> self(this);
    QPointer<SubscriptionWaiter> waiter = new SubscriptionWaiter(this);
    subscriptionWaiters_[conversationId].append(waiter);
    const std::optional<bool> answer = co_await untilSignal(waiter.data(), &SubscriptionWaiter::finished, timeout);
    if (!self)
        co_return false;
    if (answer)
        co_return *answer;
    // No answer in time: forget this waiter, and when nobody else waits, let the next request
    // send SUBSCRIBE again.
    auto it = subscriptionWaiters_.find(conversationId);
    if (it != subscriptionWaiters_.end()) {
        it->removeAll(waiter);
        if (waiter)
            waiter->finish(false);
        if (it->isEmpty()) {
            subscriptionWaiters_.erase(it);
            pendingSubscriptions_.remove(conversationId);
        }
    }
    co_return false;
}

void ChatService::unsubscribeMissing(const QList<ChatConversation> &kept)
{
    QSet<QString> keptIds;
    for (const ChatConversation &c : kept)
        keptIds.insert(c.id);
    // The union is a separate set, so ids can be removed from both originals inside the loop.
    // Pending ids belong in it because their SUBSCRIBE has already gone out.
    const QSet<QString> known = subscribed_ + pendingSubscriptions_;
    for (const QString &id : known) {
        if (keptIds.contains(id))
            continue;
        sendFrame(QStringLiteral("UNSUBSCRIBE"), QJsonObject{{"conversation_id", id}});
        subscribed_.remove(id);
        pendingSubscriptions_.remove(id);
        completeWaiters(id, false);
    }
}

// ---- Refresh loop ----

void ChatService::startRefreshLoop() { refreshTimer_->start(Timings::current().chatRefresh); }

QCoro::Task<void> ChatService::runRefresh(SessionWork session)
{
    if (refreshRunning_)
        co_return; // the previous round is still waiting for the server
    // Stays set across all the waits below, so a timer tick during a slow round starts no second
    // one. Any new early exit that leaves the service alive has to clear it.
    refreshRunning_ = true;
    QPointer<ChatService> self(this);
    co_await loadConversations(session);
    if (!self)
        co_return;
    co_await loadUnread(session);
    if (!self)
        co_return;
    // A subscribed conversation gets its messages as frames, so the active one is synced only when
    // that path is not there.
    if (activeConversationId_ && !(socketReady() && subscribed_.contains(*activeConversationId_)))
        co_await syncConversation(session, *activeConversationId_);
    if (self)
        refreshRunning_ = false;
}

// ---- Server frames ----

void ChatService::onMessageNew(const QJsonObject &d)
{
    const ChatMessage message = ChatMessage::fromJson(d);
    const QString conversationId = message.conversationId;
    // A copy we already hold (by id, or our own by key) is not news: no counter, no notification.
    bool known = false;
    for (const ChatMessage &m : messages_.value(conversationId))
        if (m.id == message.id
            || (m.idempotencyKey && !m.idempotencyKey->isEmpty() && m.idempotencyKey == message.idempotencyKey))
            known = true;
    // Inserted only after the check above, which would otherwise find the message itself and take
    // it for known.
    insertMessage(conversationId, message);
    const bool own = isOwnMessage(message);
    // An active conversation that does not show its latest messages is not in view, so its
    // counters still rise.
    const bool inView = activeConversationId_ == conversationId && activeShowsLatest_;
    if (ChatConversation *c = heldConversation(conversationId)) {
        if (inView) {
            c->unreadCount = 0;
            c->pingCount = 0;
        } else if (!own && !known) {
            // With 2 unread and 1 ping, a teammate's new message that mentions the member gives 3
            // and 2. Our own messages and known copies leave both as they are.
            c->unreadCount += 1;
            if (isPingForUser(message))
                c->pingCount += 1;
        }
    }
    refreshConversationLastMessage(conversationId);
    if (typingUsers_.contains(conversationId))
        typingUsers_[conversationId].remove(message.authorId);
    // The server's copy proves delivery even if its ack is late or lost, so the deadline for that
    // key no longer matters.
    cancelAckTimer(message.idempotencyKey.value_or(QString()));
    notifyListeners();
    if (!known) {
        Q_EMIT messageArrived(message, own);
        maybeNotifyForMessage(message);
        announceAuthors({message});
    }
    // Read in view, under the session whose connection brought it.
    if (!own && inView && !message.isPending())
        markRead(connection_->session(), conversationId, message.id);
}

void ChatService::onMessageUpdated(const QJsonObject &d)
{
    const ChatMessage message = ChatMessage::fromJson(d);
    bool changed = false;
    if (messages_.contains(message.conversationId)) {
        QList<ChatMessage> &list = messages_[message.conversationId];
        for (ChatMessage &m : list)
            if (m.id == message.id) {
                m = message;
                changed = true;
            }
        if (changed)
            refreshConversationLastMessage(message.conversationId);
    }
    // A conversation holds its own copy of its last message, which may be there without a cached
    // list, so it is updated separately.
    for (ChatConversation &c : conversations_)
        if (c.lastMessage && c.lastMessage->id == message.id) {
            c.lastMessage = message;
            changed = true;
        }
    if (changed) {
        sortConversationsByActivity();
        notifyListeners();
    }
}

void ChatService::onMessageDeleted(const QJsonObject &d)
{
    const QString id = textOf(d, "id");
    const QString conversationId = textOf(d, "conversation_id");
    bool changed = false;
    if (messages_.contains(conversationId)) {
        QList<ChatMessage> &list = messages_[conversationId];
        for (ChatMessage &m : list)
            if (m.id == id) {
                m = m.copyWith({.deleted = true});
                changed = true;
            }
        if (changed)
            refreshConversationLastMessage(conversationId);
    } else if (ChatConversation *c = heldConversation(conversationId)) {
        // Without a cached list there is nothing to work the last message out from, so the
        // conversation's own copy is flagged directly.
        if (c->lastMessage && c->lastMessage->id == id) {
            c->lastMessage = c->lastMessage->copyWith({.deleted = true});
            sortConversationsByActivity();
            changed = true;
        }
    }
    if (changed)
        notifyListeners();
}

void ChatService::onResumeBatch(const QJsonObject &d)
{
    const QString conversationId = textOf(d, "conversation_id");
    const QJsonArray messages = d.value(QLatin1String("messages")).toArray();
    QList<ChatMessage> arrived;
    for (const QJsonValue &m : messages) {
        const ChatMessage message = ChatMessage::fromJson(m.toObject());
        // The message's own conversation id wins, and the batch's id serves only where the message
        // has none.
        insertMessage(message.conversationId.isEmpty() ? conversationId : message.conversationId, message);
        arrived.append(message);
    }
    settleDelivered(arrived);
    if (!messages.isEmpty()) {
        refreshConversationLastMessage(conversationId);
        // Pings are counted afresh from the cache, not added up per message as in onMessageNew.
        recalculatePingCountForConversation(conversationId);
    }
    notifyListeners();
    announceAuthors(arrived);
}

void ChatService::onError(const QJsonObject &d)
{
    const qint64 code = d.value(QLatin1String("code")).toInteger();
    const QString message = textOf(d, "message");
    log(QStringLiteral("WS ERROR %1: %2").arg(code).arg(message));
    const QString key = textOf(d, "idempotency_key");
    const QString conversationId = textOf(d, "conversation_id");
    if (key.isEmpty() || conversationId.isEmpty())
        return;
    // An empty text is passed as no reason, which keeps an earlier error text. A message already
    // marked sent is left alone by markMessageFailed.
    markMessageFailed(conversationId, key, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    cancelAckTimer(key);
    notifyListeners();
}

} // namespace quorvel
