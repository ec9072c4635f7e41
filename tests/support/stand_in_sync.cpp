#include "stand_in_sync.h"

#include <QJsonDocument>
#include <QTcpServer>

namespace quorvel::test {

namespace {

ScriptedReply ok(const QJsonObject &body, int status = 200) { return ScriptedReply::json(status, QJsonDocument(body)); }

QJsonArray permissionsOf(const QString &role)
{
    QJsonArray permissions{"view_dashboard", "view_scouting", "view_analytics", "view_event", "view_scoreboard",
                           "view_drive", "view_chat", "view_manual", "view_roster", "view_settings", "sync_data"};
    if (role == QLatin1String("owner") || role == QLatin1String("admin"))
        permissions.append("manage_roster");
    return permissions;
}

QJsonObject teamReply(const QString &role, const QJsonObject &team)
{
    return QJsonObject{{"success", true}, {"team", team}, {"role", role}, {"permissions", permissionsOf(role)}};
}

// The last path segment, decoded.
QString lastSegment(const QString &path) { return QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), -1).toUtf8()); }

} // namespace

QJsonObject StandInSync::defaultTeam()
{
    return QJsonObject{{"name", "Stand-in Robotics"}, {"team_number", "9999"}, {"join_code", "JOIN99"}};
}

QJsonObject StandInSync::defaultAccount()
{
    return QJsonObject{{"role", "scout"},
                       {"permissions", permissionsOf(QStringLiteral("scout"))},
                       {"team", defaultTeam()},
                       {"roster", QJsonArray{QJsonObject{{"id", "u1"}, {"display_name", "Ann"}, {"role", "scout"}}}},
                       {"min_client_schema_version", 1},
                       {"schema_version", 2}};
}

QJsonObject StandInSync::reportItem(const QString &reportId, const QJsonObject &data)
{
    return QJsonObject{{"report_id", reportId}, {"data", data}};
}

StandInSync::StandInSync(StandInBackend &backend)
    : backend_(backend)
{
    setAccount(defaultAccount());
    setMatchReports({});
    setPitReports({});
    setEvents({});
    setServerManifest(QJsonObject{{"modules", QJsonArray{QJsonObject{{"id", "match_scouting"},
                                                                     {"type", "scouting"},
                                                                     {"version", "1.0.0"},
                                                                     {"schemaVersion", 1},
                                                                     {"enabled", true},
                                                                     {"dependencies", QJsonArray{}},
                                                                     {"definitionUrl", QJsonValue::Null}}}}});

    backend.setReply("GET", QStringLiteral("/api/compatibility"),
                     ok(QJsonObject{{"compatible", true},
                                    {"reasons", QJsonArray{}},
                                    {"server_schema_version", 2},
                                    {"min_client_schema_version", 1},
                                    {"min_client_app_version", "1.0.0"}}));
    backend.setReply("PUT", QStringLiteral("/api/modules/settings"), ok(QJsonObject{{"status", "ok"}}));
    backend.setReply("PUT", QStringLiteral("/api/events/selection"), ok(QJsonObject{{"status", "ok"}}));
    backend.setHandler("GET", QStringLiteral("/api/events/*"),
                       [this](const RecordedRequest &request) { return eventRoute(request); });

    for (const QString &kind : {QStringLiteral("match"), QStringLiteral("pit")}) {
        const QString base = QStringLiteral("/api/reports/") + kind;
        backend.setReply("POST", base, ok(QJsonObject{{"status", "created"}}, 201));
        backend.setHandler("PUT", base + QStringLiteral("/*"), [](const RecordedRequest &request) {
            return ok(QJsonObject{{"status", "updated"}, {"report_id", lastSegment(request.path)}});
        });
        backend.setHandler("DELETE", base + QStringLiteral("/*"), [](const RecordedRequest &request) {
            return ok(QJsonObject{{"status", "deleted"}, {"report_id", lastSegment(request.path)}});
        });
    }

    backend.setReply("POST", QStringLiteral("/api/teams/join"), ok(teamReply(QStringLiteral("scout"), defaultTeam())));
    backend.setReply("POST", QStringLiteral("/api/teams/create"), ok(teamReply(QStringLiteral("owner"), defaultTeam()), 201));
    backend.setReply("POST", QStringLiteral("/api/teams/leave"),
                     ok(QJsonObject{{"success", true}, {"role", "viewer"}, {"permissions", QJsonArray{}}}));

    backend.setReply("PUT", QStringLiteral("/api/roster/profile"), ok(QJsonObject{{"status", "ok"}}));
    backend.setReply("PUT", QStringLiteral("/api/roster/*"), ok(QJsonObject{{"status", "ok"}}));
    backend.setReply("DELETE", QStringLiteral("/api/roster/*"), ok(QJsonObject{{"status", "removed"}}));

    backend.setReply("POST", QStringLiteral("/api/profile/request-upload"),
                     ok(QJsonObject{{"upload_url", backend.baseUrl().toString() + QStringLiteral("/uploads/up-1")},
                                    {"method", "PUT"},
                                    {"headers", QJsonObject{{"Content-Type", "image/png"}}},
                                    {"upload_id", "up-1"},
                                    {"expires_in", 600}}));
    backend.setReply("PUT", QStringLiteral("/uploads/*"), ScriptedReply::text(200, QByteArray()));
    backend.setReply("POST", QStringLiteral("/api/profile/confirm-upload"),
                     ok(QJsonObject{{"avatar_url", QString::fromLatin1(avatarUrl)}}));
}

