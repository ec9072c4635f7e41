/*
 * Turns each HTTP request into a Request, finds the route for it and writes the handler's Reply
 * back as compact JSON. Routes are registered with add() and tried in that order, so the first one
 * that fits both path and method answers. handleRequest() checks the Host header before
 * dispatch(), then logs and responds. Handlers report failure by throwing: an HttpError keeps its
 * own status, and another std::exception becomes a 500.
 */
#include "http_router.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>
#include <cstdio>
#include <exception>

namespace devbackend {

namespace {

// Gives the text that routes are compared with, so add() must be called with these exact
// upper-case names.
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

// Empty parts are dropped, so "/api/teams/" and "/api//teams" both give "api" and "teams" and
// reach the same route.
QStringList segments(const QString &path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// One line per request; never bodies or headers, which may hold credentials.
void logLine(const QByteArray &method, const QString &path, int status)
{
    std::fprintf(stderr, "%s %s -> %d\n", method.constData(), qPrintable(path), status);
}

} // namespace

std::optional<QJsonObject> Request::jsonObject() const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error, and a valid array such as [1] is not an object; both give
    // nullopt.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString Request::queryValue(const QString &key) const
{
    if (!query.hasQueryItem(key))
        return QString();
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

Reply Reply::detail(int status, const QString &text) { return Reply{status, QJsonObject{{"detail", text}}}; }

HttpRouter::HttpRouter(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

void HttpRouter::add(const QByteArray &method, const QString &pattern, Handler handler)
{
    routes_.append(Route{method, segments(pattern), std::move(handler)});
}

quint16 HttpRouter::listenOnLoopback(quint16 port) { return listen(QHostAddress::LocalHost, port); }

bool HttpRouter::isLoopbackHost(const QByteArray &hostHeader)
{
    // A page in a browser can point its own host name at 127.0.0.1; its requests still name that
    // host, so only loopback names are served.
    if (hostHeader.isEmpty())
        return true;
    // The scheme is added so that QUrl can split off the port: "localhost:8787" gives "localhost".
    // A name that is not an address makes a null QHostAddress, which is not loopback.
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(hostHeader));
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

Reply HttpRouter::dispatch(Request &request) const
{
    const QStringList parts = segments(request.path);
    // Remembers that some route had this path, which separates 405 (wrong method) from 404 (no
    // such path).
    bool pathKnown = false;
    for (const Route &route : routes_) {
        if (route.pattern.size() != parts.size())
            continue;
        QStringList args;
        bool matches = true;
        for (qsizetype i = 0; i < parts.size() && matches; ++i) {
            // Decoding comes after the split, so "a%2Fb" stays one segment and arrives as the
            // single argument "a/b". Fixed segments are compared still encoded.
            if (route.pattern.at(i) == QLatin1String("{}"))
                args.append(QUrl::fromPercentEncoding(parts.at(i).toUtf8()));
            else
                matches = route.pattern.at(i) == parts.at(i);
        }
        if (!matches)
            continue;
        pathKnown = true;
        if (route.method != request.method)
            continue;
        request.args = args;
        try {
            return route.handler(request);
        } catch (const HttpError &e) {
            return Reply::detail(e.status, e.detail);
        } catch (const std::exception &e) {
            // The cause goes to standard error only; the client gets a general text.
            std::fprintf(stderr, "internal error: %s\n", e.what());
            return Reply::detail(500, QStringLiteral("Internal server error"));
        }
    }
    if (pathKnown)
        return Reply::detail(405, QStringLiteral("Method not allowed"));
    return Reply::detail(404, QStringLiteral("Not found"));
}

void HttpRouter::respond(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QJsonDocument(reply.body).toJson(QJsonDocument::Compact),
                    {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

bool HttpRouter::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request r;
    r.method = methodName(request.method());
    const QUrl url = request.url();
    r.path = url.path(QUrl::FullyEncoded);
    r.query = QUrlQuery(url);
    // insert() replaces an earlier value, so the last of several headers with the same name
    // counts.
    for (const auto &h : request.headers())
        r.headers.insert(h.first.toLower(), h.second);
    r.body = request.body();

    const Reply reply = isLoopbackHost(r.header("host")) ? dispatch(r)
                                                         : Reply::detail(421, QStringLiteral("Unknown host"));
    logLine(r.method, r.path, reply.status);
    respond(request, socket, reply);
    // True tells the base class that the request is dealt with, which holds for error replies too.
    return true;
}

void HttpRouter::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    respond(request, socket, Reply::detail(404, QStringLiteral("Not found")));
}

} // namespace devbackend
