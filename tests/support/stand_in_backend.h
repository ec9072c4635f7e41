#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <deque>
#include <functional>

namespace quorvel::test {

struct RecordedRequest {
    QByteArray method;                  // "GET", "POST", ...
    QString path;                       // as sent, still percent-encoded
    QString target;                     // path and query as sent
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0}; // answer after this long
    bool neverAnswer = false;           // keep the connection open and say nothing

    static ScriptedReply json(int status, const QByteArray &body);
    static ScriptedReply json(int status, const QJsonDocument &doc);
    static ScriptedReply text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static ScriptedReply silent();
};

// A REST peer on 127.0.0.1 with scripted answers per method and path, recording every request.
// Paths are matched as sent; a path ending in "/*" matches everything below it.
// Unscripted requests get 404 {"error":"not found"}.
class StandInBackend : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit StandInBackend(QObject *parent = nullptr);

    bool start();  // listens on 127.0.0.1, random port
    quint16 port() const { return port_; }
    QUrl baseUrl() const; // http://127.0.0.1:<port>

    // The same reply for every matching request (replaces an earlier one for the route).
    void setReply(const QByteArray &method, const QString &path, const ScriptedReply &reply);
    // Replies used once each, oldest first, before the fixed reply or handler of the route.
    void queueReply(const QByteArray &method, const QString &path, const ScriptedReply &reply);
    // Computes the reply from the request.
    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    void clearRoutes();

    QList<RecordedRequest> requests() const { return requests_; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    int countOf(const QByteArray &method, const QString &path) const { return requestsTo(method, path).size(); }
    void clearRequests() { requests_.clear(); }

Q_SIGNALS:
    void requestReceived(const quorvel::test::RecordedRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        std::deque<ScriptedReply> queue;
        std::optional<ScriptedReply> fixed;
        Handler handler;
    };
    Route *findRoute(const QByteArray &method, const QString &path);
    static QString routeKey(const QByteArray &method, const QString &path);
    void respond(QTcpSocket *socket, const ScriptedReply &reply);

    QMap<QString, Route> routes_;
    QList<RecordedRequest> requests_;
    quint16 port_ = 0;
};

// A peer that accepts connections and never answers: for time-out tests.
class SilentPeer : public QObject {
    Q_OBJECT
public:
    explicit SilentPeer(QObject *parent = nullptr);
    bool start();
    quint16 port() const { return server_.serverPort(); }
    QUrl baseUrl() const;
    int connectionCount() const { return connections_; }

private:
    QTcpServer server_;
    int connections_ = 0;
};

} // namespace quorvel::test
