// The outbox of report changes the server has not accepted, and how a fetched list respects it.
#include "tst_app_controller_world.h"

#include "log_capture.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMatchPath = QStringLiteral("/api/reports/match");

QJsonObject serverItem(const QString &id) { return StandInSync::reportItem(id, matchReport(id).toJson()); }

// An outbox as the controller stored it before its operations were typed (keys in the order
// the compact JSON writer gives them).
const char *kEarlierOutbox =
    R"([{"body":{"id":"r1","notes":"late","team_code":null},"id":"r1","kind":"match","op":"create"},)"
    R"({"body":{"id":"p1","teamNumber":"1678","team_code":"JOIN99"},"id":"p1","kind":"pit","op":"update"},)"
    R"({"body":{},"id":"r2","kind":"match","op":"delete"}])";

// The report changes sent, as "METHOD path", in the order they arrived.
QStringList reportChanges(const StandInBackend &backend)
{
    QStringList sent;
    for (const RecordedRequest &request : backend.requests())
        if (request.method != "GET" && request.path.startsWith(QLatin1String("/api/reports/")))
            sent.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    return sent;
}

} // namespace

class TstAppControllerOutbox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unacceptedReportIsKeptAndSentAgain()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));

        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 1);
        QTRY_VERIFY(!c.isFlushingOutbox());
        QCOMPARE(c.pendingReportOps().size(), 1);

        // The next (manual) sync run sends it first; the server's empty list does not remove it.
        const int pulls = world.backend().countOf("GET", kMatchPath);
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 2);
        QCOMPARE(world.backend().countOf("GET", kMatchPath), pulls + 1);
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});
        QCOMPARE(idsOf(ScoutingReport::listFromJson(world.storedArray("scoutingReports"))), QStringList{"r1"});

        // Accepted at the following run: it leaves the outbox, and the server's list rules again.
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(201, QByteArray("{}")));
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 3);
        QVERIFY(c.pendingReportOps().isEmpty());
        QCOMPARE(world.prefs.getString("pendingReportOps"), std::optional<QString>("[]"));
        QCOMPARE(idsOf(c.scoutingReports()), QStringList());
    }

    void failedDeleteStaysDeleted()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
        world.standIn.setMatchReports(QJsonArray{serverItem("r1"), serverItem("r2")});
        world.backend().setReply("DELETE", kMatchPath + "/r1", ScriptedReply::json(500, QByteArray("{}")));

        runTask(c.deleteReport(c.sessionWork(), "r1"));
        QTRY_COMPARE(world.backend().countOf("DELETE", kMatchPath + "/r1"), 1);
        QTRY_VERIFY(!c.isFlushingOutbox());

        c.retryOutboxNow(); // a manual sync
        runTask(c.syncRun().kick());
        QCOMPARE(world.backend().countOf("DELETE", kMatchPath + "/r1"), 2);
        // The server still lists it; the local deletion wins.
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r2"});
        // The deletion keeps the report's team number, to name it should the server refuse, and
        // belongs to the account that made it.
        QVERIFY(c.pendingReportOps().first()
                == (PendingReportOp{ReportKind::match, ReportChange::remove, "r1", QJsonObject{{"teamNumber", "254"}},
                                    QStringLiteral("u1")}));
    }

    // A report the server refuses leaves the outbox but not the device: later pulls keep it,
    // marked with the reason, the member hears of it once, and an edit sends it again.
    void refusedReportIsKeptMarkedUntilEdited()
    {
        ControllerWorld world;
        world.signIn();
        AppController *c = &world.bootstrapped();
        world.backend().queueReply("POST", kMatchPath,
                                   ScriptedReply::json(422, QByteArray("{\"detail\":\"match 12 is not played yet\"}")));
        QSignalSpy notices(c, &AppController::memberNotice);
        LogCapture log;
        runTask(c->addScoutingReport(c->sessionWork(), matchReport("r1")));
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 1);
        QTRY_VERIFY(c->pendingReportOps().isEmpty());
        QVERIFY2(log.contains("(status 422)"), qPrintable(log.lines().join('\n')));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("The server refused the report for Team 254: match 12 is not played yet"));

        // A normal pull (the server has other reports, not this one) keeps it; it is not sent again.
        world.standIn.setMatchReports(QJsonArray{serverItem("s1")});
        runTask(c->syncRun().kick());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 1);
        QCOMPARE(idsOf(c->scoutingReports()), (QStringList{"s1", "r1"}));
        QCOMPARE(c->refusedReason(ReportKind::match, "r1"), std::optional<QString>("match 12 is not played yet"));
        QCOMPARE(c->unsentReportCount(), 1);

        // And after a restart.
        world.controller.reset();
        c = &world.bootstrapped(false);
        world.waitForSyncRun();
        QCOMPARE(idsOf(c->scoutingReports()), (QStringList{"s1", "r1"}));
        QCOMPARE(c->refusedReason(ReportKind::match, "r1"), std::optional<QString>("match 12 is not played yet"));
        QCOMPARE(notices.count(), 1);

        // Edited: sent again as a create (the server never had it), and the mark goes.
        ScoutingReport edited = matchReport("r1");
        edited.notes = QStringLiteral("fixed");
        QVERIFY(runTask(c->updateScoutingReport(c->sessionWork(), edited)));
        QCOMPARE(c->refusedReason(ReportKind::match, "r1"), std::nullopt);
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 2);
        QTRY_VERIFY(c->pendingReportOps().isEmpty());
        QCOMPARE(world.backend().countOf("PUT", kMatchPath + "/r1"), 0);
        QCOMPARE(world.prefs.getString("refusedReports"), std::optional<QString>("[]"));
    }

    // What the server refuses for good: a new report stays on the device, marked (the pull keeps
    // it); a change to a report the server holds is undone by the next pull, which the refusal
    // asks for at once, and until then statistics leave the report out. Each is told once.
    void refusalsOfNewReportsAndOfChanges_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told");
        QTest::newRow("new report") << "add"
                                    << "The server refused the report for Team 254: not allowed";
        QTest::newRow("change") << "edit"
                                << "The server refused your change to the report for Team 1893: not allowed";
        QTest::newRow("deletion") << "delete"
                                  << "The server refused your change to the report for Team 1893: not allowed";
    }
    void refusalsOfNewReportsAndOfChanges()
    {
        QFETCH(QString, what);
        QFETCH(QString, told);
        ControllerWorld world;
        world.signIn();
        AppController *c = &world.bootstrapped();
        ScoutingReport server = matchReport("s1");
        server.teamNumber = QStringLiteral("1893");
        server.autoFuelScored = 30;
        world.standIn.setMatchReports(QJsonArray{StandInSync::reportItem("s1", server.toJson())});
        runTask(c->syncRun().kick());
        QCOMPARE(c->scoutingReports(), QList<ScoutingReport>{server});

        const ScriptedReply refusal = ScriptedReply::detail(what == "add" ? 422 : 403, QStringLiteral("not allowed"));
        world.backend().setReply("POST", kMatchPath, refusal);
        world.backend().setReply("PUT", kMatchPath + "/s1", refusal);
        world.backend().setReply("DELETE", kMatchPath + "/s1", refusal);
        QSignalSpy notices(c, &AppController::memberNotice);
        // What statistics count the moment the member is told.
        std::optional<QList<ScoutingReport>> counted;
        connect(c, &AppController::memberNotice, c, [&counted, c] { counted = c->scoutingReportsForStatistics(); });
        ScoutingReport changed = server;
        changed.autoFuelScored = 99;
        if (what == "add")
            runTask(c->addScoutingReport(c->sessionWork(), matchReport("r1")));
        else if (what == "edit")
            QVERIFY(runTask(c->updateScoutingReport(c->sessionWork(), changed)));
        else
            runTask(c->deleteReport(c->sessionWork(), "s1"));
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), told);
        if (what == "edit") // not counted while it waits for the server's version
            QCOMPARE(counted, std::optional<QList<ScoutingReport>>(QList<ScoutingReport>()));

        if (what == "add") {
            runTask(c->syncRun().kick());
            QCOMPARE(idsOf(c->scoutingReports()), QStringList({"s1", "r1"}));
            QVERIFY(c->refusedReason(ReportKind::match, "r1"));
            QCOMPARE(c->unsentReports(), (UnsentReports{0, 1}));
        } else {
            // The refusal asked for a run; its pull puts the server's version back.
            QTRY_COMPARE(c->scoutingReports(), QList<ScoutingReport>{server});
            world.waitForSyncRun();
            QCOMPARE(c->refusedReason(ReportKind::match, "s1"), std::nullopt);
            QCOMPARE(c->scoutingReportsForStatistics(), QList<ScoutingReport>{server});
            QCOMPARE(c->unsentReports(), (UnsentReports{0, 0}));
            QCOMPARE(world.prefs.getString("refusedReports"), std::optional<QString>("[]"));
        }
        // Said once: neither a later run nor a restart says it again, nor sends it again.
        runTask(c->syncRun().kick());
        QCOMPARE(notices.count(), 1);
        world.controller.reset();
        c = &world.make();
        QSignalSpy afterRestart(c, &AppController::memberNotice);
        runTask(c->bootstrap());
        world.waitForSyncRun();
        QCOMPARE(afterRestart.count(), 0);
        QCOMPARE(c->unsentReports(), (UnsentReports{0, what == "add" ? 1 : 0}));
        QCOMPARE(world.backend().countOf("PUT", kMatchPath + "/s1")
                     + world.backend().countOf("DELETE", kMatchPath + "/s1")
                     + world.backend().countOf("POST", kMatchPath),
                 1);
    }

    // While a refused change waits for the server's version, what statistics count is made once
    // per change of the lists (pages ask on every notification), and follows every change.
    void statisticsFollowTheListsWhileARefusalWaits()
    {
        ControllerWorld world;
        world.signIn();
        AppController *c = &world.bootstrapped();
        ScoutingReport server = matchReport("s1");
        server.teamNumber = QStringLiteral("1893");
        world.standIn.setMatchReports(QJsonArray{StandInSync::reportItem("s1", server.toJson())});
        runTask(c->syncRun().kick());
        // The server's version cannot come back yet: its pulls fail.
        world.backend().setReply("GET", kMatchPath, ScriptedReply::detail(503, QStringLiteral("down")));
        world.backend().setReply("PUT", kMatchPath + "/s1", ScriptedReply::detail(403, QStringLiteral("not allowed")));
        QSignalSpy notices(c, &AppController::memberNotice);
        ScoutingReport changed = server;
        changed.autoFuelScored = 99;
        QVERIFY(runTask(c->updateScoutingReport(c->sessionWork(), changed)));
        QTRY_COMPARE(notices.count(), 1);
        world.waitForSyncRun();
        QVERIFY(c->refusedReason(ReportKind::match, "s1"));
        const QList<ScoutingReport> first = c->scoutingReportsForStatistics();
        QCOMPARE(first, QList<ScoutingReport>());
        world.backend().setReply("POST", kMatchPath, ScriptedReply::detail(503, QStringLiteral("down")));
        runTask(c->addScoutingReport(c->sessionWork(), matchReport("r1")));
        QCOMPARE(idsOf(c->scoutingReportsForStatistics()), QStringList{"r1"});
        const QList<ScoutingReport> again = c->scoutingReportsForStatistics();
        QVERIFY(again.isSharedWith(c->scoutingReportsForStatistics())); // not made again
        runTask(c->deleteReport(c->sessionWork(), "r1"));
        QCOMPARE(c->scoutingReportsForStatistics(), QList<ScoutingReport>());
    }

    void deletingARefusedReportEndsItsMark()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.backend().queueReply("POST", kMatchPath, ScriptedReply::json(422, QByteArray("{}")));
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        QTRY_VERIFY(c.refusedReason(ReportKind::match, "r1").has_value());
        QCOMPARE(*c.refusedReason(ReportKind::match, "r1"), QStringLiteral("status 422"));

        runTask(c.deleteReport(c.sessionWork(), "r1"));
        QCOMPARE(c.refusedReason(ReportKind::match, "r1"), std::nullopt);
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
        runTask(c.syncRun().kick());
        QVERIFY(c.scoutingReports().isEmpty());
        QCOMPARE(c.unsentReportCount(), 0);
    }

    // While the server answers 503, reports added one by one wait for the back-off instead of
    // re-sending the queue at every add; once it accepts again, each arrives once, in order.
    void addsDuringABackOffDoNotResendTheQueue()
    {
        ControllerWorld world;
        Timings t = controllerTimings();
        t.outboxBackoffFirst = std::chrono::milliseconds(300);
        t.outboxBackoffMax = std::chrono::milliseconds(300);
        ScopedTimings timings(t);
        world.signIn();
        AppController &c = world.bootstrapped();
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        QStringList order;
        for (int i = 1; i <= 5; ++i) {
            order.append(QStringLiteral("r%1").arg(i));
            runTask(c.addScoutingReport(c.sessionWork(), matchReport(order.last())));
            QTRY_VERIFY(!c.isFlushingOutbox());
        }
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 1); // only the first add's attempt
        QCOMPARE(c.pendingReportOps().size(), 5);

        // One back-off step: the queue once.
        QTRY_COMPARE_WITH_TIMEOUT(world.backend().countOf("POST", kMatchPath), 6, 3000);
        QTRY_VERIFY(!c.isFlushingOutbox());

        QStringList accepted;
        world.backend().setHandler("POST", kMatchPath, [&accepted](const RecordedRequest &request) {
            accepted.append(request.jsonObject().value_or(QJsonObject()).value("id").toString());
            return ScriptedReply::json(201, QByteArray("{}"));
        });
        QTRY_VERIFY_WITH_TIMEOUT(c.pendingReportOps().isEmpty(), 3000);
        QCOMPARE(accepted, order);
    }

    void outboxSurvivesARestartAndFlushesOldestFirst()
    {
        ControllerWorld world;
        world.signIn();
        AppController &first = world.bootstrapped();
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        runTask(first.addScoutingReport(first.sessionWork(), matchReport("r1")));
        QTRY_VERIFY(!first.isFlushingOutbox());
        runTask(first.addScoutingReport(first.sessionWork(), matchReport("r2")));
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

    void earlierStoredOutboxReadsAndFlushes()
    {
        ControllerWorld world;
        world.signIn();
        world.prefs.setString("pendingReportOps", kEarlierOutbox);
        AppController &c = world.make();
        c.restoreLocalState();
        const QList<PendingReportOp> expected{
            {ReportKind::match, ReportChange::create, "r1",
             QJsonObject{{"id", "r1"}, {"notes", "late"}, {"team_code", QJsonValue::Null}}},
            {ReportKind::pit, ReportChange::update, "p1",
             QJsonObject{{"id", "p1"}, {"teamNumber", "1678"}, {"team_code", "JOIN99"}}},
            {ReportKind::match, ReportChange::remove, "r2", QJsonObject{}}};
        // Stored without their account: they are the account's whose data is on the device.
        QList<PendingReportOp> stamped = expected;
        for (PendingReportOp &op : stamped)
            op.account = QStringLiteral("u1");
        QCOMPARE(c.pendingReportOps(), stamped);
        for (const QJsonValue &op : world.storedArray("pendingReportOps"))
            QCOMPARE(op.toObject().value("account").toString(), QStringLiteral("u1"));

        // The start's sync run sends them, oldest first, before anything else of the run.
        world.backend().clearRequests();
        runTask(c.bootstrap());
        world.waitForSyncRun();
        QCOMPARE(reportChanges(world.backend()),
                 QStringList({"POST /api/reports/match", "PUT /api/reports/pit/p1", "DELETE /api/reports/match/r2"}));
        QCOMPARE(world.backend().requestsTo("POST", kMatchPath).first().json().object(), expected.at(0).body);
        QCOMPARE(world.backend().requestsTo("PUT", "/api/reports/pit/p1").first().json().object(), expected.at(1).body);
        QVERIFY(c.pendingReportOps().isEmpty());
        QCOMPARE(world.prefs.getString("pendingReportOps"), std::optional<QString>("[]"));
    }

    void laterChangesFoldIntoAWaitingCreate()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        QTRY_VERIFY(!c.isFlushingOutbox());

        ScoutingReport edited = matchReport("r1");
        edited.notes = "v2";
        QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), edited)));
        QTRY_COMPARE(world.backend().countOf("POST", kMatchPath), 2);
        QTRY_VERIFY(!c.isFlushingOutbox());
        QCOMPARE(world.backend().countOf("PUT", kMatchPath + "/r1"), 0);
        QCOMPARE(world.backend().requestsTo("POST", kMatchPath).last().json().object().value("notes").toString(),
                 QString("v2"));
        QCOMPARE(c.pendingReportOps().size(), 1);
        QCOMPARE(c.pendingReportOps().first().body.value("notes").toString(), QString("v2"));

        // Deleting it drops the waiting create; the deletion itself is still sent.
        runTask(c.deleteReport(c.sessionWork(), "r1"));
        QTRY_COMPARE(world.backend().countOf("DELETE", kMatchPath + "/r1"), 1);
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
        QCOMPARE(world.backend().countOf("POST", kMatchPath), 2);
    }
};

QTEST_GUILESS_MAIN(TstAppControllerOutbox)
#include "tst_app_controller_outbox.moc"
