/*
 * Checks how reports are filled in for robots that played but were not scouted. One part finds the
 * gaps, for a single match by the team's own reports or for a whole event by anyone's, and groups
 * them. The other part makes up the report: computeDistributedFuel shares out the fuel not yet
 * reported, robotTowers reads the tower levels by the robot's place in its alliance, autoFillNotes
 * writes the notes and autoFilledReport puts the report together.
 */
#include "logic/missing_reports.h"

#include "../support/json_fixtures.h"

#include <QTest>
#include <QUuid>

using namespace quorvel;
using quorvel::test::obj;

namespace {

// The order of the teams matters: a robot's place in its alliance selects its keys in the match
// details, so 102 reads the "Robot2" values. Passing std::nullopt for both scores gives a match
// that has not been played.
FrcMatch playedMatch(qint64 number, std::optional<qint64> red = 120, std::optional<qint64> blue = 98,
                     const QString &level = QStringLiteral("qm"))
{
    FrcMatch m;
    m.matchKey = QStringLiteral("EV_") + level + QString::number(number);
    m.compLevel = level;
    m.matchNumber = number;
    m.redTeams = {101, 102, 103};
    m.blueTeams = {201, 202, 203};
    m.redScore = red;
    m.blueScore = blue;
    return m;
}

// The alliance is given in lower case, as reports store it, while the functions under test are
// called with "Red" and "Blue"; the comparison must ignore case.
ScoutingReport report(qint64 team, qint64 matchNumber, const QString &alliance, qint64 autoFuel = 0,
                      qint64 teleopFuel = 0, const QString &teamId = QStringLiteral("t1"),
                      const QString &event = QStringLiteral("EV"))
{
    ScoutingReport r;
    r.teamId = teamId;
    r.teamNumber = QString::number(team);
    r.matchNumber = QString::number(matchNumber);
    r.alliance = alliance;
    r.eventCode = event;
    r.autoFuelScored = autoFuel;
    r.teleopFuelScored = teleopFuel;
    return r;
}

// Keeps the order and any repeats of the entries, so the comparisons check both.
QList<qint64> teamsOf(const QList<MissingEntry> &entries)
{
    QList<qint64> teams;
    for (const MissingEntry &e : entries)
        teams.append(e.teamNum);
    return teams;
}

} // namespace

class TestMissingReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The share is the hub points cut to a whole number, less the fuel already reported, divided
    // by the number of missing robots and rounded down: (25 - 7) / 2 = 9 and (50 - 10) / 2 = 20.
    // It is held between 0 and 999999.
    void fuelShare_data()
    {
        QTest::addColumn<QJsonObject>("details");
        QTest::addColumn<bool>("hasDetails");
        QTest::addColumn<int>("missing");
        QTest::addColumn<qint64>("autoFuel");
        QTest::addColumn<qint64>("teleopFuel");
        // One existing report counts 7 auto and 10 teleop fuel.
        QTest::newRow("25 auto less 7, for two robots")
            << obj("{'hubScore':{'autoPoints':25,'teleopPoints':50}}") << true << 2 << qint64(9) << qint64(20);
        // (26 - 7) / 2 and (51 - 10) / 2 each leave a remainder of 1, which is dropped; the filled
        // reports may add up to less than the hub points.
        QTest::newRow("the odd point goes to nobody")
            << obj("{'hubScore':{'autoPoints':26,'teleopPoints':51}}") << true << 2 << qint64(9) << qint64(20);
        // 5 - 7 and 3 - 10 are below zero and must not end up in a report as negative fuel.
        QTest::newRow("reports above the hub points: never negative")
            << obj("{'hubScore':{'autoPoints':5,'teleopPoints':3}}") << true << 1 << qint64(0) << qint64(0);
        // 25.9 counts as 25, giving 25 - 7 = 18; rounding would give 19.
        QTest::newRow("fractional points are truncated")
            << obj("{'hubScore':{'autoPoints':25.9,'teleopPoints':13.99}}") << true << 1 << qint64(18) << qint64(3);
        QTest::newRow("absent points count 0") << obj("{'hubScore':{}}") << true << 1 << qint64(0) << qint64(0);
        QTest::newRow("hubScore not an object") << obj("{'hubScore':[25,50]}") << true << 1 << qint64(0) << qint64(0);
        // Text is not converted to a number: '25' read as 25 would give 18 here.
        QTest::newRow("points that are not numbers")
            << obj("{'hubScore':{'autoPoints':'25','teleopPoints':null}}") << true << 1 << qint64(0) << qint64(0);
        // The limit applies after the subtraction: 1000010 - 10 = 1000000 is cut to 999999, while
        // limiting the points first would give 999989.
        QTest::newRow("capped at 999999") << obj("{'hubScore':{'autoPoints':5e12,'teleopPoints':1000010}}") << true << 1
                                          << qint64(999999) << qint64(999999);
        QTest::newRow("no details") << QJsonObject() << false << 2 << qint64(0) << qint64(0);
        // With no robot to share among the result is 0, and the division by the number of robots
        // must not take place.
        QTest::newRow("nobody missing") << obj("{'hubScore':{'autoPoints':25}}") << true << 0 << qint64(0) << qint64(0);
    }
    void fuelShare()
    {
        QFETCH(QJsonObject, details);
        QFETCH(bool, hasDetails);
        QFETCH(int, missing);
        QFETCH(qint64, autoFuel);
        QFETCH(qint64, teleopFuel);
        const QList<ScoutingReport> existing{report(101, 14, QStringLiteral("red"), 7, 10)};
        // The flag keeps missing details apart from an empty object, because the table column
        // holds a plain QJsonObject and cannot be empty in the optional sense.
        const FuelShare share =
            computeDistributedFuel(hasDetails ? std::optional(details) : std::nullopt, existing, missing);
        QCOMPARE(share, (FuelShare{autoFuel, teleopFuel}));
    }

    // Tower names are read without regard to case: Level1 and low give 1, mid and LEVEL2 give 2,
    // Traversal and level3 give 3. The success flag comes from the alliance's autonomous points,
    // not from the robot's own tower, so even team 999, which has no slot, gets true.
    void towersBySlot()
    {
        const QJsonObject details =
            obj("{'totalAutoPoints':12,'autoTowerRobot2':'Level1','endGameTowerRobot2':'Traversal',"
                "'autoTowerRobot3':7,'endGameTowerRobot3':'mid','endGameTowerRobot1':'high'}");
        const QList<qint64> red{101, 102, 103};
        QCOMPARE(robotTowers(details, red, 102), (RobotTowers{1, 3, true}));
        QCOMPARE(robotTowers(details, red, 103), (RobotTowers{0, 2, true})); // a reading that is not text: 0
        QCOMPARE(robotTowers(details, red, 999), (RobotTowers{0, 0, true})); // not in the alliance: no slot
        // Without details there are no points to go by, so the flag is false as well.
        QCOMPARE(robotTowers(std::nullopt, red, 102), (RobotTowers{0, 0, false}));

        // No autonomous points: not successful, whatever the tower says.
        for (const char *json : {"{'totalAutoPoints':0,'autoTowerRobot1':'level3'}", "{'autoTowerRobot1':'level3'}",
                                 "{'totalAutoPoints':0.6,'autoTowerRobot1':'level3'}"}) {
            // 0.6 is treated like 0 or an absent value: less than one whole point is not a
            // success. The level is still read as 3, since the two results do not depend on each
            // other.
            const RobotTowers towers = robotTowers(obj(json), red, 101);
            QCOMPARE(towers.autoLevel, qint64(3));
            QVERIFY2(!towers.autoSuccessful, json);
        }
    }

    // The pieces are joined with " | " in a fixed order: alliance, both line-ups, score. The
    // bracketed remark is appended with a space and appears when details were available.
    void notes_data()
    {
        QTest::addColumn<QString>("alliance");
        QTest::addColumn<int>("red"); // -1: no score
        QTest::addColumn<int>("blue");
        QTest::addColumn<bool>("withDetails");
        QTest::addColumn<QString>("notes");
        QTest::newRow("filled from details")
            << "Blue" << 120 << 98 << true
            << "Blue | Red: 101, 102, 103 | Blue: 201, 202, 203 | Score: 120-98 [alliance auto-filled]";
        QTest::newRow("no details") << "Red" << 120 << 98 << false
                                    << "Red | Red: 101, 102, 103 | Blue: 201, 202, 203 | Score: 120-98";
        // The red score decides whether there is a score piece at all; a blue score alone is not
        // shown.
        QTest::newRow("only a blue score: no score piece")
            << "Red" << -1 << 98 << true << "Red | Red: 101, 102, 103 | Blue: 201, 202, 203 [alliance auto-filled]";
        QTest::newRow("only a red score: blue reads 0")
            << "Red" << 45 << -1 << false << "Red | Red: 101, 102, 103 | Blue: 201, 202, 203 | Score: 45-0";
    }
    void notes()
    {
        QFETCH(QString, alliance);
        QFETCH(int, red);
        QFETCH(int, blue);
        QFETCH(bool, withDetails);
        QFETCH(QString, notes);
        // The int columns cannot hold "no score", so a negative number stands for it; 0 must stay
        // a real score.
        const auto score = [](int s) { return s < 0 ? std::nullopt : std::optional<qint64>(s); };
        QCOMPARE(autoFillNotes(playedMatch(14, score(red), score(blue)), alliance, withDetails), notes);
    }

    void createdReportFields()
    {
        // The time is passed in rather than read from the clock, which lets the timestamp be
        // compared exactly.
        const DateTime now = DateTime::fromMicros(1767225600000000LL);
        const FrcMatch m = playedMatch(14);
        // Team 203 is third in the blue line-up, so its levels come from the "Robot3" keys: low
        // gives 1 and LEVEL2 gives 2.
        const QJsonObject details = obj("{'totalAutoPoints':4,'autoTowerRobot3':'low','endGameTowerRobot3':'LEVEL2'}");
        const ScoutingReport r =
            autoFilledReport({QStringLiteral("t1"), QStringLiteral("EV"), QStringLiteral("u1"), QStringLiteral("Ann")},
                             m, 203, QStringLiteral("Blue"), details, {9, 20}, QStringLiteral("n"), now);
        QCOMPARE(QUuid::fromString(r.id).version(), QUuid::Random);
        QCOMPARE(r.teamId, QStringLiteral("t1"));
        QCOMPARE(r.teamNumber, QStringLiteral("203"));
        QCOMPARE(r.matchNumber, QStringLiteral("14"));
        QCOMPARE(r.eventCode, std::optional<QString>(QStringLiteral("EV")));
        QCOMPARE(r.scoutId, std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(r.scoutName, std::optional<QString>(QStringLiteral("Ann")));
        QCOMPARE(r.timestamp, now);
        QCOMPARE(r.autoFuelScored, qint64(9));
        QCOMPARE(r.teleopFuelScored, qint64(20));
        QCOMPARE(r.autoTowerLevel, qint64(1));
        QCOMPARE(r.teleopTowerLevel, qint64(2));
        QVERIFY(r.autoSuccessful);
        QVERIFY(!r.disabled);
        for (const double rating :
             {r.defenseRating, r.driverSkillRating, r.supportRating, r.agilityRating, r.humanPlayerRating})
            QCOMPARE(rating, 3.0);
        QVERIFY(r.brokenParts.isEmpty());
        QCOMPARE(r.notes, QStringLiteral("n"));
        QCOMPARE(r.schemaVersion, QStringLiteral("1.0"));
        // The alliance was passed as "Blue"; the report stores it in lower case.
        QCOMPARE(r.alliance, QStringLiteral("blue"));
        QCOMPARE(r.reportVersion, qint64(6));
        // Each call makes a new random id, so filling the same robot twice yields two distinct
        // reports.
        QVERIFY(autoFilledReport({}, m, 203, QStringLiteral("Blue"), details, {}, {}, now).id != r.id);
    }

    // One match: other teams' reports do not count, other events' reports do.
    void oneMatchCountsOnlyTheTeamsOwnReports()
    {
        const FrcMatch m = playedMatch(14);
        const QList<ScoutingReport> reports{
            report(101, 14, QStringLiteral("red"), 3, 4, QStringLiteral("t1"), QStringLiteral("OTHER")),
            report(102, 14, QStringLiteral("red"), 5, 6, QStringLiteral("t2")),
            report(201, 14, QStringLiteral("blue"), 1, 1),
            report(202, 15, QStringLiteral("blue"), 1, 1),
        };
        // 101 is covered although its report belongs to another event. 102 is lacking because its
        // report is by team t2, and 103 has none.
        QCOMPARE(teamsLackingReport(m, QStringLiteral("Red"), reports, QStringLiteral("t1")),
                 (QList<qint64>{102, 103}));
        // 202 does have a report, but for match 15, so it is still lacking in match 14.
        QCOMPARE(teamsLackingReport(m, QStringLiteral("Blue"), reports, QStringLiteral("t1")),
                 (QList<qint64>{202, 203}));
        const QList<ScoutingReport> red = teamAllianceReports(reports, 14, QStringLiteral("Red"), QStringLiteral("t1"));
        QCOMPARE(red.size(), 1);
        QCOMPARE(red.first().teamNumber, QStringLiteral("101"));
    }

    // Every match: the event's reports count whoever wrote them, other events' do not.
    void everyMatchCountsTheEventsReports()
    {
        // Match 15 has no score and is skipped, since unplayed matches cannot lack reports. Match
        // 16 has a blue score alone, which is enough to count as played.
        const QList<FrcMatch> matches{playedMatch(14), playedMatch(15, std::nullopt, std::nullopt),
                                      playedMatch(16, std::nullopt, 40)};
        QList<ScoutingReport> reports{
            report(101, 14, QStringLiteral("red"), 0, 0, QStringLiteral("t2")),
            report(102, 14, QStringLiteral("red"), 0, 0, QStringLiteral("t1"), QStringLiteral("OTHER")),
        };
        // Covers all six robots of match 16, with 202 and 203 reported twice. The gaps expected
        // below therefore come from match 14 alone, where 101 is the one robot reported at this
        // event.
        for (const qint64 team : {201, 202, 203, 101, 102, 103, 202, 203})
            reports.append(report(team, 16, team > 200 ? QStringLiteral("blue") : QStringLiteral("red")));
        const QList<MissingEntry> entries = missingEntries(matches, reports, QStringLiteral("EV"));
        QCOMPARE(teamsOf(entries), (QList<qint64>{102, 103, 201, 202, 203}));
        QCOMPARE(entries.first().alliance, QStringLiteral("Red"));
        QCOMPARE(entries.last().alliance, QStringLiteral("Blue"));
        QCOMPARE(eventAllianceReports(reports, 14, QStringLiteral("Red"), QStringLiteral("EV")).size(), 1);
        // Three blue robots and two repeats make 5: the list holds reports, not distinct robots,
        // so duplicates stay in it.
        QCOMPARE(eventAllianceReports(reports, 16, QStringLiteral("Blue"), QStringLiteral("EV")).size(), 5);
        // Two played matches with six robots each; match 15 adds nothing.
        QVERIFY(missingEntries(matches, reports, QStringLiteral("EV2")).size() == 12); // nothing of EV2 reported
    }

    // One group per match number and alliance, in first-seen order; two levels of one number share
    // a group whose match is the earlier one.
    void groupsByNumberAndAlliance()
    {
        FrcMatch qual = playedMatch(1);
        FrcMatch final1 = playedMatch(1, 200, 150, QStringLiteral("f"));
        // 555 takes the place of 102 in the final, so it belongs to the shared red group without
        // being in the qualification match that the group keeps.
        final1.redTeams = {101, 555, 103};
        const QList<MissingEntry> entries{{QStringLiteral("Red"), qual, 101},
                                          {QStringLiteral("Blue"), qual, 201},
                                          {QStringLiteral("Red"), final1, 555},
                                          {QStringLiteral("Blue"), final1, 202}};
        const QList<MissingGroup> groups = groupMissingEntries(entries);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).alliance, QStringLiteral("Red"));
        QCOMPARE(groups.at(0).match.compLevel, QStringLiteral("qm"));
        QCOMPARE(teamsOf(groups.at(0).entries), (QList<qint64>{101, 555}));
        QCOMPARE(teamsOf(groups.at(1).entries), (QList<qint64>{201, 202}));

        // Team 555 is not in the group's match: no tower levels, the group's fuel share as usual.
        const QJsonObject details =
            obj("{'totalAutoPoints':3,'autoTowerRobot2':'level3','endGameTowerRobot2':'level3'}");
        // 555 is second in the final's line-up, but the lookup uses the group's match, where the
        // second robot is 102. Its levels therefore stay 0 instead of taking the "Robot2" value 3.
        const ScoutingReport r =
            autoFilledReport({}, groups.at(0).match, 555, QStringLiteral("Red"), details, {4, 5}, {}, DateTime());
        QCOMPARE(r.autoTowerLevel, qint64(0));
        QCOMPARE(r.teleopTowerLevel, qint64(0));
        QCOMPARE(r.autoFuelScored, qint64(4));
    }

    void addedMessage()
    {
        QCOMPARE(addedReportsMessage(2, QStringLiteral("Qual 14")), QStringLiteral("Added 2 reports for Qual 14"));
        QCOMPARE(addedReportsMessage(1, QStringLiteral("Semis 2-1")), QStringLiteral("Added 1 report for Semis 2-1"));
        // The singular is for exactly 1; 0 takes the plural.
        QCOMPARE(addedReportsMessage(0, QStringLiteral("Qual 14")), QStringLiteral("Added 0 reports for Qual 14"));
    }
};

QTEST_GUILESS_MAIN(TestMissingReports)
#include "tst_missing_reports.moc"
