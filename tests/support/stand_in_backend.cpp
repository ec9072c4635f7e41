#include "stand_in_backend.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace quorvel::test {

ScriptedReply ScriptedReply::json(int status, const QByteArray &body)
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

ScriptedReply ScriptedReply::json(int status, const QJsonDocument &doc)
{
    return json(status, doc.toJson(QJsonDocument::Compact));
}

ScriptedReply ScriptedReply::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

ScriptedReply ScriptedReply::silent()
{
    ScriptedReply r;
    r.neverAnswer = true;
    return r;
}

StandInBackend::StandInBackend(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

bool StandInBackend::start()
{
    port_ = listen(QHostAddress::LocalHost, 0);
    return port_ != 0;
}

QUrl StandInBackend::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

QString StandInBackend::routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

void StandInBackend::setReply(const QByteArray &method, const QString &path, const ScriptedReply &reply)
{
    routes_[routeKey(method, path)].fixed = reply;
}

void StandInBackend::queueReply(const QByteArray &method, const QString &path, const ScriptedReply &reply)
{
    routes_[routeKey(method, path)].queue.push_back(reply);
}

void StandInBackend::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    routes_[routeKey(method, path)].handler = std::move(handler);
}

void StandInBackend::clearRoutes() { routes_.clear(); }

QList<RecordedRequest> StandInBackend::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> found;
    for (const auto &r : requests_)
        if (r.method == method.toUpper() && r.path == path)
            found.append(r);
    return found;
}

StandInBackend::Route *StandInBackend::findRoute(const QByteArray &method, const QString &path)
{
    auto it = routes_.find(routeKey(method, path));
    if (it != routes_.end())
        return &it.value();
    // The longest "/*" route above the path.
    Route *best = nullptr;
    qsizetype bestLength = -1;
    const QString prefix = QString::fromLatin1(method.toUpper()) + QLatin1Char(' ');
    for (auto r = routes_.begin(); r != routes_.end(); ++r) {
        const QString &key = r.key();
        if (!key.startsWith(prefix) || !key.endsWith(QLatin1String("/*")))
            continue;
        const QString base = key.mid(prefix.size(), key.size() - prefix.size() - 1); // keeps the "/"
        if (path.startsWith(base) && base.size() > bestLength) {
            best = &r.value();
            bestLength = base.size();
        }
    }
    return best;
}

bool StandInBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    const QUrl url = request.url();
    recorded.method = request.method() == QHttpServerRequest::Method::Get ? "GET"
        : request.method() == QHttpServerRequest::Method::Post            ? "POST"
        : request.method() == QHttpServerRequest::Method::Put             ? "PUT"
        : request.method() == QHttpServerRequest::Method::Delete          ? "DELETE"
        : request.method() == QHttpServerRequest::Method::Patch           ? "PATCH"
        : request.method() == QHttpServerRequest::Method::Head            ? "HEAD"
                                                                          : "OTHER";
    recorded.path = url.path(QUrl::FullyEncoded);
    recorded.query = QUrlQuery(url);
    recorded.target = recorded.path + (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString());
    for (const auto &h : request.headers())
        recorded.headers.insert(h.first.toLower(), h.second);
    recorded.body = request.body();
    requests_.append(recorded);
    Q_EMIT requestReceived(recorded);

    ScriptedReply reply = ScriptedReply::json(404, QByteArrayLiteral("{\"error\":\"not found\"}"));
    if (Route *route = findRoute(recorded.method, recorded.path)) {
        if (!route->queue.empty()) {
            reply = route->queue.front();
            route->queue.pop_front();
        } else if (route->handler) {
            reply = route->handler(recorded);
        } else if (route->fixed) {
            reply = *route->fixed;
        }
    }
    if (reply.neverAnswer)
        return true;
    if (reply.delay.count() > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delay, this, [this, guard, reply] {
            if (guard)
                respond(guard, reply);
        });
        return true;
    }
    respond(socket, reply);
    return true;
}

void StandInBackend::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    respond(socket, ScriptedReply::json(404, QByteArrayLiteral("{\"error\":\"not found\"}")));
}

void StandInBackend::respond(QTcpSocket *socket, const ScriptedReply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    bool hasType = false;
    for (const auto &h : reply.headers) {
        head += h.first + ": " + h.second + "\r\n";
        hasType = hasType || h.first.toLower() == "content-type";
    }
    if (!hasType && !reply.body.isEmpty())
        head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    socket->write(head + reply.body);
}

SilentPeer::SilentPeer(QObject *parent)
    : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server_.nextPendingConnection()) {
            ++connections_;
            s->setParent(this); // held open, never answered
        }
    });
}

bool SilentPeer::start() { return server_.listen(QHostAddress::LocalHost, 0); }

QUrl SilentPeer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

} // namespace quorvel::test
