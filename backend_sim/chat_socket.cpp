/*
 * Answers the chat's WebSocket frames by turning them into in-process requests to the simulation
 * and reporting the outcome as frames. A new connection becomes a session; incoming text is
 * recorded, parsed and dispatched by op, and nothing but heartbeats and IDENTIFY gets through
 * until an account is attached. Operations that read or write chat data build a REST request with
 * the session's token, so the route decides what is allowed, and successful changes go to the
 * sessions subscribed to that conversation. Writes made over REST join the same broadcast through
 * a separate entry point. The test script can withhold, delay or replace outgoing frames, while
 * the frame log keeps what was received and what was really sent.
 */
#include "chat_socket.h"

#include "accounts.h"
#include "server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace quorvel::sim {

namespace {

// Codes of ERROR frames: 4005 asks the client to renew its token.
constexpr int kBadFrame = 4002;
// Used before IDENTIFY, and also for typing in a conversation the session has not subscribed to.
constexpr int kNotIdentified = 4003;
// Doubles as the WebSocket close code, which is possible because 4000 to 4999 is the range left to
// applications.
constexpr int kAuthFailed = 4004;
constexpr int kTokenExpired = 4005;
constexpr int kUnknownOp = 4006;

// Keeps an id from the client within one path segment or query value: "a/b" becomes "a%2Fb", so it
// cannot add a segment or another parameter.
QString segment(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Accepts ids sent as JSON strings or as whole numbers, so 42 and "42" both give "42". A missing
// key or another type gives an empty string.
QString textOf(const QJsonObject &d, const char *key)
{
    const QJsonValue v = d.value(QLatin1String(key));
    return v.isString() ? v.toString() : (v.isDouble() ? QString::number(v.toInteger()) : QString());
}

QString wallClockText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Matches /api/chat/conversations/c1/messages: five parts, with the id in the fourth left
// unchecked. Empty parts are skipped, so a trailing slash still matches.
bool isMessagesPath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.size() == 5 && parts.at(0) == QLatin1String("api") && parts.at(1) == QLatin1String("chat")
        && parts.at(2) == QLatin1String("conversations") && parts.at(4) == QLatin1String("messages");
}

// Matches /api/chat/messages/m1, the form used for editing and deleting one message.
bool isMessagePath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.size() == 4 && parts.at(0) == QLatin1String("api") && parts.at(1) == QLatin1String("chat")
        && parts.at(2) == QLatin1String("messages");
}

} // namespace

ChatSocket::ChatSocket(Server &server)
    : QObject(&server)
    , server_(server)
{
    connect(&server, &QAbstractHttpServer::newWebSocketConnection, this, &ChatSocket::accept);
}

// Signals are cut before the sockets are destroyed, since a closing socket could otherwise call
// remove() and change the list during this loop.
ChatSocket::~ChatSocket()
{
    for (Session *s : std::as_const(sessions_)) {
        s->socket->disconnect(this);
        delete s;
    }
}

// Returns the payloads in the order they were recorded. A frame sent to three connections counts
// three times, because each delivery is logged separately.
QList<QJsonObject> ChatSocket::framesOf(const QString &op, bool fromClient) const
{
    QList<QJsonObject> out;
    for (const ChatSocketFrame &f : frames_)
        if (f.op == op && f.fromClient == fromClient)
            out.append(f.d);
    return out;
}

