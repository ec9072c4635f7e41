#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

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

// The two report pulls of one run, as the server sent the items; absent: that list was not
// fetched (refused, unreadable or no reply).
struct ReportSyncResult {
    std::optional<QList<QJsonObject>> matchReports;
    std::optional<QList<QJsonObject>> pitReports;

    bool anyFetched() const { return matchReports || pitReports; }
};

// The outcome of joining, creating or leaving a team.
struct TeamActionResponse {
    bool success = false;
    std::optional<QString> detail;
    std::optional<QJsonObject> team;
    QString role = QStringLiteral("viewer");
    QStringList permissions;
    // The session the action was asked under ended before its answer: nothing of it counts, and
    // the member who holds the device now is told nothing of it.
    bool sessionEnded = false;

    static TeamActionResponse failed(const QString &detail);
    static TeamActionResponse fromJson(const QJsonObject &json); // throws JsonReadError
};

// The answer to a role change: accepted, or why not.
struct RoleChangeOutcome {
    bool accepted = false;
    // False when nothing was asked: no session to ask under.
    bool sent = true;
    // The reply's status; absent when no answer came.
    std::optional<int> status;
    // The server's reason for a refusal, as it wrote it.
    std::optional<QString> detail;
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

} // namespace quorvel
