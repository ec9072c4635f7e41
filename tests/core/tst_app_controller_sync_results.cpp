// The sync run through the application state: its request order, the pulled report lists (all
// or nothing, with waiting local changes kept, only for the selected event) after the account
// answer, and one gateway serving two controllers.
#include "tst_app_controller_world.h"

#include "log_capture.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMatchPath = QStringLiteral("/api/reports/match");

// The team id goes into the report body, not the envelope, so a test can compare what the server
// sent with what the controller kept.
QJsonObject matchItem(const QString &id, const QString &teamId = QString())
{
    return StandInSync::reportItem(id, matchReport(id, teamId).toJson());
}

QJsonObject pitItem(const QString &id) { return StandInSync::reportItem(id, pitReport(id).toJson()); }

// Writes the same JSON text under the same key the controller reads at start, so it has to run
// before bootstrapped(); both callers do so.
void storeTeam(PreferencesStore &prefs, const QString &id)
{
    TeamData team;
    team.id = id;
    team.teamCode = "JOIN99";
    prefs.setString("currentTeam", QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact)));
}

// The stored text of a list in another layout than the controller writes, to see a rewrite.
void storeIndented(ControllerWorld &world, const QString &key, const QJsonArray &array)
{
    world.prefs.setString(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
}

// A 503 whose body is still valid JSON, so the status alone makes the request fail. On a post it
// leaves the change waiting in the outbox; on a pull it leaves the list not fetched.
ScriptedReply unavailable() { return ScriptedReply::json(503, QByteArray("{}")); }

} // namespace

