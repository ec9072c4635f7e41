/*
 * Turns chat operations into HTTP requests and reads the replies into typed results. An operation
 * builds its path and, where needed, an ordered JSON body, then awaits call(), which attaches the
 * session and sends through the authenticated client. The reply goes through interpret(), which
 * sorts it into a value, a refusal with its status and body, or a failure text; markRead alone
 * fills its result by hand. Reader functions may throw while parsing, and interpret() catches
 * that, so a malformed reply reaches the caller as a failure and not as an exception.
 */
#include "services/chat_rest_client.h"

#include "base/api_config.h"
#include "base/json_read.h"
#include "base/url_path.h"
#include "services/chat_rest_json.h"
#include "services/jwt_authed_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <exception>
#include <functional>

namespace quorvel {

namespace {

using L = QLatin1String;
using chatrest::OrderedJson;
using chatrest::textOf;

// Written through OrderedJson and not QJsonObject, so the keys keep the order given here. The
// result is raw JSON bytes that postMessage joins into its list.
QByteArray embedJson(const ChatEmbed &embed)
{
    OrderedJson json;
    json.add(QStringLiteral("object_type"), embed.objectType).add(QStringLiteral("object_id"), embed.objectId);
    // An absent id or snapshot leaves its key out altogether; it is not sent as null.
    if (embed.id)
        json.add(QStringLiteral("id"), *embed.id);
    if (embed.snapshot)
        json.add(QStringLiteral("snapshot"), *embed.snapshot);
    json.add(QStringLiteral("display_order"), embed.displayOrder);
    return json.bytes();
}

QString conversationsPath()
{
    return apiPath({QStringLiteral("api"), QStringLiteral("chat"), QStringLiteral("conversations")});
}

// The id travels in apiPath's second list, apart from the fixed segments, while the tail is
// appended exactly as given. Callers therefore pass only plain literals as the tail, here
// "messages" and "read".
QString conversationPath(const QString &conversationId, const QString &tail)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("chat"), QStringLiteral("conversations")}, {conversationId})
        + QLatin1Char('/') + tail;
}

// Edit and delete address a message by its own id alone; the conversation is not part of the path.
QString messagePath(const QString &messageId)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("chat"), QStringLiteral("messages")}, {messageId});
}

QString failureText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The reply's list under the key, each element read by the reader. Throws JsonReadError.
template<typename T>
QList<T> readList(const QJsonObject &body, L key, const std::function<T(const QJsonObject &)> &read)
{
    QList<T> items;
    // A missing or null list reads as empty, so a reply of {} gives no items and no error. A value
    // of another type throws instead.
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return items;
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    for (const QJsonValue &element : value.toArray()) {
        // One bad element fails the whole list: with two good entries and a number in third place,
        // the caller gets a failure and not the two entries.
        if (!element.isObject())
            throw JsonReadError(QStringLiteral("\"%1\" holds an element that is not an object").arg(key).toStdString());
        items.append(read(element.toObject()));
    }
    return items;
}

// Reads the reply when its status is accepted; keeps a refusal's JSON body for its "detail".
template<typename T>
ChatRestResult<T> interpret(const HttpResult &reply, const std::function<bool(int)> &accepts,
                            const std::function<T(const QJsonObject &)> &read)
{
    ChatRestResult<T> result;
    // No reply at all: status stays 0 and the transport's error becomes the failure. sessionEnded
    // is carried along so that callers can tell an ended session from a network fault.
    if (!reply.ok()) {
        result.failure = reply.error();
        result.sessionEnded = sessionEnded(reply);
        return result;
    }
    result.status = reply.statusCode();
    const std::optional<QJsonObject> body = readJsonObject(reply.response().body);
    // The status is judged before the body. A 404 with an HTML page is therefore a refusal with
    // status 404 and no errorBody, while a 200 with the same page falls through to the failure
    // below.
    if (!accepts(result.status)) {
        result.errorBody = body;
        return result;
    }
    if (!body) {
        result.failure = QStringLiteral("the reply is not a JSON object");
        return result;
    }
    // The readers throw on fields they cannot accept. Catching here leaves value unset and the
    // status in place, so accepted() is false although the server answered with an accepted
    // status.
    try {
        result.value = read(*body);
    } catch (const std::exception &e) {
        result.failure = failureText(e);
    }
    return result;
}

bool is200(int status) { return status == 200; }

} // namespace

// Defined outside the anonymous namespace because the upload code links to it as well.
QString chatrest::textOf(const QJsonObject &body, QLatin1String key) { return readAnyAsText(body.value(key)); }

