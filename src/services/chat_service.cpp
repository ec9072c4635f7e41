/*
 * Holds the chat state the screens show and keeps it in step with the socket and the signed-in
 * account. Messages enter through insertMessage, which replaces a cached counterpart or appends,
 * then sorts and trims the conversation's list. refreshConversationLastMessage carries the newest
 * server-held message from that cache into the conversation list and sorts it again. Connecting,
 * going offline and returning to the foreground drive the ChatConnection, while a change of
 * account clears everything. Coroutines here can outlive the service, so a guard must be tested
 * after a wait before members are touched.
 */
#include "services/chat_service.h"

#include "services/auth_service.h"
#include "services/chat_connection.h"
#include "services/chat_rest_client.h"

#include "platform/clock.h"
#include "platform/timings.h"

#include <QTimer>

#include <QCoreApplication>
#include <QMetaMethod>
#include <algorithm>

namespace quorvel {

namespace {

// Oldest first. The id settles equal times, so messages created at the same moment do not swap
// places between sorts.
bool messageBefore(const ChatMessage &a, const ChatMessage &b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.id < b.id; // code-unit order: "10" before "9"
}

// A conversation without messages ranks by its own creation time, so a new one appears near the
// top and not at the end.
DateTime activityOf(const ChatConversation &c) { return c.lastMessage ? c.lastMessage->createdAt : c.createdAt; }

} // namespace

ChatService::ChatService(AuthService &auth, NetworkLogger *logger, QObject *parent)
    : QObject(parent)
    , client_(new ChatRestClient(auth, logger, this))
    , auth_(&auth)
    , connection_(new ChatConnection(auth, this))
    , refreshTimer_(new QTimer(this))
    , typingCleanup_(new QTimer(this))
{
    connect(connection_, &ChatConnection::ready, this, &ChatService::onSocketReady);
    connect(connection_, &ChatConnection::lost, this, &ChatService::onSocketLost);
    connect(connection_, &ChatConnection::frameReceived, this, &ChatService::onFrame);
    connect(connection_, &ChatConnection::stateChanged, this, &ChatService::notifyListeners);
    // The session is fetched at each tick and not captured once, so a refresh runs under the
    // session that is current at that moment.
    connect(refreshTimer_, &QTimer::timeout, this, [this] { runRefresh(sessionNow()); });
    connect(typingCleanup_, &QTimer::timeout, this, &ChatService::sweepTyping);
    // Another account's chat is never shown, whoever forgets to reset.
    connect(&auth, &AuthService::changed, this, &ChatService::resetWhenAccountChanged);
}

ChatService::~ChatService() = default;

AuthService *ChatService::authService() const { return auth_.data(); }

SessionWork ChatService::sessionNow() const { return auth_ ? auth_->sessionWork() : SessionWork(); }

QString ChatService::memberId() const
{
    // The id known to the socket comes first, then the auth service's. With neither, the result is
    // an empty string, which callers must not take for a member.
    if (const std::optional<QString> fromSocket = connection_->userId())
        return *fromSocket;
    const AuthService *auth = authService();
    return auth ? auth->userId().value_or(QString()) : QString();
}

// ---- Cache ----

QList<ChatMessage> &ChatService::cacheOf(const QString &conversationId)
{
    // This test must come before the operator[] below, which creates the entry; afterwards
    // contains() would be true and the conversation would never be recorded in cacheOrder_.
    if (!messages_.contains(conversationId))
        cacheOrder_.append(conversationId);
    return messages_[conversationId];
}

void ChatService::sortAndTrimConversation(const QString &conversationId)
{
    QList<ChatMessage> &messages = messages_[conversationId];
    std::stable_sort(messages.begin(), messages.end(), messageBefore);
    // A conversation may have its own limit; otherwise maxCachedMessages applies.
    const qsizetype limit = cacheLimits_.value(conversationId, maxCachedMessages);
    if (messages.size() > limit) {
        // The list is sorted oldest first, so the surplus goes from the front: 5 messages with a
        // limit of 3 lose the first 2. The historyStart_ entry goes too, since the cache no longer
        // reaches back as far as before.
        messages.remove(0, messages.size() - limit);
        historyStart_.remove(conversationId);
    }
}

void ChatService::settleDelivered(const QList<ChatMessage> &arrived)
{
    // The server's copy of a message sent over the socket is as good as its acknowledgement.
    for (const ChatMessage &m : arrived)
        if (m.idempotencyKey && !m.idempotencyKey->isEmpty())
            cancelAckTimer(*m.idempotencyKey);
}

void ChatService::announceAuthors(const QList<ChatMessage> &arrived)
{
    // Each author is named once, in order of first appearance, and deleted messages name nobody.
    // Without any author no signal is sent.
    QStringList authors;
    for (const ChatMessage &m : arrived)
        if (!m.deleted && !m.authorId.isEmpty() && !authors.contains(m.authorId))
            authors.append(m.authorId);
    if (!authors.isEmpty())
        Q_EMIT authorsSeen(authors);
}

// Looks for the cached counterpart in three passes, from the surest match to the weakest, and
// replaces only the first hit. Appending without these passes would show a message twice when it
// arrives by more than one route.
void ChatService::insertMessage(const QString &conversationId, const ChatMessage &message)
{
    QList<ChatMessage> &list = cacheOf(conversationId);
    const auto replaceFirst = [&list](auto matches, const ChatMessage &with) {
        const auto it = std::find_if(list.begin(), list.end(), matches);
        if (it == list.end())
            return false;
        *it = with;
        return true;
    };
    const QString key = message.idempotencyKey.value_or(QString());
    bool replaced = replaceFirst([&](const ChatMessage &m) { return m.id == message.id; }, message);
    // A locally sent message has no server id yet, so the server's copy is matched by idempotency
    // key. If key "k1" is cached as pending, the arriving message with "k1" takes its place and is
    // marked sent.
    if (!replaced && !key.isEmpty()) {
        ChatMessage sent = message;
        sent.sendState = MessageSendState::sent;
        replaced = replaceFirst([&](const ChatMessage &m) { return m.idempotencyKey == key; }, sent);
    }
    // Last resort for a copy with neither a matching id nor key: same author, time and text.
    // Pending messages are left out, so a message still on its way is not swallowed by a
    // lookalike.
    if (!replaced)
        replaced = replaceFirst(
            [&](const ChatMessage &m) {
                return !m.isPending() && m.authorId == message.authorId && m.createdAt == message.createdAt
                    && m.content == message.content;
            },
            message);
    if (!replaced)
        list.append(message);
    sortAndTrimConversation(conversationId);
}

// The pointer leads into conversations_ and may name another conversation, or dangle, once that
// list is sorted or changed. Finish with it before doing either.
ChatConversation *ChatService::heldConversation(const QString &conversationId)
{
    for (ChatConversation &c : conversations_)
        if (c.id == conversationId)
            return &c;
    return nullptr;
}

void ChatService::refreshConversationLastMessage(const QString &conversationId)
{
    ChatConversation *conversation = heldConversation(conversationId);
    // Without a cached list there is nothing to judge by, so the last message already held by the
    // conversation stays as it is.
    if (!conversation || !messages_.contains(conversationId))
        return;
    // The newest message the server holds, deleted or not: what the server's list says and what
    // a member who never opened the conversation learns from a delete, so every member sees the
    // same line. Messages still on their way (or failed) are not the server's yet.
    const QList<ChatMessage> &list = messages_[conversationId];
    // The search runs from the newest end of the sorted list. With A sent, B sent and C pending,
    // it stops at B.
    const auto newest = std::find_if(list.crbegin(), list.crend(), [](const ChatMessage &m) { return !m.isPending(); });
    if (newest == list.crend())
        conversation->lastMessage.reset();
    else
        conversation->lastMessage = *newest;
    sortConversationsByActivity();
}

void ChatService::sortConversationsByActivity()
{
    std::stable_sort(conversations_.begin(), conversations_.end(),
                     [](const ChatConversation &a, const ChatConversation &b) {
                         // Latest activity first, the reverse of the order within a conversation.
                         // Equal times fall back to the id, so the list does not jump between
                         // refreshes.
                         const DateTime ta = activityOf(a);
                         const DateTime tb = activityOf(b);
                         if (ta != tb)
                             return ta > tb;
                         return a.id < b.id;
                     });
}

std::optional<QString> ChatService::latestRealMessageId(const QString &conversationId) const
{
    // Uses value() and not operator[], so asking about a conversation that is not cached creates
    // no entry. Pending and failed messages are passed over.
    const QList<ChatMessage> list = messages_.value(conversationId);
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (!it->isPending())
            return it->id;
    return std::nullopt;
}

// ---- Connection ----

bool ChatService::isConnected() const { return connection_->isReady(); }
bool ChatService::isReconnecting() const { return connection_->isReconnecting(); }
// Stricter than isConnected(): the ready state alone is not enough, a socket must be present too.
bool ChatService::socketReady() const { return connection_->isReady() && connection_->hasSocket(); }

// Comparing session numbers keeps work begun under one session off a socket opened under another,
// even when both are for the same account.
bool ChatService::socketServes(const SessionWork &session) const
{
    return socketReady() && session.live() && connection_->session().number() == session.number();
}

QCoro::Task<void> ChatService::connectSocket(SessionWork session)
{
    // Connected once only; a second connection would run the handler twice for each change of
    // state.
    if (!lifecycleBound_) {
        lifecycleBound_ = true;
        // The state signal belongs to the GUI application; a core-only process has none.
        QCoreApplication *app = QCoreApplication::instance();
        // The signal is looked up by name, so this code needs no GUI application class. The text
        // must match Qt's normalized signature exactly or the lookup returns -1.
        if (app && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0)
            QObject::connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                             SLOT(onApplicationStateChanged(Qt::ApplicationState)));
    }
    QPointer<ChatConnection> connection = connection_;
    co_await connection->open(session);
}

