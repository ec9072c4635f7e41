/*
 * Checks computeTraitModifiers(), which turns a list of trait answers into five factors and one
 * reliability sum. table() runs it over hand-picked lists, so its rows fix the weights, the bounds
 * and the effect of answers that are not listed. everyIdCounts() goes for breadth instead: it
 * gives each id alone with one answer and just asks that the result leaves neutral. The table
 * compares through near(), which takes up rounding, while the breadth check uses plain inequality.
 */
#include "logic/trait_modifiers.h"

#include "engine_fixtures.h"

#include <QTest>

using namespace quorvel;
using test::trait;

namespace {

using Traits = QList<RobotTrait>;

// Field by field with a tolerance for the sums' last bits.
bool near(const TraitModifiers &a, const TraitModifiers &b)
{
    // Weights are combined in floating point, so a product such as 1.22 * 1.4 need not equal the
    // literal 1.708 bit for bit. A NaN makes the comparison false and therefore fails the row.
    const auto eq = [](double x, double y) { return std::abs(x - y) < 1e-12; };
    // A field added to TraitModifiers has to be added here and to mods() too, or table() passes
    // without looking at it.
    return eq(a.autoMul, b.autoMul) && eq(a.teleopMul, b.teleopMul) && eq(a.climbMul, b.climbMul)
        && eq(a.defenseMul, b.defenseMul) && eq(a.defenseResistance, b.defenseResistance)
        && eq(a.reliabilityAdd, b.reliabilityAdd);
}

// The braces fill the members by position, and all six are doubles, so a changed member order
// would swap values without a compile error. Neutral is 1 for the first five and 0 for the last.
TraitModifiers mods(double a, double t, double c, double d, double r, double rel)
{
    return TraitModifiers{a, t, c, d, r, rel};
}

} // namespace

// The macro specialises a Qt template, so it stands outside every namespace and spells out the
// qualified type.
Q_DECLARE_METATYPE(quorvel::TraitModifiers)

