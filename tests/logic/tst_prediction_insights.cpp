/*
 * Checks the sentences buildInsights writes about a match, word for word. The tests build three
 * red and three blue phase results, change the numbers a rule looks at, and search the returned
 * list for the sentence. The insights helper wraps the same phases in a MatchPrediction, so the
 * totals and the win probability fit the lists passed beside it. Order and length matter too: one
 * test compares the full list, another checks that it stops at ten.
 */
#include "logic/prediction_insights.h"

#include "engine_fixtures.h"

#include <QTest>

using namespace quorvel;
using test::phase;
using test::team;

namespace {

using Phases = QList<TeamPhaseResult>;

// The phases are handed over twice, inside the prediction and as arguments, and both must be the
// same lists or the sentences would contradict the totals. With the default of 0 matches the
// confidence is 0%.
QStringList insights(const Phases &red, const Phases &blue, const QList<AutoConflict> &redConflicts = {},
                     const QList<AutoConflict> &blueConflicts = {}, qint64 matches = 0)
{
    MatchPrediction m;
    m.redPhases = red;
    m.bluePhases = blue;
    m.redConflicts = redConflicts;
    m.blueConflicts = blueConflicts;
    m.totalMatchesScouted = matches;
    return buildInsights(red, blue, m);
}

// Three teams scoring `each` points in teleop, numbered from `first`.
Phases even(int first, double each = 15)
{
    // Numbers run on from `first`, so even(1) and even(4) give teams 1 to 6 without a clash.
    return {phase(team(QString::number(first)), 0, each), phase(team(QString::number(first + 1)), 0, each),
            phase(team(QString::number(first + 2)), 0, each)};
}

AutoConflict conflict(double severity) { return AutoConflict{"1", "2", "Flexible", "Flexible", 0, 1, severity}; }

} // namespace