QCoro::Task<void> ChatService::disconnectSocket()
{
    QPointer<ChatService> self(this);
    typingCleanup_->stop();
    refreshTimer_->stop();
    // A message whose acknowledgement can no longer come is failed, so the member can retry it;
    // a later acknowledgement or the server's copy still makes it sent.
    const QStringList keys = ackTimers_.keys();
    // The keys are a copy, so ackTimers_ may change during the loop. The message is marked failed
    // first, while its conversation can still be looked up.
    for (const QString &key : keys) {
        markMessageFailed(ackConversation_.value(key), key);
        cancelAckTimer(key);
    }
    clearSubscriptionState();
    QPointer<ChatConnection> connection = connection_;
    co_await connection->close();
    // The service may have been destroyed while the connection closed, and then notifying would
    // touch a dead object.
    if (!self)
        co_return;
    notifyListeners();
}

void ChatService::setOnline(bool online)
{
    if (online == online_)
        return;
    online_ = online;
    // The connection learns of the change before a connect or disconnect is started below.
    connection_->setOnline(online);
    if (online) {
        // A socket that exists but is not ready yet is left to finish; opening another would
        // duplicate the attempt.
        if (!connection_->isReady() && !connection_->hasSocket())
            connectSocket(sessionNow());
    } else {
        refreshTimer_->stop();
        disconnectSocket();
    }
}

