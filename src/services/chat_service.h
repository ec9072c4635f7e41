#pragma once

#include "base/date_time.h"
#include "models/chat_models.h"
#include "services/session_work.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class QTimer;

namespace quorvel {

class AuthService;
class ChatConnection;
class ChatRestClient;
class SubscriptionWaiter;
class NetworkLogger;
class NotificationService;

// The outcome of creating a conversation: the conversation, or why it was not made.
struct ChatCreateResult {
    std::optional<ChatConversation> conversation;
    QString error; // the server's "detail", else "Failed to create conversation" or the network failure
    bool sessionEnded = false; // its session ended first: nobody is told of it

    bool ok() const { return conversation.has_value(); }
};

// A file the member picked to attach: where it is, and its name as the picker reports it.
struct ChatPickedFile {
    QString path;
    QString name;
};

// The outcome of an upload: the embed to attach, nothing (an empty file, or no address came
// back), or the message to show.
struct ChatUploadResult {
    std::optional<ChatEmbed> embed;
    std::optional<QString> error;
    bool sessionEnded = false; // its session ended first: nothing is attached and nobody is told

    bool failed() const { return error.has_value(); }
};

// The team chat's one owner of state: the conversations in activity order, a bounded cache of
// messages per conversation, unread and ping counters, and the member's messages still on their
// way. Screens keep no chat data of their own; they read copies from here and rebuild on
// changed(). Nothing is stored on disk. No operation throws or reports a failure to its caller
// except the creation of a conversation; failures go to the log.
//
// Every operation that reaches the server takes the session of the work it belongs to: a
// member's action hands in the session it began under (taken before any wait of its own), and
// each of its steps goes under that session only, never under one signed in meanwhile.
//
// Live updates come over one socket (ChatConnection): while it is ready, conversations are
// subscribed, sends go as MESSAGE_CREATE with an acknowledgement deadline, and edits, deletes,
// typing and reads go by frame; otherwise everything goes by REST.
class ChatService : public QObject {
    Q_OBJECT
public:
    // Over the given sign-in service; without a logger the exchanges are not recorded.
    explicit ChatService(AuthService &auth, NetworkLogger *logger = nullptr, QObject *parent = nullptr);
    ~ChatService() override;

    // A conversation holds its newest 200 messages; pages fetched by scrolling up stay as well
    // (then only what arrives at the bottom pushes the oldest out, so the cache keeps its size).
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
    bool isConnected() const;
    bool isReconnecting() const;
    bool isOnline() const { return online_; }
    std::optional<QString> activeConversationId() const { return activeConversationId_; }
    bool activeShowsLatest() const { return activeShowsLatest_; }
    QHash<QString, QString> knownUserLabels() const { return userLabels_; }
    // SUBSCRIBED came for the conversation on the current connection.
    bool isSubscribed(const QString &conversationId) const { return subscribed_.contains(conversationId); }
    // The last load of the conversation list found no server: no reply at all, or a 5xx from
    // what stands in front of it. A load the server answered clears it; so does reset().
    bool conversationsUnreachable() const { return conversationsUnreachable_; }
    // The conversation's oldest message is cached: a page came back shorter than asked for.
    bool reachedHistoryStart(const QString &conversationId) const { return historyStart_.contains(conversationId); }

    // The session held now, for work that begins now (a member's action, a refresh round, the
    // lifecycle's refresh, a reconnect), and carried by it through every wait.
    SessionWork sessionNow() const;

    // ---- Connection ----
    // Never fail to the caller. The first call registers for the application's lifecycle.
    QCoro::Task<void> connectSocket(SessionWork session);
    QCoro::Task<void> disconnectSocket();
    // The application's online state; the same value twice does nothing.
    void setOnline(bool online);
    // Drops everything of the account and team: conversations, messages, counters, typing,
    // throttles, labels, subscriptions and the RESUME flag. For sign-out, factory reset, leaving
    // or changing team, guest fallback and a change of account; a dropped connection keeps all.
    void reset();
    ChatConnection &connection() { return *connection_; }

