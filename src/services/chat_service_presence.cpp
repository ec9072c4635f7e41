/*
 * Reports the member's reads and typing to the server and tracks who else is typing. A read either
 * goes out at once or is parked until the conversation's throttle window ends; both ways lead to
 * sendRead, which updates the local state before it uses the socket or REST. Typing signals are
 * throttled as well and wait for a subscription where there is none yet. Incoming ones are kept
 * with their time until a sweep finds them expired.
 */
#include "services/chat_service.h"

#include "base/json_read.h"
#include "base/log.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/chat_rest_client.h"

#include <QTimer>
#include <algorithm>

namespace quorvel {

namespace {

// Whole milliseconds with the rest cut off: 1,999 microseconds give 1. A clock that was moved back
// gives a negative value, which the clamp in markRead absorbs.
qint64 msSince(const DateTime &then) { return (Clock::instance().nowMicros() - then.microsSinceEpoch()) / 1000; }

} // namespace

bool ChatService::readAcknowledged(const QString &conversationId, const QString &messageId)
{
    const ChatConversation *held = heldConversation(conversationId);
    // The id alone is not enough: counters that have risen since the last read let the same id go
    // out again. A conversation that is not held has no counters and is judged by the id.
    return lastReadMessageId_.value(conversationId) == messageId
        && (!held || (held->unreadCount == 0 && held->pingCount == 0));
}

QCoro::Task<void> ChatService::markRead(SessionWork session, QString conversationId, QString messageId)
{
    if (readAcknowledged(conversationId, messageId))
        co_return;
    const auto last = lastReadAckAt_.constFind(conversationId);
    const qint64 throttle = Timings::current().chatReadThrottle.count();
    if (last != lastReadAckAt_.cend() && msSince(*last) < throttle) {
        // Not dropped: the newest read of the window goes out when the window ends, so the
        // server's position always reaches what the member saw.
        const bool scheduled = trailingReads_.contains(conversationId);
        // A newer read overwrites the parked one, so one timer per window is enough, and it sends
        // whatever is parked when it fires.
        trailingReads_.insert(conversationId, messageId);
        if (!scheduled) {
            const quint64 generation = resetGeneration_;
            // With a throttle of 1000 ms and the last read 300 ms ago, the wait is 700 ms. Time
            // passes between the check above and this line, so the difference could drop just
            // below zero without the clamp.
            const qint64 wait = std::clamp<qint64>(throttle - msSince(*last), 0, throttle);
            // It goes, when it does, under the session the member read it in.
            QTimer::singleShot(std::chrono::milliseconds(wait), this, [this, session, conversationId, generation] {
                if (generation == resetGeneration_)
                    sendTrailingRead(session, conversationId);
            });
        }
        co_return;
    }
    trailingReads_.remove(conversationId); // this read is the newest
    co_await sendRead(session, std::move(conversationId), std::move(messageId));
}

void ChatService::sendTrailingRead(const SessionWork &session, const QString &conversationId)
{
    const auto it = trailingReads_.find(conversationId);
    // markRead removes the parked read when it sends a newer one directly, and a timer still
    // running then finds nothing to do.
    if (it == trailingReads_.end())
        return;
    const QString messageId = *it;
    trailingReads_.erase(it);
    if (!readAcknowledged(conversationId, messageId))
        sendRead(session, conversationId, messageId);
}

QCoro::Task<void> ChatService::sendRead(SessionWork session, QString conversationId, QString messageId)
{
    // Leaving before anything is recorded keeps an ended session from opening a throttle window.
    if (!session.live())
        co_return;
    // Recorded before anything goes out, so reads that come in while the REST request is waiting
    // are already throttled or seen as done.
    lastReadAckAt_.insert(conversationId, Clock::instance().now());
    lastReadMessageId_.insert(conversationId, messageId);
    if (ChatConversation *held = heldConversation(conversationId)) {
        held->unreadCount = 0;
        held->pingCount = 0;
        notifyListeners();
    }
    if (socketServes(session)) {
        sendFrame(QStringLiteral("READ_ACK"), QJsonObject{{"conversation_id", conversationId}, {"message_id", messageId}});
        co_return;
    }
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<bool> reply = co_await client->markRead(session, conversationId, messageId);
    if (reply.failed())
        qCWarning(lcChat).noquote() << QStringLiteral("[ChatService] Mark read failed: ") + *reply.failure;
}

void ChatService::startTyping(const QString &conversationId)
{
    const auto last = lastTypingSent_.constFind(conversationId);
    if (last != lastTypingSent_.cend() && msSince(*last) < Timings::current().chatTypingThrottle.count())
        return;
    lastTypingSent_.insert(conversationId, Clock::instance().now());
    if (!socketReady())
        return;
    ensureConversationSubscription(conversationId);
    if (subscribed_.contains(conversationId))
        sendFrame(QStringLiteral("TYPING_START"), QJsonObject{{"conversation_id", conversationId}});
    else
        sendTypingWhenSubscribed(conversationId);
}

QCoro::Task<void> ChatService::sendTypingWhenSubscribed(QString conversationId)
{
    QPointer<ChatService> self(this);
    const bool subscribed = co_await waitForSubscription(conversationId, Timings::current().chatTypingSubscribeWait);
    // The service comes first, since the other checks read its members. The socket and the
    // subscription may both have gone again by the time the wait is over.
    if (!self || !subscribed || !socketReady() || !subscribed_.contains(conversationId))
        co_return;
    sendFrame(QStringLiteral("TYPING_START"), QJsonObject{{"conversation_id", conversationId}});
}

void ChatService::onTyping(const QJsonObject &d)
{
    const QString userId = readAnyAsText(d.value(QLatin1String("user_id")));
    const QString conversationId = readAnyAsText(d.value(QLatin1String("conversation_id")));
    // Our own signal, echoed or from another device of ours, is not a teammate typing.
    if (userId.isEmpty() || userId == memberId())
        return;
    typingUsers_[conversationId].insert(userId, Clock::instance().now());
    ensureTypingCleanup();
    notifyListeners();
}

void ChatService::ensureTypingCleanup() { typingCleanup_->start(Timings::current().chatTypingCleanup); }

void ChatService::sweepTyping()
{
    const qint64 expiry = Timings::current().chatTypingExpiry.count();
    bool removed = false;
    for (auto conversation = typingUsers_.begin(); conversation != typingUsers_.end();) {
        for (auto user = conversation->begin(); user != conversation->end();) {
            if (msSince(*user) > expiry) {
                user = conversation->erase(user);
                removed = true;
            } else {
                ++user;
            }
        }
        // onMessageNew can leave a conversation with no typing users, and it is dropped here too.
        // That way an empty map means nobody is typing and the timer can stop.
        conversation = conversation->isEmpty() ? typingUsers_.erase(conversation) : std::next(conversation);
    }
    if (removed)
        notifyListeners();
    if (typingUsers_.isEmpty())
        typingCleanup_->stop();
}

} // namespace quorvel