void ChatService::reset()
{
    conversations_.clear();
    messages_.clear();
    cacheOrder_.clear();
    typingUsers_.clear();
    userLabels_.clear();
    lastTypingSent_.clear();
    lastReadAckAt_.clear();
    lastReadMessageId_.clear();
    trailingReads_.clear();
    cacheLimits_.clear();
    historyStart_.clear();
    // The messages are already gone, so the timers are only cancelled; nothing is marked failed as
    // in disconnectSocket().
    for (const QString &key : ackTimers_.keys())
        cancelAckTimer(key);
    typingCleanup_->stop();
    clearSubscriptionState();
    activeConversationId_.reset();
    activeShowsLatest_ = true;
    conversationsUnreachable_ = false;
    ownerAccount_.reset();
    // The counter differs after each reset, while the cleared containers look the same as those of
    // a fresh service.
    ++resetGeneration_;
    connection_->reset();
    notifyListeners();
}

void ChatService::resetWhenAccountChanged()
{
    // Signing out leaves no account, which also differs from a recorded owner and resets. A change
    // signal for the same account keeps the cache, and with no owner recorded there is nothing to
    // clear.
    const std::optional<QString> account = authService() ? authService()->userId() : std::nullopt;
    if (ownerAccount_ && account != ownerAccount_)
        reset();
}

// ---- What the screens show ----

void ChatService::setActiveConversationId(std::optional<QString> conversationId)
{
    activeConversationId_ = std::move(conversationId);
    // A newly opened conversation starts out as showing its latest messages until
    // setActiveConversationShowsLatest says otherwise.
    activeShowsLatest_ = true;
    if (activeConversationId_)
        ensureConversationSubscription(*activeConversationId_);
}

void ChatService::setActiveConversationShowsLatest(const QString &conversationId, bool showsLatest)
{
    // A late report about a conversation that is no longer active is dropped, so it cannot alter
    // the state of the current one.
    if (activeConversationId_ == conversationId)
        activeShowsLatest_ = showsLatest;
}

void ChatService::setKnownUserLabels(const QHash<QString, QString> &labels)
{
    if (labels == userLabels_)
        return;
    userLabels_ = labels;
}

void ChatService::onApplicationStateChanged(Qt::ApplicationState state) { didChangeAppLifecycleState(state); }

void ChatService::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    // Reconnecting comes before the throttle below, so a lost socket is reopened on each
    // activation, however soon it follows the last.
    if (!connection_->isReady() && !connection_->hasSocket())
        connectSocket(sessionNow());
    // Switching windows back and forth must not become a request storm.
    if (!activeConversationId_ || activeConversationId_->isEmpty())
        return;
    const DateTime now = Clock::instance().now();
    // The times are in microseconds and the gap in milliseconds, hence the division. If 2,500,000
    // microseconds have passed, that is 2500 ms, and a gap of 3000 would skip this refresh.
    if (lastFocusRefresh_
        && (now.microsSinceEpoch() - lastFocusRefresh_->microsSinceEpoch()) / 1000
            < Timings::current().chatFocusRefreshGap.count())
        return;
    // Stored only when a refresh really starts, so skipped activations do not push the next one
    // further away.
    lastFocusRefresh_ = now;
    startLifecycleRefresh();
}

} // namespace quorvel
