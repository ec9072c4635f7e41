#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <chrono>
#include <optional>

namespace quorvel::sim {

// One request as the routes and the tests see it.
struct Request {
    QByteArray method; // "GET", "POST", ...
    QString path;      // as sent, still percent-encoded
    QString target;    // path and query as sent
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    QStringList args; // the "{}" segments of the matched route, decoded

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    // The body as a JSON object; nullopt when it is not one.
    std::optional<QJsonObject> jsonObject() const;
    // The decoded query value, or a null text when the key is absent.
    QString queryValue(const QString &key) const;
};

// One answer: what a route computes, or what a test scripts in its place.
struct Reply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0}; // answer after this long
    bool neverAnswer = false;           // keep the connection open and say nothing
    // For the tests of slow and endless peers: the body goes out trickleBytes at a time, one
    // piece per trickle interval, announced as declaredLength bytes (when set; the body repeats).
    std::chrono::milliseconds trickle{0};
    qint64 trickleBytes = 1;
    qint64 declaredLength = -1;

    static Reply json(int status, const QByteArray &body);
    static Reply json(int status, const QJsonDocument &doc);
    static Reply json(int status, const QJsonObject &body);
    static Reply text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static Reply silent();
    // An error in the form the client reads: {"detail": text}.
    static Reply detail(int status, const QString &text);

    // The body as a JSON object (empty when it is not one).
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// Raised by a route to end the request with an error reply.
struct HttpError {
    int status;
    QString detail;
};

// The request's JSON object body; HttpError 400 when it is not one.
QJsonObject bodyOf(const Request &request);

} // namespace quorvel::sim