QString chatMediaKindName(ChatMediaKind kind)
{
    // The switch has no default, so a compiler can warn when a new kind is not handled. The
    // unknown kind, and a value outside the enum, end at the return below.
    switch (kind) {
    case ChatMediaKind::image: return QStringLiteral("image");
    case ChatMediaKind::video: return QStringLiteral("video");
    case ChatMediaKind::unknown: break;
    }
    return QStringLiteral("unknown");
}

std::optional<QString> chatErrorDetail(const std::optional<QJsonObject> &body)
{
    if (!body)
        return std::nullopt;
    // A null "detail" counts as none, so the caller can fall back to its own wording in both
    // cases.
    const QJsonValue value = body->value(L("detail"));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return readAnyAsText(value);
}

// Only client_ is given the auth service and the logger; uploads_ gets neither, which is what
// keeps credentials and log entries out of the upload PUT. Both are children of this object and
// are deleted with it.
ChatRestClient::ChatRestClient(AuthService &auth, NetworkLogger *logger, QObject *parent)
    : QObject(parent)
    , client_(new JwtAuthedClient(&auth, logger, this))
    , uploads_(new PlainHttpClient(this))
{}

ChatRestClient::~ChatRestClient() = default;

// The arguments are taken by value because the coroutine's frame must own them while it is
// suspended; a reference to a caller's temporary could dangle by the time the request goes out.
QCoro::Task<HttpResult> ChatRestClient::call(SessionWork session, QByteArray method, QUrl url, QByteArray body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    // The content type is set only together with a body, so the GET and DELETE calls, which pass
    // none, go out without that header.
    if (!body.isEmpty()) {
        request.headers.append(qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")));
        request.body = std::move(body);
    }
    QPointer<JwtAuthedClient> client = client_;
    if (!client)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    // Every chat route is a member's: without a session nothing goes (a refresh round or a send
    // that outlived its session hears that it ended).
    if (!session.held())
        co_return JwtAuthedClient::sessionEndedResult();
    // The client answers even when it is torn down mid-request.
    co_return co_await client->sendUnder(session, std::move(request));
}

QCoro::Task<ChatRestResult<QList<ChatConversation>>> ChatRestClient::fetchConversations(SessionWork session)
{
    const HttpResult reply = co_await call(session, "GET", ApiConfig::uri(conversationsPath()));
    co_return interpret<QList<ChatConversation>>(reply, is200, [](const QJsonObject &body) {
        return readList<ChatConversation>(body, L("conversations"), &ChatConversation::fromJson);
    });
}

QCoro::Task<ChatRestResult<QList<ChatUnreadCount>>> ChatRestClient::fetchUnread(SessionWork session)
{
    const HttpResult reply = co_await call(session, "GET", ApiConfig::uri(QStringLiteral("/api/chat/unread")));
    co_return interpret<QList<ChatUnreadCount>>(reply, is200, [](const QJsonObject &body) {
        // An entry without "unread_count" counts as 0. A count that cannot be read throws, and
        // then the whole reply is a failure.
        return readList<ChatUnreadCount>(body, L("conversations"), [](const QJsonObject &entry) {
            return ChatUnreadCount{
                readAnyAsText(entry.value(L("conversation_id"))),
                readOptionalTruncated(entry.value(L("unread_count")), QStringLiteral("unread_count")).value_or(0)};
        });
    });
}

QCoro::Task<ChatRestResult<QList<ChatMessage>>> ChatRestClient::fetchMessages(SessionWork session,
                                                                              QString conversationId,
                                                                              std::optional<QString> before,
                                                                              std::optional<QString> after)
{
    QUrl url = ApiConfig::uri(conversationPath(conversationId, QStringLiteral("messages")));
    // "limit" first, then the bound; values fully encoded so "&", "=", "+" and "#" stay inert.
    QUrlQuery query;
    // The value is encoded before it enters the query. A bound of "10:00+02:00" becomes
    // "10%3A00%2B02%3A00"; a bare "+" could be read as a space by the server and shift the page.
    const auto item = [&query](const QString &key, const QString &value) {
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    item(QStringLiteral("limit"), QString::number(messagePageSize));
    // Only one bound is sent. When both are given, "before" wins and "after" is ignored; with
    // neither, the request carries just the limit.
    if (before)
        item(QStringLiteral("before"), *before);
    else if (after)
        item(QStringLiteral("after"), *after);
    url.setQuery(query);

    const HttpResult reply = co_await call(session, "GET", url);
    // Capturing conversationId by reference holds because interpret() runs the reader before it
    // returns, while this coroutine's frame still owns the string.
    co_return interpret<QList<ChatMessage>>(reply, is200, [&conversationId](const QJsonObject &body) {
        QList<ChatMessage> messages = readList<ChatMessage>(body, L("messages"), &ChatMessage::fromJson);
        for (ChatMessage &m : messages)
            if (m.conversationId.isEmpty())
                m.conversationId = conversationId;
        return messages;
    });
}

QCoro::Task<ChatRestResult<ChatConversation>> ChatRestClient::createConversation(SessionWork session, QString kind,
                                                                                 QStringList memberUserIds,
                                                                                 std::optional<QString> title)
{
    OrderedJson body;
    body.add(QStringLiteral("kind"), kind)
        .add(QStringLiteral("member_user_ids"), QJsonArray::fromStringList(memberUserIds));
    // No title means no "title" key, whereas an empty title that is present is sent as an empty
    // string.
    if (title)
        body.add(QStringLiteral("title"), *title);
    const HttpResult reply = co_await call(session, "POST", ApiConfig::uri(conversationsPath()), body.bytes());
    // Both 200 and 201 give a value; the result's status still tells the caller which one came.
    co_return interpret<ChatConversation>(
        reply, [](int status) { return status == 200 || status == 201; }, &ChatConversation::fromJson);
}

QCoro::Task<ChatRestResult<ChatMessage>> ChatRestClient::postMessage(SessionWork session, QString conversationId,
                                                                     QString idempotencyKey,
                                                                     std::optional<QString> content,
                                                                     QList<ChatEmbed> embeds)
{
    OrderedJson body;
    body.add(QStringLiteral("idempotency_key"), idempotencyKey);
    // Empty content is left out just like absent content, so a message made only of embeds carries
    // no "content" key.
    if (content && !content->isEmpty())
        body.add(QStringLiteral("content"), *content);
    if (!embeds.isEmpty()) {
        // The embeds are already JSON bytes, so the array is joined by hand; passing them through
        // QJsonObject would sort their keys. Two embeds A and B give [A,B], with the comma put
        // before each element but the first.
        QByteArray list = "[";
        for (qsizetype i = 0; i < embeds.size(); ++i)
            list += (i ? "," : "") + embedJson(embeds.at(i));
        body.addRaw(QStringLiteral("embeds"), list + ']');
    }
    const HttpResult reply = co_await call(
        session, "POST", ApiConfig::uri(conversationPath(conversationId, QStringLiteral("messages"))), body.bytes());
    // Only 201 counts as posted. A 200 is handled as a refusal: no value, status 200, and the body
    // kept in errorBody.
    co_return interpret<ChatMessage>(
        reply, [](int status) { return status == 201; },
        [&conversationId](const QJsonObject &json) {
            ChatMessage m = ChatMessage::fromJson(json);
            if (m.conversationId.isEmpty())
                m.conversationId = conversationId;
            return m;
        });
}

QCoro::Task<ChatRestResult<ChatMessage>> ChatRestClient::editMessage(SessionWork session, QString messageId,
                                                                     QString content)
{
    // Unlike postMessage, an edit sends its content even when it is empty.
    const QByteArray body = OrderedJson().add(QStringLiteral("content"), content).bytes();
    const HttpResult reply = co_await call(session, "PUT", ApiConfig::uri(messagePath(messageId)), body);
    co_return interpret<ChatMessage>(reply, is200, &ChatMessage::fromJson);
}

QCoro::Task<ChatRestResult<QString>> ChatRestClient::deleteMessage(SessionWork session, QString messageId)
{
    const HttpResult reply = co_await call(session, "DELETE", ApiConfig::uri(messagePath(messageId)));
    // A missing "conversation_id" gives an empty string, which still counts as a value: accepted()
    // is true, so callers must check the text before using it as an id.
    co_return interpret<QString>(reply, is200,
                                 [](const QJsonObject &body) { return textOf(body, L("conversation_id")); });
}

QCoro::Task<ChatRestResult<bool>> ChatRestClient::markRead(SessionWork session, QString conversationId,
                                                           QString messageId)
{
    const QByteArray body = OrderedJson().add(QStringLiteral("message_id"), messageId).bytes();
    const HttpResult reply =
        co_await call(session, "POST", ApiConfig::uri(conversationPath(conversationId, QStringLiteral("read"))), body);
    // interpret() is bypassed because neither status nor body decides the outcome here. A 500
    // gives value true with status 500, and only a call without a reply is a failure.
    ChatRestResult<bool> result;
    if (!reply.ok()) {
        result.failure = reply.error();
        result.sessionEnded = sessionEnded(reply);
    } else {
        result.status = reply.statusCode();
        result.value = true;
    }
    co_return result;
}

} // namespace quorvel
