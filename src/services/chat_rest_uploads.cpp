/*
 * Carries a media file to the server in three steps: requestUpload obtains a ticket, storeUpload
 * PUTs the bytes to the ticket's address, and confirmUpload reports the upload by its id. The
 * first and last steps share postToFirstAccepting, which tries alternative paths until a reply
 * passes the step's own reader. The reader runs twice, once as the test and once to build the
 * result. Each step reports failure as an absent or false result, so the caller must check it
 * before starting the next one.
 */
#include "services/chat_rest_client.h"

#include "base/log.h"

#include "base/api_config.h"
#include "base/json_read.h"
#include "services/chat_rest_json.h"
#include "services/jwt_authed_client.h"

#include <exception>

// The three steps of a media upload: ask for a ticket, store the bytes, confirm.
namespace quorvel {

namespace {

using L = QLatin1String;
using chatrest::OrderedJson;
using chatrest::textOf;

// The ok() test comes first because a failed result has no reply whose status could be judged.
bool isSuccess(const HttpResult &reply) { return reply.ok() && reply.statusCode() >= 200 && reply.statusCode() <= 299; }

// Folds missing, null and empty into one absent value, so that the checks in readConfirmation need
// only ask whether something is there.
std::optional<QString> nonEmptyText(const QJsonObject &body, L key)
{
    const QString text = textOf(body, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<ChatUploadTicket> readTicket(const QJsonObject &json)
{
    ChatUploadTicket ticket;
    ticket.uploadUrl = textOf(json, L("upload_url"));
    ticket.uploadId = textOf(json, L("upload_id"));
    // Without an address there is nowhere to store, and without an id nothing to confirm, so
    // either gap rejects the ticket. The fields read below are optional and may stay empty.
    if (ticket.uploadUrl.isEmpty() || ticket.uploadId.isEmpty())
        return std::nullopt;
    ticket.publicUrl = textOf(json, L("public_url"));
    ticket.contentType = textOf(json, L("content_type"));
    const QJsonValue headers = json.value(L("headers"));
    // Anything but an object here, including a missing key, simply means no extra headers; it does
    // not reject the ticket.
    if (headers.isObject()) {
        const QJsonObject map = headers.toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            ticket.headers.append(qMakePair(it.key().toUtf8(), readAnyAsText(it.value()).toUtf8()));
    }
    return ticket;
}

// Counts when it carries an embed, an id or an address.
std::optional<ChatUploadConfirmation> readConfirmation(const QJsonObject &json)
{
    ChatUploadConfirmation confirmation;
    const QJsonValue embed = json.value(L("embed"));
    if (embed.isObject()) {
        try {
            confirmation.embed = ChatEmbed::fromJson(embed.toObject());
        } catch (const std::exception &e) {
            // An embed that cannot be read does not count; the parts below still may.
            qCWarning(lcChat).noquote() << QStringLiteral("Upload confirmation: embed not read: ")
                    + QString::fromUtf8(e.what());
        }
    }
    confirmation.id = nonEmptyText(json, L("id"));
    confirmation.url = nonEmptyText(json, L("url"));
    confirmation.thumbnailUrl = nonEmptyText(json, L("thumbnail_url"));
    // A thumbnail address alone is not enough: {"thumbnail_url": "x"} is rejected and the next
    // path is tried, while {"id": "7"} is accepted with no embed.
    if (confirmation.embed || confirmation.id || confirmation.url)
        return confirmation;
    return std::nullopt;
}

} // namespace

const QStringList &ChatRestClient::uploadRequestPaths()
{
    // The list order is the order of the attempts. The static is built once, on first use, so the
    // returned reference stays valid for the life of the program.
    static const QStringList paths{QStringLiteral("/api/chat/media/request-upload"),
                                   QStringLiteral("/api/chat/uploads/request"),
                                   QStringLiteral("/api/chat/request-upload")};
    return paths;
}

const QStringList &ChatRestClient::uploadConfirmPaths()
{
    static const QStringList paths{QStringLiteral("/api/chat/media/confirm-upload"),
                                   QStringLiteral("/api/chat/uploads/confirm"),
                                   QStringLiteral("/api/chat/confirm-upload")};
    return paths;
}

QCoro::Task<std::optional<ChatUploadTicket>> ChatRestClient::requestUpload(SessionWork session, QString conversationId,
                                                                           QString filename, QString mime,
                                                                           qint64 sizeBytes, ChatMediaKind mediaKind)
{
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("conversation_id"), conversationId)
                                .add(QStringLiteral("filename"), filename)
                                .add(QStringLiteral("mime"), mime)
                                .add(QStringLiteral("size_bytes"), sizeBytes)
                                .add(QStringLiteral("media_kind"), chatMediaKindName(mediaKind))
                                .bytes();
    // The lambda only tests the reply; a 2xx reply without a usable ticket makes the helper go on
    // to the next path.
    const std::optional<QJsonObject> json = co_await postToFirstAccepting(
        session, uploadRequestPaths(), body, [](const QJsonObject &j) { return readTicket(j).has_value(); });
    if (!json)
        co_return std::nullopt;
    // The same reader has already accepted this object, so the ticket is present here.
    co_return readTicket(*json);
}

QCoro::Task<bool> ChatRestClient::storeUpload(ChatUploadTicket ticket, QByteArray bytes, QString detectedMime,
                                              std::shared_ptr<RequestLeash> leash)
{
    // The address comes from the server's reply, so it is checked before a request is built; a
    // refused address ends the step without any traffic.
    if (!ApiConfig::isAllowedUploadAddress(ticket.uploadUrl))
        co_return false;
    // A line break in a header the server named would let it add headers of its own choosing.
    const auto breaksLine = [](const QByteArray &text) { return text.contains('\r') || text.contains('\n'); };
    bool unsafe = breaksLine(ticket.contentType.toUtf8());
    // One bad name or value refuses the whole upload; the header is not just dropped, since the
    // store may depend on it.
    for (const auto &header : ticket.headers)
        unsafe = unsafe || breaksLine(header.first) || breaksLine(header.second);
    if (unsafe) {
        qCWarning(lcChat).noquote() << QStringLiteral("Upload refused: a header of the upload ticket holds a line break");
        co_return false;
    }
    HttpRequest request;
    request.method = "PUT";
    // StrictMode makes QUrl reject a malformed address, where the default tolerant mode would
    // repair it into something other than the text checked above.
    request.url = QUrl(ticket.uploadUrl, QUrl::StrictMode);
    request.body = std::move(bytes);
    // The ticket's content type wins over the detected one. With "image/png" in the ticket and
    // "image/jpeg" detected, "image/png" is sent.
    const QString contentType = ticket.contentType.isEmpty() ? detectedMime : ticket.contentType;
    request.setHeader(QByteArrayLiteral("Content-Type"), contentType.toUtf8());
    // The ticket's headers are set after Content-Type, in the order readTicket stored them.
    for (const auto &header : ticket.headers)
        request.setHeader(header.first, header.second);
    QPointer<PlainHttpClient> uploads = uploads_;
    if (!uploads)
        co_return false;
    const HttpResult reply =
        co_await uploads->send(std::move(request), std::nullopt, std::nullopt, PastTheCap::fails, std::move(leash));
    // Only the status decides; the body of the store's reply is not read.
    co_return isSuccess(reply);
}

QCoro::Task<std::optional<ChatUploadConfirmation>> ChatRestClient::confirmUpload(SessionWork session,
                                                                                 QString conversationId,
                                                                                 QString uploadId,
                                                                                 ChatMediaKind mediaKind)
{
    // The upload id must be the one from the ticket, since it is what ties this confirmation to
    // the stored bytes.
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("conversation_id"), conversationId)
                                .add(QStringLiteral("upload_id"), uploadId)
                                .add(QStringLiteral("media_kind"), chatMediaKindName(mediaKind))
                                .bytes();
    const std::optional<QJsonObject> json = co_await postToFirstAccepting(
        session, uploadConfirmPaths(), body, [](const QJsonObject &j) { return readConfirmation(j).has_value(); });
    if (!json)
        co_return std::nullopt;
    co_return readConfirmation(*json);
}

QCoro::Task<std::optional<QJsonObject>> ChatRestClient::postToFirstAccepting(
    SessionWork session, QStringList paths, QByteArray body, std::function<bool(const QJsonObject &)> accept)
{
    // This object may be destroyed while a request is awaited, and the next round would then use
    // its members. The guard is tested right after the wait, before anything else.
    QPointer<ChatRestClient> self(this);
    for (const QString &path : paths) {
        const HttpResult reply = co_await call(session, "POST", ApiConfig::uri(path), body);
        // An ended session stops the loop at once, because the remaining paths would be asked
        // under the same session.
        if (!self || sessionEnded(reply))
            co_return std::nullopt;
        // A refusal, a failed request and an unusable body all lead to the next path. With replies
        // 404, then 200 with {}, then 200 with a full ticket, the third one is returned.
        if (!isSuccess(reply))
            continue;
        const std::optional<QJsonObject> json = readJsonObject(reply.response().body);
        if (json && accept(*json))
            co_return json;
    }
    co_return std::nullopt;
}

} // namespace quorvel
