/*
 * Turns HTTP requests into the simulation's Request, gets an answer and writes it to the socket by
 * hand. handleRequest copies the request and may hold it back for a while; serve then admits,
 * records and announces it, asks answer for the reply, and sends that now, later, on release or
 * not at all. The in-flight count goes up before answering and down just before the reply would be
 * written, also when the client has left by then. Work that waits holds its socket in a QPointer,
 * since the connection may close first.
 */
#include "server.h"

#include "chat_socket.h"
#include "upgrade_gate.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace quorvel::sim {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
    }
}

// A page in a browser can point its own host name at 127.0.0.1; its requests still name that
// host, so only loopback names are served.
bool isLoopbackHost(const QByteArray &hostHeader)
{
    // A request without a Host header, as HTTP/1.0 allows, is let through; browsers always send
    // one.
    if (hostHeader.isEmpty())
        return true;
    // Parsing it as a URL takes off the port and the IPv6 brackets: "[::1]:8080" gives "::1". A
    // name that is no address makes a null QHostAddress, which is not loopback.
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(hostHeader));
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 421: return "Misdirected Request";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

} // namespace

Server::Server(std::unique_ptr<Simulation> simulation, QObject *parent)
    : QAbstractHttpServer(parent)
    , simulation_(std::move(simulation))
    , chatSocket_(new ChatSocket(*this))
{}

Server::~Server() = default;

quint16 Server::listenOnLoopback(quint16 port)
{
    // Our own listener, so the chat script can refuse or stall upgrades before the handshake.
    auto *gate = new UpgradeGate(chatSocket_->script(), this);
    // bind needs a server that is already listening, so this comes first. With port 0 the system
    // picks one, which is why the port is read back from the gate.
    if (!gate->listen(QHostAddress::LocalHost, port)) {
        delete gate;
        return port_ = 0;
    }
    bind(gate);
    port_ = gate->serverPort();
    return port_;
}

QUrl Server::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

QList<Request> Server::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<Request> found;
    // Finds something only while recording is on. The method may be in any case, but the path must
    // be written percent-encoded, as it was sent.
    for (const Request &r : requests_)
        if (r.method == method.toUpper() && r.path == path)
            found.append(r);
    return found;
}

Reply Server::answer(Request &request)
{
    // Checked before the script, so a scripted route does not answer a foreign host either. Such a
    // request has already been recorded and announced by serve.
    if (!isLoopbackHost(request.header("host")))
        return Reply::detail(421, QStringLiteral("Unknown host"));
    // A scripted reply goes out as it is: the simulation does not run, the chat connections are
    // not told, and no Cache-Control is added.
    if (auto scripted = script_.answer(request))
        return *scripted;
    Reply reply = simulation_->handle(request);
    chatSocket_->afterRest(request, reply); // writes reach the live connections too
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return reply;
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A WebSocket upgrade is answered by the socket's handshake (ChatSocket), not here.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    // Everything is copied, because with an arrival delay the request is served after this call
    // has returned.
    Request r;
    const QUrl url = request.url();
    r.method = methodName(request.method());
    // Left encoded, as the script matches it in that form and the router decodes only the
    // arguments.
    r.path = url.path(QUrl::FullyEncoded);
    r.query = QUrlQuery(url);
    r.target = r.path + (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString());
    for (const auto &h : request.headers())
        r.headers.insert(h.first.toLower(), h.second);
    r.body = request.body();
    const std::chrono::milliseconds onItsWay = arrivalDelay_ ? arrivalDelay_(r) : std::chrono::milliseconds(0);
    if (onItsWay.count() > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(onItsWay, this, [this, guard, r] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                serve(r, guard);
        });
        // Returning true claims the request although nothing has been served yet; false would have
        // missingHandler answer 404 at once.
        return true;
    }
    serve(std::move(r), socket);
    return true;
}

void Server::serve(Request r, QTcpSocket *socket)
{
    // A request turned away leaves no trace: it is not recorded, announced or counted.
    if (admit_ && !admit_(r)) {
        socket->abort();
        return;
    }
    if (recording_)
        requests_.append(r);
    // Comes after the recording, so a directly connected slot finds the request in requests(), and
    // before the answer, so it can still script the reply.
    Q_EMIT requestReceived(r);

    inFlight_.begin();
    const Reply reply = answer(r);
    if (requestLog_) {
        const QString owner = simulation_->accounts().tokenOwner(r);
        std::fprintf(stderr, "%s %s -> %d%s\n", r.method.constData(), qPrintable(r.path),
                     reply.neverAnswer ? 0 : reply.status,
                     owner.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + owner + QLatin1Char(')')));
    }
    if (reply.neverAnswer)
        return; // stays in flight: it is never answered
    // The request has been handled by now, so its writes have taken effect and only the answer
    // waits. Holding is decided before the delay, so a held answer goes out without one when
    // released.
    if (holdIf_ && holdIf_(r)) {
        held_.append(Held{QPointer<QTcpSocket>(socket), reply});
        return;
    }
    // Both delays add up: 200 ms in the reply and 50 ms from answerDelay_ make 250 ms.
    const std::chrono::milliseconds delay = reply.delay + (answerDelay_ ? answerDelay_(r) : std::chrono::milliseconds(0));
    if (delay.count() > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delay, this, [this, guard, reply] {
            inFlight_.end();
            if (guard)
                respond(guard, reply);
        });
        return;
    }
    // Lowered before writing, so a client that has its answer does not still find its own request
    // counted.
    inFlight_.end();
    respond(socket, reply);
}

void Server::releaseAnswers()
{
    holdIf_ = nullptr;
    // The list is emptied before the first write, so the loop walks a list that nothing else can
    // change.
    for (const Held &held : std::exchange(held_, {})) {
        inFlight_.end();
        if (held.socket)
            respond(held.socket, held.reply);
    }
}

void Server::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    respond(socket, Reply::detail(404, QStringLiteral("Not found")));
}

void Server::respond(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasType = false;
    for (const auto &h : reply.headers) {
        head += h.first + ": " + h.second + "\r\n";
        hasType = hasType || h.first.toLower() == "content-type";
    }
    if (!hasType && !reply.body.isEmpty())
        head += "Content-Type: application/json\r\n";
    // A declared length above the body's size makes the client wait for bytes that do not come,
    // unless the reply trickles, which repeats the body up to that length.
    const qint64 length = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    if (reply.trickle.count() <= 0 || reply.body.isEmpty()) {
        socket->write(head + reply.body);
        return;
    }
    socket->write(head);
    // The timer belongs to the socket and goes with it. The count of bytes sent is shared, since
    // it has to outlive this call.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qint64>(0);
    QPointer<QTcpSocket> guard(socket);
    connect(timer, &QTimer::timeout, socket, [guard, timer, sent, length, reply] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState || *sent >= length) {
            timer->stop();
            return;
        }
        QByteArray piece;
        // With a body of 10 bytes, pieces of 4 and a length of 25, six pieces of 4 are followed by
        // one of 1. The third starts at byte 8, takes 2 bytes and wraps round for the other 2.
        // trickleBytes must be above zero for the body to advance.
        const qint64 want = std::min(reply.trickleBytes, length - *sent);
        while (piece.size() < want) {
            const qint64 at = (*sent + piece.size()) % reply.body.size();
            piece += reply.body.mid(at, want - piece.size());
        }
        *sent += piece.size();
        guard->write(piece);
    });
    timer->start(reply.trickle);
}

} // namespace quorvel::sim
