// The application state's stored lists: loading, unreadable lists, the fallback start,
// predictions, reminders, corrections, local clears and the viewed markers.
#include "tst_app_controller_world.h"

#include "log_capture.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QStringList kListKeys{"matches", "scoutingReports", "pitReports",   "driveReminders",  "roster",
                            "events",  "eventTeams",      "eventMatches", "savedPredictions"};

// Only the id and the timestamp are set; the other fields keep their defaults, which is enough for
// an element that has to read back.
MatchData scoreboardMatch()
{
    MatchData match;
    match.id = "m1";
    match.timestamp = Clock::instance().now();
    return match;
}

// Predictions built here differ only in id and timestamp, so a test that saves the same id twice
// shows that the id decides what counts as a duplicate.
SavedPrediction prediction(const QString &id)
{
    SavedPrediction p;
    p.id = id;
    p.timestamp = Clock::instance().now();
    p.redTeamNumbers = {"254"};
    p.blueTeamNumbers = {"1678"};
    return p;
}

// One readable element for each stored list.
void storeOneOfEach(ControllerWorld &world)
{
    world.storeJson("matches", QJsonArray{scoreboardMatch().toJson()});
    world.storeJson("scoutingReports", QJsonArray{matchReport("r1").toJson()});
    world.storeJson("pitReports", QJsonArray{pitReport("p1").toJson()});
    world.storeJson("driveReminders",
                    QJsonArray{DriveReminder{"d1", "Watch the bump", "auto", Clock::instance().now()}.toJson()});
    RosterMember member;
    member.id = "u1";
    world.storeJson("roster", QJsonArray{member.toJson()});
    // Default-built values are enough for the event lists: the tests count the elements that load
    // and look at none of their fields.
    world.storeJson("events", QJsonArray{EventData{}.toJson()});
    world.storeJson("eventTeams", QJsonArray{EventTeam{}.toJson()});
    world.storeJson("eventMatches", QJsonArray{FrcMatch{}.toJson()});
    world.storeJson("savedPredictions", QJsonArray{prediction("100").toJson()});
}

// Expected values are compared by position: matches, scouting reports, pit reports, reminders,
// roster, events, event teams, event matches, predictions. So {1, 0, 1, ...} means that only the
// scouting reports came out empty. The casts are needed because size() returns a wider type, which
// braces would refuse to narrow to int.
QList<int> sizes(const AppController &c)
{
    return {int(c.matches().size()),        int(c.scoutingReports().size()), int(c.pitReports().size()),
            int(c.driveReminders().size()), int(c.roster().size()),          int(c.events().size()),
            int(c.eventTeams().size()),     int(c.eventMatches().size()),    int(c.savedPredictions().size())};
}

// The team is stored as compact JSON text under one key. It has to be there before the controller
// starts, since the test relies on the start to pick it up.
void storeTeam(PreferencesStore &prefs, const QString &id)
{
    TeamData team;
    team.id = id;
    team.teamCode = "JOIN99";
    prefs.setString("currentTeam", QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact)));
}

} // namespace

