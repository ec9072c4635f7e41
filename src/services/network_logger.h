#pragma once

#include "base/date_time.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace quorvel {

enum class RequestStatus { pending, success, clientError, serverError, networkError };
QString requestStatusText(RequestStatus status); // "RequestStatus.<name>"

// One HTTP exchange of the authenticated client.
struct NetworkEntry {
    QString id;
    QString method;
    QUrl url;
    QMap<QString, QString> requestHeaders; // credential of "Authorization" and friends masked
    std::optional<QString> requestBody;
    DateTime startedAt;
    std::optional<int> statusCode;
    std::optional<QMap<QString, QString>> responseHeaders;
    std::optional<QString> responseBody;
    std::optional<DateTime> endedAt;
    std::optional<QString> error;

    QString shortPath() const;
    std::optional<qint64> durationMicros() const;
    RequestStatus status() const;
};

// The newest 100 exchanges in memory, for the developer tools. Listeners hear of changes at most
// once per notification window.
class NetworkLogger : public QObject {
    Q_OBJECT
public:
    explicit NetworkLogger(QObject *parent = nullptr);

    QList<NetworkEntry> entries() const; // newest first
    QString beginRequest(const QString &method, const QUrl &url, const QMap<QString, QString> &headers,
                         const std::optional<QString> &body);
    void completeRequest(const QString &id, int statusCode, const QMap<QString, QString> &headers,
                         const std::optional<QString> &body);
    // The same with the body as received (UTF-8): only as much of it is decoded and masked as the
    // entry keeps, so a reply of megabytes costs no copy of itself.
    void completeRequest(const QString &id, int statusCode, const QMap<QString, QString> &headers,
                         const QByteArray &body);
    void failRequest(const QString &id, const QString &error);
    void clear();

    static constexpr int maxEntries = 100;
    static constexpr int maxBodyChars = 2000;

    // Exposed for tests of the body and header rules.
    static std::optional<QString> sanitizeBody(const std::optional<QString> &body,
                                               const std::optional<QString> &contentType);
    // What sanitizeBody gives for the body decoded, from as little of it as it takes.
    static std::optional<QString> sanitizeBody(const QByteArray &body, const std::optional<QString> &contentType);
    static QMap<QString, QString> maskHeaders(const QMap<QString, QString> &headers);

Q_SIGNALS:
    void changed();

private:
    void scheduleNotify();
    NetworkEntry *find(const QString &id);
    void complete(NetworkEntry &entry, int statusCode, const QMap<QString, QString> &headers,
                  std::optional<QString> sanitizedBody);

    QList<NetworkEntry> entries_; // oldest first
    QTimer notifyTimer_;
};

} // namespace quorvel
