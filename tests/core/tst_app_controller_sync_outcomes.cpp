// What a sync run counts as: a server that answers only with errors or unreadable replies.
#include "tst_app_controller_world.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMatch = QStringLiteral("/api/reports/match");

// A healthy run: the account sync and the pulls answer from the stand-in's state.
void answerHealthily(ControllerWorld &world) { world.backend().clearRoutes(); }

} // namespace

class TstAppControllerSyncOutcomes : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        runTask(c.addScoutingReport(matchReport(QStringLiteral("r1"))));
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