// Each test builds its own ControllerWorld, so nothing stored carries over to the next. What the
// controller is to find is stored first; then either make() with restoreLocalState() or
// bootstrapped() starts it, while make() alone leaves the lists unread. Signal spies are attached
// after the start, so their counts cover only the calls under test.
class TstAppControllerLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyListLoads()
    {
        ControllerWorld world;
        storeOneOfEach(world);
        // The capture has to exist before the start, because the load is what would log a failure.
        LogCapture log;
        AppController &c = world.make();
        c.restoreLocalState();
        QCOMPARE(sizes(c), QList<int>({1, 1, 1, 1, 1, 1, 1, 1, 1}));
        QCOMPARE(c.scoutingReports().first().id, QString("r1"));
        QCOMPARE(c.driveReminders().first().text, QString("Watch the bump"));
        QVERIFY2(!log.contains("_loadList"), qPrintable(log.lines().join('\n')));
    }

    void unreadableListIsEmptyLoggedAndKept_data()
    {
        // The text serves twice: it is what gets stored when the elements column is empty, and in
        // all rows it is what the kept copy must equal. For rows with elements it is therefore
        // their plain join in brackets, without blanks: the elements {"id":"r1"} and 7 give
        // [{"id":"r1"},7].
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QByteArray>>("elements"); // stored one element per report
        QTest::newRow("not JSON") << "[{\"id\":" << QList<QByteArray>{};
        QTest::newRow("not an array") << "{\"id\":\"r1\"}" << QList<QByteArray>{};
        QTest::newRow("element not an object") << "[{\"id\":\"r1\"}, 7]" << QList<QByteArray>{};
        // The first element is readable, yet the list must still come out empty: a report list is
        // taken whole or not at all.
        QTest::newRow("element of the wrong kind") << "[{\"id\":\"r1\"}, {\"id\": 5}]" << QList<QByteArray>{};
        // Stored as elements, a bad one makes the whole list read as its text reads.
        QTest::newRow("elements: one not JSON") << "[{\"id\":\"r1\"},{\"id\":]"
                                                << QList<QByteArray>{"{\"id\":\"r1\"}", "{\"id\":"};
        QTest::newRow("elements: one not an object") << "[{\"id\":\"r1\"},7]"
                                                     << QList<QByteArray>{"{\"id\":\"r1\"}", "7"};
        QTest::newRow("elements: one of the wrong kind") << "[{\"id\":\"r1\"},{\"id\":5}]"
                                                         << QList<QByteArray>{"{\"id\":\"r1\"}", "{\"id\":5}"};
    }
    void unreadableListIsEmptyLoggedAndKept()
    {
        QFETCH(QString, text);
        QFETCH(QList<QByteArray>, elements);
        ControllerWorld world;
        storeOneOfEach(world);
        // Either form replaces the readable report stored just above; the other eight lists stay
        // readable, to show that one bad list does not affect them.
        if (elements.isEmpty())
            world.prefs.setString("scoutingReports", text);
        else
            world.prefs.setArrayText("scoutingReports", elements);
        LogCapture log;
        AppController &c = world.make();
        c.restoreLocalState();

        QCOMPARE(sizes(c), QList<int>({1, 0, 1, 1, 1, 1, 1, 1, 1}));
        QStringList lines;
        for (const QString &line : log.lines())
            if (line.contains("_loadList"))
                lines.append(line);
        // One line for the whole list, however many of its elements are bad, and none for the
        // lists that loaded.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("AppController._loadList: failed to parse \"scoutingReports\": "),
                 qPrintable(lines.first()));
        QCOMPARE(world.prefs.getString("scoutingReports__unreadable"), std::optional<QString>(text));

        // The copy survives the next save of the list.
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), {matchReport("r2")}));
        // Only r2 is stored: the unreadable list was taken as empty, so the save starts from
        // nothing and r1 lives on only in the kept copy.
        QCOMPARE(world.storedArray("scoutingReports").size(), 1);
        QCOMPARE(world.prefs.getString("scoutingReports__unreadable"), std::optional<QString>(text));
    }

    void unreadOutboxIsKeptToo()
    {
        ControllerWorld world;
        // This is valid JSON, but "shout" is not an operation the reader knows. As it is the only
        // element, no other operation is left to load and the queue is empty.
        world.prefs.setString("pendingReportOps", "[{\"kind\":\"match\",\"op\":\"shout\",\"id\":\"r1\"}]");
        LogCapture log;
        AppController &c = world.make();
        c.restoreLocalState();
        QVERIFY(c.pendingReportOps().isEmpty());
        QVERIFY(log.contains("AppController._loadList: failed to parse \"pendingReportOps\": "));
        QVERIFY(world.prefs.contains("pendingReportOps__unreadable"));
    }

    void unreadControllerNeverOverwritesStoredLists()
    {
        ControllerWorld world;
        storeOneOfEach(world);
        const QString storedReports = *world.prefs.getString("scoutingReports");
        const QString storedPredictions = *world.prefs.getString("savedPredictions");
        // Without restoreLocalState() the controller's lists are empty because they were not read,
        // not because nothing is stored. Writing them out would replace the stored lists with
        // nearly empty ones, so the writes must be held back.
        AppController &fallback = world.make();
        QVERIFY(!fallback.listsLoaded());

        LogCapture log;
        // An add, a save and a clear are tried, since each could damage the file in its own way:
        // the first two by storing a one-element list, the clear by emptying or removing what is
        // stored.
        runTask(fallback.addScoutingReport(fallback.sessionWork(), matchReport("new")));
        runTask(fallback.saveLocalPrediction(fallback.sessionWork(), prediction("200")));
        runTask(fallback.clearLocalScoutingReports(fallback.sessionWork()));
        QCOMPARE(world.prefs.getString("scoutingReports"), std::optional<QString>(storedReports));
        QCOMPARE(world.prefs.getString("savedPredictions"), std::optional<QString>(storedPredictions));
        QVERIFY(log.contains("\"scoutingReports\" not written"));

        // Once read, the lists are written as usual.
        AppController &restored = world.make();
        restored.restoreLocalState();
        runTask(restored.addScoutingReport(restored.sessionWork(), matchReport("new")));
        QCOMPARE(idsOf(ScoutingReport::listFromJson(world.storedArray("scoutingReports"))), QStringList({"r1", "new"}));
    }

    void refusedListWriteReachesTheCaller()
    {
        ControllerWorld world;
        AppController &c = world.make();
        c.restoreLocalState();
        // Writes start failing only after the start, so the exception can come only from adding
        // the reminder. It has to pass through the task to the caller, who would otherwise take
        // the reminder for stored.
        world.prefs.failWrites = true;
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError,
                                 runTask(c.addDriveReminder(c.sessionWork(), DriveReminder{"d1", "x", "all", {}})));
    }

    void predictionsNewestFirstWithoutDuplicates()
    {
        ControllerWorld world;
        AppController &c = world.bootstrapped();
        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.saveLocalPrediction(c.sessionWork(), prediction("100")));
        runTask(c.saveLocalPrediction(c.sessionWork(), prediction("200")));
        runTask(c.saveLocalPrediction(c.sessionWork(), prediction("100")));
        // Three saves but two signals: the second save of "100" is dropped without a change. It
        // does not move to the front either, so the order stays 200, 100 instead of becoming 100,
        // 200.
        QCOMPARE(changed.count(), 2);
        QStringList ids;
        for (const auto &p : c.savedPredictions())
            ids.append(p.id);
        QCOMPARE(ids, QStringList({"200", "100"}));
        QCOMPARE(world.storedArray("savedPredictions").first().toObject().value("id").toString(), QString("200"));

        runTask(c.deleteLocalPrediction(c.sessionWork(), "200"));
        QCOMPARE(world.storedArray("savedPredictions").size(), 1);
        runTask(c.clearLocalPredictions(c.sessionWork()));
        QVERIFY(c.savedPredictions().isEmpty());
        // This clear stores an empty array and keeps the key, unlike the clears of matches and
        // event data, which remove theirs.
        QCOMPARE(world.prefs.getString("savedPredictions"), std::optional<QString>("[]"));
    }

    void remindersAndCorrections()
    {
        ControllerWorld world;
        AppController &c = world.bootstrapped();
        runTask(c.addDriveReminder(c.sessionWork(), DriveReminder{"d1", "Defend", "teleop", Clock::instance().now()}));
        runTask(c.addDriveReminder(c.sessionWork(), DriveReminder{"d2", "Climb", "endgame", Clock::instance().now()}));
        runTask(c.removeDriveReminder(c.sessionWork(), "d1"));
        QCOMPARE(c.driveReminders().size(), 1);
        QCOMPARE(world.storedArray("driveReminders").first().toObject().value("id").toString(), QString("d2"));

        QSignalSpy changed(&c, &AppController::changed);
        // qm1 is listed twice on purpose: resolving it once must take out both entries and leave
        // only qm2.
        c.setCorrections(c.sessionWork(), {{"qm1", "1"}, {"qm2", "2"}, {"qm1", "1"}});
        c.resolveCorrection(c.sessionWork(), "qm1");
        c.resolveCorrection(c.sessionWork(), "qm9");
        // One signal for setting the list and one for each of the two resolves, even though qm9
        // matches nothing.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(c.corrections(), QList<MatchCorrection>({{"qm2", "2"}}));
        // Corrections are held in memory only. The first letter is left out of the search because
        // contains() is case-sensitive, so this finds a key spelled with either "C" or "c".
        QVERIFY(!world.prefs.keys().join(',').contains("orrection"));
    }

    void localClearsRemoveTheirKeys()
    {
        ControllerWorld world;
        storeOneOfEach(world);
        AppController &c = world.make();
        c.restoreLocalState();
        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.clearLocalEventData(c.sessionWork()));
        runTask(c.clearLocalMatches(c.sessionWork()));
        // One signal per clear, although the event data spans three lists.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(sizes(c), QList<int>({0, 1, 1, 1, 1, 0, 0, 0, 1}));
        // The keys must be gone altogether; a stored "[]" would fail here.
        for (const QString key : {"events", "eventTeams", "eventMatches", "matches"})
            QVERIFY2(!world.prefs.contains(key), qPrintable(key));
        QVERIFY(world.prefs.contains("scoutingReports"));
    }

    void reportsViewedFollowsTheTeamCount()
    {
        ControllerWorld world;
        world.signIn();
        // Reports count for the current team only: r1, r2 and the pit report p1 make 3, while r3
        // belongs to another team.
        storeTeam(world.prefs, "team-1");
        world.storeJson("scoutingReports",
                        QJsonArray{matchReport("r1", "team-1").toJson(), matchReport("r2", "team-1").toJson(),
                                   matchReport("r3", "other").toJson()});
        world.storeJson("pitReports", QJsonArray{pitReport("p1", "team-1").toJson()});
        AppController &c = world.bootstrapped();
        QVERIFY(c.hasNewReports());

        QSignalSpy changed(&c, &AppController::changed);
        c.markReportsViewed();
        QCOMPARE(c.lastViewedReportCount(), 3);
        QCOMPARE(world.prefs.getInt("lastViewedReportCount"), 3);
        QVERIFY(!c.hasNewReports());
        // The count is still 3, so this second call changes nothing and sends no signal.
        c.markReportsViewed();
        QCOMPARE(changed.count(), 1);

        // A count that fell is stored too; only a rise above it is new again.
        runTask(c.deleteReport(c.sessionWork(), "r1"));
        // The stored count goes from 3 down to 2. Had it stayed at 3, adding r4 would bring the
        // team back to 3, which is not above the marker, and the new report would go unnoticed.
        c.markReportsViewed();
        QCOMPARE(world.prefs.getInt("lastViewedReportCount"), 2);
        QVERIFY(!c.hasNewReports());
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r4", "team-1")));
        QVERIFY(c.hasNewReports());
    }

    void markersWithoutATeamOrChange()
    {
        ControllerWorld world;
        world.storeJson("scoutingReports", QJsonArray{matchReport("r1").toJson()});
        AppController &c = world.make();
        c.restoreLocalState();
        QSignalSpy changed(&c, &AppController::changed);
        // There is a stored report but no current team, so it does not count as new, and marking
        // it viewed sends no signal.
        c.markReportsViewed();
        QVERIFY(!c.hasNewReports());
        c.markRosterViewed(); // roster empty, count 0: nothing to do
        QCOMPARE(changed.count(), 0);

        c.markSettingsOpened();
        // Only the first opening is a change; the second call finds the flag set and stays silent.
        c.markSettingsOpened();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(world.prefs.getBool("settingsEverOpened"), true);
    }

    void currentMemberUsesTheLocalIdWhenSignedOut()
    {
        ControllerWorld world;
        world.prefs.setString("userId", "local-1");
        RosterMember other;
        other.id = "someone";
        RosterMember me;
        me.id = "local-1";
        me.displayName = "Me";
        // The local member comes second, so a lookup that simply took the first entry would fail.
        world.storeJson("roster", QJsonArray{other.toJson(), me.toJson()});
        AppController &c = world.make();
        c.restoreLocalState();
        QCOMPARE(c.currentMember()->displayName, QString("Me"));
        c.markRosterViewed();
        // The marker holds the size of the whole roster, not just the member who is looking.
        QCOMPARE(world.prefs.getInt("lastViewedRosterCount"), 2);
    }

    void listGettersHandOutCopies()
    {
        ControllerWorld world;
        AppController &c = world.bootstrapped();
        // QList shares its data between copies until one is changed, so the add must not show
        // through in a list handed out earlier.
        const QList<ScoutingReport> before = c.scoutingReports();
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        QVERIFY(before.isEmpty());
        QCOMPARE(c.scoutingReports().size(), 1);
    }

    // Pages keep what they derive from the report lists while the revision stays: it must move
    // with every change of either list, and stay through everything else, a pull that finds
    // the lists as they are included.
    void reportsRevisionMovesWithTheReportListsOnly()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        quint64 seen = c.reportsRevision();
        // Each call compares the revision with the one seen at the previous call and then makes it
        // the new baseline. A check thus covers only the steps since the last one, and an extra
        // call in between would swallow a change.
        const auto moved = [&] {
            const quint64 now = c.reportsRevision();
            return std::exchange(seen, now) != now;
        };

        c.setThemeMode(ThemeMode::dark);
        c.markSettingsOpened();
        QVERIFY(!moved());
        world.standIn.setMatchReports(QJsonArray{StandInSync::reportItem("a", matchReport("a").toJson())});
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(moved());
        // The server still offers the same report, so this pull finds nothing to change and the
        // revision must stay.
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(!moved());

        runTask(c.addPitReport(c.sessionWork(), pitReport("p1")));
        QVERIFY(moved());
        ScoutingReport changed = c.scoutingReports().constFirst();
        changed.notes = QStringLiteral("changed");
        QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), changed)));
        QVERIFY(moved());
        // p1 is a pit report, so this covers a deletion from the other list through the same call.
        runTask(c.deleteReport(c.sessionWork(), "p1"));
        QVERIFY(moved());
        // The pulled report is still in the list, so the clear really removes something.
        runTask(c.clearLocalScoutingReports(c.sessionWork()));
        QVERIFY(moved());
    }
};

// The test class is declared in this source file, so its moc output has to be included below the
// class. The guiless main gives the tests a core application with an event loop but no GUI.
QTEST_GUILESS_MAIN(TstAppControllerLists)
#include "tst_app_controller_lists.moc"
