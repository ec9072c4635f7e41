/*
 * Checks how the event matches tab writes reports for robots that lack one, for a single match or
 * for all played matches together, and how its corrections check flags matches. A test scripts the
 * server's matches and alliance details, stores reports, opens the tab and presses a button, then
 * waits for the message or for the busy state to end. Results are read back from the controller,
 * the task list and the counted requests. Matches and stored reports are put in place before
 * open(); matches served later are seen only after a press of refresh. Delayed replies hold a fill
 * open long enough to look at it halfway.
 */
#include "tst_event_matches_tab_world.h"

#include "log_capture.h"

#include "platform/clock.h"
#include "services/loading_task_controller.h"

#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Begins with a space because it is appended to the notes text. The tests expect it only on
// reports whose alliance had details, so its absence is checked as well.
const QString kFilled = QStringLiteral(" [alliance auto-filled]");

// The reports the tab made: those whose id the stored fixtures did not give.
QList<ScoutingReport> madeReports(AppController &controller)
{
    // The matching reports are copied into a list of their own, and reportOn() hands out pointers
    // into that list.
    QList<ScoutingReport> made;
    for (const ScoutingReport &r : controller.scoutingReports())
        if (!r.id.startsWith(QLatin1String("r-")))
            made.append(r);
    return made;
}

// The pointer leads into the given list, so keep that list in a named variable, unchanged, for as
// long as the pointer is used. The first hit wins, and a match number does not tell a
// qualification from a final: with both numbered 1, team 201 can have two reports and this returns
// the earlier one. Gives null when no report fits.
const ScoutingReport *reportOn(const QList<ScoutingReport> &reports, qint64 team, qint64 matchNumber)
{
    for (const ScoutingReport &r : reports)
        if (r.teamNumber == QString::number(team) && r.matchNumber == QString::number(matchNumber))
            return &r;
    return nullptr;
}

QJsonObject details(int autoPoints, int teleopPoints, int totalAuto = 0, const QJsonObject &towers = {})
{
    // The tower entries sit at the top level beside hubScore, not inside it. Calling details(0, 0)
    // therefore gives an answer that exists but holds only zeros, which is not the same case as a
    // 404.
    QJsonObject d = towers;
    d.insert(QStringLiteral("hubScore"), QJsonObject{{"autoPoints", autoPoints}, {"teleopPoints", teleopPoints}});
    d.insert(QStringLiteral("totalAutoPoints"), totalAuto);
    return d;
}

} // namespace

