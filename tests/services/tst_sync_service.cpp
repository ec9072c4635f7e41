#include "services/sync_service.h"

#include "services/network_logger.h"
#include "run_task.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kAccount = QStringLiteral("/api/auth/sync");
const QString kMatch = QStringLiteral("/api/reports/match");
const QString kPit = QStringLiteral("/api/reports/pit");

// JSON fixtures are written with single quotes for readability.
QByteArray j(const char *json) { return QByteArray(json).replace('\'', '"'); }

// A signed-in world with the sync routes and a service on it.
struct SyncWorld {
    // Tokens are seeded first and the request record is cleared last, so tests that count requests
    // exactly start from zero. With false no tokens are seeded and the world stays signed out.
    SyncWorld(bool signedIn = true)
    {
        if (signedIn)
            world.seedTokens(QStringLiteral("u1"));
        world.backend.clearRequests();
    }
    // The members below are built from this one, so it has to stay first: members are initialised
    // in the order they are declared.
    AuthWorld world;
    StandInSync routes{world.backend};
    SyncService sync{world.auth};
    StandInBackend &backend() { return world.backend; }
};

} // namespace

class TstSyncService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without a session the two calls say no in different shapes: authSync returns no value, while
    // pullReports returns a result whose two lists are both unset. The request count shows that
    // neither got as far as the network.
    void signedOutSendsNothing()
    {
        SyncWorld w(false);
        QVERIFY(!runTask(w.sync.authSync(w.world.auth.sessionWork())));
        const ReportSyncResult pulled = runTask(w.sync.pullReports(w.world.auth.sessionWork(), QStringLiteral("E1")));
        QVERIFY(!pulled.matchReports && !pulled.pitReports);
        QCOMPARE(w.backend().requests().size(), 0);
    }

    // A team action asked under a session that has ended is dropped, and said as that: never as
    // a network error or the action's own failure. Nothing reaches the team routes.
    void aTeamActionOfAnEndedSessionSaysSo_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *action : {"join", "create", "leave"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void aTeamActionOfAnEndedSessionSaysSo()
    {
        QFETCH(QString, action);
        SyncWorld w;
        // Taken before logout, so it belongs to the session that then ends. Asking for it
        // afterwards would not test work left over from an earlier session.
        const SessionWork ended = w.world.auth.sessionWork();
        runTask(w.world.auth.logout());
        TeamActionResponse response;
        if (action == QLatin1String("join"))
            response = runTask(w.sync.joinTeam(ended, "JOIN99", "Ann"));
        else if (action == QLatin1String("create"))
            response = runTask(w.sync.createTeam(ended, "Bots", "254", "Ann"));
        else
            response = runTask(w.sync.leaveTeam(ended));
        QVERIFY(!response.success);
        QVERIFY(response.sessionEnded);
        QCOMPARE(response.detail, std::optional<QString>(QStringLiteral("the session ended")));
        // The record is not required to be empty, because logout ran after it was cleared; only
        // the team paths are ruled out.
        for (const RecordedRequest &request : w.backend().requests())
            QVERIFY2(!request.path.startsWith(QLatin1String("/api/teams")), qPrintable(request.path));
    }

    void reportPulls_data()
    {
        // Null and empty are separate rows because the test turns null into no value and passes an
        // empty string on as it is. Neither may add a query.
        QTest::addColumn<QString>("event"); // null: none selected
        QTest::addColumn<int>("matchStatus");
        QTest::addColumn<QByteArray>("matchBody");
        QTest::addColumn<int>("pitStatus");
        QTest::addColumn<QByteArray>("pitBody");
        // The counts carry two facts: -1 stands for a list left unset, while 0 is a list that was
        // fetched and is empty.
        QTest::addColumn<int>("matchCount"); // -1: not fetched
        QTest::addColumn<int>("pitCount");
        const QByteArray two = j("{'reports':[{'report_id':'a','data':{}},{'report_id':'b','data':{}}]}");
        const QByteArray empty = j("{'reports':[]}");
        QTest::newRow("no selected event, no query") << QString() << 200 << empty << 200 << two << 0 << 2;
        QTest::newRow("empty event code, no query") << QString("") << 200 << two << 200 << empty << 2 << 0;
        // The blank and the ampersand test the escaping: sent raw, the ampersand would end the
        // parameter and the server would read only the part before it. The row also shows that a
        // failed match pull leaves the pit pull intact.
        QTest::newRow("match 500, pit 200 with two") << QString("2026 CA&MB") << 500 << empty << 200 << two << -1 << 2;
        QTest::newRow("both 503") << QString("E1") << 503 << empty << 503 << empty << -1 << -1;
        QTest::newRow("empty list is fetched") << QString("E1") << 200 << empty << 503 << empty << 0 << -1;
        // Status 200 is not enough: an array at the top, or a reports value that is not a list,
        // leaves the result unset.
        QTest::newRow("unreadable body is not fetched")
            << QString("E1") << 200 << QByteArray("[]") << 200 << j("{'reports':5}") << -1 << -1;
        // Of the three elements only the object is kept, so the count is 1. The pit body has no
        // reports key at all and still counts as fetched with 0 entries, unlike the wrong type in
        // the row above.
        QTest::newRow("non-objects skipped")
            << QString("E1") << 200 << j("{'reports':[1,{'report_id':'a'},'x']}") << 200 << j("{}") << 1 << 0;
    }
    void reportPulls()
    {
        QFETCH(QString, event);
        QFETCH(int, matchStatus);
        QFETCH(QByteArray, matchBody);
        QFETCH(int, pitStatus);
        QFETCH(QByteArray, pitBody);
        QFETCH(int, matchCount);
        QFETCH(int, pitCount);
        SyncWorld w;
        w.backend().setReply("GET", kMatch, ScriptedReply::json(matchStatus, matchBody));
        w.backend().setReply("GET", kPit, ScriptedReply::json(pitStatus, pitBody));

        // Passes null on as no value and an empty string as a present but empty code, so both ways
        // of having no event reach the service.
        const ReportSyncResult pulled = runTask(w.sync.pullReports(
            w.world.auth.sessionWork(), event.isNull() ? std::nullopt : std::optional<QString>(event)));

        for (const QString &path : {kMatch, kPit}) {
            const auto sent = w.backend().requestsTo("GET", path);
            QCOMPARE(sent.size(), 1);
            // The whole target equals the path, so not even an empty event_code parameter was
            // sent.
            if (event.isEmpty())
                QCOMPARE(sent.at(0).target, path);
            else
                QCOMPARE(sent.at(0).query.queryItemValue("event_code", QUrl::FullyDecoded), event);
        }
        QCOMPARE(pulled.matchReports.has_value(), matchCount >= 0);
        QCOMPARE(pulled.pitReports.has_value(), pitCount >= 0);
        // True as soon as one list is set, even an empty one: the row with 0 and -1 expects true.
        QCOMPARE(pulled.anyFetched(), matchCount >= 0 || pitCount >= 0);
        // The maximum turns -1 into 0 to match the empty fallback list; the has_value checks above
        // already tell those two cases apart.
        QCOMPARE(pulled.matchReports.value_or(QList<QJsonObject>()).size(), std::max(matchCount, 0));
        QCOMPARE(pulled.pitReports.value_or(QList<QJsonObject>()).size(), std::max(pitCount, 0));
    }

    void accountSyncReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        // The 401 and 500 rows carry the same body as the readable row at the end, so the status
        // alone makes them fail.
        QTest::newRow("401") << 401 << j("{'role':'admin'}") << false;
        QTest::newRow("500") << 500 << j("{'role':'admin'}") << false;
        // One wrong element spoils the whole reply. Account data is read all or nothing here,
        // whereas pullReports skips list elements of the wrong kind.
        QTest::newRow("permissions with a number")
            << 200 << j("{'role':'admin','permissions':['sync_data',5]}") << false;
        QTest::newRow("roster not a list") << 200 << j("{'roster':{'id':'u1'}}") << false;
        QTest::newRow("roster element not an object") << 200 << j("{'roster':[{'id':'u1'},'u2']}") << false;
        // The quoted 2 is a JSON string; it makes the reply unreadable instead of being converted
        // to a number.
        QTest::newRow("schema version as text") << 200 << j("{'min_client_schema_version':'2'}") << false;
        QTest::newRow("not a JSON object") << 200 << QByteArray("[]") << false;
        // The control row: a role alone is enough, so the other fields may be absent.
        QTest::newRow("readable") << 200 << j("{'role':'admin'}") << true;
    }
    void accountSyncReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        SyncWorld w;
        w.backend().setReply("GET", kAccount, ScriptedReply::json(status, body));
        QCOMPARE(runTask(w.sync.authSync(w.world.auth.sessionWork())).has_value(), read);
    }

    void accountSyncReadsDefaultsAndValues()
    {
        SyncWorld w;
        // Two near misses: a team that is not an object is read as no team instead of failing the
        // reply, and schema_version is a different key from min_client_schema_version, so the
        // minimum stays at its default of 0.
        w.backend().setReply("GET", kAccount, ScriptedReply::json(200, j("{'schema_version':2,'team':[1]}")));
        const auto empty = runTask(w.sync.authSync(w.world.auth.sessionWork()));
        QVERIFY(empty);
        QCOMPARE(empty->role, QStringLiteral("viewer"));
        QVERIFY(empty->permissions.isEmpty());
        QVERIFY(!empty->team);
        QVERIFY(!empty->roster);
        QCOMPARE(empty->minClientSchemaVersion, 0);

        // Set on the same route, this reply takes over from the one above for the second call.
        w.backend().setReply("GET", kAccount,
                             ScriptedReply::json(200,
                                                 j("{'role':'leadScout','permissions':['sync_data'],'team':{'name':'T'}"
                                                   ",'roster':[{'id':'u1'}],'min_client_schema_version':3.9}")));
        const auto full = runTask(w.sync.authSync(w.world.auth.sessionWork()));
        QVERIFY(full);
        QCOMPARE(full->role, QStringLiteral("leadScout"));
        QCOMPARE(full->permissions, QStringList{"sync_data"});
        QCOMPARE(full->team, std::optional<QJsonObject>(QJsonObject{{"name", "T"}}));
        QCOMPARE(full->roster, std::optional<QList<QJsonObject>>(QList<QJsonObject>{QJsonObject{{"id", "u1"}}}));
        // The fraction is cut off, not rounded: 3.9 gives 3.
        QCOMPARE(full->minClientSchemaVersion, 3);
    }

    void accountSyncRequest_data()
    {
        // The user name decides the method: null and empty both lead to a GET, a name with text in
        // it to a POST. The quotes inside the last name would break a body put together without
        // JSON escaping.
        QTest::addColumn<QString>("username"); // null: none given
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("without a user name") << QString() << QByteArray("GET");
        QTest::newRow("with an empty user name") << QString("") << QByteArray("GET");
        QTest::newRow("with a user name") << QString("ann \"the\" scout") << QByteArray("POST");
    }
    void accountSyncRequest()
    {
        QFETCH(QString, username);
        QFETCH(QByteArray, method);
        SyncWorld w;
        const auto response = runTask(w.sync.authSync(
            w.world.auth.sessionWork(), username.isNull() ? std::nullopt : std::optional<QString>(username)));
        QVERIFY(response);
        QCOMPARE(response->role, QStringLiteral("scout"));
        const auto sent = w.backend().requestsTo(method, kAccount);
        // Counting all requests as well as those of the expected method shows that no second call
        // went out with the other one.
        QCOMPARE(w.backend().requests().size(), 1);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).header("x-client-schema-version"), QByteArray("2"));
        QCOMPARE(sent.at(0).header("x-client-version"), QByteArray("1.0.0"));
        if (method == "POST") {
            QCOMPARE(sent.at(0).header("content-type"), QByteArray("application/json"));
            // The parsed body is compared as a whole, so the name must come through unchanged and
            // no further field may be sent.
            QCOMPARE(sent.at(0).json().object(), (QJsonObject{{"username", username}}));
        } else {
            QVERIFY(!sent.at(0).hasHeader("content-type"));
            QVERIFY(sent.at(0).body.isEmpty());
        }
    }

    // The program's sync service signs its calls with the sign-in service it was given and
    // records them in the request log it was given.
    void callsCarryTheGivenSignInAndReachTheGivenLog()
    {
        // Built by hand and not as a SyncWorld, because the service there is made without a log
        // and this test has to pass its own.
        AuthWorld world;
        StandInSync routes(world.backend);
        world.seedTokens(QStringLiteral("u1"));
        world.backend.clearRequests();
        NetworkLogger log;
        SyncService sync(world.auth, log);
        QVERIFY(runTask(sync.authSync(world.auth.sessionWork())));
        const auto sent = world.backend.requestsTo("GET", kAccount);
        QCOMPARE(sent.size(), 1);
        // Compared with the token this very auth service holds, which ties the signature to the
        // object passed in.
        QCOMPARE(sent.at(0).header("authorization"), "Bearer " + world.auth.accessToken()->toLatin1());
        // One call gives one entry, so the log must not count it twice.
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries().constFirst().url.path(), kAccount);
        QCOMPARE(log.entries().constFirst().statusCode, std::optional<int>(200));
    }

    // Later end-to-end tests rely on the stand-in: every call has a route that answers from the
    // simulation's state, given the state the call needs.
    void standInAnswersEveryCallByDefault()
    {
        SyncWorld w;
        SyncService &s = w.sync;
        QCOMPARE(runTask(s.authSync(w.world.auth.sessionWork()))->role, QStringLiteral("scout"));
        const ReportSyncResult pulled = runTask(s.pullReports(w.world.auth.sessionWork(), std::nullopt));
        QVERIFY(pulled.matchReports && pulled.pitReports);

        // What the rest needs: u1 owning the team, a teammate, a pit report, and two events.
        w.routes.addTeammate(QStringLiteral("u1"), QStringLiteral("Ann"), QStringLiteral("owner"));
        w.routes.addTeammate(QStringLiteral("u2"), QStringLiteral("Bo"));
        // The blank in the first code makes the calls escape it in the path; the second is there
        // for the comparison at the end.
        for (const char *code : {"E 1", "E2"})
            w.routes.addEvent(QJsonObject{
                {"event", QJsonObject{{"code", code}}},
                {"teams", QJsonArray{}},
                {"matches", QJsonArray{}},
                {"match_details",
                 QJsonArray{QJsonObject{{"matchNumber", 4}, {"blue", QJsonObject{{"alliance", "blue"}}}}}}});
        // Stored here so that the update of r1 further down finds a report.
        QVERIFY(runTask(s.submitPitReport(w.world.auth.sessionWork(), {{"id", "r1"}})));

        QVERIFY(runTask(s.checkCompatibility(w.world.auth.sessionWork()))->compatible);
        QVERIFY(!runTask(s.fetchModuleManifest(w.world.auth.sessionWork()))->value("modules").toArray().isEmpty());
        QVERIFY(runTask(s.updateEnabledModules(w.world.auth.sessionWork(), {"match_scouting"})));
        // An empty list that is present, not a missing value: the call was answered.
        QCOMPARE(runTask(s.fetchEvents(w.world.auth.sessionWork(), 2026)),
                 std::optional<QList<QJsonObject>>(QList<QJsonObject>{}));
        QVERIFY(runTask(s.fetchTeams(w.world.auth.sessionWork(), "E 1")));
        QVERIFY(runTask(s.fetchMatches(w.world.auth.sessionWork(), "E 1", QStringLiteral("Qualification"))));
        // Asked for as Blue while the details hold the key blue, so the name's case must not
        // matter. The result is the alliance's own object, not the whole match.
        QCOMPARE(runTask(s.fetchMatchDetailsWithRetry(w.world.auth.sessionWork(), "E 1", 4, "Blue"))
                     ->value("alliance")
                     .toString(),
                 QStringLiteral("blue"));
        QVERIFY(runTask(s.selectEventForUser(w.world.auth.sessionWork(), "E 1")));
        // Submitted before the delete two steps below, which needs a match report r1 to remove.
        QVERIFY(runTask(s.submitMatchReport(w.world.auth.sessionWork(), {{"id", "r1"}})));
        QVERIFY(runTask(s.updatePitReport(w.world.auth.sessionWork(), "r1", {{"id", "r1"}})));
        QCOMPARE(runTask(s.deleteMatchReport(w.world.auth.sessionWork(), "r1")), std::optional<int>(200));
        // The role change has to precede the removal, as u2 must still be a member.
        QVERIFY(runTask(s.updateMemberRole(w.world.auth.sessionWork(), "u2", "analyst")).accepted);
        QVERIFY(runTask(s.removeMember(w.world.auth.sessionWork(), "u2")));
        // Join, leave and create run in this order, so the new team is made by a user who has just
        // left the last one.
        QVERIFY(runTask(s.joinTeam(w.world.auth.sessionWork(), "JOIN99", "Ann")).success);
        QVERIFY(runTask(s.leaveTeam(w.world.auth.sessionWork())).success);
        QCOMPARE(runTask(s.createTeam(w.world.auth.sessionWork(), "Bots", "254", "Ann")).role, QStringLiteral("owner"));
        const auto upload = runTask(s.requestProfilePictureUpload(w.world.auth.sessionWork(), "image/png"));
        QVERIFY(upload && upload->uploadUrl.startsWith(w.backend().baseUrl().toString()));
        QCOMPARE(upload->headers.value("Content-Type"), QStringLiteral("image/png"));
        // Nothing was put there yet.
        QVERIFY(!runTask(s.confirmProfilePictureUpload(w.world.auth.sessionWork(), upload->uploadId)));

        // An exact path overrides a route with arguments.
        w.backend().setReply("GET", QStringLiteral("/api/events/E%201/teams"),
                             ScriptedReply::json(503, QByteArray("{}")));
        // The same call succeeded earlier in this test, so the failure comes from the reply set
        // just above. E2 still reaches the general route, which shows that the override is limited
        // to one path.
        QVERIFY(!runTask(s.fetchTeams(w.world.auth.sessionWork(), "E 1")));
        QVERIFY(runTask(s.fetchTeams(w.world.auth.sessionWork(), "E2")));
    }
};

QTEST_GUILESS_MAIN(TstSyncService)
#include "tst_sync_service.moc"
