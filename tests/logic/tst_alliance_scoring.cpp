/*
 * Pins the formula of each factor that goes into a candidate team's score, then the weighted
 * total, the letter grade made from it and the grade's order number. Most slots set just the
 * fields that one factor reads and look its value up by name in the breakdown, with expected
 * numbers small enough to work out by hand. The last slot covers how far apart in the list
 * recommended teams may be. The recommendation code builds on these results, so a changed boundary
 * here also changes who can be picked.
 */
#include "logic/alliance_recommendation.h"
#include "logic/alliance_scoring.h"

#include "engine_fixtures.h"

#include <QTest>
#include <cmath>

using namespace quorvel;
using test::program;
using test::team;

namespace {

// A missing name gives -1, which no test expects, so a renamed factor fails instead of passing as
// 0.
double factor(const AllianceScore &s, const QString &name)
{
    for (const AllianceFactor &f : s.breakdown) {
        if (f.name == name)
            return f.value;
    }
    return -1;
}

// The defaults fill in list positions and the fuel maximum for slots that test something else.
AllianceScore score(const TeamStats &candidate, const TeamStats &mine, qint64 candidateIndex = 1, qint64 myIndex = 0,
                    qint64 teamCount = 5, double maxTeleop = 40)
{
    return scoreAllianceCandidate(candidate, mine, candidateIndex, myIndex, teamCount, maxTeleop);
}

// Works on a copy, so the team passed in keeps its role.
TeamStats withRole(TeamStats t, const QString &role)
{
    t.preferredRole = role;
    return t;
}

} // namespace

