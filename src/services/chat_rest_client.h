#pragma once

#include <functional>

#include "models/chat_models.h"
#include "services/plain_http_client.h"
#include "services/session_work.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

class AuthService;
class JwtAuthedClient;
class NetworkLogger;

// What one chat call came back with: the accepted reply read into a value, a reply of a status
// the call does not accept, or a failure (no reply, time-out, an accepted reply that cannot be
// read).
template<typename T>
struct ChatRestResult {
    std::optional<T> value;               // set exactly when the reply was accepted and read
    int status = 0;                       // 0 without a reply
    std::optional<QString> failure;       // why there is neither a reply nor a value
    std::optional<QJsonObject> errorBody; // a refusal's body, when it is a JSON object
    bool sessionEnded = false;            // its session ended first: nothing of it may be used

    bool accepted() const { return value.has_value(); }
    bool failed() const { return failure.has_value(); }
    // A refusal's "detail" in text form; absent when missing or null.
    std::optional<QString> detail() const;
};

// One entry of the unread counts.
struct ChatUnreadCount {
    QString conversationId;
    qint64 unreadCount = 0;
};

// Where and how to store an upload, as the server handed it out.
struct ChatUploadTicket {
    QString uploadUrl;
    QString uploadId;
    QString publicUrl;
    QString contentType;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers of the PUT, as the server named them
};

// The server's answer to a confirmed upload: its embed, else the parts to build one from.
struct ChatUploadConfirmation {
    std::optional<ChatEmbed> embed;
    std::optional<QString> id;
    std::optional<QString> url;
    std::optional<QString> thumbnailUrl;
};

// Every REST call of the chat. All but the upload PUT go through the authenticated client
// (bearer token, time-out, one renewal on 401, request log), under the session of the work they
// belong to, which the caller hands in; path arguments are percent-encoded. Nothing here throws.
class ChatRestClient : public QObject {
    Q_OBJECT
public:
    // Without a logger the exchanges are not recorded.
    explicit ChatRestClient(AuthService &auth, NetworkLogger *logger = nullptr, QObject *parent = nullptr);
    ~ChatRestClient() override;

    static constexpr int messagePageSize = 50;

    // GET "/api/chat/conversations", 200: "conversations".
    QCoro::Task<ChatRestResult<QList<ChatConversation>>> fetchConversations(SessionWork session);
    // GET "/api/chat/unread", 200: "conversations" of "conversation_id" and "unread_count".
    QCoro::Task<ChatRestResult<QList<ChatUnreadCount>>> fetchUnread(SessionWork session);
    // GET "/api/chat/conversations/{id}/messages?limit=50[&before=|&after=]", 200: "messages".
    // A message without a conversation id is given the one asked for.
    QCoro::Task<ChatRestResult<QList<ChatMessage>>> fetchMessages(SessionWork session, QString conversationId,
                                                                  std::optional<QString> before = std::nullopt,
                                                                  std::optional<QString> after = std::nullopt);
    // POST "/api/chat/conversations" {"kind", "member_user_ids"[, "title"]}, 200 or 201.
    QCoro::Task<ChatRestResult<ChatConversation>> createConversation(SessionWork session, QString kind,
                                                                     QStringList memberUserIds,
                                                                     std::optional<QString> title = std::nullopt);
    // POST "/api/chat/conversations/{id}/messages" {"idempotency_key"[, "content"][, "embeds"]}, 201.
    QCoro::Task<ChatRestResult<ChatMessage>> postMessage(SessionWork session, QString conversationId,
                                                         QString idempotencyKey, std::optional<QString> content,
                                                         QList<ChatEmbed> embeds);
    // PUT "/api/chat/messages/{id}" {"content"}, 200: the edited message.
    QCoro::Task<ChatRestResult<ChatMessage>> editMessage(SessionWork session, QString messageId, QString content);
    // DELETE "/api/chat/messages/{id}", 200: the reply's "conversation_id" (empty when missing).
    QCoro::Task<ChatRestResult<QString>> deleteMessage(SessionWork session, QString messageId);
    // POST "/api/chat/conversations/{id}/read" {"message_id"}; any reply counts.
    QCoro::Task<ChatRestResult<bool>> markRead(SessionWork session, QString conversationId, QString messageId);

    // The three request paths in turn; the first 2xx reply with a non-empty "upload_url" and
    // "upload_id" gives the ticket. Absent when none does.
    QCoro::Task<std::optional<ChatUploadTicket>> requestUpload(SessionWork session, QString conversationId,
                                                               QString filename, QString mime, qint64 sizeBytes,
                                                               ChatMediaKind mediaKind);
    // A plain PUT of the bytes to the ticket's address (https, or http on a loopback host only),
    // without credentials or a log entry; true on 2xx.
    // On a leash, its holder may call it off (see RequestLeash).
    QCoro::Task<bool> storeUpload(ChatUploadTicket ticket, QByteArray bytes, QString detectedMime,
                                  std::shared_ptr<RequestLeash> leash = nullptr);
    // The three confirm paths in turn; the first 2xx reply with "embed", "id" or "url" counts.
    QCoro::Task<std::optional<ChatUploadConfirmation>> confirmUpload(SessionWork session, QString conversationId,
                                                                     QString uploadId, ChatMediaKind mediaKind);

    static const QStringList &uploadRequestPaths();
    static const QStringList &uploadConfirmPaths();

private:
    QCoro::Task<HttpResult> call(SessionWork session, QByteArray method, QUrl url, QByteArray body = {});
    // POSTs the body to each path in turn; the answer is the first 2xx JSON object that
    // `accept` takes, or absent.
    QCoro::Task<std::optional<QJsonObject>> postToFirstAccepting(SessionWork session, QStringList paths,
                                                                 QByteArray body,
                                                                 std::function<bool(const QJsonObject &)> accept);

    JwtAuthedClient *client_;
    PlainHttpClient *uploads_;
};

// "image", "video", or "unknown".
QString chatMediaKindName(ChatMediaKind kind);
// The body's "detail" in text form; absent when there is no body or no (non-null) "detail".
std::optional<QString> chatErrorDetail(const std::optional<QJsonObject> &body);

template<typename T>
std::optional<QString> ChatRestResult<T>::detail() const
{
    return chatErrorDetail(errorBody);
}

} // namespace quorvel
