#include "logic/prediction_risks.h"

#include "engine_fixtures.h"

#include <QTest>

using namespace quorvel;
using test::program;
using test::team;
using test::trait;

namespace {

using Risks = QList<RiskFactor>;

// Risks of one red team among plain teammates and opponents, without autonomous conflicts.
Risks risksOf(const TeamStats &t)
{
    return buildRisks({t, team("2"), team("3")}, {team("4"), team("5"), team("6")}, {}, {});
}

QStringList titles(const Risks &risks)
{
    QStringList out;
    for (const RiskFactor &r : risks)
        out << riskLevelName(r.level) + QStringLiteral(": ") + r.title;
    return out;
}

AutoAssignmentResult autos(QList<AutoConflict> conflicts, QList<AutoProgram> programs = {})
{
    return AutoAssignmentResult{std::move(programs), std::move(conflicts), 0.0};
}

} // namespace

class TestPredictionRisks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void disableRate()
    {
        TeamStats t = team("254");
        t.expectedScore = 42;
        t.disableRate = 0.3;
        QCOMPARE(risksOf(t),
                 (Risks{{RiskLevel::critical, "High Disable Rate — Team 254",
                         "30% of matches disabled. Contributes 30% chance of zero contribution."}}));
        t.disableRate = 0.15;
        QCOMPARE(risksOf(t),
                 (Risks{{RiskLevel::high, "Elevated Disable Rate — Team 254",
                         "15% disable rate may cost the alliance ~6.3 pts on average."}}));
        t.disableRate = 0.149;
        QVERIFY(risksOf(t).isEmpty());
    }

    void matchData_data()
    {
        QTest::addColumn<qint64>("matches");
        QTest::addColumn<QStringList>("details");
        QTest::newRow("none") << qint64(0)
                              << QStringList{"Only pit report available. Score estimates are rough projections."};
        QTest::newRow("one") << qint64(1)
                             << QStringList{"Only 1 match scouted. Prediction accuracy is lower than average."};
        QTest::newRow("two") << qint64(2)
                             << QStringList{"Only 2 matches scouted. Prediction accuracy is lower than average."};
        QTest::newRow("three")
            << qint64(3)
            << QStringList{
                   "Capable of L3 but only succeeds 33% of the time. Expected climb points are discounted accordingly.",
                   "Avg driver skill 1.9/5. Applied a skill penalty to teleop and climb projections."};
    }
    void matchData()
    {
        QFETCH(qint64, matches);
        QFETCH(QStringList, details);
        // A weak climber and driver: rules 3 and 4 wait for three matches.
        TeamStats t = team("118", 10, 30, matches);
        t.maxClimbLevel = 3;
        t.climbRate = 1.0 / 3;
        t.avgDriverSkill = 1.94;
        QStringList got;
        for (const RiskFactor &r : risksOf(t))
            got << r.detail;
        QCOMPARE(got, details);
    }

    void climbNeedsLevelTwo()
    {
        TeamStats t = team("1");
        t.maxClimbLevel = 1;
        t.climbRate = 0;
        QVERIFY(risksOf(t).isEmpty());
    }

    void pitAnswers()
    {
        TeamStats t = team("971");
        t.traits = {trait("mech_reliability", "Some Issues"), trait("battery_life", "Drains Early"),
                    trait("foul_tendency", "Occasionally Fouls"), trait("no_catch_compliance", "Frequent Violations"),
                    trait("auto_consistency", "Very Inconsistent"), trait("climb_reliability", "Unreliable"),
                    trait("max_climb_level", "Level 2 (Mid Rung)"), trait("shift_adaptability", "Poor"),
                    // Only the first answer to a question counts.
                    trait("mech_reliability", "Unreliable")};
        // Sorted: high first, then medium in rule order, then low.
        QCOMPARE(titles(risksOf(t)),
                 (QStringList{"high: G408 Violation Risk — Team 971", "medium: Mechanical Issues Reported — Team 971",
                              "medium: Battery Drain Risk — Team 971", "medium: Very Inconsistent Auto — Team 971",
                              "medium: Unreliable Climb — Team 971", "medium: Poor SHIFT Adaptability — Team 971",
                              "low: Occasional Fouls — Team 971"}));
        t.traits = {trait("mech_reliability", "Unreliable"), trait("foul_tendency", "Frequently Fouls"),
                    trait("no_catch_compliance", "Borderline"), trait("climb_reliability", "Unreliable"),
                    trait("max_climb_level", "Cannot Climb")};
        QCOMPARE(titles(risksOf(t)),
                 (QStringList{"high: Unreliable Mechanism — Team 971", "high: High Foul Tendency — Team 971",
                              "low: Borderline G408 Compliance — Team 971", "low: No Climb Capability — Team 971"}));
        // Unreliable climbing without a level answer: no climb risk.
        t.traits = {trait("climb_reliability", "Unreliable")};
        QVERIFY(risksOf(t).isEmpty());
    }

    void conflicts_data()
    {
        QTest::addColumn<double>("severity");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("percent");
        QTest::newRow("1.0") << 1.0 << "critical"
                             << "7";
        QTest::newRow("0.55 + 0.15") << 0.55 + 0.15 << "critical"
                                     << "5";
        QTest::newRow("0.65") << 0.65 << "high"
                              << "5";
        QTest::newRow("0.55") << 0.55 << "high"
                              << "4";
        QTest::newRow("0.18 + 0.15") << 0.18 + 0.15 << "medium"
                                     << "2";
        QTest::newRow("0.18") << 0.18 << "medium"
                              << "1";
    }
    void conflicts()
    {
        QFETCH(double, severity);
        QFETCH(QString, level);
        QFETCH(QString, percent);
        const AutoConflict c{"254", "1678", "Left Middle", "Flexible", 2, 3, severity};
        const Risks risks =
            buildRisks({team("254"), team("1678"), team("3")}, {team("4"), team("5"), team("6")}, autos({c}), {});
        QCOMPARE(risks.size(), 1);
        QCOMPARE(riskLevelName(risks[0].level), level);
        QCOMPARE(risks[0].title, QStringLiteral("Auto Collision — Teams 254 & 1678"));
        QCOMPARE(
            risks[0].detail,
            QStringLiteral("1 apart (2 vs 3). Target zones: Left Middle / Flexible. Estimated auto score reduced by ")
                + percent + "%.");
    }

    void allianceRules()
    {
        TeamStats d1 = team("1"), d2 = team("2"), d3 = team("3");
        d1.preferredRole = "defense";
        d2.preferredRole = "Defense";
        // One defender: nothing; two: heavy defence.
        QVERIFY(buildRisks({d1, d3, team("7")}, {team("4"), team("5"), team("6")}, {}, {}).isEmpty());
        Risks r = buildRisks({d1, d2, d3}, {team("4"), team("5"), team("6")}, {}, {});
        QCOMPARE(
            r,
            (Risks{{RiskLevel::high, "Heavy Defense Alliance",
                    "2 of 3 robots are primarily defenders. Offensive scoring capacity is significantly reduced."}}));

        // Midline crossers on both sides; one side alone gives nothing.
        const AutoProgram crosser = program("red", 0, "flexible", true, 0, true);
        const AutoProgram stays = program("red", 0);
        const QList<TeamStats> plain = {team("1"), team("2"), team("3")};
        r = buildRisks(plain, plain, autos({}, {crosser, stays, stays}), autos({}, {crosser, crosser, stays}));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].title, QStringLiteral("Cross-Alliance Midline Conflict"));
        QCOMPARE(r[0].detail,
                 QStringLiteral(
                     "1 red robot and 2 blue robots plan to cross the midline during auto. Head-on collisions may "
                     "disrupt both alliances' auto routines."));
        QVERIFY(buildRisks(plain, plain, autos({}, {crosser, crosser, crosser}), autos({}, {stays, stays, stays}))
                    .isEmpty());
    }

    void orderOfTheList()
    {
        // Appended: red team, red conflicts, red defence, blue ..., cross-alliance; then by level,
        // equal levels in that order.
        TeamStats r1 = team("11", 10, 30, 1);
        r1.disableRate = 0.35;
        TeamStats b1 = team("21");
        b1.disableRate = 0.4;
        TeamStats b2 = team("22");
        b2.traits = {trait("mech_reliability", "Unreliable")};
        const AutoConflict c{"11", "12", "Flexible", "Flexible", 0, 0, 1.0};
        const Risks r = buildRisks({r1, team("12"), team("13")}, {b1, b2, team("23")}, autos({c}), {});
        QCOMPARE(titles(r),
                 (QStringList{"critical: High Disable Rate — Team 11", "critical: Auto Collision — Teams 11 & 12",
                              "critical: High Disable Rate — Team 21", "high: Unreliable Mechanism — Team 22",
                              "low: Limited Match Data — Team 11"}));
    }
};

QTEST_GUILESS_MAIN(TestPredictionRisks)
#include "tst_prediction_risks.moc"