class TestPredictionInsights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void equalTotals()
    {
        // Both sides total 45, so no rule that needs a lead applies. The comparison covers the
        // whole list and therefore the order of the rules. All six robots tie for the top place
        // and the first one, team 1, is named.
        QCOMPARE(insights(even(1), even(4)),
                 (QStringList{
                     "Numbers are about even. Hard to call this one either way.",
                     "Auto looks roughly even. Teleop and endgame will matter more.",
                     "Team 1 (Red) looks like the top robot: ~15.0 pts (0.0 auto, 15.0 teleop, 0.0 climb).",
                     "No defenders on either side. Should be a clean scoring match.",
                     "All six robots have been reliable so far. Should be a clean match.",
                     "Not much data to go on here (0% confidence). These numbers are rough estimates.",
                     "Red lives and dies by teleop. If Blue can slow them down mid-match, the lead could evaporate.",
                     "Blue lives and dies by teleop. If Red can slow them down mid-match, the lead could evaporate.",
                     "0.0 pts on paper. One robot having a bad match could easily flip this."}));
    }

    void clearFavourite()
    {
        // Three times 40/3 is 40 for red and three times 80/3 is 80 for blue. A lead of 40 gives 1
        // / (1 + e^(-40/22)) = 0.860, shown as 86%.
        const QStringList out = insights(even(1, 40.0 / 3), even(4, 80.0 / 3), {}, {}, 48);
        QCOMPARE(out.first(), QStringLiteral("Blue is the clear favourite at 86% (+40.0 pts projected)."));
        QVERIFY(out.contains(
            "Blue is significantly better in teleop (+40.0 pts). Opponent will need good defense to compensate."));
    }

    void leader()
    {
        // 30 against 10: the top robot is 200% ahead of the runner-up.
        Phases red = even(1, 0);
        red[0] = phase(team("1"), 0, 30);
        red[1] = phase(team("2"), 0, 10);
        QVERIFY(insights(red, even(4, 0))
                    .contains("Team 1 is significantly ahead of everyone else (200% more than #2, Team 2)."));
        // A runner-up at 0 has no percentage: that sentence is left out, the rest stays.
        red[1] = phase(team("2"), 0, 0);
        const QStringList out = insights(red, even(4, 0));
        QVERIFY(out.contains("Team 1 (Red) looks like the top robot: ~30.0 pts (0.0 auto, 30.0 teleop, 0.0 climb)."));
        // Searches for a fragment, so the sentence is caught whatever team or percentage it might
        // carry.
        QVERIFY(
            std::none_of(out.begin(), out.end(), [](const QString &s) { return s.contains("significantly ahead"); }));
    }

    void sentences_data()
    {
        QTest::addColumn<Phases>("red");
        QTest::addColumn<Phases>("blue");
        QTest::addColumn<QList<AutoConflict>>("redConflicts");
        QTest::addColumn<QString>("sentence");
        const QList<AutoConflict> none;

        Phases stay = even(1);
        // Adding a row stores a copy of the list, so `stay` can be changed further for the next
        // row without touching the ones before. The robots left over are three minus those that
        // stay: 2, then 1, then 0.
        stay[0].autoProgram = AutoProgram().withLeavesStartZone(false);
        QTest::newRow("one stays put") << stay << even(4) << none
                                       << "One Red robot stays put in auto. Red's auto score rests on 2 robots.";
        stay[1].autoProgram = AutoProgram().withLeavesStartZone(false);
        QTest::newRow("two stay put") << stay << even(4) << none
                                      << "2 Red robots stay put in auto. Red's auto score rests on 1 robot.";
        // Zero takes the plural, "0 robots"; only exactly one takes the singular.
        stay[2].autoProgram = AutoProgram().withLeavesStartZone(false);
        QTest::newRow("three stay put") << stay << even(4) << none
                                        << "3 Red robots stay put in auto. Red's auto score rests on 0 robots.";

        QTest::newRow("one conflict")
            << even(1) << even(4) << QList<AutoConflict>{conflict(0.55)}
            << "Red has 1 potential auto path conflict. Blue's auto looks clean by comparison.";
        // One severe conflict is enough, wherever it stands in the list: the mild 0.18 comes first
        // and does not hide the one of about 0.7.
        QTest::newRow("two conflicts, one severe")
            << even(1) << even(4) << QList<AutoConflict>{conflict(0.18), conflict(0.55 + 0.15)}
            << "Two Red robots start in nearly the same spot. A collision in auto would hurt their score.";

        Phases thin = even(1);
        thin[0].stats.matchCount = 2;
        thin[2].stats.matchCount = 0;
        // One extra point puts team 3 at the top of the ranking, so it is named before team 1. In
        // slot order the sentence would begin with "1 and 3".
        thin[2].teleop = 16;
        QTest::newRow("thin data, in ranked order")
            << thin << even(4) << none
            << "3 and 1 have fewer than 3 matches scouted. Hard to know what to expect from them.";
        // With 5 matches team 3 is no longer thin. Only team 1 remains, and the wording changes to
        // the singular "has".
        thin[2].stats.matchCount = 5;
        QTest::newRow("thin data, one team")
            << thin << even(4) << none
            << "Team 1 has fewer than 3 matches scouted. Hard to know what to expect from them.";

        // Red totals 48 against 45 here, which makes blue the underdog. The sentence needs that as
        // well as the high disable rate.
        Phases fragile = even(4);
        fragile[1].stats.disableRate = 0.25;
        QTest::newRow("fragile underdog")
            << even(1, 16) << fragile << none
            << "Team 5 (Blue) breaks down often (25% disable rate). Gives the underdog a real shot.";

        Phases defender = even(1);
        // The role is compared without regard to case: "Defense" and "defense" both count. With
        // equal ratings of 4.5 the later slot, team 3, is named.
        defender[1].stats.preferredRole = "Defense";
        defender[1].stats.avgDefense = 4.5;
        defender[2].stats.preferredRole = "defense";
        defender[2].stats.avgDefense = 4.5;
        QTest::newRow("defender, later slot on equal ratings")
            << defender << even(4) << none << "Team 3 (Red) plays defense (rated 4.5/5). Blue has no one to match it.";

        Phases skilled = even(4);
        // Team 6 has the higher rating, but the sentence names the first skilled driver in slot
        // order, not the best one.
        skilled[1].stats.avgDriverSkill = 4.5;
        skilled[2].stats.avgDriverSkill = 5;
        QTest::newRow("first skilled driver")
            << even(1) << skilled << none << "Team 5 (Blue) has a high driver rating (4.5/5).";

        Phases climbers = even(1);
        // Both climbers bring 12 points, so the later slot wins although team 1 reaches a higher
        // level. The sentence then takes its level and rate from team 2: L2 and 90%.
        climbers[0].stats.maxClimbLevel = 3;
        climbers[0].stats.climbRate = 0.4;
        climbers[0].climb = 12;
        climbers[1].stats.maxClimbLevel = 2;
        climbers[1].stats.climbRate = 0.9;
        climbers[1].climb = 12;
        QTest::newRow("best climber, later slot on equal points")
            << climbers << even(4) << none << "Team 2 (Red) climbs 90% of the time. Reliable L2.";
    }
    void sentences()
    {
        QFETCH(Phases, red);
        QFETCH(Phases, blue);
        QFETCH(QList<AutoConflict>, redConflicts);
        QFETCH(QString, sentence);
        const QStringList out = insights(red, blue, redConflicts, {}, 48);
        // Prints all the sentences when the check fails, since a plain false would not show how
        // the wording differs.
        QVERIFY2(out.contains(sentence), qPrintable(out.join('\n')));
    }

    void atMostTen()
    {
        // A lopsided match sets off far more than ten rules; the first ten are kept.
        Phases red = even(1, 40);
        for (TeamPhaseResult &p : red) {
            p.autonomous = 25;
            p.climb = 20;
            p.stats.maxClimbLevel = 3;
            p.stats.climbRate = 0.95;
            p.stats.avgDriverSkill = 5;
            p.stats.preferredRole = "offense";
        }
        Phases blue = even(4, 2);
        for (TeamPhaseResult &p : blue) {
            p.stats.disableRate = 0.3;
            p.stats.matchCount = 1;
            p.reliability = 0.7;
        }
        const QStringList out = insights(red, blue, {}, {conflict(1.0)}, 12);
        QCOMPARE(out.size(), 10);
        QVERIFY(out.first().startsWith("Red is the clear favourite at 100%"));
        // Equal auto points: the later of the ranking.
        QVERIFY(out.contains("Team 3 (Red) puts up big auto numbers (~25.0 pts)."));
        // Rule 58 holds but comes too late.
        QVERIFY(std::none_of(out.begin(), out.end(), [](const QString &s) { return s.startsWith("Red is up"); }));
    }

    void withoutProgram()
    {
        // A team without a chosen program neither stays put nor crosses nor picks up.
        Phases red = even(1);
        for (TeamPhaseResult &p : red)
            p.autoProgram.reset();
        const QStringList out = insights(red, even(4));
        // The fragment "stay" catches both "stays put" and "stay put".
        QVERIFY(std::none_of(out.begin(), out.end(), [](const QString &s) { return s.contains("stay"); }));
    }
};

QTEST_GUILESS_MAIN(TestPredictionInsights)
#include "tst_prediction_insights.moc"