class TestTraitModifiers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before table(), which is then called once per row; column names and types must match
    // its QFETCH lines.
    void table_data()
    {
        QTest::addColumn<Traits>("traits");
        QTest::addColumn<TraitModifiers>("expected");
        const TraitModifiers neutral;
        QTest::newRow("empty") << Traits{} << neutral;
        QTest::newRow("unknown ids") << Traits{trait("wheel_colour", "Red"), trait("", "Yes")} << neutral;
        // A known id with an answer it does not list is neutral too. The level3_capable and
        // level2_capable rows further down behave differently.
        QTest::newRow("unlisted answers") << Traits{trait("auto_vision", "No"), trait("hub_accuracy", "Pretty good"),
                                                    trait("defense_resistance", "Unknown")}
                                          << neutral;
        // The clamp keeps the climb factor from going negative when two answers both say that the
        // robot cannot climb.
        QTest::newRow("cannot climb twice: clamped to 0")
            << Traits{trait("max_climb_level", "Cannot Climb"), trait("climb_speed", "Cannot Climb")}
            << mods(1, 1, 0.0, 1, 1, 0);
        QTest::newRow("no auto: clamped to 0.05, not 0")
            << Traits{trait("auto_fuel_scored", "No Auto"), trait("auto_hub_scoring", "Cannot")}
            << mods(0.05, 1, 1, 1, 1, 0);
        // Upper bound of the climb factor: these answers come to 2.01 and are held at 2.0. A
        // changed weight goes unnoticed here as long as the total stays at 2.0 or more.
        QTest::newRow("best climb answers: 2.01 clamped") << Traits{trait("max_climb_level", "Level 3 (High Rung)"),
                                                                    trait("climb_reliability", "Very Reliable"),
                                                                    trait("climb_speed", "Very Fast (<5s)"),
                                                                    trait("endgame_priority", "Always Climbs"),
                                                                    trait("level3_capable", "Yes"),
                                                                    trait("level2_capable", "Yes"),
                                                                    trait("traversal_rp", "Always (50+ pts)"),
                                                                    trait("climb_start_timing", "Early (>30s left)")}
                                                          << mods(1, 1, 2.0, 1, 1, 0);
        // Resistance weights multiply. Together with the 2.08376 of the row that lists Poor twice,
        // they come out as 1.22 for Poor and 1.4 for Cannot: 1.22 * 1.4 = 1.708.
        QTest::newRow("poor resistance, cannot score")
            << Traits{trait("defense_resistance", "Poor"), trait("scoring_vs_defense", "Cannot")}
            << mods(1, 1, 1, 1, 1.708, 0);
        QTest::newRow("excellent resistance twice")
            << Traits{trait("defense_resistance", "Excellent"), trait("scoring_vs_defense", "Excellent")}
            << mods(1, 1, 1, 1, 0.434, 0);
        // Duplicates are not removed: 1.22 * 1.22 * 1.4 = 2.08376, which is above the ceiling of
        // 1.8.
        QTest::newRow("an id twice counts twice: 2.08376 clamped")
            << Traits{trait("defense_resistance", "Poor"), trait("defense_resistance", "Poor"),
                      trait("scoring_vs_defense", "Cannot")}
            << mods(1, 1, 1, 1, 1.8, 0);
        // Reliability is a sum around 0, not a factor, and its bounds are not symmetric: 0.1 at
        // the top, -0.3 at the bottom in the next row.
        QTest::newRow("best reliability: 0.13 clamped")
            << Traits{trait("mech_reliability", "Very Reliable"), trait("battery_life", "Full Match"),
                      trait("build_quality", "Excellent"), trait("electrical_quality", "Excellent")}
            << mods(1, 1, 1, 1, 1, 0.1);
        QTest::newRow("worst reliability: -0.41 clamped")
            << Traits{trait("mech_reliability", "Unreliable"), trait("battery_life", "Drains Early"),
                      trait("build_quality", "Poor"), trait("electrical_quality", "Poor")}
            << mods(1, 1, 1, 1, 1, -0.3);
        // The lower-case text is not taken for Yes, and it is not neutral either: it lowers climb
        // to 0.94. The next row does the same for level2_capable with 0.96, whereas a trait left
        // out of the list changes nothing.
        QTest::newRow("level3 answered yes in lower case")
            << Traits{trait("level3_capable", "yes")} << mods(1, 1, 0.94, 1, 1, 0);
        QTest::newRow("level2 left empty") << Traits{trait("level2_capable", "")} << mods(1, 1, 0.96, 1, 1, 0);
        // The texts with an en dash and a degree sign match only as written.
        QTest::newRow("en dash and degree sign") << Traits{trait("auto_fuel_scored", QStringLiteral("6–9")),
                                                           trait("turret_adjustability", QStringLiteral("Full 360°")),
                                                           trait("hub_range", "Mid Range (8-15 ft)")}
                                                 << mods(1.1, 1.09, 1, 1, 1, 0);
        // One answer per field, so each expected number is that answer's own weight: Consistent
        // gives auto 1.05, Slow teleop 0.9, Usually climb 1.05, Excellent defence 1.35, Good
        // resistance 0.85 and Moderate reliability -0.05.
        QTest::newRow("one answer of each group")
            << Traits{trait("auto_consistency", "Consistent"), trait("cycle_speed", "Slow"),
                      trait("traversal_rp", "Usually"),        trait("defense_capability", "Excellent"),
                      trait("scoring_vs_defense", "Good"),     trait("battery_life", "Moderate")}
            << mods(1.05, 0.9, 1.05, 1.35, 0.85, -0.05);
        QTest::newRow("defence floors at 0")
            << Traits{trait("defense_capability", "None"), trait("pushing_power", "Weak"),
                      trait("drive_speed", "Very Slow"), trait("defense_capability", "None"),
                      trait("defense_capability", "None")}
            << mods(1, 1, 1, 0.0, 1, 0);
    }
    void table()
    {
        QFETCH(Traits, traits);
        QFETCH(TraitModifiers, expected);
        const TraitModifiers m = computeTraitModifiers(traits);
        // On failure the message lists the six computed values in the order of mods(), which shows
        // the field that is off.
        QVERIFY2(near(m, expected),
                 qPrintable(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                .arg(m.autoMul)
                                .arg(m.teleopMul)
                                .arg(m.climbMul)
                                .arg(m.defenseMul)
                                .arg(m.defenseResistance)
                                .arg(m.reliabilityAdd)));
    }

    // Every one of the 47 ids moves its factor with at least one answer.
    void everyIdCounts()
    {
        // ids and answers are parallel lists: answers[i] is given to ids[i], so an entry added,
        // removed or moved in one needs the same change in the other. The third pair, for example,
        // is auto_hub_scoring with Cannot.
        const QStringList ids = {"auto_consistency",    "auto_fuel_scored",     "auto_hub_scoring",
                                 "auto_vision",         "preload_usage",        "auto_ground_pickup",
                                 "auto_neutral_pickup", "auto_shift_impact",    "hub_accuracy",
                                 "hub_scoring_speed",   "cycle_speed",          "throughput_rate",
                                 "fuel_per_cycle",      "fuel_per_minute",      "score_consistency",
                                 "shoot_while_moving",  "hub_targeting",        "hub_range",
                                 "intake_reliability",  "intake_jamming",       "bump_traversal",
                                 "trench_clearance",    "shift_adaptability",   "inactive_hub_play",
                                 "fuel_capacity",       "turret_adjustability", "shooter_count",
                                 "passing_efficiency",  "foul_tendency",        "no_catch_compliance",
                                 "max_climb_level",     "climb_reliability",    "climb_speed",
                                 "endgame_priority",    "level3_capable",       "level2_capable",
                                 "traversal_rp",        "climb_start_timing",   "defense_capability",
                                 "pushing_power",       "drive_speed",          "defense_resistance",
                                 "scoring_vs_defense",  "mech_reliability",     "battery_life",
                                 "build_quality",       "electrical_quality"};
        QCOMPARE(ids.size(), 47);
        // An answer each id lists with a value other than 0 (or 1.0 for the factors).
        const QStringList answers = {"Inconsistent",
                                     "10+",
                                     "Cannot",
                                     "Partial",
                                     "Not Used",
                                     "Reliable",
                                     "Reliable",
                                     "Minimal",
                                     "Accurate",
                                     "Slow",
                                     "Fast",
                                     "Low",
                                     "Single Ball",
                                     "40+",
                                     "Consistent",
                                     "Yes",
                                     "Good",
                                     "Point-Blank Only",
                                     "Unreliable",
                                     "Never Jams",
                                     "Struggles",
                                     "Fits Easily",
                                     "Excellent",
                                     "Collects FUEL",
                                     "High",
                                     "Fixed",
                                     "0",
                                     "Cannot Pass",
                                     "Frequently Fouls",
                                     "Borderline",
                                     "Level 2 (Mid Rung)",
                                     "Reliable",
                                     "Slow (>20s)",
                                     "Rarely Climbs",
                                     "No",
                                     "Yes",
                                     "Rarely",
                                     "Late (<15s)",
                                     "Good",
                                     "Strong",
                                     "Fast",
                                     "Good",
                                     "Struggles",
                                     "Some Issues",
                                     "Moderate",
                                     "Moderate",
                                     "Poor"};
        // Has to come before the loop, which indexes answers with positions from ids; on a
        // mismatch QCOMPARE returns from the test here.
        QCOMPARE(answers.size(), ids.size());
        // Each id is run alone, so another trait cannot hide one that has no effect. The id itself
        // is the failure message.
        for (qsizetype i = 0; i < ids.size(); ++i)
            QVERIFY2(computeTraitModifiers({trait(ids[i], answers[i])}) != TraitModifiers(), qPrintable(ids[i]));
    }
};

QTEST_GUILESS_MAIN(TestTraitModifiers)
#include "tst_trait_modifiers.moc"