    // ---- Loading ----
    QCoro::Task<void> loadConversations(SessionWork session);
    QCoro::Task<void> loadUnread(SessionWork session);
    // Without bounds: the newest page replaces the cache (pending messages stay). With before:
    // older messages are added; with after: newer ones are merged.
    QCoro::Task<void> loadMessages(SessionWork session, QString conversationId,
                                   std::optional<QString> before = std::nullopt,
                                   std::optional<QString> after = std::nullopt);
    QCoro::Task<ChatCreateResult> createGroupChat(SessionWork session, QStringList memberUserIds,
                                                  std::optional<QString> title = std::nullopt);
    QCoro::Task<ChatCreateResult> createDirectMessage(SessionWork session, QString memberUserId);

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
    QCoro::Task<void> sendMessage(SessionWork session, QString conversationId, QList<ChatEmbed> embeds = {},
                                  std::optional<QString> content = std::nullopt);
    // Sends the cached message with that key again, keeping its id and key.
    QCoro::Task<void> retrySend(SessionWork session, QString conversationId, QString idempotencyKey);
    QCoro::Task<void> editMessage(SessionWork session, QString messageId, QString content);
    QCoro::Task<void> deleteMessage(SessionWork session, QString messageId);

    // ---- Media (chat_service_media.cpp) ----
    // Reads the file (refused over 30 MB before reading), asks for a ticket, PUTs the bytes and
    // confirms; the only operation besides creating a conversation that reports its failure.
    QCoro::Task<ChatUploadResult> uploadMediaAttachment(SessionWork session, QString conversationId,
                                                        ChatPickedFile file, ChatMediaKind kind);

    // ---- Notifications ----
    // Where MESSAGE_NEW raises its notifications; none: nothing is raised.
    void setNotificationService(NotificationService *notifications);

    // ---- Read state and typing ----
    // Clears the counters and tells the server how far the member has read: at most once a
    // second per conversation; a read inside that second goes out when it ends.
    QCoro::Task<void> markRead(SessionWork session, QString conversationId, QString messageId);
    // At most one TYPING_START per conversation every few seconds, whatever the caller asks.
    void startTyping(const QString &conversationId);

    // ---- Mentions ----
    // Keys are trimmed and lower-cased, empty ones dropped; an unchanged set does nothing,
    // another one recounts the pings and notifies.
    void setMentionKeys(const QStringList &keys);
    QStringList mentionKeys() const;

Q_SIGNALS:
    void changed();
    // A message that was not cached before arrived live (for notifications).
    void messageArrived(const quorvel::ChatMessage &message, bool own);
    // Messages of these authors came from the server (a page, a resume batch, a new message),
    // each author once; deleted messages name no one. Whoever names members can learn of one
    // who joined since the roster was read.
    void authorsSeen(const QStringList &authorIds);

private Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    // Cache (chat_service.cpp)
    QList<ChatMessage> &cacheOf(const QString &conversationId);
    void insertMessage(const QString &conversationId, const ChatMessage &message);
    void sortAndTrimConversation(const QString &conversationId);
    void settleDelivered(const QList<ChatMessage> &arrived);
    void announceAuthors(const QList<ChatMessage> &arrived);
    void refreshConversationLastMessage(const QString &conversationId);
    void sortConversationsByActivity();
    std::optional<QString> latestRealMessageId(const QString &conversationId) const;
    ChatConversation *heldConversation(const QString &conversationId);
    QString memberId() const;
    AuthService *authService() const;
    void notifyListeners() { Q_EMIT changed(); }
    void resetWhenAccountChanged();

    // Loading (chat_service_loading.cpp)
    QCoro::Task<void> syncConversation(SessionWork session, QString conversationId);
    QCoro::Task<ChatCreateResult> createConversation(SessionWork session, QString kind, QStringList memberUserIds,
                                                     std::optional<QString> title);
    void startLifecycleRefresh();

