#include "stand_in_sync.h"

#include "backend_sim/accounts.h"
#include "backend_sim/events.h"
#include "backend_sim/teams.h"
#include "stand_in_world.h"

#include <QJsonDocument>
#include <QTcpServer>

namespace quorvel::test {

namespace {

ScriptedReply ok(const QJsonObject &body, int status = 200) { return ScriptedReply::json(status, QJsonDocument(body)); }

} // namespace

// Asks a throwaway simulation, seeded like the real one, through its own request handler. The
// result therefore has the shape of a true sync reply and does not depend on what a test has done
// to its backend.
QJsonObject StandInSync::defaultAccount()
{
    sim::Simulation sim(StandInBackend::testOptions());
    seedStandInTeam(sim);
    sim::Request request;
    request.method = "GET";
    request.path = QStringLiteral("/api/auth/sync");
    // The sync route knows its caller by bearer token, so a session for "u1" is opened first and
    // its token sent along.
    request.headers.insert("authorization",
                           "Bearer " + sim.accounts().openSession(QStringLiteral("u1")).first.toLatin1());
    return sim.handle(request).object();
}

QJsonObject StandInSync::defaultTeam()
{
    return QJsonObject{{"name", "Stand-in Robotics"}, {"team_number", "9999"}, {"join_code", "JOIN99"}};
}

QJsonObject StandInSync::reportItem(const QString &reportId, const QJsonObject &data)
{
    return QJsonObject{{"report_id", reportId}, {"data", data}};
}

StandInSync::StandInSync(StandInBackend &backend)
    : backend_(backend)
{
    seedStandInTeam(backend.sim());
}

void StandInSync::setAccount(const QJsonObject &reply)
{
    // The route is scripted for both methods, so a client gets the same account whichever one it
    // uses.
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

QString StandInSync::addTeam(const QString &name, const QString &teamNumber, const QString &joinCode)
{
    sim::Teams &teams = backend_.sim().teams();
    // The code is read back from the team rather than taken from the argument, which may be empty.
    return teams.teamJson(teams.addTeam(name, teamNumber, joinCode)).value(QStringLiteral("team_code")).toString();
}

void StandInSync::addTeammate(const QString &userId, const QString &displayName, const QString &role)
{
    seedStandInMember(backend_.sim(), userId, displayName, appRoleFromString(role));
}

void StandInSync::addEvent(const QJsonObject &entry) { backend_.sim().events().addEvent(entry); }

QUrl unreachableBase()
{
    // A port that was just free: listen, note it, and let it go.
    QTcpServer probe;
    // Port 0 lets the system pick a free port.
    probe.listen(QHostAddress::LocalHost, 0);
    // The port has to be read before close, because a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace quorvel::test
