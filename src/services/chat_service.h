#pragma once

#include "base/date_time.h"
#include "models/chat_models.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

class AuthService;
class ChatRestClient;
class NetworkLogger;

// The outcome of creating a conversation: the conversation, or why it was not made.
struct ChatCreateResult {
    std::optional<ChatConversation> conversation;
    QString error; // the server's "detail", else "Failed to create conversation" or the network failure

    bool ok() const { return conversation.has_value(); }
};

// The team chat's one owner of state: the conversations in activity order, a bounded cache of
// messages per conversation, unread and ping counters, and the member's messages still on their
// way. Screens keep no chat data of their own; they read copies from here and rebuild on
// changed(). Nothing is stored on disk. No operation throws or reports a failure to its caller
// except the creation of a conversation; failures go to the log.
//
// The live socket is not part of this build yet: socketReady() is always false, so every send,
// edit and delete goes by REST and connectSocket() opens nothing.
class ChatService : public QObject {
    Q_OBJECT
public:
    // Over the given sign-in service; without a logger the exchanges are not recorded.
    explicit ChatService(AuthService &auth, NetworkLogger *logger = nullptr, QObject *parent = nullptr);
    ~ChatService() override;

    static constexpr qsizetype maxCachedMessages = 200;

    // ---- Getters (none notifies) ----
    // A copy of the conversations, newest activity first.
    QList<ChatConversation> conversations() const { return conversations_; }
    // A copy of the conversation's cached messages, oldest first; empty when nothing is cached.
    QList<ChatMessage> getMessages(const QString &conversationId) const { return messages_.value(conversationId); }
    // Who is typing in the conversation, with the local time of their last signal.
    QHash<QString, DateTime> getTypingUsers(const QString &conversationId) const
    {
        return typingUsers_.value(conversationId);
    }
    bool isConnected() const { return ready_; }
    bool isReconnecting() const { return reconnectScheduled_; }
    bool isOnline() const { return online_; }
    std::optional<QString> activeConversationId() const { return activeConversationId_; }
    bool activeShowsLatest() const { return activeShowsLatest_; }
    QHash<QString, QString> knownUserLabels() const { return userLabels_; }

    // ---- Connection ----
    // Never fail to the caller. The first call registers for the application's lifecycle.
    QCoro::Task<void> connectSocket();
    QCoro::Task<void> disconnectSocket();
    // The application's online state; the same value twice does nothing.
    void setOnline(bool online);

    // ---- Loading ----
    QCoro::Task<void> loadConversations();
    QCoro::Task<void> loadUnread();
    // Without bounds: the newest page replaces the cache (pending messages stay). With before:
    // older messages are added; with after: newer ones are merged.
    QCoro::Task<void> loadMessages(QString conversationId, std::optional<QString> before = std::nullopt,
                                   std::optional<QString> after = std::nullopt);
    QCoro::Task<ChatCreateResult> createGroupChat(QStringList memberUserIds,
                                                  std::optional<QString> title = std::nullopt);
    QCoro::Task<ChatCreateResult> createDirectMessage(QString memberUserId);

    // ---- What the screens show ----
    // The conversation on screen (none when the chat page closes); does not notify.
    void setActiveConversationId(std::optional<QString> conversationId);
    // Whether the active conversation's view shows its newest message; other ids are ignored.
    void setActiveConversationShowsLatest(const QString &conversationId, bool showsLatest);
    // Display labels by user id; an equal map changes nothing. Does not notify.
    void setKnownUserLabels(const QHash<QString, QString> &labels);
    // Only becoming active again acts: reconnect, then refresh the lists and the open conversation.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // ---- Sending ----
    // Shows the message at once (id "pending_" + key, state sending), then sends it. Never fails
    // to the caller: a refused or failed send leaves the message failed.
    QCoro::Task<void> sendMessage(QString conversationId, QList<ChatEmbed> embeds = {},
                                  std::optional<QString> content = std::nullopt);
    // Sends the cached message with that key again, keeping its id and key.
    QCoro::Task<void> retrySend(QString conversationId, QString idempotencyKey);
    QCoro::Task<void> editMessage(QString messageId, QString content);
    QCoro::Task<void> deleteMessage(QString messageId);

    // ---- Mentions ----
    // Keys are trimmed and lower-cased, empty ones dropped; an unchanged set does nothing,
    // another one recounts the pings and notifies.
    void setMentionKeys(const QStringList &keys);
    QStringList mentionKeys() const { return mentionKeys_; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    // Cache (chat_service.cpp)
    QList<ChatMessage> &cacheOf(const QString &conversationId);
    void insertMessage(const QString &conversationId, const ChatMessage &message);
    static void sortAndTrimConversation(QList<ChatMessage> &messages);
    void refreshConversationLastMessage(const QString &conversationId);
    void sortConversationsByActivity();
    std::optional<QString> latestRealMessageId(const QString &conversationId) const;
    ChatConversation *heldConversation(const QString &conversationId);
    QString memberId() const;
    AuthService *authService() const;
    void notifyListeners() { Q_EMIT changed(); }

    // Loading (chat_service_loading.cpp)
    QCoro::Task<void> syncConversation(QString conversationId);
    QCoro::Task<ChatCreateResult> createConversation(QString kind, QStringList memberUserIds,
                                                     std::optional<QString> title);
    void startLifecycleRefresh();

    // Sending (chat_service_sending.cpp)
    QCoro::Task<void> sendMessageInternal(ChatMessage message);
    void markMessageFailed(const QString &conversationId, const QString &idempotencyKey,
                           const std::optional<QString> &reason = std::nullopt);

    // Pings (chat_service_pings.cpp)
    bool isOwnMessage(const ChatMessage &message) const;
    bool isPingForUser(const ChatMessage &message) const;
    void recalculatePingCountForConversation(const QString &conversationId);
    void recalculatePingCounts();

    // The socket's place. Until it exists nothing is ever subscribed and everything goes by REST.
    bool socketReady() const { return ready_; }
    void ensureConversationSubscription(const QString &conversationId);

    ChatRestClient *client_;
    QPointer<AuthService> auth_;

    bool ready_ = false;
    bool reconnectScheduled_ = false;
    std::optional<QString> userId_; // from the socket's greeting; until then the account's id stands in
    std::optional<QString> activeConversationId_;
    bool activeShowsLatest_ = true;
    bool lifecycleBound_ = false;
    bool online_ = true;

    QList<ChatConversation> conversations_;
    QHash<QString, QList<ChatMessage>> messages_;
    QStringList cacheOrder_; // conversation ids in the order their caches were made
    QHash<QString, QHash<QString, DateTime>> typingUsers_;
    QHash<QString, QString> userLabels_;
    QStringList mentionKeys_;
};

} // namespace quorvel
