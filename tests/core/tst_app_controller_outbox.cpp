// The outbox of report changes the server has not accepted, and how a fetched list respects it.
#include "tst_app_controller_world.h"

#include "log_capture.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMatchPath = QStringLiteral("/api/reports/match");

// What the application state would make of a fetched match list: the server's reports with the
// waiting local changes kept.
struct Applied {
    QStringList ids;
    int runs = 0;
};

QCoro::Task<void> applyFetched(AppController *c, std::shared_ptr<Applied> applied, ReportSyncResult result)
{
    QList<ScoutingReport> fetched;
    for (const QJsonObject &item : result.matchReports)
        fetched.append(ScoutingReport::fromJson(item.value("data").toObject()));
    applied->ids = idsOf(c->withPendingMatchReports(fetched));
    ++applied->runs;
    co_return;
}

std::shared_ptr<Applied> recordSyncResults(ControllerWorld &world, AppController &c)
{
    auto applied = std::make_shared<Applied>();
    AppController *controller = &c;
    world.sync.setOnReportsSync([controller, applied](ReportSyncResult r) { return applyFetched(controller, applied, r); });
    return applied;
}

QJsonObject serverItem(const QString &id) { return StandInSync::reportItem(id, matchReport(id).toJson()); }

} // namespace

class TstAppControllerOutbox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unacceptedReportIsKeptAndSentAgain()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        auto applied = recordSyncResults(world, c);
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));

        runTask(c.addScoutingReport(matchReport("r1")));
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 1);
        QTRY_VERIFY(!c.isFlushingOutbox());
        QCOMPARE(c.pendingReportOps().size(), 1);

        // The next sync run sends it first; the server's empty list does not remove it.
        runTask(world.sync.kick());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 2);
        QCOMPARE(applied->runs, 1);
        QCOMPARE(applied->ids, QStringList{"r1"});
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});

        // Accepted at the following run: it leaves the outbox, and the server's list rules again.
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(201, QByteArray("{}")));
        runTask(world.sync.kick());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 3);
        QVERIFY(c.pendingReportOps().isEmpty());
        QCOMPARE(world.prefs.getString("pendingReportOps"), std::optional<QString>("[]"));
        QCOMPARE(applied->ids, QStringList());
    }

    void failedDeleteStaysDeleted()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        auto applied = recordSyncResults(world, c);
        runTask(c.addScoutingReport(matchReport("r1")));
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
        world.standIn.setMatchReports(QJsonArray{serverItem("r1"), serverItem("r2")});
        world.backend().setReply("DELETE", kMatchPath + "/r1", ScriptedReply::json(500, QByteArray("{}")));

        runTask(c.deleteReport("r1"));
        QTRY_COMPARE(world.backend().countOf("DELETE", kMatchPath + "/r1"), 1);
        QTRY_VERIFY(!c.isFlushingOutbox());

        runTask(world.sync.kick());
        QCOMPARE(world.backend().countOf("DELETE", kMatchPath + "/r1"), 2);
        QCOMPARE(applied->ids, QStringList{"r2"});
        QVERIFY(c.scoutingReports().isEmpty());
        QVERIFY(c.pendingReportOps().first() == (PendingReportOp{"match", "delete", "r1", {}}));
    }

    void definiteRefusalLeavesTheOutbox()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(422, QByteArray("{\"detail\":\"bad\"}")));
        LogCapture log;
        runTask(c.addScoutingReport(matchReport("r1")));
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 1);
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
        QVERIFY2(log.contains("(status 422)"), qPrintable(log.lines().join('\n')));
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});

        runTask(world.sync.kick());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 1);
    }

    void outboxSurvivesARestartAndFlushesOldestFirst()
    {
        ControllerWorld world;
        world.signIn();
        AppController &first = world.bootstrapped();
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        runTask(first.addScoutingReport(matchReport("r1")));
        QTRY_VERIFY(!first.isFlushingOutbox());
        runTask(first.addScoutingReport(matchReport("r2")));
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 3); // r1 again, then r2
        QTRY_VERIFY(!first.isFlushingOutbox());

        const QJsonArray stored = world.storedArray("pendingReportOps");
        QCOMPARE(stored.size(), 2);
        const QJsonObject op = stored.first().toObject();
        QCOMPARE(op.value("kind").toString(), QString("match"));
        QCOMPARE(op.value("op").toString(), QString("create"));
        QCOMPARE(op.value("id").toString(), QString("r1"));
        QCOMPARE(op.value("body").toObject().value("team_code"), QJsonValue(QJsonValue::Null));
        QCOMPARE(op.value("body").toObject().value("teamNumber").toString(), QString("254"));

        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(201, QByteArray("{}")));
        world.backend().clearRequests();
        AppController &restarted = world.bootstrapped(); // its first sync run flushes
        QCOMPARE(restarted.pendingReportOps().size(), 0);
        const auto posts = world.backend().requestsTo("POST", kMatchPath);
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.at(0).json().object().value("id").toString(), QString("r1"));
        QCOMPARE(posts.at(1).json().object().value("id").toString(), QString("r2"));
        QCOMPARE(world.prefs.getString("pendingReportOps"), std::optional<QString>("[]"));
    }

    void laterChangesFoldIntoAWaitingCreate()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        runTask(c.addScoutingReport(matchReport("r1")));
        QTRY_VERIFY(!c.isFlushingOutbox());

        ScoutingReport edited = matchReport("r1");
        edited.notes = "v2";
        QVERIFY(runTask(c.updateScoutingReport(edited)));
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 2);
        QTRY_VERIFY(!c.isFlushingOutbox());
        QCOMPARE(world.backend().countOf("PUT", kMatchPath + "/r1"), 0);
        QCOMPARE(world.backend().requestsTo("POST", kMatchPath).last().json().object().value("notes").toString(),
                 QString("v2"));
        QCOMPARE(c.pendingReportOps().size(), 1);
        QCOMPARE(c.pendingReportOps().first().body.value("notes").toString(), QString("v2"));

        // Deleting it drops the waiting create; the deletion itself is still sent.
        runTask(c.deleteReport("r1"));
        QTRY_COMPARE(world.backend().countOf("DELETE", kMatchPath + "/r1"), 1);
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 2);
    }
};

QTEST_GUILESS_MAIN(TstAppControllerOutbox)
#include "tst_app_controller_outbox.moc"