// Each test builds its own ControllerWorld, so no state passes between them. The order inside a
// test matters: stored lists, team and event go in before bootstrapped(), which loads them; the
// server's lists are set afterwards, and a kick then pulls them. Setting a server list earlier
// could let a run started by the bootstrap take it first.
class TstAppControllerSyncResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed request is judged list by list: the match pull gets a 503 and m1 stays, while the
    // pit pull of the same run still replaces p1 with p2 and p3. A reply that arrives but cannot
    // be read is treated more strictly, see oneUnreadableItemChangesNothing.
    void aListNotFetchedKeepsItsContent()
    {
        ControllerWorld world;
        world.signIn();
        world.storeJson("scoutingReports", QJsonArray{matchReport("m1").toJson()});
        world.storeJson("pitReports", QJsonArray{pitReport("p1").toJson()});
        AppController &c = world.bootstrapped();
        storeIndented(world, "scoutingReports", QJsonArray{matchReport("m1").toJson()});
        world.backend().setReply("GET", kMatchPath, unavailable());
        world.standIn.setPitReports(QJsonArray{pitItem("p2"), pitItem("p3")});

        QList<QStringList> announced;
        // Copies the pit list at the moment of each signal. Finding p2 and p3 in one of the copies
        // proves the new list was already in place when listeners were told; other signals of the
        // run may still carry p1.
        connect(&c, &AppController::changed, &c, [&] { announced.append(idsOf(c.pitReports())); });
        runTask(c.syncRun().kick());
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"m1"});
        // p1 is gone because a pull replaces the list, and p1 has no waiting change in the outbox
        // that would keep it.
        QCOMPARE(idsOf(c.pitReports()), QStringList({"p2", "p3"}));
        QVERIFY(announced.contains(QStringList({"p2", "p3"})));
        // The fetched list is written; the other keeps what it held.
        QCOMPARE(idsOf(ScoutingReport::listFromJson(world.storedArray("scoutingReports"))), QStringList{"m1"});
        QCOMPARE(idsOf(PitScoutingReport::listFromJson(world.storedArray("pitReports"))), QStringList({"p2", "p3"}));
    }

    // Both lists are applied together or not at all: m2 reads well, yet m1 stays because p3 in the
    // other list does not. Applying the match list first and then failing on the pit list would
    // leave the two from different pulls.
    void oneUnreadableItemChangesNothing()
    {
        ControllerWorld world;
        world.signIn();
        world.storeJson("scoutingReports", QJsonArray{matchReport("m1").toJson()});
        world.storeJson("pitReports", QJsonArray{pitReport("p1").toJson()});
        AppController &c = world.bootstrapped();
        // The raw text is kept, not the ids, so even a rewrite with the same reports in another
        // layout would show.
        const auto storedMatch = world.prefs.getString("scoutingReports");
        const auto storedPit = world.prefs.getString("pitReports");
        // The match list reads; the pit list holds one report that does not.
        QJsonObject unreadable = pitReport("p3").toJson();
        // A number where the report expects text: the item is well formed as an envelope, and only
        // reading the report itself fails.
        unreadable.insert("teamNumber", 5);
        world.standIn.setMatchReports(QJsonArray{matchItem("m2")});
        world.standIn.setPitReports(QJsonArray{pitItem("p2"), StandInSync::reportItem("p3", unreadable)});

        LogCapture log;
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"m1"});
        QCOMPARE(idsOf(c.pitReports()), QStringList{"p1"});
        QCOMPARE(world.prefs.getString("scoutingReports"), storedMatch);
        QCOMPARE(world.prefs.getString("pitReports"), storedPit);
        QVERIFY2(log.contains("AppController._applyReportsSyncResult: failed to read a pulled report: "),
                 qPrintable(log.lines().join('\n')));
        // The run reports it as its error.
        QTRY_VERIFY(c.syncError().has_value());
    }

    // The expected ids are for r1, sent with "other", and r2, sent without a team. With team-1
    // current both become team-1; without a current team r1 keeps "other" and r2 ends up with an
    // empty id.
    void pulledReportsTakeTheCurrentTeam_data()
    {
        QTest::addColumn<bool>("withTeam");
        QTest::addColumn<QStringList>("teamIds");
        QTest::newRow("team") << true << QStringList({"team-1", "team-1"});
        QTest::newRow("no team") << false << QStringList({"other", ""});
    }
    void pulledReportsTakeTheCurrentTeam()
    {
        QFETCH(bool, withTeam);
        QFETCH(QStringList, teamIds);
        ControllerWorld world;
        world.signIn();
        if (withTeam)
            storeTeam(world.prefs, "team-1");
        AppController &c = world.bootstrapped();
        QJsonObject untagged = matchReport("r2").toJson();
        untagged.remove("teamId");
        // Four items go out and two come back. x1 has no data and x2 has text in its place; both
        // are passed over without failing the pull, unlike an item whose data is an object that
        // does not read as a report.
        world.standIn.setMatchReports(QJsonArray{matchItem("r1", "other"), QJsonObject{{"report_id", "x1"}},
                                                 QJsonObject{{"report_id", "x2"}, {"data", "not an object"}},
                                                 StandInSync::reportItem("r2", untagged)});
        runTask(c.syncRun().kick());
        QCOMPARE(idsOf(c.scoutingReports()), QStringList({"r1", "r2"}));
        QStringList ids;
        for (const ScoutingReport &r : c.scoutingReports())
            ids.append(r.teamId);
        QCOMPARE(ids, teamIds);
    }

    // The current team replaces whatever a pulled report says, even a "teamId" that is no text.
    void theCurrentTeamReplacesAnUnreadableTeamId()
    {
        ControllerWorld world;
        world.signIn();
        storeTeam(world.prefs, "team-1");
        AppController &c = world.bootstrapped();
        QJsonObject numbered = matchReport("r1").toJson();
        // The wrong type would spoil the read if the report were parsed as sent, so the current
        // team has to be put in before the parse.
        numbered.insert("teamId", 5);
        world.standIn.setMatchReports(QJsonArray{StandInSync::reportItem("r1", numbered)});
        runTask(c.syncRun().kick());
        QCOMPARE(idsOf(c.scoutingReports()), QStringList({"r1"}));
        QCOMPARE(c.scoutingReports().first().teamId, QStringLiteral("team-1"));
    }

    // No team is stored beforehand; it arrives in the account answer of the same run. The reports
    // can carry its id only if that answer is applied first. In the other order they would be
    // tagged as if there were no team.
    void aRunAppliesTheAccountBeforeTheReports()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.standIn.setAccount(StandInSync::defaultAccount());
        world.standIn.setMatchReports(QJsonArray{matchItem("r1")});
        world.standIn.setPitReports(QJsonArray{pitItem("p1")});
        runTask(c.syncRun().kick());
        QVERIFY(c.currentTeam());
        QCOMPARE(c.currentTeam()->name, QString("Stand-in Robotics"));
        QCOMPARE(c.scoutingReports().first().teamId, c.currentTeam()->id);
        QCOMPARE(c.pitReports().first().teamId, c.currentTeam()->id);
    }

    void waitingLocalChangesSurviveAPull()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // Has to be set before the report is added, since adding starts a flush at once and a
        // successful post would leave nothing waiting.
        world.backend().setReply("POST", kMatchPath, unavailable());
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("local")));
        QTRY_VERIFY(!c.isFlushingOutbox());
        QCOMPARE(c.pendingReportOps().size(), 1);
        world.standIn.setMatchReports(QJsonArray{matchItem("server")});

        runTask(c.syncRun().kick());
        // The server's list does not know "local", so a plain replacement would lose it. The
        // waiting report is put back after the pulled ones, which fixes this order.
        QCOMPARE(idsOf(c.scoutingReports()), QStringList({"server", "local"}));
        QCOMPARE(idsOf(ScoutingReport::listFromJson(world.storedArray("scoutingReports"))),
                 QStringList({"server", "local"}));
    }

    // A pull whose lists equal the stored ones writes nothing and tells nobody.
    void anUnchangedPullWritesNothing()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.standIn.setMatchReports(QJsonArray{matchItem("a"), matchItem("b")});
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(idsOf(c.scoutingReports()), QStringList({"a", "b"}));
        const auto stored = world.prefs.getString("scoutingReports");

        // The count and the spy both start after the first run has fully ended, so its own writes
        // and signals are not counted.
        const int writes = world.prefs.writeCount;
        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(world.prefs.writeCount - writes, 1); // the last-sync time only
        QCOMPARE(world.prefs.getString("scoutingReports"), stored);
        // Only the run's own status events notify (started, ended), not the lists.
        QCOMPARE(changed.count(), 2);

        // A changed pull still replaces the list.
        world.standIn.setMatchReports(QJsonArray{matchItem("a")});
        // The server now lists only a, so b is dropped: being unchanged is judged on the whole
        // list, not on whether the pulled items are already known.
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(idsOf(ScoutingReport::listFromJson(world.storedArray("scoutingReports"))), QStringList{"a"});
    }

    // One run reads one way: the waiting report changes, the account sync, then both pulls.
    void requestOrderThroughTheController()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // Only match posts are refused, so exactly one change is left for the run to send.
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        runTask(c.addPitReport(c.sessionWork(), pitReport("p1")));
        QTRY_VERIFY(!c.isFlushingOutbox());
        QCOMPARE(c.pendingReportOps().size(), 1); // the pit report went through
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(201, QByteArray("{}")));
        // Forgets the posts made while adding the reports; the four requests counted below belong
        // to the run alone.
        world.backend().clearRequests();

        c.retryOutboxNow(); // a manual sync: the outbox's back-off wait does not hold it
        runTask(c.syncRun().kick());

        QStringList order;
        for (const RecordedRequest &request : world.backend().requests())
            order.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        QCOMPARE(order.size(), 4);
        QCOMPARE(order.mid(0, 2), (QStringList{"POST /api/reports/match", "GET /api/auth/sync"}));
        // Compared as a set because the order of the two pulls between themselves is not part of
        // the rule.
        QCOMPARE(QSet<QString>(order.begin() + 2, order.end()),
                 (QSet<QString>{"GET " + kMatchPath, "GET /api/reports/pit"}));
        QVERIFY(c.pendingReportOps().isEmpty());
    }

    // The gateway calls nobody back: two controllers on one gateway each get their own run.
    void oneGatewayServesTwoControllers()
    {
        ControllerWorld world;
        world.signIn();
        world.prefs.setString("selectedEventCode", "E1");
        AppController &first = world.bootstrapped();
        MemoryPreferencesStore otherPrefs;
        // The second store must name the account whose session it shares, because a stored session
        // counts only on a device that holds its account's data.
        otherPrefs.setString("accountId", "u1");
        otherPrefs.setString("selectedEventCode", "E2");
        // Engine, gateway, session, chat and notifications are shared; only the preferences, and
        // with them the selected event and the lists, are its own.
        AppController second(world.engine, LocalStore(otherPrefs), world.sync, world.auth.auth, world.chatService,
                             world.notifications, otherPrefs);
        runTask(second.bootstrap());
        // A run still going from the bootstrap could meet the handler below and fetch from-E2
        // early, which would break the check that the second list is empty.
        QTRY_VERIFY(!second.syncRun().isRunning());
        // The report is named after the event asked for, so each list shows whose request filled
        // it: a request with event_code E1 yields from-E1.
        world.backend().setHandler("GET", kMatchPath, [](const RecordedRequest &request) {
            const QString event = request.query.queryItemValue("event_code");
            const QJsonArray items{StandInSync::reportItem("from-" + event, matchReport("from-" + event).toJson())};
            return ScriptedReply::json(200, QJsonDocument(QJsonObject{{"reports", items}}));
        });

        runTask(first.syncRun().kick());
        QCOMPARE(idsOf(first.scoutingReports()), QStringList{"from-E1"});
        QVERIFY(second.scoutingReports().isEmpty());
        runTask(second.syncRun().kick());
        QCOMPARE(idsOf(second.scoutingReports()), QStringList{"from-E2"});
        // The second controller's run must leave the first one's list alone.
        QCOMPARE(idsOf(first.scoutingReports()), QStringList{"from-E1"});
    }

    void reportsOfAFormerEventAreDropped()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // The run's match pull is slow; meanwhile another event is chosen.
        ScriptedReply slow = ScriptedReply::json(
            200,
            QJsonDocument(
                QJsonObject{{"reports", QJsonArray{StandInSync::reportItem("old", matchReport("old").toJson())}}}));
        slow.delay = std::chrono::milliseconds(500);
        world.backend().queueReply("GET", kMatchPath, slow);
        world.standIn.setMatchReports(QJsonArray{StandInSync::reportItem("new", matchReport("new").toJson())});
        QStringList seen;
        // Records every list that listeners could have seen. Looking only at the end would miss
        // "old" appearing briefly before the second run replaced it.
        connect(&c, &AppController::changed, &c, [&] { seen.append(idsOf(c.scoutingReports())); });

        const int pulls = world.backend().countOf("GET", kMatchPath);
        // Not waited for, unlike in the other tests: the event has to change while the reply is
        // still on its way.
        c.syncRun().kick();
        // Once the request is recorded it has gone out for the former event, so the choice that
        // follows surely comes too late for it.
        QTRY_COMPARE(world.backend().countOf("GET", kMatchPath), pulls + 1);
        runTask(c.selectEvent(c.sessionWork(), "2026new"));

        // The selected event gets its own run once the slow one has ended.
        QTRY_COMPARE(idsOf(c.scoutingReports()), QStringList{"new"});
        QVERIFY2(!seen.contains("old"), qPrintable(seen.join(',')));
        const auto requests = world.backend().requestsTo("GET", kMatchPath);
        // Exactly two more pulls: the slow one, whose answer is dropped, and one for the new
        // event.
        QCOMPARE(requests.size(), pulls + 2);
        QCOMPARE(requests.last().query.queryItemValue("event_code"), QString("2026new"));
    }
};

// Supplies a main with an event loop but no GUI, which the waiting checks need. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstAppControllerSyncResults)
#include "tst_app_controller_sync_results.moc"