// Each test builds its own MatchesWorld, so replies, reports and request counts start afresh and
// the exact counts below hold whatever ran before.
class TestEventMatchesTabFill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once, before the first test.
    void initTestCase() { prepareMatchesTests(); }

    // One match: the team's own reports decide what is missing (reports of other events count,
    // other teams' do not); each alliance's details are asked once; an alliance without details
    // still gets its reports, empty.
    void fillOneMatch()
    {
        MatchesWorld world;
        // Qual 14 has the gaps; Qual 15 is there to stay complete throughout.
        world.serveMatches({qual(14, 120, 98), qual(15, 10, 10)});
        // These 7 points are taken off the alliance's auto points before the rest is shared out,
        // so they show up in the 9 expected for 102.
        ScoutingReport own101 = teamReport(101, 14, QStringLiteral("red"));
        own101.autoFuelScored = 7;
        ScoutingReport otherTeams102 = teamReport(102, 14, QStringLiteral("red"), QStringLiteral("another-team"));
        otherTeams102.autoFuelScored = 50; // not the team's: neither covers 102 nor counts as fuel
        const ScoutingReport otherEvent201 =
            teamReport(201, 14, QStringLiteral("blue"), QStringLiteral("team-1"), QStringLiteral("OLD"));
        // Three reports for Qual 14 plus six that cover Qual 15 make the 9 stored reports that the
        // later count starts from. Covering Qual 15 leaves one match under "Needs Scouting".
        world.storeReports(QList<ScoutingReport>{own101, otherTeams102, otherEvent201} + coverage(qual(15)));
        // Robot2 means the second place in the red list, so both tower entries belong to 102.
        // "Level1" becomes level 1 and "Traversal" level 3.
        world.serveDetails(
            14, QStringLiteral("red"),
            details(25, 41, 8, QJsonObject{{"autoTowerRobot2", "Level1"}, {"endGameTowerRobot2", "Traversal"}}));
        world.backend().setReply("GET", MatchesWorld::detailsPath(14, QStringLiteral("blue")),
                                 ScriptedReply::json(404, QByteArray("{}")));
        world.open();
        QCOMPARE(world.listed().mid(0, 2), (QStringList{"[Needs Scouting 1]", "Qual 14"}));

        // Taken just before the click and again after the message, so that the reports' timestamp
        // can be checked against a range instead of an exact time.
        const DateTime before = Clock::instance().now();
        world.card(QStringLiteral("Qual 14"))->findChild<QToolButton *>(QStringLiteral("addMissingButton"))->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Added 4 reports for Qual 14"));
        const DateTime after = Clock::instance().now();
        // One request for red and one for blue. The 404 for blue is accepted as an answer and not
        // asked again, unlike the 503 in fillAllWithoutDetailsAfterTheTabCloses(), which is tried
        // three times.
        QCOMPARE(world.detailsRequests(), 2);
        QVERIFY(world.tab->fillingKeys().isEmpty());

        const QList<ScoutingReport> made = madeReports(*world.controller);
        QStringList teams;
        for (const ScoutingReport &r : made)
            teams.append(r.teamNumber + QLatin1Char('/') + r.alliance);
        // 101 is covered by the team's own report and 201 by its report from the other event. 102
        // is still made, because only another team reported on it. The order is red before blue,
        // each in lineup order.
        QCOMPARE(teams, (QStringList{"102/red", "103/red", "202/blue", "203/blue"}));
        const ScoutingReport *r102 = reportOn(made, 102, 14);
        QCOMPARE(r102->autoFuelScored, qint64(9));    // (25 - 7) / 2
        QCOMPARE(r102->teleopFuelScored, qint64(20)); // 41 / 2, the odd point to nobody
        QCOMPARE(r102->autoTowerLevel, qint64(1));
        QCOMPARE(r102->teleopTowerLevel, qint64(3));
        // The red details carry 8 total auto points; 202 below, without details, must stay false.
        QVERIFY(r102->autoSuccessful);
        QCOMPARE(r102->teamId, QStringLiteral("team-1"));
        QCOMPARE(r102->eventCode, std::optional<QString>(kEvent));
        QCOMPARE(r102->scoutId, std::optional<QString>(world.controller->userId()));
        QVERIFY(before <= r102->timestamp && r102->timestamp <= after); // the clock's time when made
        // The notes start with the robot's alliance, then give both lineups, the score with red
        // first, and the mark for filled-in values.
        QCOMPARE(r102->notes,
                 QStringLiteral("Red | Red: 101, 102, 103 | Blue: 201, 202, 203 | Score: 120-98") + kFilled);
        // The details name a tower level for the second red robot only, so 103 in third place gets
        // 0.
        QCOMPARE(reportOn(made, 103, 14)->autoTowerLevel, qint64(0));
        // Blue's details were a 404, so the three values add up to 0 and the notes lack the mark,
        // though the report itself exists.
        const ScoutingReport *r202 = reportOn(made, 202, 14);
        QCOMPARE(r202->autoFuelScored + r202->teleopFuelScored + r202->teleopTowerLevel, qint64(0));
        QVERIFY(!r202->autoSuccessful);
        QVERIFY(!r202->notes.endsWith(kFilled));

        // Stored and sent like a scout's own, and the match has left "Needs Scouting".
        QCOMPARE(world.storedArray(QStringLiteral("scoutingReports")).size(), 9 + 4);
        // Sending goes on after the message has appeared, so the four posts are waited for, one
        // per report made.
        QTRY_COMPARE_WITH_TIMEOUT(world.backend().countOf("POST", QStringLiteral("/api/reports/match")), 4, 15000);
        QCOMPARE(world.listed().first(), QStringLiteral("[Completed 2]"));
    }

    // While a match fills, its button shows a ring and is disabled, and so is the button of every
    // match that shares its key (here: two matches without one).
    void ringWhileFilling()
    {
        MatchesWorld world;
        FrcMatch a = qual(1, 10, 20);
        FrcMatch b = qual(2, 30, 20);
        // Without keys the tab cannot tell Qual 1 and Qual 2 apart in its set of running fills;
        // Qual 3 keeps its key for comparison.
        a.matchKey.clear();
        b.matchKey.clear();
        world.serveMatches({a, b, qual(3, 5, 5)});
        ScriptedReply slow = ScriptedReply::json(200, QJsonDocument(details(0, 0)));
        // The late red reply keeps the fill running while the buttons are checked and the picture
        // is taken. Without it the fill could end first.
        slow.delay = std::chrono::milliseconds(300);
        world.backend().setReply("GET", MatchesWorld::detailsPath(1, QStringLiteral("red")), slow);
        world.open();
        world.card(QStringLiteral("Qual 1"))->findChild<QToolButton *>(QStringLiteral("addMissingButton"))->click();
        // One entry stands for both matches without a key, which is why filling Qual 1 also blocks
        // Qual 2.
        QCOMPARE(world.tab->fillingKeys(), QSet<QString>{QString()});
        for (const char *label : {"Qual 1", "Qual 2"}) {
            auto *button =
                world.card(QString::fromLatin1(label))->findChild<BusyToolButton *>(QStringLiteral("addMissingButton"));
            QVERIFY(button->isBusy());
            QVERIFY(!button->isEnabled());
        }
        // A match with a key of its own is left alone by the running fill.
        auto *other =
            world.card(QStringLiteral("Qual 3"))->findChild<BusyToolButton *>(QStringLiteral("addMissingButton"));
        QVERIFY(!other->isBusy() && other->isEnabled());
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_matches_filling"));
        // No reports were stored, so all six robots of Qual 1 are filled, and none of Qual 2
        // although it shares the key.
        QTRY_COMPARE(world.snackText(), QStringLiteral("Added 6 reports for Qual 1"));
        QVERIFY(world.tab->fillingKeys().isEmpty());
    }

    // A report that cannot be stored must not stop the fill or be counted. The error is caught and
    // logged, the closing message says 0, and the match's key leaves the running set so its button
    // is not stuck.
    void failedSavesAreNotCounted()
    {
        MatchesWorld world;
        FrcMatch m = qual(14, 30, 20);
        world.serveMatches({m});
        QList<ScoutingReport> reports = coverage(m);
        // The list moves up after the first removal, so removing index 1 twice takes out 102 and
        // then 103.
        reports.remove(1); // 102 and 103 lack reports
        reports.remove(1);
        world.storeReports(reports);
        world.open();
        // Switched on only after the fixtures are stored and the tab is open, so that just the
        // fill's own writes fail.
        world.prefs.failWrites = true;
        LogCapture log;
        world.card(QStringLiteral("Qual 14"))->findChild<QToolButton *>(QStringLiteral("addMissingButton"))->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Added 0 reports for Qual 14"));
        QVERIFY(log.contains(QStringLiteral("Filling a missing report failed: "))); // what was caught
        QVERIFY(world.tab->fillingKeys().isEmpty());
        QCOMPARE(world.detailsRequests(), 1); // blue lacks nothing: no request
    }

    // Every played match: the event's reports count whoever wrote them; one request per match
    // number and alliance, all before any report; progress in the task "Adding Reports".
    void fillAllMissing()
    {
        MatchesWorld world;
        // Shares match number 1 with the qualification below but has its own key, level and
        // lineup, with 555 in place of 102. Requests are grouped by number and alliance, so both
        // matches draw on the same details.
        FrcMatch final1 = qual(1, 200, 150);
        final1.compLevel = QStringLiteral("f");
        final1.matchKey = QStringLiteral("EV_f1m1");
        final1.redTeams = {101, 555, 103};
        const FrcMatch qual1 = qual(1, 90, 80);
        const FrcMatch qual2 = qual(2, 50, 40);
        // qual(3) has no score and is not played, so it must add nothing to the 8 reports
        // expected.
        world.serveMatches({qual1, qual(3), final1, qual2});
        QList<ScoutingReport> reports;
        for (const ScoutingReport &r : coverage(qual2)) // another team's, of this event: they count
            reports.append(teamReport(r.teamNumber.toLongLong(), 2, r.alliance, QStringLiteral("another-team")));
        // These two reports cover 101 and 103 in both matches numbered 1. Red therefore lacks only
        // 102 in the qualification and 555 in the final.
        reports.append(teamReport(101, 1, QStringLiteral("red")));
        reports.append(teamReport(103, 1, QStringLiteral("red")));
        // Another event's: it does not count, so 201 lacks its reports.
        reports.append(teamReport(201, 1, QStringLiteral("blue"), QStringLiteral("team-1"), QStringLiteral("OLD")));
        world.storeReports(reports);
        ScriptedReply red =
            ScriptedReply::json(200, QJsonDocument(details(11, 0, 5, QJsonObject{{"autoTowerRobot2", "high"}})));
        // Keeps the bulk fill waiting for details, so that isAddingAll() and the disabled button
        // can be seen after the click.
        red.delay = std::chrono::milliseconds(200);
        world.backend().setReply("GET", MatchesWorld::detailsPath(1, QStringLiteral("red")), red);
        world.serveDetails(1, QStringLiteral("blue"), details(30, 60));

        QList<LoadingTask> seen;
        // Ends the connection when it is destroyed. It is declared after `seen` and `world`, so it
        // goes first, and the lambda cannot run once either of them is gone.
        QObject guard;
        QObject::connect(&world.loadingTasks, &LoadingTaskController::changed, &guard, [&seen, &world] {
            // An empty list means the task has ended; skipping it keeps the last real progress at
            // the end of `seen`.
            const QList<LoadingTask> tasks = world.loadingTasks.tasks();
            if (!tasks.isEmpty())
                seen.append(tasks.last());
        });
        world.open();
        // Posts made before the click are taken off, so the check further down counts only the
        // bulk fill's own.
        const int postsBefore = world.backend().countOf("POST", QStringLiteral("/api/reports/match"));
        world.shown<QToolButton>(QStringLiteral("addAllMissingButton"))->click();
        QVERIFY(world.tab->isAddingAll());
        QVERIFY(!world.shown<QToolButton>(QStringLiteral("addAllMissingButton"))->isEnabled());
        QTRY_VERIFY(!world.tab->isAddingAll());
        QVERIFY(world.loadingTasks.tasks().isEmpty());
        QCOMPARE(world.snackText(), QString()); // no closing message

        // Groups "1|Red" (102 of the qualification, 555 of the final) and "1|Blue" (six robots).
        QCOMPARE(world.detailsRequests(), 2);
        QCOMPARE(seen.first().label, QStringLiteral("Adding Reports"));
        // Two red robots and six blue ones, three from each of the two matches.
        QCOMPARE(seen.first().max, qint64(8));
        // The last state recorded is 7 of 8: the task is removed without a closing step to 8.
        QCOMPARE(seen.last().progress, qint64(7));

        const QList<ScoutingReport> made = madeReports(*world.controller);
        QCOMPARE(made.size(), 8);
        const ScoutingReport *r102 = reportOn(made, 102, 1);
        // The 11 points are shared by the two robots of the group, 102 and 555, although they
        // played in different matches. The odd point is dropped.
        QCOMPARE(r102->autoFuelScored, qint64(5)); // 11 / 2
        QCOMPARE(r102->autoTowerLevel, qint64(3)); // slot 2 of the qualification's red list
        QVERIFY(r102->notes.contains(QStringLiteral("Score: 90-80")));
        const ScoutingReport *r555 = reportOn(made, 555, 1);
        QCOMPARE(r555->autoFuelScored, qint64(5)); // the group's share, but no slot in its match
        QCOMPARE(r555->autoTowerLevel, qint64(0));
        QVERIFY(r555->autoSuccessful);
        // Six blue robots share the 60 points. 201 has two reports here, one for each match
        // numbered 1, and the first is looked at.
        QCOMPARE(reportOn(made, 201, 1)->teleopFuelScored, qint64(10)); // 60 / 6
        QTRY_COMPARE_WITH_TIMEOUT(world.backend().countOf("POST", QStringLiteral("/api/reports/match")),
                                  postsBefore + 8, 15000);

        // With no gaps left the message is there as soon as the click returns, and no bulk fill
        // starts.
        world.shown<QToolButton>(QStringLiteral("addAllMissingButton"))->click();
        QCOMPARE(world.snackText(), QStringLiteral("All completed matches already have reports."));
        QVERIFY(!world.tab->isAddingAll());
    }

    // A single fill and the bulk fill of the same match: the per-match buttons are disabled while
    // the bulk fill runs, and each fill checks again before it writes, so every robot gets one
    // report.
    void fillsOfOneMatchDoNotDuplicate()
    {
        MatchesWorld world;
        world.serveMatches({qual(14, 30, 20), qual(15, 10, 12)});
        ScriptedReply slow = ScriptedReply::json(200, QJsonDocument(details(6, 12)));
        slow.delay = std::chrono::milliseconds(300);
        // The wildcard covers both alliances of both matches. The delay lets the second click land
        // while the first fill still waits for its details.
        world.backend().setReply("GET", QStringLiteral("/api/events/EV/match_details/*"), slow);
        world.open();

        world.card(QStringLiteral("Qual 14"))->findChild<QToolButton *>(QStringLiteral("addMissingButton"))->click();
        // Qual 14 still lacks its reports at this point, so the bulk fill takes it on as well.
        // Only the second check before writing keeps its robots from being reported twice.
        world.shown<QToolButton>(QStringLiteral("addAllMissingButton"))->click();
        QVERIFY(world.tab->isAddingAll());
        const auto qual15 = [&world] {
            return world.card(QStringLiteral("Qual 15"))->findChild<QToolButton *>(QStringLiteral("addMissingButton"));
        };
        QVERIFY(!qual15()->isEnabled());
        qual15()->click(); // disabled: does nothing
        // Either fill may end last, so both must be over before the reports are counted.
        QTRY_VERIFY_WITH_TIMEOUT(!world.tab->isAddingAll() && world.tab->fillingKeys().isEmpty(), 10000);

        // Counts reports per match and robot; a key seen for the first time starts at 0. Two
        // matches with six robots each must give 12 keys, each with the value 1.
        QHash<QString, int> perRobot;
        for (const ScoutingReport &r : world.controller->scoutingReports())
            ++perRobot[r.matchNumber + QLatin1Char('/') + r.teamNumber];
        QCOMPARE(perRobot.size(), 12);
        for (auto it = perRobot.cbegin(); it != perRobot.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
    }

    // Filling 60 played matches (360 reports) rebuilds the list a handful of times, not once per
    // report.
    void bulkFillRebuildsAHandfulOfTimes()
    {
        MatchesWorld world;
        QList<FrcMatch> matches;
        // Both scores are set, from 51-41 up to 110-100, so all 60 matches count as played.
        for (int i = 1; i <= 60; ++i)
            matches.append(qual(i, 50 + i, 40 + i));
        world.serveMatches(matches);
        world.backend().setReply("GET", QStringLiteral("/api/events/EV/match_details/*"),
                                 ScriptedReply::json(200, QJsonDocument(details(12, 30))));
        world.open();
        // Opening the tab builds the list too, so only rebuilds after this point are counted.
        const int before = world.tab->rebuildCount();
        world.shown<QToolButton>(QStringLiteral("addAllMissingButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!world.tab->isAddingAll(), 20000);
        // Lets events still waiting be handled, so that a rebuild put off until then is part of
        // the count.
        QCoreApplication::processEvents();
        QCOMPARE(world.controller->scoutingReports().size(), 360);
        const int rebuilds = world.tab->rebuildCount() - before;
        // The limit is loose on purpose of scale: rebuilding once per report would give 360.
        QVERIFY2(rebuilds <= 5, qPrintable(QString::number(rebuilds)));
        QCOMPARE(world.listed().first(), QStringLiteral("[Completed 60]"));
    }

    // Details that never come (503 three times) still give reports, empty; the operation goes on
    // when the tab is closed, and its task ends.
    void fillAllWithoutDetailsAfterTheTabCloses()
    {
        MatchesWorld world;
        Timings t = Timings::current();
        // Short waits between the tries keep the test quick; they are set before the fill starts.
        t.matchDetailsRetryFirst = std::chrono::milliseconds(50);
        t.matchDetailsRetrySecond = std::chrono::milliseconds(50);
        Timings::set(t);
        // A blue score alone is enough for the bulk fill to treat the match as played.
        world.serveMatches({qual(4, std::nullopt, 33)});
        world.backend().setReply("GET", MatchesWorld::detailsPath(4, QStringLiteral("red")),
                                 ScriptedReply::json(503, QByteArray("{}")));
        world.backend().setReply("GET", MatchesWorld::detailsPath(4, QStringLiteral("blue")),
                                 ScriptedReply::json(503, QByteArray("{}")));
        world.open();
        world.shown<QToolButton>(QStringLiteral("addAllMissingButton"))->click();
        QCOMPARE(world.loadingTasks.tasks().size(), 1);
        // Destroys the tab while the details are still being asked for. From here on the test
        // reads only the task list, the requests and the controller, which live outside the tab.
        delete world.tab.data();

        QTRY_VERIFY(world.loadingTasks.tasks().isEmpty());
        // Two alliances with three tries each.
        QCOMPARE(world.detailsRequests(), 6);
        const QList<ScoutingReport> made = madeReports(*world.controller);
        QCOMPARE(made.size(), 6);
        for (const ScoutingReport &r : made) {
            QCOMPARE(r.autoFuelScored + r.teleopFuelScored + r.autoTowerLevel + r.teleopTowerLevel, qint64(0));
            QVERIFY(!r.autoSuccessful);
            // Only a blue score: no score piece; no details: no auto-fill mark.
            QCOMPARE(r.notes,
                     r.alliance == QLatin1String("red")
                         ? QStringLiteral("Red | Red: 101, 102, 103 | Blue: 201, 202, 203")
                         : QStringLiteral("Blue | Red: 101, 102, 103 | Blue: 201, 202, 203"));
        }
    }

    // The check replaces what it found before with one mark per flagged match; a member's hand
    // marks stay.
    void checkReportsForCorrections()
    {
        MatchesWorld world;
        const FrcMatch clean = qual(1, 0, 0);
        // Qual 2 has both scores and no reports, so it is flagged. Qual 1 ended 0-0 and is fully
        // covered, so a score of zero alone is no reason for a mark. Qual 3 has only a blue score
        // and is not flagged, although it lacks reports too.
        world.serveMatches({qual(2, 10, 10), clean, qual(3, std::nullopt, 5)});
        world.storeReports(coverage(clean));
        world.open();
        // The third value marks it as set by hand; the mark the check makes for Qual 2 leaves it
        // at its default.
        const MatchCorrection hand{QStringLiteral("manual_9"), QStringLiteral("9"), true};
        world.controller->setCorrections(world.controller->sessionWork(), {hand});
        auto *check = world.shown<QToolButton>(QStringLiteral("checkCorrectionsButton"));
        QCOMPARE(check->toolTip(), QStringLiteral("Check all reports for corrections"));
        check->click();
        // The check is done when the click returns, so nothing is waited for. The new mark comes
        // before the one set by hand.
        QCOMPARE(world.controller->corrections(),
                 (QList<MatchCorrection>{{QStringLiteral("EV_qm2"), QStringLiteral("2")}, hand}));
        QCOMPARE(world.snackText(), QStringLiteral("1 match flagged for correction."));
        QVERIFY(!world.tab->isChecking());
        QVERIFY(check->isEnabled());

        // Only the covered match is left, so the second check has nothing to flag. The old mark
        // for Qual 2 must go and the hand mark must stay.
        world.serveMatches({clean});
        world.shown<QToolButton>(QStringLiteral("refreshMatchesButton"))->click();
        world.settle();
        check->click();
        QCOMPARE(world.controller->corrections(), QList<MatchCorrection>{hand});
        QCOMPARE(world.snackText(), QStringLiteral("No report corrections found."));
    }
};

// The .moc file is included below because the class with Q_OBJECT is declared in this .cpp and not
// in a header.
QTEST_MAIN(TestEventMatchesTabFill)
#include "tst_event_matches_tab_fill.moc"