    // Sending (chat_service_sending.cpp)
    QCoro::Task<void> sendMessageInternal(SessionWork session, ChatMessage message);
    void markMessageFailed(const QString &conversationId, const QString &idempotencyKey,
                           const std::optional<QString> &reason = std::nullopt);
    void scheduleAckTimeout(const QString &conversationId, const QString &idempotencyKey);
    void cancelAckTimer(const QString &idempotencyKey);
    void handleMessageAck(const QJsonObject &d);
    QCoro::Task<void> postByRest(SessionWork session, ChatMessage message);

    // Socket frames and subscriptions (chat_service_socket.cpp)
    void onSocketReady();
    void onSocketLost();
    void onFrame(const QString &op, const QJsonObject &d);
    void onMessageNew(const QJsonObject &d);
    void onMessageUpdated(const QJsonObject &d);
    void onMessageDeleted(const QJsonObject &d);
    void onResumeBatch(const QJsonObject &d);
    void onError(const QJsonObject &d);
    void clearSubscriptionState();
    void completeWaiters(const QString &conversationId, bool subscribed);
    QCoro::Task<bool> waitForSubscription(QString conversationId, std::chrono::milliseconds timeout);
    void unsubscribeMissing(const QList<ChatConversation> &kept);
    void startRefreshLoop();
    QCoro::Task<void> runRefresh(SessionWork session);

    // Read state and typing (chat_service_presence.cpp)
    QCoro::Task<void> sendRead(SessionWork session, QString conversationId, QString messageId);
    void sendTrailingRead(const SessionWork &session, const QString &conversationId);
    bool readAcknowledged(const QString &conversationId, const QString &messageId);
    void onTyping(const QJsonObject &d);
    void ensureTypingCleanup();
    void sweepTyping();
    QCoro::Task<void> sendTypingWhenSubscribed(QString conversationId);

    // Notifications (chat_service_media.cpp)
    void maybeNotifyForMessage(const ChatMessage &message);

    // Pings (chat_service_pings.cpp)
    bool isOwnMessage(const ChatMessage &message) const;
    bool isPingForUser(const ChatMessage &message) const;
    void recalculatePingCountForConversation(const QString &conversationId);
    void recalculatePingCounts();

    bool socketReady() const;
    // The socket is ready and was opened under this session, which is still live: a frame of
    // the session's work may go over it.
    bool socketServes(const SessionWork &session) const;
    void ensureConversationSubscription(const QString &conversationId);
    void sendFrame(const QString &op, const QJsonObject &d);

    ChatRestClient *client_;
    QPointer<NotificationService> notifications_;
    QPointer<AuthService> auth_;
    ChatConnection *connection_;
    QTimer *refreshTimer_;
    QTimer *typingCleanup_;
    bool refreshRunning_ = false;

    QSet<QString> subscribed_;
    QSet<QString> pendingSubscriptions_;
    QHash<QString, QList<QPointer<SubscriptionWaiter>>> subscriptionWaiters_;
    QHash<QString, QTimer *> ackTimers_; // by idempotency key
    QHash<QString, QString> ackConversation_; // idempotency key -> conversation
    QHash<QString, DateTime> lastTypingSent_;
    QHash<QString, DateTime> lastReadAckAt_;
    QHash<QString, QString> lastReadMessageId_;
    QHash<QString, QString> trailingReads_; // conversation -> the read waiting for its window to end
    std::optional<QString> activeConversationId_;
    bool activeShowsLatest_ = true;
    bool lifecycleBound_ = false;
    bool online_ = true;
    bool conversationsUnreachable_ = false;

    QList<ChatConversation> conversations_;
    QHash<QString, QList<ChatMessage>> messages_;
    QHash<QString, qsizetype> cacheLimits_; // above maxCachedMessages once older pages were fetched
    QSet<QString> historyStart_;            // conversations whose oldest message is cached
    QStringList cacheOrder_; // conversation ids in the order their caches were made
    QHash<QString, QHash<QString, DateTime>> typingUsers_;
    QHash<QString, QString> userLabels_;
    QSet<QString> mentionKeys_;
    std::optional<QString> ownerAccount_; // whose conversations are held
    quint64 resetGeneration_ = 0;
    std::optional<DateTime> lastFocusRefresh_;         // loads started before a reset drop their replies
};

} // namespace quorvel
