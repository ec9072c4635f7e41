#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace devbackend {

// One request as the handlers see it.
struct Request {
    QByteArray method;
    QString path;     // as sent, percent-encoded
    QStringList args; // the "{}" segments of the route, decoded
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The body as a JSON object; nullopt when it is not one.
    std::optional<QJsonObject> jsonObject() const;
    // The decoded query value, or a null text when the key is absent.
    QString queryValue(const QString &key) const;
};

struct Reply {
    int status = 200;
    QJsonObject body;

    static Reply json(int status, QJsonObject body) { return Reply{status, std::move(body)}; }
    // An error reply in the form the client reads: {"detail": text}.
    static Reply detail(int status, const QString &text);
};

// Raised by a handler to end the request with an error reply.
struct HttpError {
    int status;
    QString detail;
};

// An HTTP server with routes by method and path. A route's path is a "/"-separated pattern in
// which "{}" matches one segment. Every reply is a JSON object.
class HttpRouter : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<Reply(const Request &)>;

    explicit HttpRouter(QObject *parent = nullptr);

    void add(const QByteArray &method, const QString &pattern, Handler handler);

    // Listens on 127.0.0.1 only; 0 picks a free port. Returns the port, or 0 when it failed.
    quint16 listenOnLoopback(quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QStringList pattern;
        Handler handler;
    };
    Reply dispatch(Request &request) const;
    static void respond(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply);
    static bool isLoopbackHost(const QByteArray &hostHeader);

    QList<Route> routes_;
};

} // namespace devbackend
