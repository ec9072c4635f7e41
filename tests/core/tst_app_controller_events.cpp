// Events, the selected event's teams and matches, and the choice of the event.
#include "tst_app_controller_world.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kEvent = QStringLiteral("2026txhou");

// The tests use this path and the next both to script a reply and to count the requests that
// reached it, so the two always name the same address.
QString teamsPath(const QString &event) { return "/api/events/" + event + "/teams"; }
QString matchesPath(const QString &event) { return "/api/events/" + event + "/matches"; }

// Wraps the items in an object under the key the endpoint answers with: "events", "teams" or
// "matches". A bare array is the "not an object" case below, which a refresh refuses.
ScriptedReply listReply(const QString &key, const QJsonArray &items)
{
    return ScriptedReply::json(200, QJsonDocument(QJsonObject{{key, items}}));
}

// The number sets the nickname too, so 254 gives "Team 254"; the other fields keep their defaults.
// Tests tell teams apart by number alone.
EventTeam eventTeam(qint64 number)
{
    EventTeam team;
    team.teamNumber = number;
    team.nickname = QStringLiteral("Team %1").arg(number);
    return team;
}

// Leaves compLevel at its default, which listsOfOneChoice relies on: a match without a level
// counts there as a qualification match.
FrcMatch frcMatch(qint64 number)
{
    FrcMatch match;
    match.matchNumber = number;
    match.matchKey = QStringLiteral("qm%1").arg(number);
    return match;
}

// Sets no start date, so an event made here belongs to a season only by having been fetched for
// it, unless the test adds a date.
EventData eventRecord(const QString &code)
{
    EventData e;
    e.eventCode = code;
    e.name = code;
    return e;
}

// Keeps the order of the list, so comparing the numbers checks the order as well as the content.
QList<qint64> numbersOf(const QList<EventTeam> &teams)
{
    QList<qint64> numbers;
    for (const auto &t : teams)
        numbers.append(t.teamNumber);
    return numbers;
}

QList<qint64> numbersOf(const QList<FrcMatch> &matches)
{
    QList<qint64> numbers;
    for (const auto &m : matches)
        numbers.append(m.matchNumber);
    return numbers;
}

// A controller with one stored element in each event list and the event selected.
AppController &withStoredEventLists(ControllerWorld &world)
{
    // The preferences must be filled before restoreLocalState, which reads them into the
    // controller. Team 1 and match 1 then mark what was there before a fetch. No sign-in happens
    // here; a test that needs one does it before calling this.
    world.prefs.setString("selectedEventCode", kEvent);
    world.storeJson("events", QJsonArray{eventRecord("2026old").toJson()});
    world.storeJson("eventTeams", QJsonArray{eventTeam(1).toJson()});
    world.storeJson("eventMatches", QJsonArray{frcMatch(1).toJson()});
    AppController &c = world.make();
    c.restoreLocalState();
    return c;
}

} // namespace

