#include "services/sync_service.h"

#include "run_task.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kAccount = QStringLiteral("/api/auth/sync");
const QString kMatch = QStringLiteral("/api/reports/match");
const QString kPit = QStringLiteral("/api/reports/pit");

// JSON fixtures are written with single quotes for readability.
QByteArray j(const char *json) { return QByteArray(json).replace('\'', '"'); }

// What the callbacks saw, and in which order things happened.
struct Recorder {
    QStringList steps;
    std::optional<AuthSyncResponse> account;
    std::optional<ReportSyncResult> reports;
    QString failIn; // "runStart", "account" or "reports": that callback throws
};

QCoro::Task<void> onRunStart(Recorder *r)
{
    r->steps.append(QStringLiteral("runStart"));
    if (r->failIn == QLatin1String("runStart"))
        throw std::runtime_error("outbox flush failed");
    co_return;
}

QCoro::Task<void> onAccount(Recorder *r, AuthSyncResponse response)
{
    r->steps.append(QStringLiteral("account callback"));
    r->account = response;
    if (r->failIn == QLatin1String("account"))
        throw std::runtime_error("account apply failed");
    co_return;
}

QCoro::Task<void> onReports(Recorder *r, ReportSyncResult result)
{
    r->steps.append(QStringLiteral("reports callback"));
    r->reports = result;
    if (r->failIn == QLatin1String("reports"))
        throw std::runtime_error("reports apply failed");
    co_return;
}

void attach(SyncService &sync, Recorder &r)
{
    sync.setOnRunStart([&r] { return onRunStart(&r); });
    sync.setOnAuthSync([&r](AuthSyncResponse a) { return onAccount(&r, std::move(a)); });
    sync.setOnReportsSync([&r](ReportSyncResult s) { return onReports(&r, std::move(s)); });
}

QList<SyncStatus> statuses(const QSignalSpy &spy)
{
    QList<SyncStatus> out;
    for (const auto &args : spy)
        out.append(args.at(0).value<SyncStatus>());
    return out;
}

// Lets queued status events arrive.
void settle() { QTest::qWait(20); }

// A signed-in world with the sync routes and a service on it.
struct SyncWorld {
    SyncWorld(bool signedIn = true)
    {
        if (signedIn)
            world.seedTokens(QStringLiteral("u1"));
        world.backend.clearRequests();
    }
    AuthWorld world;
    StandInSync routes{world.backend};
    SyncService sync{world.auth};
    StandInBackend &backend() { return world.backend; }
};

} // namespace

Q_DECLARE_METATYPE(quorvel::SyncStatus)