void ChatSocket::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (server_.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = server_.nextPendingWebSocketConnection();
        if (!socket)
            continue;
        // Just the path is compared, so "/ws?x=1" is accepted too.
        if (script_.refuse || socket->requestUrl().path() != QLatin1String("/ws")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            // Released from the unique_ptr so that the socket is deleted later by the event loop,
            // not at the end of this iteration right after close().
            socket.release()->deleteLater();
            continue;
        }
        // The empty account id marks the session as not yet identified; handle() relies on that.
        auto *session = new Session{std::move(socket), {}, {}, {}};
        sessions_.append(session);
        QWebSocket *raw = session->socket.get();
        connect(raw, &QWebSocket::textMessageReceived, this, [this, session](const QString &text) {
            if (sessions_.contains(session))
                onText(session, text);
        });
        // Captures the socket, not the session, because remove() looks the session up by socket
        // and copes with one that is already gone.
        connect(raw, &QWebSocket::disconnected, this, [this, raw] { remove(raw); });
        if (script_.sendHello) {
            QJsonObject hello;
            if (!script_.helloInterval.isUndefined())
                hello.insert(QStringLiteral("heartbeat_interval"), script_.helloInterval);
            send(session, QStringLiteral("HELLO"), hello);
        }
    }
}

// Often runs inside the socket's own disconnected signal, so the socket is handed to deleteLater()
// and just the session is deleted at once. A second call for the same socket finds no session and
// does nothing.
void ChatSocket::remove(QWebSocket *socket)
{
    for (qsizetype i = 0; i < sessions_.size(); ++i) {
        Session *s = sessions_.at(i);
        if (s->socket.get() != socket)
            continue;
        sessions_.removeAt(i);
        s->socket->disconnect(this);
        s->socket.release()->deleteLater();
        delete s;
        return;
    }
}

void ChatSocket::dropAll()
{
    // A copy is walked because remove() edits sessions_. abort() may already have removed the
    // session through the disconnected signal, so the socket pointer is taken first and s is not
    // used afterwards.
    const QList<Session *> all = sessions_;
    for (Session *s : all) {
        QWebSocket *socket = s->socket.get();
        socket->abort();
        remove(socket);
    }
}

// Logged with an empty op and payload, since the text need not be valid JSON; look for it in the
// raw field. The script's withheld and delayed ops do not apply.
void ChatSocket::sendRawToAll(const QString &text)
{
    for (Session *s : std::as_const(sessions_)) {
        frames_.append(ChatSocketFrame{false, QString(), {}, text});
        s->socket->sendTextMessage(text);
    }
}

void ChatSocket::sendToAll(const QString &op, const QJsonObject &d)
{
    // What a test sends itself is not held back by the knobs.
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"op", op}, {"d", d}, {"ts", wallClockText()}}).toJson(QJsonDocument::Compact));
    // The text is built once, so all connections get the same "ts".
    for (Session *s : std::as_const(sessions_)) {
        frames_.append(ChatSocketFrame{false, op, d, text});
        s->socket->sendTextMessage(text);
    }
}

// The normal way out for protocol frames. A withheld op returns before it is logged, so the log
// shows no trace of it.
void ChatSocket::send(Session *session, const QString &op, const QJsonObject &d)
{
    if (script_.withheld.contains(op))
        return;
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"op", op}, {"d", d}, {"ts", wallClockText()}}).toJson(QJsonDocument::Compact));
    // Logging happens at delivery, so a delayed frame takes its place in the log when it leaves,
    // while its "ts" still tells when it was built. Frames without a delay can overtake it.
    const auto deliver = [this, op, d, text](QWebSocket *socket) {
        frames_.append(ChatSocketFrame{false, op, d, text});
        socket->sendTextMessage(text);
    };
    const auto delay = script_.delayed.constFind(op);
    if (delay == script_.delayed.cend()) {
        deliver(session->socket.get());
        return;
    }
    // The connection may end during the delay. The timer therefore holds a guarded socket pointer
    // instead of the session, and a frame whose socket has been deleted is dropped unlogged.
    QPointer<QWebSocket> socket = session->socket.get();
    QTimer::singleShot(*delay, this, [socket, deliver] {
        if (socket)
            deliver(socket);
    });
}

// A 404 from the route gives code 404 with the route's "detail" as message, while a 401 gives
// 4005. The extra keys tell the client which conversation, message or idempotency key failed;
// "code" and "message" are set after them and win.
void ChatSocket::sendError(Session *session, int status, const Reply &reply, const QJsonObject &extra)
{
    // The route's status is the code, except an expired token, which asks for a renewal.
    QJsonObject d = extra;
    d.insert(QStringLiteral("code"), status == 401 ? kTokenExpired : status);
    d.insert(QStringLiteral("message"), status == 401 ? QStringLiteral("Token expired")
                                                      : reply.object().value(QStringLiteral("detail")).toString());
    send(session, QStringLiteral("ERROR"), d);
}