void StandInSync::setAccount(const QJsonObject &reply)
{
    backend_.setReply("GET", QStringLiteral("/api/auth/sync"), ok(reply));
    backend_.setReply("POST", QStringLiteral("/api/auth/sync"), ok(reply));
}

void StandInSync::setMatchReports(const QJsonArray &items)
{
    backend_.setReply("GET", QStringLiteral("/api/reports/match"), ok(QJsonObject{{"reports", items}}));
}

void StandInSync::setPitReports(const QJsonArray &items)
{
    backend_.setReply("GET", QStringLiteral("/api/reports/pit"), ok(QJsonObject{{"reports", items}}));
}

void StandInSync::setEvents(const QJsonArray &events)
{
    backend_.setReply("GET", QStringLiteral("/api/events"), ok(QJsonObject{{"events", events}}));
}

void StandInSync::setServerManifest(const QJsonObject &manifest)
{
    backend_.setReply("GET", QStringLiteral("/api/modules/manifest"), ok(manifest));
}

ScriptedReply StandInSync::eventRoute(const RecordedRequest &request) const
{
    // /api/events/{code}/teams | /matches | /match_details/{number}/{alliance}
    const QStringList parts = request.path.split(QLatin1Char('/'));
    if (parts.size() == 5 && parts.at(4) == QLatin1String("teams"))
        return ok(QJsonObject{{"teams", QJsonArray{}}});
    if (parts.size() == 5 && parts.at(4) == QLatin1String("matches"))
        return ok(QJsonObject{{"matches", QJsonArray{}}});
    if (parts.size() == 7 && parts.at(4) == QLatin1String("match_details"))
        return ok(QJsonObject{{"matchNumber", parts.at(5).toInt()},
                              {"alliance", parts.at(6)},
                              {"autoTowerRobot1", "None"},
                              {"autoTowerRobot2", "None"},
                              {"autoTowerRobot3", "None"},
                              {"endGameTowerRobot1", "None"},
                              {"endGameTowerRobot2", "None"},
                              {"endGameTowerRobot3", "None"},
                              {"hubScore", QJsonObject{{"autoPoints", 0}, {"teleopPoints", 0}}}});
    return ScriptedReply::json(404, QByteArrayLiteral("{\"detail\":\"not found\"}"));
}

QUrl unreachableBase()
{
    // A port that was just free: listen, note it, and let it go.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace quorvel::test