// Each test builds its own ControllerWorld, so stored lists, scripted replies and recorded
// requests do not carry over from one test or row to the next.
class TstAppControllerEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refreshReplacesOrKeepsTheList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("outcome");
        // Three lists times four outcomes make 12 rows, named for example "events, server error".
        // Only "fetched" may change anything.
        for (const char *list : {"events", "eventTeams", "eventMatches"})
            for (const char *outcome : {"fetched", "server error", "not an object", "unreadable item"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(list, outcome))) << QString(list) << QString(outcome);
    }
    void refreshReplacesOrKeepsTheList()
    {
        QFETCH(QString, list);
        QFETCH(QString, outcome);
        ControllerWorld world;
        world.signIn();
        AppController &c = withStoredEventLists(world);
        // The raw stored text, taken before the refresh, so that a list that should be kept can be
        // compared character for character.
        const auto storedBefore = world.prefs.getString(list);

        QString path;
        QString key;
        QJsonArray items;
        // An item with a number where text belongs. In its row it follows a readable item, and the
        // whole answer must be refused: taking just the readable one would lose the stored list
        // for a partial one.
        QJsonObject unreadable;
        if (list == "events") {
            path = "/api/events";
            key = "events";
            items = {eventRecord("2026a").toJson(), eventRecord("2026b").toJson()};
            unreadable = {{"eventCode", 5}};
        } else if (list == "eventTeams") {
            path = teamsPath(kEvent);
            key = "teams";
            items = {eventTeam(254).toJson(), eventTeam(1678).toJson()};
            unreadable = {{"nickname", 5}};
        } else {
            path = matchesPath(kEvent);
            key = "matches";
            items = {frcMatch(7).toJson(), frcMatch(8).toJson()};
            unreadable = {{"matchKey", 5}};
        }
        if (outcome == "fetched")
            world.backend().setReply("GET", path, listReply(key, items));
        else if (outcome == "server error")
            world.backend().setReply("GET", path, ScriptedReply::json(500, QByteArray("{}")));
        else if (outcome == "not an object")
            world.backend().setReply("GET", path, ScriptedReply::json(200, QByteArray("[1,2]")));
        else
            world.backend().setReply("GET", path, listReply(key, QJsonArray{items.first(), unreadable}));

        // Set up after the restore, so only signals of the refresh are counted.
        QSignalSpy changed(&c, &AppController::changed);
        // Only the events need a season as argument; teams and matches are asked for by the
        // selected event code, which is why their paths hold kEvent.
        if (list == "events")
            runTask(c.refreshEvents(c.sessionWork(), 2026));
        else if (list == "eventTeams")
            runTask(c.refreshTeams(c.sessionWork()));
        else
            runTask(c.refreshMatches(c.sessionWork()));
        // Holds for the failing rows too: a refused answer is not asked for again within the same
        // call.
        QCOMPARE(world.backend().countOf("GET", path), 1);

        const bool fetched = outcome == "fetched";
        QCOMPARE(changed.count(), fetched ? 1 : 0);
        if (!fetched) {
            QCOMPARE(world.prefs.getString(list), storedBefore);
            // One stored element in each of the three lists gives 3; a fetched list of two would
            // make it 4. Replacing a list by its one readable item would still give 3, which the
            // comparison of the stored text catches.
            QCOMPARE(c.events().size() + c.eventTeams().size() + c.eventMatches().size(), 3);
            return;
        }
        QCOMPARE(world.storedArray(list), items);
        if (list == "events")
            QCOMPARE(c.events().last().eventCode, QString("2026b"));
        else if (list == "eventTeams")
            QCOMPARE(numbersOf(c.eventTeams()), QList<qint64>({254, 1678}));
        else
            QCOMPARE(numbersOf(c.eventMatches()), QList<qint64>({7, 8}));
    }

    void seasonAndLevelReachTheServer()
    {
        // No replies are scripted for the lists, because only the query of each request and the
        // stored season matter here.
        ControllerWorld world;
        AppController &c = withStoredEventLists(world);
        runTask(c.refreshEvents(c.sessionWork(), 2025));
        runTask(c.refreshMatches(c.sessionWork(), QStringLiteral("Playoff")));
        QCOMPARE(world.backend().requestsTo("GET", "/api/events").first().query.queryItemValue("season"),
                 QString("2025"));
        QCOMPARE(
            world.backend().requestsTo("GET", matchesPath(kEvent)).first().query.queryItemValue("tournament_level"),
            QString("Playoff"));
        QCOMPARE(world.prefs.getInt("selectedSeason"), std::optional<qint64>(2025));
    }

    // Lists by what they were fetched for: a season's or a level's own list, else what the
    // stored list holds of it (events starting that year; matches of the level's kind).
    void listsOfOneChoice()
    {
        ControllerWorld world;
        world.prefs.setString("selectedEventCode", kEvent);
        EventData old = eventRecord("2025a");
        // The year of this date is what places the stored event: 2025 finds it, and 2026 finds
        // nothing.
        old.startDate = *DateTime::fromFields(2025, 3, 1, 0, 0, 0, 0, false);
        world.storeJson("events", QJsonArray{old.toJson()});
        FrcMatch practice = frcMatch(1);
        // Three kinds in one stored list: "p" is practice, "sf" counts as playoff, and match 3
        // between them has no level set and counts as qualification.
        practice.compLevel = "p";
        FrcMatch semi = frcMatch(2);
        semi.compLevel = "sf";
        world.storeJson("eventMatches", QJsonArray{practice.toJson(), frcMatch(3).toJson(), semi.toJson()});
        AppController &c = world.make();
        c.restoreLocalState();
        QCOMPARE(c.eventsOfSeason(2025).size(), 1);
        QVERIFY(c.eventsOfSeason(2026).isEmpty());
        QCOMPARE(numbersOf(c.eventMatchesOfLevel("practice")), QList<qint64>{1});
        QCOMPARE(numbersOf(c.eventMatchesOfLevel("qualification")), QList<qint64>{3});
        QCOMPARE(numbersOf(c.eventMatchesOfLevel("playoff")), QList<qint64>{2});

        // This event has no start date, so it can show up under 2026 only because the list was
        // fetched for that season.
        world.backend().setReply("GET", "/api/events", listReply("events", {eventRecord("2026b").toJson()}));
        QVERIFY(runTask(c.refreshEvents(c.sessionWork(), 2026)));
        QCOMPARE(c.eventsOfSeason(2026).first().eventCode, QString("2026b"));
        QVERIFY(c.eventsOfSeason(2025).isEmpty()); // the stored list is 2026's now
        world.backend().setReply("GET", "/api/events", ScriptedReply::json(500, QByteArray("{}")));
        QVERIFY(!runTask(c.refreshEvents(c.sessionWork(), 2024)));
        // The failed fetch leaves the 2026 list in place, but that list must not pass for the one
        // of 2024.
        QVERIFY(c.eventsOfSeason(2024).isEmpty());
        QCOMPARE(c.events().first().eventCode, QString("2026b")); // kept

        // By its own fields match 9 would count as a qualification match; having been fetched for
        // "playoff" decides instead.
        world.backend().setReply("GET", matchesPath(kEvent), listReply("matches", {frcMatch(9).toJson()}));
        QVERIFY(runTask(c.refreshMatches(c.sessionWork(), QString("playoff"))));
        QCOMPARE(numbersOf(c.eventMatchesOfLevel("playoff")), QList<qint64>{9}); // as the server filed it
        // The fetched list replaced the stored one, and practice match 1 went with it.
        QVERIFY(c.eventMatchesOfLevel("practice").isEmpty());
    }

    // Choosing another event drops the former event's lists at once: teams that fail to load
    // leave no teams rather than the former event's, and the matches load all the same.
    void anotherEventsListsAreNotKept()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = withStoredEventLists(world);
        world.backend().setReply("GET", teamsPath("2026new"), ScriptedReply::json(500, QByteArray("{}")));
        world.backend().setReply("GET", matchesPath("2026new"), listReply("matches", {frcMatch(3).toJson()}));
        runTask(c.selectEvent(c.sessionWork(), "2026new"));
        QVERIFY(c.eventTeams().isEmpty());
        // The stored copy has to go as well, or the next restore would bring the former event's
        // teams back under the new event.
        QVERIFY(!world.prefs.contains("eventTeams"));
        QCOMPARE(numbersOf(c.eventMatches()), QList<qint64>{3});
        QCOMPARE(world.backend().countOf("GET", matchesPath("2026new")), 1);
        // Choosing an event also starts a sync run, which is waited for here before the world it
        // uses goes out of scope.
        world.waitForSyncRun();
    }

    void withoutAnEventNothingIsFetched()
    {
        ControllerWorld world;
        AppController &c = world.make();
        // The preferences are empty, so the restore finds no selected event and the three calls
        // below have nothing to build a path from.
        c.restoreLocalState();
        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.refreshTeams(c.sessionWork()));
        runTask(c.refreshMatches(c.sessionWork()));
        runTask(c.refreshEventData(c.sessionWork()));
        QCOMPARE(changed.count(), 0);
        QVERIFY(world.backend().requests().isEmpty());
    }

    void eventDataFetchesTeamsAndMatches_data()
    {
        QTest::addColumn<bool>("teamsOk");
        QTest::addColumn<bool>("matchesOk");
        QTest::addColumn<QList<qint64>>("teams");
        QTest::addColumn<QList<qint64>>("matches");
        QTest::addColumn<int>("matchRequests");
        QTest::addColumn<int>("notified");
        // Both lists arrive, yet one signal is expected, not one per list. In the rows below, the
        // number 1 is the stored element that a failed fetch leaves in place.
        QTest::newRow("both") << true << true << QList<qint64>{254} << QList<qint64>{7} << 1 << 1;
        // Each list on its own: failed teams do not keep the matches from loading.
        QTest::newRow("teams fail") << false << true << QList<qint64>{1} << QList<qint64>{7} << 1 << 1;
        // New teams are in place, so the screens hear of them.
        QTest::newRow("matches fail") << true << false << QList<qint64>{254} << QList<qint64>{1} << 1 << 1;
    }
    void eventDataFetchesTeamsAndMatches()
    {
        QFETCH(bool, teamsOk);
        QFETCH(bool, matchesOk);
        QFETCH(QList<qint64>, teams);
        QFETCH(QList<qint64>, matches);
        QFETCH(int, matchRequests);
        QFETCH(int, notified);
        ControllerWorld world;
        AppController &c = withStoredEventLists(world);
        const ScriptedReply failed = ScriptedReply::json(503, QByteArray("{}"));
        world.backend().setReply("GET", teamsPath(kEvent),
                                 teamsOk ? listReply("teams", {eventTeam(254).toJson()}) : failed);
        world.backend().setReply("GET", matchesPath(kEvent),
                                 matchesOk ? listReply("matches", {frcMatch(7).toJson()}) : failed);

        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.refreshEventData(c.sessionWork()));
        QCOMPARE(world.backend().countOf("GET", matchesPath(kEvent)), matchRequests);
        QCOMPARE(numbersOf(c.eventTeams()), teams);
        QCOMPARE(numbersOf(c.eventMatches()), matches);
        // Memory and preferences must agree, whether the list was replaced or kept. Each list has
        // one element in these rows, so the first is enough.
        QCOMPARE(EventTeam::fromJson(world.storedArray("eventTeams").first().toObject()).teamNumber, teams.first());
        QCOMPARE(FrcMatch::fromJson(world.storedArray("eventMatches").first().toObject()).matchNumber, matches.first());
        QCOMPARE(changed.count(), notified);
    }

    void selectEventStartsOverForTheNewEvent()
    {
        ControllerWorld world;
        world.signIn();
        // Gives the first round a match report and a pit report to clear; without them the checks
        // for empty lists would prove nothing.
        world.storeJson("scoutingReports", QJsonArray{matchReport("r1").toJson()});
        world.storeJson("pitReports", QJsonArray{pitReport("p1").toJson()});
        AppController &c = world.bootstrapped();
        world.backend().setReply("GET", teamsPath("2026new"), listReply("teams", {eventTeam(254).toJson()}));
        world.backend().setReply("GET", matchesPath("2026new"), listReply("matches", {frcMatch(3).toJson()}));
        // Starting up may already have synced, so the rounds count from here: with 1 sync so far,
        // they expect 2 and then 3.
        const int syncs = world.backend().countOf("GET", "/api/reports/match");

        for (int round = 0; round < 2; ++round) { // the same code again still starts over
            QSignalSpy changed(&c, &AppController::changed);
            runTask(c.selectEvent(c.sessionWork(), "2026new"));
            QVERIFY(changed.count() >= 2); // refreshed event data, then the choice (and sync status)
            QCOMPARE(c.selectedEventCode(), std::optional<QString>("2026new"));
            QCOMPARE(world.prefs.getString("selectedEventCode"), std::optional<QString>("2026new"));
            const auto selections = world.backend().requestsTo("PUT", "/api/events/selection");
            // The choice is sent to the server each time, even for the code already selected: one
            // request after the first round, two after the second.
            QCOMPARE(selections.size(), round + 1);
            QCOMPARE(selections.last().json().object().value("event_code").toString(), QString("2026new"));
            QVERIFY(c.scoutingReports().isEmpty() && c.pitReports().isEmpty());
            QVERIFY(!world.prefs.contains("scoutingReports") && !world.prefs.contains("pitReports"));
            QCOMPARE(numbersOf(c.eventTeams()), QList<qint64>{254});
            QCOMPARE(numbersOf(c.eventMatches()), QList<qint64>{3});
            // A sync for the new event was started.
            QTRY_COMPARE(world.backend().countOf("GET", "/api/reports/match"), syncs + round + 1);
            QCOMPARE(world.backend().requestsTo("GET", "/api/reports/match").last().query.queryItemValue("event_code"),
                     QString("2026new"));
            world.waitForSyncRun();
            // The first round emptied the reports, so the second needs a new one to show that
            // choosing the same code clears them again.
            runTask(c.saveScoutingReportsBatch(c.sessionWork(), {matchReport("r2")}));
        }
    }

    void teamsOfAFormerEventAreDropped()
    {
        ControllerWorld world;
        AppController &c = withStoredEventLists(world);
        ScriptedReply slow = listReply("teams", {eventTeam(111).toJson()});
        // Long enough for the new event's teams to be fetched and checked while this answer is
        // still on its way.
        slow.delay = std::chrono::milliseconds(400);
        world.backend().setReply("GET", teamsPath(kEvent), slow);
        world.backend().setReply("GET", teamsPath("2026new"), listReply("teams", {eventTeam(222).toJson()}));

        // The slow answer for the former event arrives after the new event's.
        QCoro::Task<bool> slowRefresh = c.refreshTeams(c.sessionWork());
        // The request must have gone out for the former event before the choice changes; otherwise
        // the refresh could ask for the new event's teams and there would be no late answer.
        QTRY_COMPARE(world.backend().countOf("GET", teamsPath(kEvent)), 1);
        runTask(c.selectEvent(c.sessionWork(), "2026new"));
        QCOMPARE(numbersOf(c.eventTeams()), QList<qint64>{222});
        // Runs the old refresh to its end, so team 111 has arrived by the checks below. It must
        // replace team 222 neither in memory nor in the preferences.
        runTask(std::move(slowRefresh));
        QCOMPARE(numbersOf(c.eventTeams()), QList<qint64>{222});
        QCOMPARE(EventTeam::fromJson(world.storedArray("eventTeams").first().toObject()).teamNumber, 222);
    }
};

// Runs the tests with an event loop but no GUI. The moc include has to follow because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstAppControllerEvents)
#include "tst_app_controller_events.moc"