// Hands the request straight to the simulation without a network round trip. The token is
// presented again on each call, so one that stops being accepted after IDENTIFY shows up as 401 on
// a later operation.
Reply ChatSocket::call(const Session *session, const QByteArray &method, const QString &path, const QJsonObject &body,
                       const QString &query)
{
    Request request;
    request.method = method;
    request.path = path;
    request.query = QUrlQuery(query);
    request.target = query.isEmpty() ? path : path + QLatin1Char('?') + query;
    request.headers.insert("authorization", "Bearer " + session->token.toUtf8());
    request.headers.insert("host", "127.0.0.1");
    // An empty object means no body and no content type. QJsonObject drops undefined values, so an
    // edit frame without "content" ends up here as well.
    if (!body.isEmpty()) {
        request.headers.insert("content-type", "application/json");
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return server_.simulation().handle(request);
}

// The sender is included unless passed as except, so a subscribed author also receives the event
// for its own message.
void ChatSocket::broadcast(const QString &conversationId, const QString &op, const QJsonObject &d,
                           const Session *except)
{
    const QList<Session *> all = sessions_;
    for (Session *s : all)
        if (s != except && s->subscribed.contains(conversationId))
            send(s, op, d);
}

// Failed requests changed nothing worth announcing, so just 2xx replies go on. The conversation id
// comes from the reply because an edit or delete path names the message alone.
void ChatSocket::afterRest(const Request &request, const Reply &reply)
{
    if (reply.status < 200 || reply.status > 299 || sessions_.isEmpty())
        return;
    const QJsonObject body = reply.object();
    const QString conversationId = body.value(QStringLiteral("conversation_id")).toString();
    if (request.method == "POST" && isMessagesPath(request.path))
        broadcast(conversationId, QStringLiteral("MESSAGE_NEW"), body);
    else if (request.method == "PUT" && isMessagePath(request.path))
        broadcast(conversationId, QStringLiteral("MESSAGE_UPDATED"), body);
    else if (request.method == "DELETE" && isMessagePath(request.path))
        broadcast(conversationId, QStringLiteral("MESSAGE_DELETED"),
                  QJsonObject{{"id", body.value(QStringLiteral("id"))}, {"conversation_id", conversationId}});
}

void ChatSocket::onText(Session *session, const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject frame = doc.object();
    const QString op = frame.value(QStringLiteral("op")).toString();
    const QJsonValue d = frame.value(QStringLiteral("d"));
    // Recorded before validation, so malformed frames can be found in the log too.
    frames_.append(ChatSocketFrame{true, op, d.toObject(), text});
    // "d" may be absent or null, as a heartbeat needs no payload, but an array or a string is
    // refused. Text that is not JSON fails the isObject() test.
    if (!doc.isObject() || op.isEmpty() || !(d.isObject() || d.isUndefined() || d.isNull())) {
        send(session, QStringLiteral("ERROR"), QJsonObject{{"code", kBadFrame}, {"message", "Bad frame"}});
        return;
    }
    handle(session, op, d.toObject());
}

void ChatSocket::handle(Session *session, const QString &op, const QJsonObject &d)
{
    // Answered before the identity check, so a client can keep its heartbeat going before it has
    // identified.
    if (op == QLatin1String("HEARTBEAT")) {
        send(session, QStringLiteral("HEARTBEAT_ACK"), {});
        return;
    }
    if (op == QLatin1String("IDENTIFY")) {
        // Wraps the token in a request so that the account lookup sees it just like a REST bearer
        // header.
        Request probe;
        probe.headers.insert("authorization", "Bearer " + textOf(d, "token").toUtf8());
        const std::optional<Caller> who = server_.simulation().accounts().caller(probe);
        if (!who) {
            send(session, QStringLiteral("ERROR"), QJsonObject{{"code", kAuthFailed}, {"message", "Invalid token"}});
            // The ERROR frame is sent before the close, and both carry the same code.
            session->socket->close(QWebSocketProtocol::CloseCode(kAuthFailed), QStringLiteral("Invalid token"));
            return;
        }
        session->accountId = who->accountId;
        session->token = textOf(d, "token");
        // Subscriptions were granted under the previous identity, so a repeated IDENTIFY starts
        // without them and the client has to subscribe again.
        session->subscribed.clear();
        send(session, QStringLiteral("READY"), QJsonObject{{"user_id", who->accountId}});
        return;
    }
    // Stands ahead of the op checks below, so even an unknown op gets 4003 here until the session
    // is identified.
    if (session->accountId.isEmpty()) {
        send(session, QStringLiteral("ERROR"), QJsonObject{{"code", kNotIdentified}, {"message", "Identify first"}});
        return;
    }

    const QString conversationId = textOf(d, "conversation_id");
    // Ends at the conversation id; the branches append "/messages" or "/read".
    const QString messagesPath = QStringLiteral("/api/chat/conversations/") + segment(conversationId);
    if (op == QLatin1String("SUBSCRIBE")) {
        // Subscribing is reading: whoever may list the messages may follow them.
        const Reply reply = call(session, "GET", messagesPath + QStringLiteral("/messages"), {}, QStringLiteral("limit=1"));
        // An expired token says nothing about membership, so an existing subscription is left as
        // it is.
        if (reply.status == 401)
            return sendError(session, 401, reply, {{"conversation_id", conversationId}});
        if (reply.status == 200) {
            session->subscribed.insert(conversationId);
            send(session, QStringLiteral("SUBSCRIBED"), QJsonObject{{"conversation_id", conversationId}});
        } else {
            // A refusal also ends an earlier subscription, for instance after the account has left
            // the conversation.
            session->subscribed.remove(conversationId);
            send(session, QStringLiteral("UNSUBSCRIBED"), QJsonObject{{"conversation_id", conversationId}});
        }
    } else if (op == QLatin1String("UNSUBSCRIBE")) {
        // Needs no route check, as it can just take access away, and it is confirmed even if there
        // was no subscription.
        session->subscribed.remove(conversationId);
        send(session, QStringLiteral("UNSUBSCRIBED"), QJsonObject{{"conversation_id", conversationId}});
    } else if (op == QLatin1String("MESSAGE_CREATE")) {
        const QString key = textOf(d, "idempotency_key");
        const QJsonObject keys{{"idempotency_key", key}, {"conversation_id", conversationId}};
        // Checked before the route is called, so a scripted failure stores no message. An entry
        // "k1" with 429 and "Slow down" answers that key with exactly this code and text.
        if (const auto scripted = script_.errorForKey.constFind(key); scripted != script_.errorForKey.cend()) {
            QJsonObject error = keys;
            error.insert(QStringLiteral("code"), scripted->first);
            error.insert(QStringLiteral("message"), scripted->second);
            return send(session, QStringLiteral("ERROR"), error);
        }
        // Only these keys go on: the author is the identified account, never a frame field.
        QJsonObject body{{"idempotency_key", d.value(QStringLiteral("idempotency_key"))}};
        // Copied as raw JSON and just when present, leaving it to the route to judge missing or
        // wrongly typed values.
        for (const char *key : {"content", "embeds"})
            if (d.contains(QLatin1String(key)))
                body.insert(QLatin1String(key), d.value(QLatin1String(key)));
        const Reply reply = call(session, "POST", messagesPath + QStringLiteral("/messages"), body);
        if (reply.status != 201)
            return sendError(session, reply.status, reply, keys);
        const QJsonObject stored = reply.object();
        // The acknowledgement goes out ahead of the broadcast, so without scripted delays the
        // author can match its key to the stored id before MESSAGE_NEW arrives.
        send(session, QStringLiteral("MESSAGE_ACK"), QJsonObject{{"id", stored.value(QStringLiteral("id"))}, {"idempotency_key", key}});
        broadcast(conversationId, QStringLiteral("MESSAGE_NEW"), stored);
    } else if (op == QLatin1String("MESSAGE_EDIT") || op == QLatin1String("MESSAGE_DELETE")) {
        const bool edit = op == QLatin1String("MESSAGE_EDIT");
        const QString messageId = textOf(d, "message_id");
        const QString path = QStringLiteral("/api/chat/messages/") + segment(messageId);
        const Reply reply = edit ? call(session, "PUT", path, QJsonObject{{"content", d.value(QStringLiteral("content"))}})
                                 : call(session, "DELETE", path);
        if (reply.status != 200)
            return sendError(session, reply.status, reply, {{"message_id", messageId}});
        const QJsonObject body = reply.object();
        // The frame names just the message, so the route's reply tells which subscribers to
        // inform.
        const QString in = body.value(QStringLiteral("conversation_id")).toString();
        if (edit)
            broadcast(in, QStringLiteral("MESSAGE_UPDATED"), body);
        else
            broadcast(in, QStringLiteral("MESSAGE_DELETED"), QJsonObject{{"id", messageId}, {"conversation_id", in}});
    } else if (op == QLatin1String("TYPING_START")) {
        // Only a subscriber (whose membership was checked) may say it is typing there.
        if (!session->subscribed.contains(conversationId))
            return send(session, QStringLiteral("ERROR"),
                        QJsonObject{{"code", kNotIdentified}, {"message", "Not subscribed"}, {"conversation_id", conversationId}});
        // Leaves out this connection, not the account: the same user on a second subscribed
        // connection still gets the event.
        broadcast(conversationId, QStringLiteral("TYPING"),
                  QJsonObject{{"conversation_id", conversationId}, {"user_id", session->accountId}}, session);
    } else if (op == QLatin1String("READ_ACK")) {
        const Reply reply = call(session, "POST", messagesPath + QStringLiteral("/read"),
                                 QJsonObject{{"message_id", d.value(QStringLiteral("message_id"))}});
        if (reply.status != 200)
            return sendError(session, reply.status, reply, {{"conversation_id", conversationId}});
        // The reader is not excluded, so its other subscribed connections can follow the new read
        // position.
        broadcast(conversationId, QStringLiteral("READ_UPDATE"),
                  QJsonObject{{"conversation_id", conversationId},
                              {"user_id", session->accountId},
                              {"message_id", d.value(QStringLiteral("message_id"))}});
    } else if (op == QLatin1String("RESUME")) {
        // Maps conversation ids to the last message id the client has: {"c1": "m7"} asks for up to
        // 100 messages of c1 after m7. That equals Chat::maxPageSize, so a longer gap does not fit
        // in one batch.
        const QJsonObject positions = d.value(QStringLiteral("positions")).toObject();
        for (auto it = positions.constBegin(); it != positions.constEnd(); ++it) {
            const QString query = QStringLiteral("limit=100&after=") + segment(it.value().toString());
            const Reply reply = call(session, "GET", QStringLiteral("/api/chat/conversations/") + segment(it.key())
                                                       + QStringLiteral("/messages"), {}, query);
            // A conversation the route refuses is skipped without an ERROR, so one lost membership
            // does not stop the others. Resuming adds no subscriptions.
            if (reply.status == 200)
                send(session, QStringLiteral("RESUME_BATCH"),
                     QJsonObject{{"conversation_id", it.key()}, {"messages", reply.object().value(QStringLiteral("messages"))}});
        }
        // Sent even when no batch was, so the client knows the replay has ended.
        send(session, QStringLiteral("RESUME_COMPLETE"), {});
    } else {
        send(session, QStringLiteral("ERROR"), QJsonObject{{"code", kUnknownOp}, {"message", "Unknown op: " + op}});
    }
}

} // namespace quorvel::sim
