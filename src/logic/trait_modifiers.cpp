/*
 * Turns a team's pit-report answers into the factors and the reliability amount that adjust its
 * projection. A table, built once on first use, maps each question id to a group and to the worth
 * of its answer texts; the group decides which field an answer moves. computeTraitModifiers starts
 * from neutral values, looks each answer up in the table and clamps only the totals. Ids and texts
 * are compared character for character, so the table must be kept in step with the form that
 * produces them.
 */
#include "logic/trait_modifiers.h"

#include <QHash>
#include <QString>
#include <initializer_list>
#include <utility>

namespace quorvel {

namespace {

// Each group feeds one field of TraitModifiers, except that climb and yesNo both feed climbMul.
// Resistance amounts are factors around 1.0; the amounts of the other groups are added.
enum class ModifierGroup { autonomous, teleop, climb, defense, resistance, reliability, yesNo };

struct Entry {
    ModifierGroup group;
    // Kept per question because the same text can be worth different amounts: "Inconsistent" is
    // -0.15 for auto_consistency but 0.0 for auto_ground_pickup.
    QHash<QString, double> values; // for yesNo: "Yes" and the amount of every other answer under ""
};

using Values = std::initializer_list<std::pair<const char16_t *, double>>;

Entry entry(ModifierGroup group, Values values)
{
    Entry e{group, {}};
    for (const auto &[text, value] : values)
        e.values.insert(QString::fromUtf16(text), value);
    return e;
}

// The answers the pit form offers and what each is worth (the form's texts, en dashes and
// degree sign included).
const QHash<QString, Entry> &table()
{
    // As a local static the hash is filled once, and references to its entries stay good because
    // nothing changes it afterwards. An id added twice would keep only the later entry.
    static const QHash<QString, Entry> t = [] {
        QHash<QString, Entry> m;
        const auto add = [&m](const char16_t *id, ModifierGroup g, Values v) { m.insert(QString::fromUtf16(id), entry(g, v)); };
        const ModifierGroup A = ModifierGroup::autonomous, T = ModifierGroup::teleop, C = ModifierGroup::climb, D = ModifierGroup::defense,
                    R = ModifierGroup::resistance, L = ModifierGroup::reliability;

        // clang-format off
        add(u"auto_consistency", A, {{u"Very Consistent", 0.15}, {u"Consistent", 0.05}, {u"Inconsistent", -0.15}, {u"Very Inconsistent", -0.28}});
        // The ranges are written with an en dash: "6–9" adds 0.1, while "6-9" with a hyphen-minus
        // is unknown and adds nothing. "No Auto" together with "Cannot" for auto_hub_scoring gives
        // 1 - 0.85 - 0.5 = -0.35, which the clamp lifts to 0.05.
        add(u"auto_fuel_scored", A, {{u"10+", 0.22}, {u"6–9", 0.1}, {u"3–5", 0.0}, {u"1–2", -0.1}, {u"Leave Only", -0.35}, {u"No Auto", -0.85}});
        add(u"auto_hub_scoring", A, {{u"Reliable", 0.1}, {u"Inconsistent", -0.05}, {u"Cannot", -0.5}});
        // An answer that is not listed here adds 0.0, just as a listed 0.0 does.
        add(u"auto_vision", A, {{u"Yes (AprilTag)", 0.08}, {u"Partial", 0.03}});
        add(u"preload_usage", A, {{u"Fully Utilized", 0.08}, {u"Mostly Utilized", 0.04}, {u"Partially Utilized", 0.0}, {u"Not Used", -0.1}});
        add(u"auto_ground_pickup", A, {{u"Reliable", 0.05}, {u"Inconsistent", 0.0}, {u"Cannot", -0.05}});
        add(u"auto_neutral_pickup", A, {{u"Reliable", 0.06}, {u"Inconsistent", 0.0}, {u"Cannot", -0.04}});
        add(u"auto_shift_impact", A, {{u"Wins Shift (high scorer)", 0.1}, {u"Moderate Impact", 0.04}, {u"Low Impact", 0.0}, {u"Minimal", -0.06}});

        // The best answers to all the teleop questions add up to 1.63, so the factor would be 2.63
        // and is cut to 2.0.
        add(u"hub_accuracy", T, {{u"Very Accurate", 0.12}, {u"Accurate", 0.06}, {u"Moderate", 0.0}, {u"Inaccurate", -0.12}});
        add(u"hub_scoring_speed", T, {{u"Very Fast", 0.1}, {u"Fast", 0.05}, {u"Moderate", 0.0}, {u"Slow", -0.08}});
        add(u"cycle_speed", T, {{u"Very Fast", 0.12}, {u"Fast", 0.06}, {u"Moderate", 0.0}, {u"Slow", -0.1}});
        add(u"throughput_rate", T, {{u"Very High", 0.12}, {u"High", 0.06}, {u"Moderate", 0.0}, {u"Low", -0.1}, {u"Very Low", -0.18}});
        add(u"fuel_per_cycle", T, {{u"Full Load", 0.1}, {u"Most of Load", 0.05}, {u"Partial Load", 0.0}, {u"Single Ball", -0.15}});
        add(u"fuel_per_minute", T, {{u"40+", 0.15}, {u"25–40", 0.05}, {u"10–25", 0.0}, {u"Under 10", -0.18}});
        add(u"score_consistency", T, {{u"Very Consistent", 0.08}, {u"Consistent", 0.03}, {u"Inconsistent", -0.1}, {u"Very Inconsistent", -0.18}});
        add(u"shoot_while_moving", T, {{u"Yes", 0.05}, {u"Somewhat", 0.02}, {u"No", 0.0}});
        add(u"hub_targeting", T, {{u"Precise (AprilTag)", 0.08}, {u"Good", 0.03}, {u"Rough", -0.04}, {u"Manual Aim Only", -0.08}});
        add(u"hub_range", T, {{u"Far Range (15+ ft)", 0.08}, {u"Mid Range (8–15 ft)", 0.03}, {u"Close Range (<8 ft)", -0.03}, {u"Point-Blank Only", -0.1}});
        add(u"intake_reliability", T, {{u"Very Reliable", 0.07}, {u"Reliable", 0.03}, {u"Inconsistent", -0.07}, {u"Unreliable", -0.14}});
        add(u"intake_jamming", T, {{u"Never Jams", 0.05}, {u"Rarely Jams", 0.02}, {u"Sometimes Jams", -0.05}, {u"Frequently Jams", -0.12}});
        add(u"bump_traversal", T, {{u"Smooth and Fast", 0.05}, {u"Can Cross", 0.0}, {u"Struggles", -0.05}, {u"Cannot Cross", -0.1}});
        add(u"trench_clearance", T, {{u"Fits Easily", 0.04}, {u"Tight Fit", 0.0}, {u"Cannot Fit Under", -0.06}});
        add(u"shift_adaptability", T, {{u"Excellent", 0.06}, {u"Good", 0.02}, {u"Moderate", 0.0}, {u"Poor", -0.08}});
        add(u"inactive_hub_play", T, {{u"Plays Defense", -0.05}, {u"Collects FUEL", 0.03}, {u"Climbs Early", 0.0}, {u"Flexible", 0.02}});
        add(u"fuel_capacity", T, {{u"Very High", 0.08}, {u"High", 0.04}, {u"Moderate", 0.0}, {u"Low", -0.06}, {u"Single Ball", -0.14}});
        add(u"turret_adjustability", T, {{u"Full 360°", 0.09}, {u"Wide Arc", 0.04}, {u"Limited Arc", -0.02}, {u"Fixed", -0.07}});
        add(u"shooter_count", T, {{u"4", 0.12}, {u"3", 0.07}, {u"2", 0.02}, {u"1", 0.0}, {u"0", -0.3}});
        add(u"passing_efficiency", T, {{u"Very Efficient", 0.04}, {u"Efficient", 0.02}, {u"Moderate", 0.0}, {u"Inefficient", -0.04}, {u"Cannot Pass", -0.06}});
        add(u"foul_tendency", T, {{u"Rarely Fouls", 0.0}, {u"Occasionally Fouls", -0.04}, {u"Frequently Fouls", -0.1}});
        add(u"no_catch_compliance", T, {{u"Always Compliant", 0.0}, {u"Borderline", -0.03}, {u"Frequent Violations", -0.09}});

        // "Cannot Climb" takes away the whole starting 1.0. Given both here and for climb_speed,
        // it makes 1 - 1 - 1 = -1, which the clamp raises to 0 if no other answer adds to it.
        add(u"max_climb_level", C, {{u"Level 3 (High Rung)", 0.25}, {u"Level 2 (Mid Rung)", 0.05}, {u"Level 1 (Low Rung)", -0.25}, {u"Cannot Climb", -1.0}});
        add(u"climb_reliability", C, {{u"Very Reliable", 0.18}, {u"Reliable", 0.07}, {u"Inconsistent", -0.2}, {u"Unreliable", -0.42}});
        add(u"climb_speed", C, {{u"Very Fast (<5s)", 0.1}, {u"Fast (5–10s)", 0.05}, {u"Moderate (10–20s)", 0.0}, {u"Slow (>20s)", -0.12}, {u"Cannot Climb", -1.0}});
        add(u"endgame_priority", C, {{u"Always Climbs", 0.12}, {u"Climbs If Possible", 0.05}, {u"Scores First Then Climbs", 0.0}, {u"Rarely Climbs", -0.25}});
        add(u"level3_capable", ModifierGroup::yesNo, {{u"Yes", 0.12}, {u"", -0.06}});
        add(u"level2_capable", ModifierGroup::yesNo, {{u"Yes", 0.06}, {u"", -0.04}});
        add(u"traversal_rp", C, {{u"Always (50+ pts)", 0.1}, {u"Usually", 0.05}, {u"Rarely", -0.05}, {u"Cannot Contribute", -0.12}});
        add(u"climb_start_timing", C, {{u"Early (>30s left)", 0.08}, {u"At Endgame (30s)", 0.0}, {u"Late (<15s)", -0.1}, {u"Does Not Climb", -0.3}});

        // Answered once each, the three defence questions give a factor between 0.41 and 1.61,
        // inside the clamp, so only repeated ids can reach its limits.
        add(u"defense_capability", D, {{u"Excellent", 0.35}, {u"Good", 0.18}, {u"Moderate", 0.0}, {u"Poor", -0.18}, {u"None", -0.35}});
        add(u"pushing_power", D, {{u"Very Strong", 0.18}, {u"Strong", 0.09}, {u"Moderate", 0.0}, {u"Weak", -0.12}});
        add(u"drive_speed", D, {{u"Very Fast", 0.08}, {u"Fast", 0.04}, {u"Moderate", 0.0}, {u"Slow", -0.06}, {u"Very Slow", -0.12}});

        // These are factors on the teleop lost to defence, so a better answer is a smaller number.
        // The best pair gives 0.62 * 0.7 = 0.434 and the worst 1.22 * 1.4 = 1.708.
        add(u"defense_resistance", R, {{u"Excellent", 0.62}, {u"Good", 0.82}, {u"Moderate", 1.0}, {u"Poor", 1.22}});
        add(u"scoring_vs_defense", R, {{u"Excellent", 0.7}, {u"Good", 0.85}, {u"Struggles", 1.15}, {u"Cannot", 1.4}});

        // These amounts are added to 0.0, not to 1.0. The best four sum to 0.13 and are cut to
        // 0.1; the worst four sum to -0.41 and are raised to -0.3.
        add(u"mech_reliability", L, {{u"Very Reliable", 0.05}, {u"Reliable", 0.0}, {u"Some Issues", -0.05}, {u"Unreliable", -0.15}});
        add(u"battery_life", L, {{u"Full Match", 0.03}, {u"Good", 0.0}, {u"Moderate", -0.05}, {u"Drains Early", -0.12}});
        add(u"build_quality", L, {{u"Excellent", 0.03}, {u"Good", 0.0}, {u"Moderate", -0.03}, {u"Poor", -0.08}});
        add(u"electrical_quality", L, {{u"Excellent", 0.02}, {u"Good", 0.0}, {u"Moderate", -0.02}, {u"Poor", -0.06}});
        // clang-format on
        return m;
    }();
    return t;
}

double clamped(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

} // namespace

TraitModifiers computeTraitModifiers(const QList<RobotTrait> &traits)
{
    TraitModifiers m;
    if (traits.isEmpty())
        return m;
    const QHash<QString, Entry> &t = table();
    for (const RobotTrait &trait : traits) {
        const auto found = t.constFind(trait.templateId);
        if (found == t.constEnd())
            continue;
        const Entry &e = *found;
        switch (e.group) {
        case ModifierGroup::autonomous: m.autoMul += e.values.value(trait.value, 0.0); break;
        case ModifierGroup::teleop: m.teleopMul += e.values.value(trait.value, 0.0); break;
        case ModifierGroup::climb: m.climbMul += e.values.value(trait.value, 0.0); break;
        case ModifierGroup::defense: m.defenseMul += e.values.value(trait.value, 0.0); break;
        case ModifierGroup::reliability: m.reliabilityAdd += e.values.value(trait.value, 0.0); break;
        // The fallback must be 1.0 in a product: 0.0 for an unknown answer would wipe out the
        // other factor and leave the clamp's floor of 0.4.
        case ModifierGroup::resistance: m.defenseResistance *= e.values.value(trait.value, 1.0); break;
        case ModifierGroup::yesNo:
            // Any answer but the exact "Yes" takes the other amount, so even an unexpected text
            // moves the climb factor here, unlike in the other groups.
            m.climbMul +=
                trait.value == QLatin1String("Yes") ? e.values.value(QStringLiteral("Yes")) : e.values.value(QString());
            break;
        }
    }
    // Clamping waits until every answer is counted, since cutting after each step would make the
    // result depend on the order of the answers. Auto and teleop keep a floor of 0.05, while climb
    // and defence may drop to 0.
    m.autoMul = clamped(m.autoMul, 0.05, 2.0);
    m.teleopMul = clamped(m.teleopMul, 0.05, 2.0);
    m.climbMul = clamped(m.climbMul, 0.0, 2.0);
    m.defenseMul = clamped(m.defenseMul, 0.0, 2.0);
    m.defenseResistance = clamped(m.defenseResistance, 0.4, 1.8);
    m.reliabilityAdd = clamped(m.reliabilityAdd, -0.3, 0.1);
    return m;
}

} // namespace quorvel
