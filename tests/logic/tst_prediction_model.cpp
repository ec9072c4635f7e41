/*
 * Checks the prediction arithmetic stage by stage. applyOverride puts hand-set values over a
 * team's statistics, computePhases turns one alliance, its chosen programs and its opponents into
 * a result per team, and MatchPrediction adds those up to totals, win probability and confidence.
 * Expected values are mostly written as products of the default weights, such as 0.82 for auto and
 * 0.78 for teleop, so a changed default fails here.
 */
#include "logic/prediction_model.h"

#include "engine_fixtures.h"

#include <QTest>
#include <cmath>

using namespace quorvel;
using test::phase;
using test::program;
using test::team;
using test::trait;

namespace {

// Products multiplied in another order can differ in their last bits, so these results get an
// absolute tolerance. It suits the small numbers used here; for very large values 1e-12 would be
// finer than a double can hold.
bool near(double a, double b) { return std::abs(a - b) < 1e-12; }

// Takes the team by value and returns the changed copy, so it can be used inside a list of teams.
TeamStats withRole(TeamStats t, const QString &role, double defense)
{
    t.preferredRole = role;
    t.avgDefense = defense;
    return t;
}

} // namespace

class TestPredictionModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overrides()
    {
        TeamStats s = team("254", 12, 40);
        s.avgClimbLevel = 1.5;
        s.maxClimbLevel = 2;
        s.climbRate = 0.5;
        s.avgDriverSkill = 0; // no match reports
        s.autoPrograms = {program("red", 1), program("blue", 2)};

        // No override, or an empty one: the same statistics.
        QCOMPARE(applyOverride(s, std::nullopt), s);
        QCOMPARE(applyOverride(s, TeamOverride()), s);

        // Any field lifts the driver average into 1 .. 5 and recomputes the sums.
        TeamStats o = applyOverride(s, TeamOverride{20.0, {}, {}, {}, {}});
        QCOMPARE(o.avgAutoFuel, 20.0);
        QCOMPARE(o.avgTeleopFuel, 40.0);
        QCOMPARE(o.avgDriverSkill, 1.0);
        QCOMPARE(o.avgTotalFuel, 60.0);
        // 60 fuel points plus the average climb level 1.5 × 10 gives 75. The sums have to be
        // worked out again after the override, or they would still hold the old auto value of 12.
        QCOMPARE(o.expectedScore, 75.0);
        QCOMPARE(o.autoPrograms, s.autoPrograms);
        QCOMPARE(o.climbRate, 0.5);

        // A climb level of 0 is a real override, not a missing one: it also sets the climb rate to
        // 0. The driver skill of 9 is held at 5.
        o = applyOverride(s, TeamOverride{{}, {}, 0, 9.0, {}});
        QCOMPARE(o.avgClimbLevel, 0.0);
        QCOMPARE(o.maxClimbLevel, qint64(0));
        QCOMPARE(o.climbRate, 0.0);
        QCOMPARE(o.avgDriverSkill, 5.0);
        // A level above 0 means the robot is taken to climb every time, so the rate rises from 0.5
        // to 1.
        o = applyOverride(s, TeamOverride{{}, {}, 2, {}, {}});
        QCOMPARE(o.climbRate, 1.0);
        QCOMPARE(o.maxClimbLevel, qint64(2));

        // A program of either colour becomes the only one; an index out of range changes nothing.
        QCOMPARE(applyOverride(s, TeamOverride{{}, {}, {}, {}, 1}).autoPrograms,
                 QList<AutoProgram>{program("blue", 2)});
        QCOMPARE(applyOverride(s, TeamOverride{{}, {}, {}, {}, 5}).autoPrograms, s.autoPrograms);
        QCOMPARE(applyOverride(s, TeamOverride{{}, {}, {}, {}, -1}).autoPrograms, s.autoPrograms);

        // Every field is set, with 0 for the program index, so a field forgotten by clearAll would
        // leave the override not empty.
        TeamOverride cleared{1.0, 2.0, 3, 4.0, 0};
        cleared.clearAll();
        QVERIFY(cleared.isEmpty());
    }

    void skill_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<double>("skill");
        // The factor is 0.93 + 0.028 × rating, so 3 gives 0.93 + 0.084 = 1.014.
        QTest::newRow("0") << 0.0 << 0.93;
        QTest::newRow("1") << 1.0 << 0.958;
        QTest::newRow("3") << 3.0 << 1.014;
        QTest::newRow("5") << 5.0 << 1.07;
    }
    void skill()
    {
        QFETCH(double, rating);
        QFETCH(double, skill);
        TeamStats t = team("1");
        t.avgDriverSkill = rating;
        const QList<TeamStats> own = {t, team("2"), team("3")};
        QVERIFY(near(computePhases(own, {}, {}, AlgoTuning())[0].skill, skill));
    }

    void defence()
    {
        // No opponents must give 0, without dividing by their number.
        QCOMPARE(defenseEffectiveness({}), 0.0);
        // Three opponents rated 3 who do not defend: 3/5 × 0.2.
        QVERIFY(near(defenseEffectiveness({team("1"), team("2"), team("3")}), 0.12));
        // Strong defenders are held at 0.28 (raw 0.52).
        TeamStats d = withRole(team("4"), "Defense", 5);
        d.traits = {trait("defense_capability", "Excellent"), trait("pushing_power", "Very Strong"),
                    trait("drive_speed", "Very Fast"), trait("defense_capability", "Excellent")};
        QCOMPARE(defenseEffectiveness({d, d, d}), 0.28);
        // One defender rated 5 with neutral traits: 5/5 × 1.3 / 3 × 0.2.
        QVERIFY(near(defenseEffectiveness(
                         {withRole(team("5"), "defense", 5), withRole(team("6"), "", 0), withRole(team("7"), "", 0)}),
                     1.3 / 3 * 0.2));
    }

    void phases()
    {
        // Opponents defend with 0.12; two scorers and one defender on our side.
        const QList<TeamStats> opponents = {team("11"), team("12"), team("13")};
        TeamStats a = team("1", 10, 30), b = team("2", 4, 10), d = withRole(team("3", 2, 20), "defense", 4);
        a.disableRate = 0.1;
        b.traits = {trait("defense_resistance", "Excellent"), trait("mech_reliability", "Unreliable")};
        // Results come back in the order of the teams, each with the program at the same position.
        const QList<TeamPhaseResult> r = computePhases(
            {a, b, d}, {program("red", 1), program("red", 2), program("red", 3)}, opponents, AlgoTuning());
        QCOMPARE(r.size(), 3);
        // A disable rate of 0.1 leaves 0.9. The second team gets its 0.85 from the "Unreliable"
        // trait instead.
        QVERIFY(near(r[0].reliability, 0.9));
        QVERIFY(near(r[1].reliability, 0.85));
        QVERIFY(near(r[0].autonomous, 10 * 0.82));
        QVERIFY(near(r[0].teleop, 30 * 0.78));
        QVERIFY(near(r[0].defenseLoss, 0.12 * 30 * 0.78));
        // The resistance trait scales the loss by 0.62: 0.12 × 10 × 0.78 × 0.62 is about 0.58
        // points.
        QVERIFY(near(r[1].defenseLoss, 0.12 * 10 * 0.78 * 0.62));
        // The defender: a third of its teleop, no loss, and disruption from the scorers' sum.
        QVERIFY(near(r[2].teleop, 20 * 0.35 * 0.78));
        QCOMPARE(r[2].defenseLoss, 0.0);
        // The 40 is the teleop of the two scorers, 30 + 10, without the defender's own 20. A
        // defender works with 0.18, a scorer in the next check with only 0.04.
        QVERIFY(near(r[2].defenseContribution, 4.0 / 5 * 0.18 * 40 * 0.78));
        QVERIFY(near(r[0].defenseContribution, 3.0 / 5 * 0.04 * 40 * 0.78));
        QCOMPARE(r[2].autoProgram, program("red", 3));
        // The loss comes off first, then skill and reliability scale what remains: (23.4 - 2.808)
        // × 1.014 × 0.9 is about 18.79.
        QVERIFY(near(r[0].adjTeleop(), (30 * 0.78 - 0.12 * 30 * 0.78) * 1.014 * 0.9));

        // Three defenders: nothing to share, nothing lost, no disruption.
        const QList<TeamStats> walls = {withRole(team("1"), "defense", 5), withRole(team("2"), "DEFENSE", 5),
                                        withRole(team("3"), "defense", 5)};
        // An empty program list is allowed and leaves each result without a program. The role
        // "DEFENSE" counts like "defense".
        for (const TeamPhaseResult &p : computePhases(walls, {}, opponents, AlgoTuning())) {
            QCOMPARE(p.defenseLoss, 0.0);
            QCOMPARE(p.defenseContribution, 0.0);
            QVERIFY(!p.autoProgram);
        }
    }

    void climb()
    {
        TeamStats c = team("1");
        c.climbRate = 1;
        c.avgClimbLevel = 3;
        c.maxClimbLevel = 3;
        c.traits = {trait("max_climb_level", "Level 3 (High Rung)"),
                    trait("climb_reliability", "Very Reliable"),
                    trait("climb_speed", "Very Fast (<5s)"),
                    trait("endgame_priority", "Always Climbs"),
                    trait("level3_capable", "Yes"),
                    trait("level2_capable", "Yes"),
                    trait("traversal_rp", "Always (50+ pts)"),
                    trait("climb_start_timing", "Early (>30s left)")};
        // Raw 3 × 10 × 0.8 × 2.0 = 48, capped at 3 × 10 × 1.5.
        QCOMPARE(computePhases({c}, {}, {}, AlgoTuning())[0].climb, 45.0);
        // A climb level of 0 caps at 0; a negative one from a hand-made override as well.
        c.traits.clear();
        // The climb rate and the average level are still high, so the raw points stay above 0 and
        // only the cap can bring the result down.
        c.maxClimbLevel = 0;
        QCOMPARE(computePhases({c}, {}, {}, AlgoTuning())[0].climb, 0.0);
        // The cap would be -2 × 10 × 1.5 = -30. It has to be held at 0, or the climb would take
        // points away from the team.
        c.maxClimbLevel = -2;
        QCOMPARE(computePhases({c}, {}, {}, AlgoTuning())[0].climb, 0.0);
    }

    void teleopNeverNegative()
    {
        TeamPhaseResult p = phase(team("1"), 5, 10);
        // A loss of 12 from 10 stops at 0. Going on to -2 would eat into the auto points and make
        // the total 3 instead of 5.
        p.defenseLoss = 12;
        QCOMPARE(p.adjTeleop(), 0.0);
        QCOMPARE(p.total(), 5.0);
    }

    void totals()
    {
        MatchPrediction m;
        m.redPhases = {phase(team("1"), 10, 20, 10), phase(team("2"), 4), phase(team("3"), 0, 0, 0)};
        m.bluePhases = {phase(team("4"), 10, 10, 0), phase(team("5"), 0), phase(team("6"), 0)};
        m.redAutoPenalty = 0.1;
        // 10 + 4 auto points with a penalty of 0.1 leave 12.6.
        QVERIFY(near(m.redAuto(), 14 * 0.9));
        QCOMPARE(m.redTeleop(), 20.0);
        QCOMPARE(m.redClimb(), 10.0);
        // The penalty is taken off the alliance sum only.
        QVERIFY(
            near(m.redPhases[0].total() + m.redPhases[1].total() + m.redPhases[2].total() - m.redTotal(), 0.1 * 14));
        QVERIFY(near(m.blueTotal(), 20));

        // +22 points for red.
        m.redAutoPenalty = 0;
        m.redPhases = {phase(team("1"), 42), phase(team("2"), 0), phase(team("3"), 0)};
        QCOMPARE(m.redTotal() - m.blueTotal(), 22.0);
        // A lead of 22 gives 1 / (1 + e^-1). Seventeen significant digits identify a double
        // exactly, so this check is stricter than a fuzzy comparison.
        QCOMPARE(QString::number(m.redWinProb(), 'g', 17), QStringLiteral("0.7310585786300049"));
        std::swap(m.redPhases, m.bluePhases);
        QCOMPARE(QString::number(m.redWinProb(), 'g', 17), QStringLiteral("0.2689414213699951"));
        m.bluePhases = m.redPhases;
        QCOMPARE(m.redWinProb(), 0.5);
    }

    void confidence_data()
    {
        QTest::addColumn<qint64>("matches");
        QTest::addColumn<double>("confidence");
        QTest::newRow("0") << qint64(0) << 0.0;
        // Confidence is matches / 48, here 12 / 48 = 0.25, and stays at 1 from 48 matches on.
        QTest::newRow("12") << qint64(12) << 0.25;
        QTest::newRow("24") << qint64(24) << 0.5;
        QTest::newRow("48") << qint64(48) << 1.0;
        QTest::newRow("60") << qint64(60) << 1.0;
    }
    void confidence()
    {
        QFETCH(qint64, matches);
        QFETCH(double, confidence);
        MatchPrediction m;
        m.totalMatchesScouted = matches;
        QCOMPARE(m.confidence(), confidence);
    }

    void tuningIsUsed()
    {
        AlgoTuning t;
        // With weights of 1 the inputs come through unchanged: 10 auto, 20 teleop, and 1 × 2 × 10
        // = 20 for the climb. A skill weight of 0 leaves just the base factor 0.93, so a built-in
        // constant used in place of the tuning would show.
        t.autoWeight = 1;
        t.teleopWeight = 1;
        t.climbWeight = 1;
        t.skillWeight = 0;
        TeamStats s = team("1", 10, 20);
        s.climbRate = 1;
        s.avgClimbLevel = 2;
        s.maxClimbLevel = 2;
        const TeamPhaseResult p = computePhases({s}, {}, {}, t)[0];
        QCOMPARE(p.autonomous, 10.0);
        QCOMPARE(p.teleop, 20.0);
        QCOMPARE(p.climb, 20.0);
        QCOMPARE(p.skill, 0.93);
    }
};

QTEST_GUILESS_MAIN(TestPredictionModel)
#include "tst_prediction_model.moc"
