#include "services/chat_service.h"
#include "services/chat_log.h"

#include "base/log.h"
#include "services/chat_rest_client.h"

#include <QSet>
#include <algorithm>

namespace quorvel {

namespace {

const QString kCreateFailed = QStringLiteral("Failed to create conversation");

} // namespace

QCoro::Task<void> ChatService::loadConversations(SessionWork session)
{
    QPointer<ChatService> self(this);
    QPointer<ChatRestClient> client = client_;
    const quint64 generation = resetGeneration_;
    const std::optional<QString> account = session.account();
    const ChatRestResult<QList<ChatConversation>> reply = co_await client->fetchConversations(session);
    // A reply for an account or team that has been reset meanwhile is not shown.
    if (!self || generation != resetGeneration_ || reply.sessionEnded)
        co_return;
    const bool unreachable = reply.status == 0 || reply.status >= 500;
    if (unreachable != conversationsUnreachable_) {
        conversationsUnreachable_ = unreachable;
        // Only an empty list says so; an accepted reply notifies below anyway.
        if (!reply.accepted() && conversations_.isEmpty())
            notifyListeners();
    }
    if (reply.failed()) {
        logChatFailure(QStringLiteral("Failed to load conversations: "), *reply.failure);
        co_return;
    }
    if (!reply.accepted())
        co_return;
    if (socketReady())
        unsubscribeMissing(*reply.value);
    ownerAccount_ = account;
    conversations_ = *reply.value;
    sortConversationsByActivity();
    for (const ChatConversation &c : std::as_const(conversations_))
        ensureConversationSubscription(c.id);
    notifyListeners();
}

QCoro::Task<void> ChatService::loadUnread(SessionWork session)
{
    QPointer<ChatService> self(this);
    QPointer<ChatRestClient> client = client_;
    const quint64 generation = resetGeneration_;
    const ChatRestResult<QList<ChatUnreadCount>> reply = co_await client->fetchUnread(session);
    if (!self || generation != resetGeneration_)
        co_return;
    if (reply.failed()) {
        logChatFailure(QStringLiteral("Failed to load unread: "), *reply.failure);
        co_return;
    }
    if (!reply.accepted())
        co_return;
    for (ChatConversation &c : conversations_) {
        c.unreadCount = 0;
        c.pingCount = 0;
    }
    for (const ChatUnreadCount &count : *reply.value)
        if (ChatConversation *c = heldConversation(count.conversationId))
            c->unreadCount = count.unreadCount;
    recalculatePingCounts();
    notifyListeners();
}

QCoro::Task<void> ChatService::loadMessages(SessionWork session, QString conversationId, std::optional<QString> before,
                                            std::optional<QString> after)
{
    QPointer<ChatService> self(this);
    ensureConversationSubscription(conversationId);
    QPointer<ChatRestClient> client = client_;
    const quint64 generation = resetGeneration_;
    const ChatRestResult<QList<ChatMessage>> reply =
        co_await client->fetchMessages(session, conversationId, before, after);
    if (!self || generation != resetGeneration_)
        co_return;
    if (reply.failed()) {
        logChatFailure(QStringLiteral("Failed to load messages: "), *reply.failure);
        co_return;
    }
    if (!reply.accepted())
        co_return;

    // The cache is taken only now, so messages that arrived meanwhile are merged too.
    const QList<ChatMessage> &fetched = *reply.value;
    const bool shortPage = fetched.size() < ChatRestClient::messagePageSize;
    QList<ChatMessage> &list = cacheOf(conversationId);
    if (before) {
        QSet<QString> cachedIds;
        QSet<QString> cachedKeys;
        for (const ChatMessage &m : std::as_const(list)) {
            cachedIds.insert(m.id);
            if (m.idempotencyKey && !m.idempotencyKey->isEmpty())
                cachedKeys.insert(*m.idempotencyKey);
        }
        QList<ChatMessage> older;
        QList<ChatMessage> copies; // the server's copies of messages sent from here
        for (const ChatMessage &m : fetched) {
            if (cachedIds.contains(m.id))
                continue;
            if (m.idempotencyKey && cachedKeys.contains(*m.idempotencyKey))
                copies.append(m);
            else
                older.append(m);
        }
        list = older + list;
        // Pages fetched by scrolling up stay: the limit grows to hold them.
        cacheLimits_[conversationId] = std::max(cacheLimits_.value(conversationId, maxCachedMessages), list.size());
        for (const ChatMessage &m : std::as_const(copies))
            insertMessage(conversationId, m);
        if (shortPage)
            historyStart_.insert(conversationId);
    } else if (after) {
        for (const ChatMessage &m : fetched)
            insertMessage(conversationId, m);
    } else {
        QSet<QString> fetchedIds;
        QSet<QString> fetchedKeys;
        for (const ChatMessage &m : fetched) {
            fetchedIds.insert(m.id);
            if (m.idempotencyKey && !m.idempotencyKey->isEmpty())
                fetchedKeys.insert(*m.idempotencyKey);
        }
        QList<ChatMessage> kept = fetched;
        // Messages still on their way (or failed) stay unless the server has them already.
        for (const ChatMessage &m : std::as_const(list)) {
            if (!m.isPending() || fetchedIds.contains(m.id))
                continue;
            if (m.idempotencyKey && !m.idempotencyKey->isEmpty() && fetchedKeys.contains(*m.idempotencyKey))
                continue;
            kept.append(m);
        }
        list = kept;
        // The newest page starts the cache afresh.
        cacheLimits_.remove(conversationId);
        if (shortPage)
            historyStart_.insert(conversationId);
        else
            historyStart_.remove(conversationId);
    }
    settleDelivered(fetched);
    sortAndTrimConversation(conversationId);
    refreshConversationLastMessage(conversationId);
    recalculatePingCountForConversation(conversationId);
    notifyListeners();
    announceAuthors(fetched);
}

QCoro::Task<void> ChatService::syncConversation(SessionWork session, QString conversationId)
{
    const std::optional<QString> newest = latestRealMessageId(conversationId);
    if (newest)
        co_await loadMessages(session, conversationId, std::nullopt, newest);
    else
        co_await loadMessages(session, conversationId);
}

QCoro::Task<ChatCreateResult> ChatService::createGroupChat(SessionWork session, QStringList memberUserIds,
                                                           std::optional<QString> title)
{
    std::optional<QString> kept;
    if (title && !title->trimmed().isEmpty())
        kept = title->trimmed();
    return createConversation(session, QStringLiteral("group_chat"), std::move(memberUserIds), std::move(kept));
}

QCoro::Task<ChatCreateResult> ChatService::createDirectMessage(SessionWork session, QString memberUserId)
{
    return createConversation(session, QStringLiteral("direct_message"), QStringList{std::move(memberUserId)},
                              std::nullopt);
}

QCoro::Task<ChatCreateResult> ChatService::createConversation(SessionWork session, QString kind,
                                                              QStringList memberUserIds, std::optional<QString> title)
{
    QPointer<ChatService> self(this);
    QPointer<ChatRestClient> client = client_;
    const ChatRestResult<ChatConversation> reply =
        co_await client->createConversation(session, std::move(kind), std::move(memberUserIds), std::move(title));

    ChatCreateResult result;
    if (reply.sessionEnded) {
        result.error = *reply.failure;
        result.sessionEnded = true;
        co_return result;
    }
    if (reply.failed()) {
        result.error = *reply.failure;
    } else if (!reply.accepted()) {
        // Only a text "detail" is shown to the member; anything else gets the general message.
        const QJsonValue detail = reply.errorBody ? reply.errorBody->value(QLatin1String("detail")) : QJsonValue();
        const QString text = detail.isString() ? detail.toString().trimmed() : QString();
        result.error = text.isEmpty() ? kCreateFailed : text;
    }
    if (!reply.accepted()) {
        logChatFailure(QStringLiteral("Failed to create conversation: "), result.error);
        co_return result;
    }

    const ChatConversation created = *reply.value;
    result.conversation = created;
    if (!self)
        co_return result;
    co_await loadConversations(session);
    if (!self)
        co_return result;
    co_await loadUnread(session);
    if (!self)
        co_return result;
    if (const ChatConversation *held = heldConversation(created.id))
        result.conversation = *held;
    ensureConversationSubscription(created.id);
    notifyListeners();
    co_return result;
}

void ChatService::startLifecycleRefresh()
{
    if (!activeConversationId_ || activeConversationId_->isEmpty())
        return;
    // Started side by side, none awaited, under the session held as the window comes back.
    const SessionWork session = sessionNow();
    loadConversations(session);
    loadUnread(session);
    syncConversation(session, *activeConversationId_);
}

} // namespace quorvel
