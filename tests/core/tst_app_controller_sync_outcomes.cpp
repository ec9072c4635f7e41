// What a sync run counts as: a session the server ended (every run an error, nothing sent, and
// signing in again as the same account picks up where it left off), and a server that answers
// only with errors or unreadable replies.
#include "tst_app_controller_world.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMatch = QStringLiteral("/api/reports/match");
const QString kEmail = QStringLiteral("ann@example.org");

// A healthy run: the account sync and the pulls answer from the stand-in's state.
void answerHealthily(ControllerWorld &world) { world.backend().clearRoutes(); }

// The requests of sync runs and report changes (the chat keeps its own connection).
QStringList syncRequests(const StandInBackend &backend)
{
    QStringList lines;
    for (const RecordedRequest &request : backend.requests())
        if (!request.path.startsWith(QLatin1String("/api/chat")) && !request.path.startsWith(QLatin1String("/ws")))
            lines.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    return lines;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TstAppControllerSyncOutcomes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Signed in with an offline credential; the server forgets every session. The renewal is
    // refused once, and from then on every run, periodic or manual, is the same error and
    // sends nothing; reports still save. Signing in again as the same account keeps the lists,
    // the outbox and the refused marks, and the outbox drains.
    void sessionEndedUntilTheSameAccountSignsInAgain()
    {
        ControllerWorld world;
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), kEmail, QStringLiteral("u1"));
        world.auth.seedOfflineCredential(QStringLiteral("u1"));
        world.auth.storage.values.insert(QStringLiteral("auth_email"), kEmail);
        world.signIn(QStringLiteral("u1"));
        AppController &c = world.bootstrapped();
        answerHealthily(world);
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(!c.syncError());
        const std::optional<DateTime> lastSync = c.lastSyncTime();
        QVERIFY(lastSync);

        // One report the server refuses for good: it stays with its mark.
        world.backend().queueReply("POST", kMatch, ScriptedReply::json(422, QByteArray(R"({"detail":"bad"})")));
        runTask(c.addScoutingReport(c.sessionWork(), matchReport(QStringLiteral("r0"))));
        QTRY_VERIFY(c.refusedReason(ReportKind::match, QStringLiteral("r0")));

        // The refusal.
        const int pulls = world.backend().countOf("GET", kMatch);
        world.auth.standIn.endAllSessions();
        world.clock->advanceMs(60000);
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(world.auth.auth.sessionEnded());
        QCOMPARE(c.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
        QCOMPARE(c.lastSyncTime(), lastSync);
        QCOMPARE(world.backend().countOf("POST", QStringLiteral("/auth/refresh")), 1);
        QCOMPARE(world.backend().countOf("GET", kMatch), pulls);

        // From now on nothing goes out: a report saves locally and waits.
        world.backend().clearRequests();
        runTask(c.addScoutingReport(c.sessionWork(), matchReport(QStringLiteral("r1"))));
        QCOMPARE(idsOf(c.scoutingReports()), (QStringList{"r0", "r1"}));
        QCOMPARE(c.pendingReportOps().size(), 1);

        // Periodic runs and a manual one: each an error with the same text.
        Timings quick = controllerTimings();
        quick.syncInterval = std::chrono::milliseconds(30);
        ScopedTimings timings(quick);
        const int errorsBefore = c.syncErrorCount();
        c.syncRun().startPeriodicSync();
        QTRY_VERIFY(c.syncErrorCount() >= errorsBefore + 3);
        Timings::set(controllerTimings());
        c.syncRun().startPeriodicSync(); // back to the long rhythm (this kick is one more run)
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(c.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
        QCOMPARE(c.lastSyncTime(), lastSync);
        QCOMPARE(c.syncCount(), 1);
        QVERIFY2(syncRequests(world.backend()).isEmpty(), qPrintable(syncRequests(world.backend()).join(", ")));

        // Signing in again as the same account, with the user name this time.
        const AuthResult result = runTask(world.auth.auth.login(QStringLiteral("ann"), QStringLiteral("secret")));
        QCOMPARE(result.type, AuthResultType::success);
        QVERIFY(!world.auth.auth.awaitsAccountSwitch());
        QVERIFY(!world.auth.auth.sessionEnded());
        QVERIFY(!c.syncError()); // the ended session's failure is over
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(world.backend().countOf("POST", kMatch), 1);
        QVERIFY(c.pendingReportOps().isEmpty());
        QVERIFY(!c.syncError());
        QVERIFY(c.lastSyncTime() > lastSync);
        // Nothing local was lost: the sent report, the refused one and its mark, the team.
        QCOMPARE(sorted(idsOf(c.scoutingReports())), (QStringList{"r0", "r1"}));
        QCOMPARE(c.refusedReason(ReportKind::match, QStringLiteral("r0")), std::optional<QString>("bad"));
        QVERIFY(c.currentTeam());
    }

    // A session signed in during this run ends as one restored at start: the device credential
    // its sign-in registered keeps the member on the device, whether the refusal comes on a
    // report's post, in the middle of a run, or from a peer that answers 401 to everything.
    // Without a credential the account stays named and signed out. Either way no run after it
    // is a success: the error says so, the last-sync time stays, lists and outbox are kept.
    void sessionSignedInThisRunEndsTheSameWay_data()
    {
        QTest::addColumn<bool>("credential");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("credential, on a post") << true << "post";
        QTest::newRow("credential, mid-run") << true << "run";
        QTest::newRow("credential, 401 to everything") << true << "everything";
        QTest::newRow("no credential, on a post") << false << "post";
        QTest::newRow("no credential, mid-run") << false << "run";
    }
    void sessionSignedInThisRunEndsTheSameWay()
    {
        QFETCH(bool, credential);
        QFETCH(QString, refusal);
        ControllerWorld world;
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), kEmail, QStringLiteral("u1"));
        const QString registration = QStringLiteral("/auth/devices/register");
        if (!credential)
            world.backend().setReply("POST", registration, ScriptedReply::json(503, QByteArray("{}")));
        AppController &c = world.bootstrapped();
        AuthService &auth = world.auth.auth;
        QCOMPARE(runTask(auth.login(QStringLiteral("ann"), QStringLiteral("secret"))).type, AuthResultType::success);
        QTRY_VERIFY(world.backend().countOf("POST", registration) == 1 && !world.auth.oac.registrationInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(auth.offlineAuthorized(), credential);
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        const std::optional<DateTime> lastSync = c.lastSyncTime();
        QVERIFY(lastSync && !c.syncError());

        world.auth.standIn.endAllSessions();
        world.clock->advanceMs(60000);
        if (refusal == QLatin1String("everything")) {
            const ScriptedReply refused = ScriptedReply::json(401, QByteArray(R"({"detail":"no"})"));
            for (const char *method : {"GET", "POST"})
                world.backend().setReply(method, QStringLiteral("/api/*"), refused);
            world.backend().setReply("POST", QStringLiteral("/auth/refresh"), refused);
        }
        if (refusal == QLatin1String("post")) {
            runTask(c.addScoutingReport(c.sessionWork(), matchReport(QStringLiteral("r1"))));
            QTRY_VERIFY(auth.sessionEnded());
            QTRY_VERIFY(!c.isFlushingOutbox());
        }
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        if (refusal != QLatin1String("post"))
            runTask(c.addScoutingReport(c.sessionWork(), matchReport(QStringLiteral("r1"))));

        QVERIFY(auth.sessionEnded());
        QCOMPARE(auth.isLoggedIn(), credential);
        QCOMPARE(auth.signedOutByServer(), !credential);
        QCOMPARE(auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(c.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
        QCOMPARE(c.lastSyncTime(), lastSync);
        QCOMPARE(c.syncCount(), 1);
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});
        QCOMPARE(c.pendingReportOps().size(), 1);

        // A later run, manual or periodic, says the same and sends nothing.
        world.backend().clearRequests();
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(c.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
        QVERIFY2(syncRequests(world.backend()).isEmpty(), qPrintable(syncRequests(world.backend()).join(", ")));
        QCOMPARE(c.pendingReportOps().size(), 1);
    }

    // Copies of the program with their own data may share one keyring. A stored session counts
    // only on the device that holds its account's data: on a guest's device, another account's,
    // or at a first start it is set aside (nothing goes out with it, and it stays in the keyring
    // for its owner). Another account's device shows that account signed out.
    void aSessionAnotherCopyStoredIsSetAside_data()
    {
        QTest::addColumn<QString>("accountId");  // "" for none
        QTest::addColumn<QString>("deviceUser"); // "" for none
        QTest::addColumn<bool>("kept");
        QTest::newRow("a guest's device") << ""
                                          << "guest-9f2c" << false;
        QTest::newRow("another account's device") << "u2"
                                                  << "u2" << false;
        QTest::newRow("this account's device") << "u1"
                                               << "u1" << true;
        QTest::newRow("this account's device, stored by an earlier version") << ""
                                                                             << "u1" << true;
        QTest::newRow("a first start") << ""
                                       << "" << false;
    }
    void aSessionAnotherCopyStoredIsSetAside()
    {
        QFETCH(QString, accountId);
        QFETCH(QString, deviceUser);
        QFETCH(bool, kept);
        ControllerWorld world;
        const bool firstStart = deviceUser.isEmpty();
        world.prefs.setBool(QStringLiteral("onboardingComplete"), !firstStart);
        if (!deviceUser.isEmpty())
            world.prefs.setString(QStringLiteral("userId"), deviceUser);
        if (!accountId.isEmpty())
            world.prefs.setString(QStringLiteral("accountId"), accountId);
        world.auth.seedOfflineCredential(QStringLiteral("u1"));
        world.auth.seedTokens(QStringLiteral("u1"));
        AppController &c = world.bootstrapped();
        runTask(c.syncRun().kick());
        world.waitForSyncRun();

        QCOMPARE(world.auth.auth.refreshToken().has_value(), kept);
        QCOMPARE(world.auth.auth.isLoggedIn(), kept);
        QVERIFY(world.auth.storage.values.contains(QStringLiteral("auth_refresh_token")));
        QCOMPARE(c.userId() == QStringLiteral("u1"), kept);
        if (kept)
            return;
        QCOMPARE(world.auth.auth.signedOutByServer(), accountId == QLatin1String("u2"));
        for (const RecordedRequest &request : world.backend().requests())
            QVERIFY2(request.header("authorization").isEmpty(), qPrintable(request.path));
    }

    // A run the server answered, but only with 5xx or bodies that cannot be read, is an error
    // that keeps the last-sync time; one usable reply makes it a success again.
    void answersWithNothingUsable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("503 everywhere") << 503 << QByteArray(R"({"detail":"unavailable"})");
        QTest::newRow("500 everywhere") << 500 << QByteArray("{}");
        QTest::newRow("unreadable 200s") << 200 << QByteArray("<html><body>maintenance</body></html>");
        QTest::newRow("200s that are not objects") << 200 << QByteArray("[1,2]");
    }
    void answersWithNothingUsable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        answerHealthily(world);
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        const std::optional<DateTime> lastSync = c.lastSyncTime();
        QVERIFY(lastSync && !c.syncError());
        // A report waits for the server through all of this.
        world.backend().setReply("POST", kMatch, ScriptedReply::json(503, QByteArray("{}")));
        runTask(c.addScoutingReport(c.sessionWork(), matchReport(QStringLiteral("r1"))));
        QTRY_VERIFY(!c.isFlushingOutbox());

        world.clock->advanceMs(120000);
        const ScriptedReply bad = ScriptedReply::text(status, body, "application/json");
        for (const char *method : {"GET", "POST"})
            world.backend().setReply(method, QStringLiteral("/api/*"), bad);
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(c.syncError(), std::optional<QString>(SyncRun::serverTroubleText()));
        QCOMPARE(c.lastSyncTime(), lastSync);
        QCOMPARE(c.syncCount(), 1);
        QCOMPARE(c.pendingReportOps().size(), 1);

        answerHealthily(world);
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(!c.syncError());
        QVERIFY(c.lastSyncTime() > lastSync);
        QCOMPARE(c.syncCount(), 2);
        QVERIFY(c.pendingReportOps().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSyncOutcomes)
#include "tst_app_controller_sync_outcomes.moc"
