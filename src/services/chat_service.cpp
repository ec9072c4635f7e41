#include "services/chat_service.h"

#include "services/auth_service.h"
#include "services/chat_rest_client.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <algorithm>

namespace quorvel {

namespace {

bool messageBefore(const ChatMessage &a, const ChatMessage &b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.id < b.id; // code-unit order: "10" before "9"
}

DateTime activityOf(const ChatConversation &c) { return c.lastMessage ? c.lastMessage->createdAt : c.createdAt; }

} // namespace

ChatService::ChatService(AuthService &auth, NetworkLogger *logger, QObject *parent)
    : QObject(parent)
    , client_(new ChatRestClient(auth, logger, this))
    , auth_(&auth)
{}

ChatService::~ChatService() = default;

AuthService *ChatService::authService() const { return auth_.data(); }

QString ChatService::memberId() const
{
    if (userId_)
        return *userId_;
    const AuthService *auth = authService();
    return auth ? auth->userId().value_or(QString()) : QString();
}

// ---- Cache ----

QList<ChatMessage> &ChatService::cacheOf(const QString &conversationId)
{
    if (!messages_.contains(conversationId))
        cacheOrder_.append(conversationId);
    return messages_[conversationId];
}

void ChatService::sortAndTrimConversation(QList<ChatMessage> &messages)
{
    std::stable_sort(messages.begin(), messages.end(), messageBefore);
    if (messages.size() > maxCachedMessages)
        messages.remove(0, messages.size() - maxCachedMessages);
}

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
    if (!replaced && !key.isEmpty()) {
        ChatMessage sent = message;
        sent.sendState = MessageSendState::sent;
        replaced = replaceFirst([&](const ChatMessage &m) { return m.idempotencyKey == key; }, sent);
    }
    if (!replaced)
        replaced = replaceFirst(
            [&](const ChatMessage &m) {
                return !m.isPending() && m.authorId == message.authorId && m.createdAt == message.createdAt
                    && m.content == message.content;
            },
            message);
    if (!replaced)
        list.append(message);
    sortAndTrimConversation(list);
}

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
    if (!conversation || !messages_.contains(conversationId))
        return;
    const QList<ChatMessage> &list = messages_[conversationId];
    if (list.isEmpty()) {
        conversation->lastMessage.reset();
    } else {
        const auto newestShown =
            std::find_if(list.crbegin(), list.crend(), [](const ChatMessage &m) { return !m.deleted; });
        conversation->lastMessage = newestShown != list.crend() ? *newestShown : list.constLast();
    }
    sortConversationsByActivity();
}

void ChatService::sortConversationsByActivity()
{
    std::stable_sort(conversations_.begin(), conversations_.end(),
                     [](const ChatConversation &a, const ChatConversation &b) {
                         const DateTime ta = activityOf(a);
                         const DateTime tb = activityOf(b);
                         if (ta != tb)
                             return ta > tb;
                         return a.id < b.id;
                     });
}

std::optional<QString> ChatService::latestRealMessageId(const QString &conversationId) const
{
    const QList<ChatMessage> list = messages_.value(conversationId);
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (!it->isPending())
            return it->id;
    return std::nullopt;
}

// ---- Connection ----

QCoro::Task<void> ChatService::connectSocket()
{
    if (!lifecycleBound_) {
        lifecycleBound_ = true;
        // The state signal belongs to the GUI application; a core-only process has none.
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0)
            QObject::connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                             SLOT(onApplicationStateChanged(Qt::ApplicationState)));
    }
    co_return;
}

QCoro::Task<void> ChatService::disconnectSocket()
{
    ready_ = false;
    reconnectScheduled_ = false;
    userId_.reset();
    notifyListeners();
    co_return;
}

void ChatService::setOnline(bool online)
{
    if (online == online_)
        return;
    online_ = online;
    if (online) {
        if (!ready_)
            connectSocket();
    } else {
        disconnectSocket();
    }
}

void ChatService::ensureConversationSubscription(const QString &conversationId)
{
    // SUBSCRIBE goes out here once there is a socket; without one there is nothing to ask.
    if (!socketReady() || conversationId.isEmpty())
        return;
}

// ---- What the screens show ----

void ChatService::setActiveConversationId(std::optional<QString> conversationId)
{
    activeConversationId_ = std::move(conversationId);
    activeShowsLatest_ = true;
    if (activeConversationId_)
        ensureConversationSubscription(*activeConversationId_);
}

void ChatService::setActiveConversationShowsLatest(const QString &conversationId, bool showsLatest)
{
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
    if (!ready_)
        connectSocket();
    startLifecycleRefresh();
}

} // namespace quorvel
