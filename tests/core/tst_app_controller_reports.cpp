// The application state's report operations: add, update, delete and the paced delete-all.
#include "tst_app_controller_world.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The kind doubles as the test data value and the path segment, so "pit" gives "/api/reports/pit".
// A single report's path is this plus "/" and its id.
QString reportsPath(const QString &kind) { return "/api/reports/" + kind; }

// Writes the team straight into the preferences as compact JSON, past the controller. It has to
// run before bootstrapped(), so that the team is already stored when the controller starts.
void storeTeam(PreferencesStore &prefs)
{
    TeamData team;
    team.id = "team-1";
    team.teamCode = "JOIN99";
    prefs.setString("currentTeam", QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact)));
}

// The strings are taken by value because this is a coroutine: its frame keeps its own copies
// across the co_await, where a reference to a caller's temporary could dangle. Whatever is not
// "pit" is added as a match report.
QCoro::Task<void> addReport(AppController *c, QString kind, QString id)
{
    if (kind == "pit")
        co_await c->addPitReport(c->sessionWork(), pitReport(id));
    else
        co_await c->addScoutingReport(c->sessionWork(), matchReport(id));
}

// Builds a fresh report with the given id and changes only its notes, then passes on the
// controller's own answer: false when no held report has that id, as the "gone" case below shows.
QCoro::Task<bool> updateReport(AppController *c, QString kind, QString id, QString notes)
{
    if (kind == "pit") {
        PitScoutingReport r = pitReport(id);
        r.notes = notes;
        co_return co_await c->updatePitReport(c->sessionWork(), r);
    }
    ScoutingReport r = matchReport(id);
    r.notes = notes;
    co_return co_await c->updateScoutingReport(c->sessionWork(), r);
}

} // namespace

class TstAppControllerReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addPostsTheReportWithTheTeamCode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withTeam");
        QTest::newRow("match, no team") << "match" << false;
        QTest::newRow("match, team") << "match" << true;
        QTest::newRow("pit, no team") << "pit" << false;
        QTest::newRow("pit, team") << "pit" << true;
    }
    void addPostsTheReportWithTheTeamCode()
    {
        QFETCH(QString, kind);
        QFETCH(bool, withTeam);
        ControllerWorld world;
        world.signIn();
        if (withTeam)
            storeTeam(world.prefs);
        AppController &c = world.bootstrapped();
        ScriptedReply slow = ScriptedReply::json(201, QByteArray("{}"));
        // The delay keeps the operation in the outbox while the checks right after the add look at
        // it. With an instant answer it could already be gone.
        slow.delay = std::chrono::milliseconds(300);
        world.backend().queueReply("POST", reportsPath(kind), slow);

        int waitingWhenNotified = -1;
        // Starts at -1 so that a missing signal cannot pass for an empty outbox. With several
        // signals the last one before the check counts.
        connect(&c, &AppController::changed, this, [&] { waitingWhenNotified = int(c.pendingReportOps().size()); });
        runTask(addReport(&c, kind, "r1"));
        // Listeners heard of it before the server answered, and the list was already stored.
        QCOMPARE(waitingWhenNotified, 1);
        QCOMPARE(world.storedArray(kind == "pit" ? "pitReports" : "scoutingReports").size(), 1);

        QTRY_COMPARE(world.backend().countOf("POST", reportsPath(kind)), 1);
        const QJsonObject body = world.backend().requestsTo("POST", reportsPath(kind)).first().json().object();
        QCOMPARE(body.value("id").toString(), QString("r1"));
        QVERIFY(body.contains("report_version"));
        QVERIFY(body.contains("team_code"));
        // Without a team the key is still sent, with an explicit null. A missing key would read as
        // undefined, which does not equal null.
        QCOMPARE(body.value("team_code"), withTeam ? QJsonValue("JOIN99") : QJsonValue(QJsonValue::Null));
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
    }

    void updateReplacesInPlaceOrReportsFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("match") << "match";
        QTest::newRow("pit") << "pit";
    }
    void updateReplacesInPlaceOrReportsFailure()
    {
        QFETCH(QString, kind);
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // Three reports, so that "b" has a neighbour on each side and a changed order would show.
        for (const QString id : {"a", "b", "c"})
            runTask(addReport(&c, kind, id));
        // The adds must be answered first, so that the spy and the write count taken next see the
        // update alone.
        QTRY_VERIFY(c.pendingReportOps().isEmpty());

        QSignalSpy changed(&c, &AppController::changed);
        const int writes = world.prefs.writeCount;
        // An unknown id is answered with false and leaves no trace: no signal and no write to the
        // store.
        QVERIFY(!runTask(updateReport(&c, kind, "gone", "x")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(world.prefs.writeCount, writes);

        QVERIFY(runTask(updateReport(&c, kind, "b", "edited")));
        QCOMPARE(changed.count(), 1);
        const QString listKey = kind == "pit" ? "pitReports" : "scoutingReports";
        const QJsonArray stored = world.storedArray(listKey);
        // Index 1 is where "b" was added, so the update replaced the entry instead of removing it
        // and appending a new one.
        QCOMPARE(stored.at(1).toObject().value("id").toString(), QString("b"));
        QCOMPARE(stored.at(1).toObject().value("notes").toString(), QString("edited"));
        QTRY_COMPARE(world.backend().countOf("PUT", reportsPath(kind) + "/b"), 1);
        // Looked at only once b's PUT has arrived, so a request for "gone", asked for earlier, has
        // had its time to show up.
        QCOMPARE(world.backend().countOf("PUT", reportsPath(kind) + "/gone"), 0);
        const QJsonObject body = world.backend().requestsTo("PUT", reportsPath(kind) + "/b").first().json().object();
        QCOMPARE(body.value("notes").toString(), QString("edited"));
        QCOMPARE(body.value("team_code"), QJsonValue(QJsonValue::Null));
    }

    // A store that refuses the write of an add, an update or a delete: the failure reaches the
    // caller, and memory keeps what the store keeps, so the next accepted write does not carry
    // the refused change.
    void refusedWriteLeavesMemoryAsStored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("match") << "match";
        QTest::newRow("pit") << "pit";
    }
    void refusedWriteLeavesMemoryAsStored()
    {
        QFETCH(QString, kind);
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        for (const QString id : {"a", "b"})
            runTask(addReport(&c, kind, id));
        QTRY_VERIFY(c.pendingReportOps().isEmpty());
        const QString listKey = kind == "pit" ? "pitReports" : "scoutingReports";
        // held() and stored() reduce the controller's list and the stored JSON to the same
        // "id=notes" strings, so memory and store can be compared directly, order included.
        const auto held = [&] {
            QStringList out;
            if (kind == "pit")
                for (const PitScoutingReport &r : c.pitReports())
                    out.append(r.id + "=" + r.notes);
            else
                for (const ScoutingReport &r : c.scoutingReports())
                    out.append(r.id + "=" + r.notes);
            return out;
        };
        const auto stored = [&] {
            QStringList out;
            for (const QJsonValue &r : world.storedArray(listKey))
                out.append(r["id"].toString() + "=" + r["notes"].toString());
            return out;
        };
        const QStringList before = held();
        QCOMPARE(stored(), before);

        QSignalSpy changed(&c, &AppController::changed);
        world.prefs.failWrites = true;
        // The three changes are refused one after another with the store still failing, and each
        // exception comes out of runTask(). The checks after them cover all three at once: same
        // list, no signal, and nothing queued for the server.
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError, runTask(updateReport(&c, kind, "b", "refused")));
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError, runTask(addReport(&c, kind, "c")));
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError, runTask(c.deleteReport(c.sessionWork(), "a")));
        QCOMPARE(held(), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(c.pendingReportOps().isEmpty());

        world.prefs.failWrites = false;
        // The accepted write touches "a", not the refused "b". Had memory kept the refused notes
        // of "b" or the refused report "c", this write would have stored them too.
        QVERIFY(runTask(updateReport(&c, kind, "a", "edited")));
        QCOMPARE(held(), QStringList({"a=edited", before.at(1)}));
        QCOMPARE(stored(), held());
        runTask(c.deleteReport(c.sessionWork(), "b"));
        QCOMPARE(held(), QStringList({"a=edited"}));
        QCOMPARE(stored(), held());
    }

    void deleteReachesEveryListHoldingTheId()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("shared")));
        runTask(c.addPitReport(c.sessionWork(), pitReport("shared")));
        runTask(c.addPitReport(c.sessionWork(), pitReport("p2")));
        QTRY_VERIFY(c.pendingReportOps().isEmpty());

        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.deleteReport(c.sessionWork(), "shared"));
        // Two lists lost a report, yet listeners are told once.
        QCOMPARE(changed.count(), 1);
        QVERIFY(c.scoutingReports().isEmpty());
        QCOMPARE(idsOf(c.pitReports()), QStringList{"p2"});
        QTRY_COMPARE(world.backend().countOf("DELETE", "/api/reports/match/shared"), 1);
        QTRY_COMPARE(world.backend().countOf("DELETE", "/api/reports/pit/shared"), 1);

        // An id in neither list: the lists' bytes are unchanged, so nothing is written or sent.
        const int writes = world.prefs.writeCount;
        const int sent = world.backend().requests().size();
        runTask(c.deleteReport(c.sessionWork(), "nowhere"));
        // The signal comes even when no list held the id: one from the first delete, one from
        // this.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(world.prefs.writeCount, writes);
        // A request that must not happen cannot be waited for, so the event loop runs a little to
        // let a stray one arrive before the count.
        QTest::qWait(50);
        QCOMPARE(world.backend().requests().size(), sent);
    }

    void deleteAllRunsInPacedSlices()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // 60 reports make two full slices of 25 and a last one of 10.
        saveNumberedMatchReports(c, 60);

        // r-7 and r-42 fail once with 500, r-13 twice; every other id is deleted at once.
        QHash<QString, int> attempts;
        QList<qint64> arrivals;
        QElapsedTimer clock;
        world.backend().setHandler("DELETE", "/api/reports/match/*", [&](const RecordedRequest &request) {
            arrivals.append(clock.elapsed());
            const QString id = request.path.section('/', -1);
            // A missing key starts at 0, so the first request for an id is attempt 1. r-7 and r-42
            // succeed on attempt 2, while r-13 fails however often it is sent.
            const int attempt = ++attempts[id];
            const bool fails = ((id == "r-7" || id == "r-42") && attempt == 1) || id == "r-13";
            return ScriptedReply::json(fails ? 500 : 200, QByteArray("{}"));
        });

        int sentWhenNotified = -1;
        bool emptyWhenNotified = false;
        // Each signal overwrites both values. That they end as 0 requests and an empty list shows
        // that the list was emptied before the first DELETE, and that no signal followed once
        // requests had arrived.
        connect(&c, &AppController::changed, this, [&] {
            sentWhenNotified = int(arrivals.size());
            emptyWhenNotified = c.scoutingReports().isEmpty();
        });
        QStringList progress;
        QList<int> sentAtProgress;
        // Started right before the task, so the arrival times count from the start of the
        // delete-all.
        clock.start();
        const DeleteAllOutcome outcome = runTask(c.deleteAllMatchReports(c.sessionWork(), [&](int done, int total) {
            progress.append(QString("%1/%2").arg(done).arg(total));
            sentAtProgress.append(int(arrivals.size()));
        }));

        QCOMPARE(sentWhenNotified, 0);
        QVERIFY(emptyWhenNotified);
        QCOMPARE(world.storedArray("scoutingReports"), QJsonArray());
        // One call for each slice, with the running total: 25, then 50, then 60. A failed deletion
        // counts as done here too, since r-7 and r-13 are in the first slice.
        QCOMPARE(progress, QStringList({"25/60", "50/60", "60/60"}));
        // Never more than one slice of 25 out before its answers are in.
        QCOMPARE(sentAtProgress, QList<int>({25, 50, 60}));
        // Each full slice takes at least the slice time (shrunk to 150 ms here).
        QVERIFY2(arrivals.at(25) >= 150, qPrintable(QString::number(arrivals.at(25))));
        QVERIFY2(arrivals.at(50) >= 300, qPrintable(QString::number(arrivals.at(50))));
        // The 500s are sent once more, after the last progress call.
        QCOMPARE(arrivals.size(), 63);
        QCOMPARE(attempts.value("r-7"), 2);
        QCOMPARE(attempts.value("r-42"), 2);
        QCOMPARE(attempts.value("r-13"), 2);
        // What the server still holds waits in the outbox, for the next sync run.
        QCOMPARE(outcome, (DeleteAllOutcome{1, 0, false}));
        const QList<PendingReportOp> waiting = c.pendingReportOps();
        QCOMPARE(waiting.size(), 1);
        QVERIFY(waiting.first()
                == (PendingReportOp{ReportKind::match, ReportChange::remove, "r-13", QJsonObject{{"teamNumber", "254"}},
                                    QStringLiteral("u1")}));
    }

    // A pull while a delete-all runs brings back none of its reports before their deletion is
    // answered, sent or not yet sent; once answered, a refused one comes back with the next pull
    // and one the server could not take yet waits in the outbox, deleted here. What is not
    // answered yet is stored, for a restart to send.
    void aPullDuringADeleteAllBringsNothingBack()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        QList<ScoutingReport> reports;
        QJsonArray held;
        for (int i = 0; i < 60; ++i) {
            reports.append(matchReport(QString("r-%1").arg(i)));
            held.append(StandInSync::reportItem(reports.last().id, reports.last().toJson()));
        }
        // A batch is stored locally without any request, so the server's copy has to be set up
        // separately on the next line.
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), reports));
        world.standIn.setMatchReports(held);
        // The first slice is answered at once, the rest a little later; r-5 is refused, r-40
        // unavailable.
        world.backend().setHandler("DELETE", "/api/reports/match/*", [&](const RecordedRequest &request) {
            const QString id = request.path.section('/', -1);
            const int status = id == "r-5" ? 403 : id == "r-40" ? 503 : 200;
            if (status == 200) {
                // A deletion answered with 200 also leaves the server's list, so a later pull
                // offers only what the server still holds. The i-- makes the loop look at the same
                // index again after a removal, so the entry that moved up is not skipped.
                for (qsizetype i = 0; i < held.size(); ++i)
                    if (held.at(i).toObject().value("report_id").toString() == id)
                        held.removeAt(i--);
                world.standIn.setMatchReports(held);
            }
            ScriptedReply reply = ScriptedReply::json(status, QByteArray("{}"));
            // mid(2) drops the "r-", so r-25 to r-59 are answered 100 ms late, which leaves time
            // for a pull while they are open.
            if (id.mid(2).toInt() >= 25)
                reply.delay = std::chrono::milliseconds(100);
            return reply;
        });

        int progressCalls = 0;
        // The task is kept, not awaited, so it goes on while the test runs the event loop. Its
        // result is collected further down.
        QCoro::Task<DeleteAllOutcome> deleting =
            c.deleteAllMatchReports(c.sessionWork(), [&](int, int) { ++progressCalls; });
        QTRY_COMPARE(progressCalls, 1);
        // 60 minus the 25 answered in the first slice leaves 35. The refused r-5 is among the
        // answered, so it no longer waits.
        QCOMPARE(c.pendingReportOps().size(), 35);
        // What a restart now would find and send: the deletions not answered yet.
        const auto stored = world.prefs.getArrayElements("pendingReportOps");
        QVERIFY(stored && stored->size() == 35);
        // The first entry is r-25, the first id after the answered slice, so the stored outbox
        // keeps the order of the list.
        QVERIFY(stored->first().contains(R"("id":"r-25")") && stored->first().contains(R"("op":"delete")"));
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r-5"}); // refused: the server's copy is back

        // One waiting, r-40 after its 503, and one refused, r-5 after its 403.
        QCOMPARE(runTask(std::move(deleting)), (DeleteAllOutcome{1, 1, false}));
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        // The server still holds r-40 as well, but its waiting deletion keeps the pull from
        // bringing it back.
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r-5"});
        const QList<PendingReportOp> waiting = c.pendingReportOps();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().id, QStringLiteral("r-40"));
    }

    void deleteAllOfAnEmptyListSendsNothing()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        const int sent = world.backend().requests().size();
        QSignalSpy changed(&c, &AppController::changed);
        int progressCalls = 0;
        runTask(c.deleteAllPitReports(c.sessionWork(), [&](int, int) { ++progressCalls; }));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(progressCalls, 0);
        // The empty list is written out as "[]", not left as a missing key.
        QCOMPARE(world.prefs.getString("pitReports"), std::optional<QString>("[]"));
        QTest::qWait(50);
        QCOMPARE(world.backend().requests().size(), sent);
    }

    // Whichever way a list changes (an add, update or delete telling the encoder what it changed,
    // a batch, a delete-all or a local clear comparing the whole list), what is stored is the
    // held list encoded whole.
    void everyChangeStoresTheListAsHeld()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        const auto edited = [](const QString &id, const QString &notes) {
            ScoutingReport r = matchReport(id);
            r.notes = notes;
            return r;
        };
        // The steps build on each other and must stay in this order: each starts from the list and
        // the stored text the previous one left. The last three each empty the list in a different
        // way and then add, so encoding has to begin again from an empty list.
        const struct {
            const char *what;
            std::function<void()> change;
        } steps[] = {
            {"add", [&] { runTask(c.addScoutingReport(c.sessionWork(), matchReport("a"))); }},
            {"add more",
             [&] {
                 for (const QString id : {"b", "c", "d"})
                     runTask(c.addScoutingReport(c.sessionWork(), matchReport(id)));
             }},
            {"update in the middle", [&] { runTask(c.updateScoutingReport(c.sessionWork(), edited("b", "one"))); }},
            {"update the last", [&] { runTask(c.updateScoutingReport(c.sessionWork(), edited("d", "two"))); }},
            {"delete the first", [&] { runTask(c.deleteReport(c.sessionWork(), "a")); }},
            {"delete in the middle", [&] { runTask(c.deleteReport(c.sessionWork(), "c")); }},
            {"batch",
             [&] {
                 runTask(c.saveScoutingReportsBatch(c.sessionWork(), {matchReport("e"), matchReport("f")}));
             }},
            {"update after the batch", [&] { runTask(c.updateScoutingReport(c.sessionWork(), edited("e", "three"))); }},
            {"local clear, then add",
             [&] {
                 runTask(c.clearLocalScoutingReports(c.sessionWork()));
                 runTask(c.addScoutingReport(c.sessionWork(), matchReport("g")));
             }},
            {"delete all, then add",
             [&] {
                 runTask(c.deleteAllMatchReports(c.sessionWork()));
                 runTask(c.addScoutingReport(c.sessionWork(), matchReport("h")));
             }},
            {"delete the only one, then add",
             [&] {
                 runTask(c.deleteReport(c.sessionWork(), "h"));
                 runTask(c.addScoutingReport(c.sessionWork(), matchReport("i")));
             }},
        };
        for (const auto &step : steps) {
            step.change();
            // Encodes the held list afresh and compares bytes, so a wrong separator, a stale entry
            // or a changed order fails. The step's name says which change broke it.
            const QByteArray whole =
                QJsonDocument(ScoutingReport::listToJson(c.scoutingReports())).toJson(QJsonDocument::Compact);
            QVERIFY2(world.prefs.getText("scoutingReports") == whole, step.what);
        }
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"i"});
    }

    // Nothing enters the outbox either, so a later sync run has nothing from these batches to
    // send.
    void batchesAreLocalOnly()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        const int sent = world.backend().requests().size();
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), {matchReport("a"), matchReport("b")}));
        runTask(c.savePitReportsBatch(c.sessionWork(), {pitReport("p")}));
        QCOMPARE(idsOf(c.scoutingReports()), QStringList({"a", "b"}));
        QCOMPARE(world.storedArray("pitReports").size(), 1);
        QVERIFY(c.pendingReportOps().isEmpty());
        QTest::qWait(50);
        QCOMPARE(world.backend().requests().size(), sent);
    }
};

// Runs the test slots under an event loop without a GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstAppControllerReports)
#include "tst_app_controller_reports.moc"
