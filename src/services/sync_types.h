#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// What the sync service publishes about its runs.
struct SyncStatus {
    bool syncing = false;
    std::optional<QString> error;
    bool operator==(const SyncStatus &) const = default;
};

// The parsed account-sync reply.
struct AuthSyncResponse {
    QString role = QStringLiteral("viewer");
    QStringList permissions;
    std::optional<QJsonObject> team;
    std::optional<QList<QJsonObject>> roster;
    qint64 minClientSchemaVersion = 0;

    // Throws JsonReadError when "permissions" is not a list of texts, "roster" not a list, or a
    // roster element not an object.
    static AuthSyncResponse fromJson(const QJsonObject &json);
};

// The two report pulls of one run; a list that was not fetched is empty.
struct ReportSyncResult {
    QList<QJsonObject> matchReports;
    QList<QJsonObject> pitReports;
    bool matchReportsFetched = false;
    bool pitReportsFetched = false;
};

// The outcome of joining, creating or leaving a team.
struct TeamActionResponse {
    bool success = false;
    std::optional<QString> detail;
    std::optional<QJsonObject> team;
    QString role = QStringLiteral("viewer");
    QStringList permissions;

    static TeamActionResponse failed(const QString &detail);
    static TeamActionResponse fromJson(const QJsonObject &json); // throws JsonReadError
};

struct CompatibilityStatus {
    bool compatible = false;
    QStringList reasons;
    static CompatibilityStatus fromJson(const QJsonObject &json); // throws JsonReadError
};

struct ProfileUploadPermission {
    QString uploadUrl;
    QMap<QString, QString> headers;
    QString uploadId;
    static ProfileUploadPermission fromJson(const QJsonObject &json); // throws JsonReadError
};

// The server's answer to one report submission, update or deletion. Only failures that a
// retry can cure (no reply, time-out, 401 after renewal, 408, 429, 5xx) keep a report waiting.
struct ReportOpResult {
    bool accepted = false;
    std::optional<int> statusCode; // absent when no reply came

    bool retryable() const
    {
        if (accepted)
            return false;
        if (!statusCode)
            return true;
        const int s = *statusCode;
        return s == 401 || s == 408 || s == 429 || (s >= 500 && s <= 599);
    }
};

} // namespace quorvel