class TestAllianceScoring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roles()
    {
        const TeamStats mine = withRole(team("1"), "offense");
        // Roles are compared with case, so "Offense" counts as different from "offense" and earns
        // the full value.
        QCOMPARE(factor(score(withRole(team("2"), "Offense"), mine), "Role"), 1.0);
        QCOMPARE(factor(score(withRole(team("2"), "offense"), mine), "Role"), 0.0);
        // An unknown role on either side gives half: neither a match nor a clash.
        QCOMPARE(factor(score(withRole(team("2"), ""), mine), "Role"), 0.5);
        QCOMPARE(factor(score(withRole(team("2"), "defense"), withRole(mine, "")), "Role"), 0.5);
    }

    void defenceMirrors_data()
    {
        QTest::addColumn<double>("mine");
        QTest::addColumn<double>("candidate");
        QTest::addColumn<double>("value");
        // The ideal partner has 6 minus our defense, and the value falls by a quarter for each
        // point away from it. For 5 and 5 the ideal is 1, which is 4 points off, so the value is
        // 0. Without reports 6 - 0 would leave the scale, so the ideal stays at 5, and a candidate
        // at 3 gets 1 - 2/4 = 0.5.
        QTest::newRow("strong wants weak") << 5.0 << 1.0 << 1.0;
        QTest::newRow("weak wants strong") << 1.0 << 5.0 << 1.0;
        QTest::newRow("middle wants middle") << 3.0 << 3.0 << 1.0;
        QTest::newRow("strong and strong") << 5.0 << 5.0 << 0.0;
        QTest::newRow("no reports: ideal 5") << 0.0 << 3.0 << 0.5;
    }
    void defenceMirrors()
    {
        QFETCH(double, mine);
        QFETCH(double, candidate);
        QFETCH(double, value);
        TeamStats m = team("1"), c = team("2");
        m.avgDefense = mine;
        c.avgDefense = candidate;
        QCOMPARE(factor(score(c, m), "Defense"), value);
    }

    void levelsAndFuel()
    {
        TeamStats mine = team("1", 0, 0), c = team("2", 0, 0);
        c.maxClimbLevel = 2;
        c.avgDriverSkill = 5;
        c.disableRate = 0.25;
        // The last argument is the divisor of the fuel factor; 1 keeps the division defined when
        // no team has scored.
        AllianceScore s = score(c, mine, 1, 0, 5, 1.0);
        QVERIFY(std::abs(factor(s, "Climb") - 0.6667) < 1e-4);
        QCOMPARE(factor(s, "Teleop Fuel"), 1.0); // every team at 0: maxTeleop 1
        // The factor does not simply grow with the rating: 5 gives 0.5 here, while 4 gives 0.75 in
        // weightedScore.
        QCOMPARE(factor(s, "Driver Skill"), 0.5);
        QCOMPARE(factor(s, "Consistency"), 0.75);
        c.avgTeleopFuel = 50;
        // Fuel rewards likeness, not height: 1 - |50 - 0| / 50 = 0.
        QCOMPARE(factor(score(c, mine, 1, 0, 5, 50), "Teleop Fuel"), 0.0);
    }

    void rankingFactors()
    {
        // Two teams: the candidate is one position away, first or second.
        const TeamStats mine = team("1"), c = team("2");
        // Distance is divided by the number of teams less one, so with two teams a neighbour is
        // already as far away as possible.
        QCOMPARE(factor(score(c, mine, 0, 1, 2), "Rel. Ranking"), 0.0);
        QCOMPARE(factor(score(c, mine, 0, 1, 2), "Ranking"), 1.0);
        QCOMPARE(factor(score(c, mine, 1, 0, 2), "Ranking"), 0.0);
        // One team (or none): both 1.
        QCOMPARE(factor(score(c, mine, 0, 0, 1), "Rel. Ranking"), 1.0);
        // With one team that divisor would be 0, so the value is fixed instead.
        QCOMPARE(factor(score(c, mine, 0, 0, 1), "Ranking"), 1.0);
        // Positions 3 and 1 among five teams: 1 - 2/4.
        QCOMPARE(factor(score(c, mine, 3, 1, 5), "Rel. Ranking"), 0.5);
    }

    void weightedScore()
    {
        TeamStats mine = withRole(team("1", 0, 20), "offense");
        TeamStats c = withRole(team("2", 0, 30), "defense");
        mine.avgDefense = 2;
        c.avgDefense = 4;                                    // Defense 1
        c.avgDriverSkill = 4;                                // Driver Skill 0.75
        c.maxClimbLevel = 3;                                 // Climb 1
        c.autoPrograms = {};                                 // Autonomous 0
        c.disableRate = 0.5;                                 // Consistency 0.5
        const AllianceScore s = score(c, mine, 2, 0, 5, 40); // Teleop 0.75, Rel. 0.5, Ranking 0.5
        QStringList names;
        for (const AllianceFactor &f : s.breakdown)
            names << f.name;
        // Fixes the order of the breakdown as well, which the lookup by name in factor() would not
        // notice.
        QCOMPARE(names,
                 (QStringList{"Role", "Defense", "Driver Skill", "Climb", "Autonomous", "Teleop Fuel", "Rel. Ranking",
                              "Ranking", "Consistency"}));
        // The sum is 13.75, so the score is about 0.724. The tolerance allows for a few rounding
        // steps in the last digits and no more.
        QVERIFY(std::abs(s.score - (3 * 1 + 3 * 1 + 3 * 0.75 + 2 * 1 + 0 + 2 * 0.75 + 2 * 0.5 + 0.5 + 0.5) / 19)
                < 1e-15);
    }

    // The cases fit 0.1 for each position apart plus 0.25 for different targets. The limit of 0.5
    // holds for each colour, not for the total: the red and blue pairs below reach 0.35 each and
    // add up to 0.7.
    void autoComplement()
    {
        // One red program each, same target, positions 1 and 4.
        QVERIFY(
            std::abs(scoreAutoComplement({program("red", 1, "left-middle")}, {program("red", 4, "left-middle")}) - 0.3)
            < 1e-15);
        // Different targets, positions 0 and 5: 0.75, limited to 0.5.
        QCOMPARE(scoreAutoComplement({program("red", 0, "left-middle")}, {program("red", 5, "climb")}), 0.5);
        // Only the best pair of each colour counts; a colour one side lacks adds nothing.
        QVERIFY(std::abs(scoreAutoComplement({program("red", 0, "climb"), program("blue", 2, "climb")},
                                             {program("red", 0, "climb"), program("red", 1, "flexible"),
                                              program("blue", 3, "left-middle")})
                         - (0.35 + 0.35))
                < 1e-15);
        // Nine positions apart and different targets, yet 0, because programs are paired only
        // within a colour.
        QCOMPARE(scoreAutoComplement({program("red", 0)}, {program("blue", 9, "climb")}), 0.0);
        // Two teams without pit reports.
        QCOMPARE(scoreAutoComplement(TeamStats::defaultAutoPrograms(), TeamStats::defaultAutoPrograms()), 0.0);
        QCOMPARE(scoreAutoComplement({}, TeamStats::defaultAutoPrograms()), 0.0);
    }

    void grades_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<int>("order");
        QTest::newRow("1.0") << 1.0 << "S+" << 12;
        // A boundary value belongs to the lower grade: only a score above 0.95 earns S+. The exact
        // rows would catch a > turned into >=.
        QTest::newRow("0.95 exactly") << 0.95 << "S" << 11;
        QTest::newRow("0.86") << 0.86 << "A+" << 10;
        QTest::newRow("0.85 exactly") << 0.85 << "A" << 9;
        QTest::newRow("0.75") << 0.75 << "B+" << 8;
        QTest::newRow("0.65") << 0.65 << "B" << 7;
        QTest::newRow("0.6 exactly") << 0.6 << "C+" << 6;
        QTest::newRow("0.52") << 0.52 << "C" << 5;
        QTest::newRow("0.45") << 0.45 << "D+" << 4;
        QTest::newRow("0.38") << 0.38 << "D" << 3;
        QTest::newRow("0.31") << 0.31 << "F+" << 2;
        QTest::newRow("0.3 exactly") << 0.3 << "F" << 1;
        QTest::newRow("0") << 0.0 << "F" << 1;
    }
    void grades()
    {
        // Declares a local score that hides the score() helper within this slot.
        QFETCH(double, score);
        QFETCH(QString, grade);
        QFETCH(int, order);
        QCOMPARE(allianceGrade(score), grade);
        QCOMPARE(gradeOrder(grade), order);
    }

    void otherGradeTexts()
    {
        // Texts outside the scale, a lower-case one included, rank below F, which has order 1, so
        // such a team is not eligible for a recommendation.
        QCOMPARE(gradeOrder("A-"), 0);
        QCOMPARE(gradeOrder(""), 0);
        QCOMPARE(gradeOrder("s+"), 0);
    }

    void spread()
    {
        // A third of the list as 0.33, rounded up: 3.3 becomes 4.
        QCOMPARE(rankingSpread(10), qint64(4));
        QCOMPARE(rankingSpread(3), qint64(1));
        // The product is a whole number here and must not be rounded up to 34.
        QCOMPARE(rankingSpread(100), qint64(33));
        QCOMPARE(rankingSpread(30), qint64(10));
        // An empty list would give 0; the result is held at 1 or more.
        QCOMPARE(rankingSpread(0), qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestAllianceScoring)
#include "tst_alliance_scoring.moc"