class TstSyncService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedOutKickSendsAndPublishesNothing()
    {
        SyncWorld w(false);
        QSignalSpy spy(&w.sync, &SyncService::statusChanged);
        Recorder r;
        attach(w.sync, r);
        runTask(w.sync.kick());
        settle();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(w.backend().requests().size(), 0);
        QVERIFY(r.steps.isEmpty());
        QVERIFY(!runTask(w.sync.authSync()));
        QVERIFY(!runTask(w.sync.pullReports()).matchReportsFetched);
        QCOMPARE(w.backend().requests().size(), 0);
    }

    void oneRunAtATimeWithTwoStatusEvents()
    {
        SyncWorld w;
        QSignalSpy spy(&w.sync, &SyncService::statusChanged);
        w.backend().setReply("GET", kMatch, ScriptedReply::json(200, j("{'reports':[]}")));

        QCoro::Task<void> first = w.sync.kick();
        QVERIFY(w.sync.isSyncing());
        QCOMPARE(spy.count(), 0); // published, but heard only once this step is over
        QCoro::Task<void> second = w.sync.kick();
        QVERIFY(second.isReady());
        runTask(std::move(first));
        settle();

        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, std::nullopt}}));
        QVERIFY(!w.sync.isSyncing());
        QCOMPARE(w.backend().countOf("GET", kAccount), 1);
        QCOMPARE(w.backend().countOf("GET", kMatch), 1);
    }

    // The outbox first, then the account, then both pulls side by side, then the reports.
    void runOrderAndPullsSideBySide()
    {
        SyncWorld w;
        Recorder r;
        attach(w.sync, r);
        ScriptedReply slow = ScriptedReply::json(200, j("{'reports':[{'report_id':'m1'}]}"));
        slow.delay = std::chrono::milliseconds(150);
        w.backend().setReply("GET", kMatch, slow);
        QElapsedTimer clock;
        QHash<QString, qint64> arrived;
        connect(&w.backend(), &StandInBackend::requestReceived, this, [&](const RecordedRequest &request) {
            r.steps.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
            arrived.insert(request.path, clock.elapsed());
        });
        clock.start();

        runTask(w.sync.kick());

        QCOMPARE(r.steps.size(), 6);
        QCOMPARE(r.steps.mid(0, 3), (QStringList{"runStart", "GET /api/auth/sync", "account callback"}));
        QCOMPARE(QSet<QString>(r.steps.begin() + 3, r.steps.begin() + 5), (QSet<QString>{"GET /api/reports/match", "GET /api/reports/pit"}));
        QCOMPARE(r.steps.mid(5), QStringList{"reports callback"});
        // The pit pull went out while the match pull still waited for its answer.
        QVERIFY(std::abs(arrived.value(kPit) - arrived.value(kMatch)) < 100);
        QCOMPARE(r.reports->matchReports.size(), 1);
    }

    void failingStepEndsTheRunWithItsText_data()
    {
        QTest::addColumn<QString>("failIn");
        QTest::addColumn<QString>("error");
        QTest::newRow("outbox flush") << "runStart" << "outbox flush failed";
        QTest::newRow("account callback") << "account" << "account apply failed";
        QTest::newRow("reports callback") << "reports" << "reports apply failed";
    }
    void failingStepEndsTheRunWithItsText()
    {
        QFETCH(QString, failIn);
        QFETCH(QString, error);
        SyncWorld w;
        Recorder r;
        r.failIn = failIn;
        attach(w.sync, r);
        QSignalSpy spy(&w.sync, &SyncService::statusChanged);

        runTask(w.sync.kick());
        settle();
        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, error}}));
        QVERIFY(!w.sync.isSyncing());
        if (failIn == QLatin1String("runStart"))
            QCOMPARE(w.backend().requests().size(), 0);

        // The next run starts afresh.
        r.failIn.clear();
        spy.clear();
        r.reports.reset();
        runTask(w.sync.kick());
        settle();
        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, std::nullopt}}));
        QVERIFY(r.reports);
    }

    void reportPulls_data()
    {
        QTest::addColumn<QString>("event");        // null: none selected
        QTest::addColumn<int>("matchStatus");
        QTest::addColumn<QByteArray>("matchBody");
        QTest::addColumn<int>("pitStatus");
        QTest::addColumn<QByteArray>("pitBody");
        QTest::addColumn<bool>("called");
        QTest::addColumn<int>("matchCount"); // -1: not fetched
        QTest::addColumn<int>("pitCount");
        const QByteArray two = j("{'reports':[{'report_id':'a','data':{}},{'report_id':'b','data':{}}]}");
        const QByteArray empty = j("{'reports':[]}");
        QTest::newRow("no selected event, no query") << QString() << 200 << empty << 200 << two << true << 0 << 2;
        QTest::newRow("empty event code, no query") << QString("") << 200 << two << 200 << empty << true << 2 << 0;
        QTest::newRow("match 500, pit 200 with two") << QString("2026 CA&MB") << 500 << empty << 200 << two << true << -1 << 2;
        QTest::newRow("both 503") << QString("E1") << 503 << empty << 503 << empty << false << -1 << -1;
        QTest::newRow("empty list is fetched") << QString("E1") << 200 << empty << 503 << empty << true << 0 << -1;
        QTest::newRow("unreadable body is not fetched") << QString("E1") << 200 << QByteArray("[]") << 200 << j("{'reports':5}") << false << -1 << -1;
        QTest::newRow("non-objects skipped") << QString("E1") << 200 << j("{'reports':[1,{'report_id':'a'},'x']}") << 200 << j("{}") << true << 1 << 0;
    }
    void reportPulls()
    {
        QFETCH(QString, event);
        QFETCH(int, matchStatus);
        QFETCH(QByteArray, matchBody);
        QFETCH(int, pitStatus);
        QFETCH(QByteArray, pitBody);
        QFETCH(bool, called);
        QFETCH(int, matchCount);
        QFETCH(int, pitCount);
        SyncWorld w;
        Recorder r;
        attach(w.sync, r);
        w.sync.setSelectedEventCode(event.isNull() ? std::nullopt : std::optional<QString>(event));
        w.backend().setReply("GET", kMatch, ScriptedReply::json(matchStatus, matchBody));
        w.backend().setReply("GET", kPit, ScriptedReply::json(pitStatus, pitBody));

        runTask(w.sync.kick());

        for (const QString &path : {kMatch, kPit}) {
            const auto sent = w.backend().requestsTo("GET", path);
            QCOMPARE(sent.size(), 1);
            if (event.isEmpty())
                QCOMPARE(sent.at(0).target, path);
            else
                QCOMPARE(sent.at(0).query.queryItemValue("event_code", QUrl::FullyDecoded), event);
        }
        QCOMPARE(r.reports.has_value(), called);
        if (!called)
            return;
        QCOMPARE(r.reports->matchReportsFetched, matchCount >= 0);
        QCOMPARE(r.reports->pitReportsFetched, pitCount >= 0);
        QCOMPARE(r.reports->matchReports.size(), std::max(matchCount, 0));
        QCOMPARE(r.reports->pitReports.size(), std::max(pitCount, 0));
    }

    void accountSyncReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::newRow("401") << 401 << j("{'role':'admin'}") << false;
        QTest::newRow("500") << 500 << j("{'role':'admin'}") << false;
        QTest::newRow("permissions with a number") << 200 << j("{'role':'admin','permissions':['sync_data',5]}") << false;
        QTest::newRow("roster not a list") << 200 << j("{'roster':{'id':'u1'}}") << false;
        QTest::newRow("roster element not an object") << 200 << j("{'roster':[{'id':'u1'},'u2']}") << false;
        QTest::newRow("schema version as text") << 200 << j("{'min_client_schema_version':'2'}") << false;
        QTest::newRow("not a JSON object") << 200 << QByteArray("[]") << false;
        QTest::newRow("readable") << 200 << j("{'role':'admin'}") << true;
    }
    void accountSyncReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        SyncWorld w;
        Recorder r;
        attach(w.sync, r);
        w.backend().setReply("GET", kAccount, ScriptedReply::json(status, body));

        runTask(w.sync.kick());

        QCOMPARE(r.account.has_value(), read);
        // The pulls run whatever the account sync gave.
        QCOMPARE(w.backend().countOf("GET", kMatch), 1);
        QCOMPARE(w.backend().countOf("GET", kPit), 1);
        QVERIFY(r.reports);
    }

    void accountSyncReadsDefaultsAndValues()
    {
        SyncWorld w;
        w.backend().setReply("GET", kAccount, ScriptedReply::json(200, j("{'schema_version':2,'team':[1]}")));
        const auto empty = runTask(w.sync.authSync());
        QVERIFY(empty);
        QCOMPARE(empty->role, QStringLiteral("viewer"));
        QVERIFY(empty->permissions.isEmpty());
        QVERIFY(!empty->team);
        QVERIFY(!empty->roster);
        QCOMPARE(empty->minClientSchemaVersion, 0);

        w.backend().setReply("GET", kAccount, ScriptedReply::json(200, j(
            "{'role':'leadScout','permissions':['sync_data'],'team':{'name':'T'},'roster':[{'id':'u1'}],'min_client_schema_version':3.9}")));
        const auto full = runTask(w.sync.authSync());
        QVERIFY(full);
        QCOMPARE(full->role, QStringLiteral("leadScout"));
        QCOMPARE(full->permissions, QStringList{"sync_data"});
        QCOMPARE(full->team, std::optional<QJsonObject>(QJsonObject{{"name", "T"}}));
        QCOMPARE(full->roster, std::optional<QList<QJsonObject>>(QList<QJsonObject>{QJsonObject{{"id", "u1"}}}));
        QCOMPARE(full->minClientSchemaVersion, 3);
    }

    void accountSyncRequest_data()
    {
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
        const auto response = runTask(w.sync.authSync(username.isNull() ? std::nullopt : std::optional<QString>(username)));
        QVERIFY(response);
        QCOMPARE(response->role, QStringLiteral("scout"));
        const auto sent = w.backend().requestsTo(method, kAccount);
        QCOMPARE(w.backend().requests().size(), 1);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).header("x-client-schema-version"), QByteArray("2"));
        QCOMPARE(sent.at(0).header("x-client-version"), QByteArray("1.0.0"));
        if (method == "POST") {
            QCOMPARE(sent.at(0).header("content-type"), QByteArray("application/json"));
            QCOMPARE(sent.at(0).json().object(), (QJsonObject{{"username", username}}));
        } else {
            QVERIFY(!sent.at(0).hasHeader("content-type"));
            QVERIFY(sent.at(0).body.isEmpty());
        }
    }

    // Each call kicks; a second call restarts the rhythm instead of adding a second timer.
    void periodicSyncKeepsOneTimer()
    {
        Timings t;
        t.syncInterval = std::chrono::milliseconds(100);
        ScopedTimings timings(t);
        SyncWorld w;
        w.sync.startPeriodicSync();
        QTRY_COMPARE_WITH_TIMEOUT(w.backend().countOf("GET", kAccount), 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.sync.isSyncing(), 2000);
        w.sync.startPeriodicSync(); // restarts the timer and kicks at once
        QTRY_COMPARE_WITH_TIMEOUT(w.backend().countOf("GET", kAccount), 2, 2000);

        // One timer: about one run per interval (two timers would give about two).
        const int before = w.backend().countOf("GET", kAccount);
        QTest::qWait(450);
        const int runs = w.backend().countOf("GET", kAccount) - before;
        QVERIFY2(runs >= 2 && runs <= 5, qPrintable(QString::number(runs)));
    }

    void processWideInstanceFollowsTheInstalledAuth()
    {
        SyncService &sync = SyncService::instance();
        QCOMPARE(&SyncService::instance(), &sync);
        {
            AuthWorld signedOut;
            QVERIFY(!runTask(sync.authSync()));
            QCOMPARE(signedOut.backend.requests().size(), 0);
        }
        AuthWorld world;
        StandInSync routes(world.backend);
        world.seedTokens(QStringLiteral("u1"));
        world.backend.clearRequests();
        QVERIFY(runTask(sync.authSync()));
        const auto sent = world.backend.requestsTo("GET", kAccount);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).header("authorization"), "Bearer " + world.auth.accessToken()->toLatin1());
    }

    // Later end-to-end tests rely on the stand-in: every call has a route that answers from the
    // simulation's state, given the state the call needs.
    void standInAnswersEveryCallByDefault()
    {
        SyncWorld w;
        Recorder r;
        attach(w.sync, r);
        SyncService &s = w.sync;
        runTask(s.kick());
        QCOMPARE(r.account->role, QStringLiteral("scout"));
        QVERIFY(r.reports->matchReportsFetched && r.reports->pitReportsFetched);

        // What the rest needs: u1 owning the team, a teammate, a pit report, and two events.
        w.routes.addTeammate(QStringLiteral("u1"), QStringLiteral("Ann"), QStringLiteral("owner"));
        w.routes.addTeammate(QStringLiteral("u2"), QStringLiteral("Bo"));
        for (const char *code : {"E 1", "E2"})
            w.routes.addEvent(QJsonObject{{"event", QJsonObject{{"code", code}}},
                                          {"teams", QJsonArray{}},
                                          {"matches", QJsonArray{}},
                                          {"match_details", QJsonArray{QJsonObject{{"matchNumber", 4}, {"blue", QJsonObject{{"alliance", "blue"}}}}}}});
        QVERIFY(runTask(s.submitPitReport({{"id", "r1"}})));

        QVERIFY(runTask(s.checkCompatibility())->compatible);
        QVERIFY(!runTask(s.fetchModuleManifest())->value("modules").toArray().isEmpty());
        QVERIFY(runTask(s.updateEnabledModules({"match_scouting"})));
        QCOMPARE(runTask(s.fetchEvents(2026)), std::optional<QList<QJsonObject>>(QList<QJsonObject>{}));
        QVERIFY(runTask(s.fetchTeams("E 1")));
        QVERIFY(runTask(s.fetchMatches("E 1", QStringLiteral("Qualification"))));
        QCOMPARE(runTask(s.fetchMatchDetailsWithRetry("E 1", 4, "Blue"))->value("alliance").toString(), QStringLiteral("blue"));
        QVERIFY(runTask(s.selectEventForUser("E 1")));
        QVERIFY(runTask(s.submitMatchReport({{"id", "r1"}})));
        QVERIFY(runTask(s.updatePitReport("r1", {{"id", "r1"}})));
        QCOMPARE(runTask(s.deleteMatchReport("r1")), std::optional<int>(200));
        QVERIFY(runTask(s.updateMemberRole("u2", "analyst")));
        QVERIFY(runTask(s.removeMember("u2")));
        QVERIFY(runTask(s.joinTeam("JOIN99", "Ann")).success);
        QVERIFY(runTask(s.leaveTeam()).success);
        QCOMPARE(runTask(s.createTeam("Bots", "254", "Ann")).role, QStringLiteral("owner"));
        const auto upload = runTask(s.requestProfilePictureUpload("image/png"));
        QVERIFY(upload && upload->uploadUrl.startsWith(w.backend().baseUrl().toString()));
        QCOMPARE(runTask(s.confirmProfilePictureUpload(upload->uploadId)), std::optional<QString>(StandInSync::avatarUrl));

        // An exact path overrides a route with arguments.
        w.backend().setReply("GET", QStringLiteral("/api/events/E%201/teams"), ScriptedReply::json(503, QByteArray("{}")));
        QVERIFY(!runTask(s.fetchTeams("E 1")));
        QVERIFY(runTask(s.fetchTeams("E2")));
    }

    // The service may go away mid-run (the fallback start makes a new one): the run just ends.
    void serviceDestroyedDuringARun()
    {
        SyncWorld w;
        auto sync = std::make_unique<SyncService>(w.world.auth);
        Recorder r;
        attach(*sync, r);
        ScriptedReply slow = ScriptedReply::json(200, j("{'reports':[]}"));
        slow.delay = std::chrono::milliseconds(100);
        w.backend().setReply("GET", kMatch, slow);
        w.backend().setReply("GET", kPit, slow);

        QCoro::Task<void> run = sync->kick();
        QTRY_COMPARE_WITH_TIMEOUT(w.backend().countOf("GET", kPit), 1, 2000);
        sync.reset();
        runTask(std::move(run));
        QTest::qWait(150);
        QVERIFY(!r.reports);
    }
};

QTEST_GUILESS_MAIN(TstSyncService)
#include "tst_sync_service.moc"
