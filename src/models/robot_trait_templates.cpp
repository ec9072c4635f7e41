/*
 * Holds the fixed catalogue of robot traits and the look-ups over it, plus the target ids and
 * labels of autonomous programs. The texts sit in a constant table; the first call to
 * robotTraitTemplates() turns them into RobotTraitTemplate objects, and the category list and the
 * id index are derived from that list on their own first use. The index holds positions in the
 * list, so the list must not change once built. A trait with an unknown id still gets an entry,
 * made by RobotTraitTemplate::substitute.
 */
#include "models/robot_trait_templates.h"

#include <iterator>

namespace quorvel {

namespace {

// One catalogue row as plain pointers to string literals, so the table can be constexpr and is
// ready without any start-up code; buildCatalogue() makes the QString form. The texts are UTF-16
// because some hold characters that Latin-1 lacks, such as the long dash in the shooting ranges.
struct EntryText {
    // Categories are told apart by this exact text, so another spelling or case in one row would
    // add a category to robotTraitCategories().
    const char16_t *category;
    const char16_t *id;
    // Neither stored in a trait nor used for look-up, so its wording can change without affecting
    // saved reports.
    const char16_t *label;
    // A trait stores the chosen text itself, not its position. Reordering the choices therefore
    // leaves saved answers valid, while rewording one leaves older answers that match no choice.
    // Six is the most a row uses now (auto_fuel_scored fills every place); a row with seven will
    // not compile until this bound is raised.
    const char16_t *values[6]; // unused places are null
};

// The catalogue, in its fixed order.
// clang-format off
constexpr EntryText kCatalogue[] = {
    // Intake: 15 traits, catalogue positions 1 to 15
    {u"Intake", u"intake_power", u"Intake Power",
     {u"Very Powerful", u"Powerful", u"Moderate", u"Weak", u"Very Weak"}},
    {u"Intake", u"intake_reliability", u"Intake Reliability",
     {u"Very Reliable", u"Reliable", u"Inconsistent", u"Unreliable"}},
    {u"Intake", u"intake_speed", u"Intake Speed",
     {u"Very Fast", u"Fast", u"Moderate", u"Slow", u"Very Slow"}},
    {u"Intake", u"ground_intake", u"Ground (Floor) Pickup",
     {u"Excellent", u"Good", u"Moderate", u"Poor", u"Cannot"}},
    {u"Intake", u"depot_intake", u"DEPOT Collection",
     {u"Excellent", u"Good", u"Moderate", u"Poor", u"Cannot"}},
    {u"Intake", u"chute_intake", u"OUTPOST Chute Pickup",
     {u"Excellent", u"Good", u"Moderate", u"Poor", u"Cannot"}},
    {u"Intake", u"corral_intake", u"OUTPOST Corral Pickup",
     {u"Excellent", u"Good", u"Moderate", u"Poor", u"Cannot"}},
    {u"Intake", u"fuel_capacity", u"FUEL Carry Capacity",
     {u"Very High", u"High", u"Moderate", u"Low", u"Single Ball"}},
    {u"Intake", u"intake_jamming", u"Jam Frequency",
     {u"Never Jams", u"Rarely Jams", u"Sometimes Jams", u"Frequently Jams"}},
    {u"Intake", u"misfeed_recovery", u"Misfeed Recovery",
     {u"Fast Recovery", u"Slow Recovery", u"Requires Manual Reset"}},
    {u"Intake", u"bump_traversal", u"BUMP Traversal",
     {u"Smooth and Fast", u"Can Cross", u"Struggles", u"Cannot Cross"}},
    {u"Intake", u"trench_clearance", u"TRENCH Clearance",
     {u"Fits Easily", u"Tight Fit", u"Cannot Fit Under"}},
    {u"Intake", u"neutral_pickup", u"Neutral Zone Pickup",
     {u"Excellent", u"Good", u"Moderate", u"Poor", u"Cannot"}},
    {u"Intake", u"intake_width", u"Intake Width",
     {u"Very Wide", u"Wide", u"Narrow", u"Single Ball Only"}},
    {u"Intake", u"preload_usage", u"Pre-Load Utilization",
     {u"Fully Utilized", u"Mostly Utilized", u"Partially Utilized", u"Not Used"}},
    // Scoring: 19 traits, catalogue positions 16 to 34
    {u"Scoring", u"hub_accuracy", u"HUB Accuracy",
     {u"Very Accurate", u"Accurate", u"Moderate", u"Inaccurate"}},
    {u"Scoring", u"hub_scoring_speed", u"HUB Scoring Speed",
     {u"Very Fast", u"Fast", u"Moderate", u"Slow"}},
    {u"Scoring", u"hub_range", u"HUB Shooting Range",
     {u"Far Range (15+ ft)", u"Mid Range (8–15 ft)", u"Close Range (<8 ft)", u"Point-Blank Only"}},
    {u"Scoring", u"cycle_speed", u"Cycle Speed",
     {u"Very Fast", u"Fast", u"Moderate", u"Slow"}},
    {u"Scoring", u"fuel_per_cycle", u"FUEL Per Cycle",
     {u"Full Load", u"Most of Load", u"Partial Load", u"Single Ball"}},
    {u"Scoring", u"shoot_while_moving", u"Shoot While Moving",
     {u"Yes", u"Somewhat", u"No"}},
    {u"Scoring", u"score_consistency", u"Scoring Consistency",
     {u"Very Consistent", u"Consistent", u"Inconsistent", u"Very Inconsistent"}},
    {u"Scoring", u"scoring_position", u"Preferred Scoring Position",
     {u"Flexible", u"Center Front of HUB", u"Angled Approach", u"Close Only"}},
    {u"Scoring", u"throughput_rate", u"Through-Put Rate",
     {u"Very High", u"High", u"Moderate", u"Low", u"Very Low"}},
    {u"Scoring", u"passing_efficiency", u"Passing Efficiency",
     {u"Very Efficient", u"Efficient", u"Moderate", u"Inefficient", u"Cannot Pass"}},
    {u"Scoring", u"fuel_per_minute", u"FUEL Per Minute",
     {u"40+", u"25–40", u"10–25", u"Under 10"}},
    {u"Scoring", u"scoring_vs_defense", u"Scoring Under Defense",
     {u"Excellent", u"Good", u"Struggles", u"Cannot"}},
    {u"Scoring", u"inactive_hub_play", u"Inactive HUB Strategy",
     {u"Plays Defense", u"Collects FUEL", u"Climbs Early", u"Flexible"}},
    {u"Scoring", u"shift_adaptability", u"SHIFT Adaptability",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Scoring", u"energized_rp", u"ENERGIZED RP Contribution",
     {u"High (30+ FUEL)", u"Moderate (15–30)", u"Low (<15)", u"Cannot Contribute"}},
    {u"Scoring", u"supercharged_rp", u"SUPERCHARGED RP Push",
     {u"Can Cap (50+ FUEL)", u"High Contributor", u"Low Contributor", u"Cannot Contribute"}},
    {u"Scoring", u"hub_targeting", u"HUB Opening Targeting",
     {u"Precise (AprilTag)", u"Good", u"Rough", u"Manual Aim Only"}},
    {u"Scoring", u"turret_adjustability", u"Turret Adjustability",
     {u"Full 360°", u"Wide Arc", u"Limited Arc", u"Fixed"}},
    {u"Scoring", u"shooter_count", u"Shooter Count",
     {u"4", u"3", u"2", u"1", u"0"}},
    // Drive: 14 traits, catalogue positions 35 to 48
    {u"Drive", u"drive_speed", u"Drive Speed",
     {u"Very Fast", u"Fast", u"Moderate", u"Slow", u"Very Slow"}},
    {u"Drive", u"drive_agility", u"Drive Agility",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Drive", u"acceleration", u"Acceleration",
     {u"Very Fast", u"Fast", u"Moderate", u"Slow"}},
    {u"Drive", u"defense_capability", u"Defense Capability",
     {u"Excellent", u"Good", u"Moderate", u"Poor", u"None"}},
    {u"Drive", u"pushing_power", u"Pushing Power",
     {u"Very Strong", u"Strong", u"Moderate", u"Weak"}},
    {u"Drive", u"defense_resistance", u"Defense Resistance",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Drive", u"field_awareness", u"Field Awareness",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Drive", u"traffic_navigation", u"Traffic Navigation",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Drive", u"tipping_risk", u"Tipping Risk",
     {u"Very Stable", u"Stable", u"Some Risk", u"High Risk"}},
    {u"Drive", u"swerve_quality", u"Swerve Drive Quality",
     {u"Excellent", u"Good", u"Moderate", u"Poor", u"N/A"}},
    {u"Drive", u"driver_experience", u"Driver Experience",
     {u"Veteran (3+ yrs)", u"Experienced (1–2 yrs)", u"Rookie"}},
    {u"Drive", u"driver_skill", u"Driver Skill Level",
     {u"Expert", u"Proficient", u"Developing", u"Beginner"}},
    {u"Drive", u"defense_role", u"Defense Specialization",
     {u"Dedicated Defender", u"Opportunistic", u"Not a Defender"}},
    {u"Drive", u"foul_tendency", u"Foul Tendency",
     {u"Rarely Fouls", u"Occasionally Fouls", u"Frequently Fouls"}},
    // Climb: 15 traits, catalogue positions 49 to 63
    {u"Climb", u"max_climb_level", u"Max Climb Level",
     {u"Level 3 (High Rung)", u"Level 2 (Mid Rung)", u"Level 1 (Low Rung)", u"Cannot Climb"}},
    {u"Climb", u"climb_speed", u"Climb Speed",
     {u"Very Fast (<5s)", u"Fast (5–10s)", u"Moderate (10–20s)", u"Slow (>20s)", u"Cannot Climb"}},
    {u"Climb", u"climb_reliability", u"Climb Reliability",
     {u"Very Reliable", u"Reliable", u"Inconsistent", u"Unreliable"}},
    {u"Climb", u"climb_mechanism", u"Climb Mechanism",
     {u"Hook / Rung Grab", u"Arm / Elevator", u"Telescoping", u"Other"}},
    {u"Climb", u"auto_climb_l1", u"Auto Level 1 Climb",
     {u"Reliable", u"Inconsistent", u"Cannot"}},
    {u"Climb", u"traversal_rp", u"TRAVERSAL RP Capable",
     {u"Always (50+ pts)", u"Usually", u"Rarely", u"Cannot Contribute"}},
    {u"Climb", u"climb_stability", u"Rung Stability",
     {u"Very Stable", u"Stable", u"Somewhat Stable", u"Unstable"}},
    {u"Climb", u"endgame_priority", u"Endgame Priority",
     {u"Always Climbs", u"Climbs If Possible", u"Scores First Then Climbs", u"Rarely Climbs"}},
    {u"Climb", u"climb_start_timing", u"Climb Start Timing",
     {u"Early (>30s left)", u"At Endgame (30s)", u"Late (<15s)", u"Does Not Climb"}},
    {u"Climb", u"rung_targeting", u"Rung Targeting",
     {u"Targets Any Rung", u"Needs Specific Rung", u"Fixed Position Only"}},
    {u"Climb", u"level3_capable", u"Level 3 Capable",
     {u"Yes", u"No"}},
    {u"Climb", u"level2_capable", u"Level 2 Capable",
     {u"Yes", u"No"}},
    {u"Climb", u"multi_robot_assist", u"Multi-Robot Climb Assist",
     {u"Yes", u"No"}},
    {u"Climb", u"climb_after_score", u"Transition to Climb",
     {u"Fast Transition", u"Needs Setup Time", u"Slow Transition", u"Cannot Transition"}},
    {u"Climb", u"tower_rp_contrib", u"TOWER Points Contribution",
     {u"30 pts (L3)", u"20 pts (L2)", u"10 pts (L1)", u"None"}},
    // Autonomous: 14 traits, catalogue positions 64 to 77
    {u"Autonomous", u"auto_consistency", u"Auto Consistency",
     {u"Very Consistent", u"Consistent", u"Inconsistent", u"Very Inconsistent"}},
    {u"Autonomous", u"auto_fuel_scored", u"Auto FUEL Scored",
     {u"10+", u"6–9", u"3–5", u"1–2", u"Leave Only", u"No Auto"}},
    {u"Autonomous", u"auto_paths", u"Number of Auto Paths",
     {u"5+", u"3–4", u"2", u"1"}},
    {u"Autonomous", u"auto_leaves_zone", u"Leaves Starting Zone",
     {u"Always", u"Usually", u"Sometimes", u"Never"}},
    {u"Autonomous", u"auto_adaptability", u"Auto Adaptability",
     {u"Fully Adaptive", u"Some Flexibility", u"Fixed Path"}},
    {u"Autonomous", u"auto_vision", u"Vision-Assisted Auto",
     {u"Yes (AprilTag)", u"Partial", u"No"}},
    {u"Autonomous", u"auto_start_pos", u"Preferred Auto Start",
     {u"Any Position", u"Left", u"Center", u"Right"}},
    {u"Autonomous", u"auto_ground_pickup", u"Auto Ground Pickup",
     {u"Reliable", u"Inconsistent", u"Cannot"}},
    {u"Autonomous", u"auto_depot_pickup", u"Auto DEPOT Pickup",
     {u"Reliable", u"Inconsistent", u"Cannot"}},
    {u"Autonomous", u"auto_hub_scoring", u"Auto HUB Scoring",
     {u"Reliable", u"Inconsistent", u"Cannot"}},
    {u"Autonomous", u"auto_neutral_pickup", u"Auto Neutral Zone Pickup",
     {u"Reliable", u"Inconsistent", u"Cannot"}},
    {u"Autonomous", u"auto_shift_impact", u"AUTO SHIFT Advantage",
     {u"Wins Shift (high scorer)", u"Moderate Impact", u"Low Impact", u"Minimal"}},
    {u"Autonomous", u"auto_cross_midline", u"Crosses Midline in Auto",
     {u"Yes", u"Sometimes", u"No"}},
    {u"Autonomous", u"auto_disruption", u"Auto Disruption",
     {u"Yes", u"No"}},
    // Build: 15 traits, catalogue positions 78 to 92
    {u"Build", u"build_quality", u"Build Quality",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Build", u"robot_weight", u"Robot Weight",
     {u"Light (<60 lbs)", u"Medium (60–90 lbs)", u"Heavy (90–115 lbs)", u"Maximum (115 lbs)"}},
    {u"Build", u"robot_footprint", u"Robot Footprint",
     {u"Small", u"Medium", u"Large", u"Maximum Size"}},
    {u"Build", u"wiring_quality", u"Wiring Quality",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Build", u"mech_reliability", u"Mechanical Reliability",
     {u"Very Reliable", u"Reliable", u"Some Issues", u"Unreliable"}},
    {u"Build", u"electrical_quality", u"Electrical Quality",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Build", u"code_quality", u"Code Quality",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Build", u"battery_life", u"Battery Life",
     {u"Full Match", u"Good", u"Moderate", u"Drains Early"}},
    {u"Build", u"heat_management", u"Heat Management",
     {u"No Issues", u"Occasional Overheat", u"Frequent Overheat"}},
    {u"Build", u"maintenance_ease", u"Maintenance Ease",
     {u"Very Easy", u"Easy", u"Moderate", u"Difficult"}},
    {u"Build", u"withstand_defense", u"Withstands Defense",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Build", u"vision_system", u"Vision System",
     {u"Full (Multi-Cam + AprilTag)", u"Partial Vision", u"Limelight Only", u"No Vision"}},
    {u"Build", u"apriltag_usage", u"AprilTag Localization",
     {u"Full Field", u"Alliance Side Only", u"Not Used"}},
    {u"Build", u"driver_camera", u"Driver Camera",
     {u"Multiple Cameras", u"Single Camera", u"No Camera"}},
    {u"Build", u"fuel_storage", u"FUEL Storage Design",
     {u"Hopper (5+ balls)", u"Serialized Feed", u"Single Ball at a Time"}},
    // Strategy: 11 traits, catalogue positions 93 to 103
    {u"Strategy", u"alliance_comm", u"Alliance Communication",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Strategy", u"strategy_adapt", u"Strategy Adaptability",
     {u"Highly Adaptable", u"Adaptable", u"Somewhat Rigid", u"Rigid"}},
    {u"Strategy", u"alliance_support", u"Alliance Support",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Strategy", u"stress_performance", u"Performance Under Stress",
     {u"Excellent", u"Good", u"Moderate", u"Poor"}},
    {u"Strategy", u"backup_strategies", u"Backup Strategies",
     {u"Multiple", u"One", u"None"}},
    {u"Strategy", u"gp", u"Gracious Professionalism",
     {u"Exemplary", u"Good", u"Average", u"Needs Improvement"}},
    {u"Strategy", u"robot_readiness", u"Robot Readiness",
     {u"Always Ready", u"Usually Ready", u"Sometimes Not Ready", u"Often Not Ready"}},
    {u"Strategy", u"pit_organization", u"Pit Organization",
     {u"Very Organized", u"Organized", u"Somewhat Organized", u"Disorganized"}},
    {u"Strategy", u"shift_awareness", u"SHIFT Awareness",
     {u"Excellent (tracks HUB status)", u"Good", u"Moderate", u"Poor"}},
    {u"Strategy", u"uses_scouting", u"Uses Scouting Data",
     {u"Yes", u"Somewhat", u"No"}},
    {u"Strategy", u"no_catch_compliance", u"No-Catch Rule (G408)",
     {u"Always Compliant", u"Borderline", u"Frequent Violations"}},
};
// clang-format on
static_assert(std::size(kCatalogue) == 103);

// Makes an owned copy and finds the length from the terminating zero, so the argument must be a
// terminated string.
QString text(const char16_t *s) { return QString::fromUtf16(s); }

// Converts the table row by row and keeps its order, which also settles the order of the
// categories. It is meant to run once, from the static in robotTraitTemplates(); other code should
// use that shared list.
QList<RobotTraitTemplate> buildCatalogue()
{
    QList<RobotTraitTemplate> catalogue;
    // Reserves room for the 103 rows in one allocation. std::size() is unsigned, hence the cast to
    // Qt's signed size type.
    catalogue.reserve(qsizetype(std::size(kCatalogue)));
    for (const EntryText &entry : kCatalogue) {
        // Declared inside the loop so that each row starts with an empty list and does not inherit
        // the choices of the row before.
        QStringList values;
        for (const char16_t *value : entry.values) {
            // The loop visits six places whatever the row fills. For shoot_while_moving three hold
            // text and three are null, which gives a list of three; without this test the unused
            // places would become blank choices.
            if (value)
                values.append(text(value));
        }
        // The order here is id, label, category, while EntryText begins with the category. The
        // three have the same type, so swapping two would compile and go unnoticed.
        catalogue.append(RobotTraitTemplate{text(entry.id), text(entry.label), text(entry.category), values});
    }
    return catalogue;
}

} // namespace

// Hands out a reference to the one shared list. It lives until the program exits, so callers may
// hold on to it or to its elements without copying.
const QList<RobotTraitTemplate> &robotTraitTemplates()
{
    // Built on the first call. C++ guarantees that a local static is initialised once even when
    // several threads arrive together; the others wait. Being const, the list is not resized
    // later, which keeps the positions in the id index correct.
    static const QList<RobotTraitTemplate> catalogue = buildCatalogue();
    return catalogue;
}

// The category names in the order they first appear in the catalogue: Intake, Scoring, Drive,
// Climb, Autonomous, Build, Strategy. They are derived from the rows, so a new category needs no
// entry here.
const QStringList &robotTraitCategories()
{
    // The lambda runs once. Its call to robotTraitTemplates() builds the catalogue if nobody has
    // asked for it yet, so callers need not follow any order.
    static const QStringList categories = [] {
        QStringList names;
        for (const RobotTraitTemplate &entry : robotTraitTemplates()) {
            // Adds a name at its first row and passes over the rest, so the 15 Intake rows give
            // one name. A category whose rows were split up would still be listed once, at the
            // place of its first row. The linear search costs little with seven names.
            if (!names.contains(entry.category))
                names.append(entry.category);
        }
        return names;
    }();
    return categories;
}

// Finds an entry by its exact id, case included, and returns a copy of it, or nothing when the
// catalogue has no such id.
std::optional<RobotTraitTemplate> findRobotTraitTemplate(const QString &templateId)
{
    // Maps an id to its position and not to a second copy of the entry. For example, hub_accuracy
    // follows the 15 Intake rows, so it maps to 15, counting from 0.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byId;
        const auto &catalogue = robotTraitTemplates();
        // insert() replaces the value of a key that is already there. If two rows shared an id,
        // the later one would be found and the earlier one could not be reached, so ids have to be
        // unique.
        for (qsizetype i = 0; i < catalogue.size(); ++i)
            byId.insert(catalogue[i].id, i);
        return byId;
    }();
    // One search answers both questions, whether the id exists and where its entry is.
    const auto it = index.constFind(templateId);
    if (it == index.constEnd())
        return std::nullopt;
    // The iterator gives the position, which must be used with the same list the index was built
    // from. The entry is copied into the result, so a caller may alter it without touching the
    // catalogue.
    return robotTraitTemplates().at(*it);
}

// Always yields an entry, so callers need no separate case for ids the catalogue does not know.
// forEditing matters for those ids alone; a known entry comes back with its full set of choices
// either way.
RobotTraitTemplate robotTraitTemplateFor(const RobotTrait &trait, bool forEditing)
{
    // The stored answer plays no part in this branch, so a caller cannot assume that trait.value
    // is among the choices returned.
    if (auto entry = findRobotTraitTemplate(trait.templateId))
        return *entry;
    // A trait with the unknown id "old_trait" and the value "Good" gives the label "old_trait" in
    // both cases. For editing, the choices are the single item "Good", so the stored answer can
    // still be offered; for reading, there are none.
    return RobotTraitTemplate::substitute(trait.templateId, forEditing ? QStringList{trait.value} : QStringList{});
}

// The target ids in their fixed order. They are separate from the labels below, so a new target
// has to be added in both places.
const QStringList &autoProgramTargets()
{
    // Built on the first call and shared afterwards, like the catalogue. The ids are matched as
    // exact text, hyphens included.
    static const QStringList targets = {
        QStringLiteral("flexible"),         QStringLiteral("left-middle"),    QStringLiteral("right-middle"),
        QStringLiteral("center-middle"),    QStringLiteral("left-team-side"), QStringLiteral("right-team-side"),
        QStringLiteral("middle-team-side"), QStringLiteral("climb"),
    };
    return targets;
}

// Gives the label for each id in autoProgramTargets(). QHash iterates in no dependable order, so
// code that lists the targets should walk autoProgramTargets() and look up each label here.
const QHash<QString, QString> &autoProgramTargetLabels()
{
    // Eight pairs, one for each of the eight targets above. QHash::value() returns an empty string
    // for an id that is not here, so a forgotten pair would show up as a blank label and not as an
    // error.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("flexible"), QStringLiteral("Flexible")},
        {QStringLiteral("left-middle"), QStringLiteral("Left Middle")},
        {QStringLiteral("right-middle"), QStringLiteral("Right Middle")},
        {QStringLiteral("center-middle"), QStringLiteral("Center Middle")},
        {QStringLiteral("left-team-side"), QStringLiteral("Left Team-Side")},
        {QStringLiteral("right-team-side"), QStringLiteral("Right Team-Side")},
        {QStringLiteral("middle-team-side"), QStringLiteral("Middle Team-Side")},
        {QStringLiteral("climb"), QStringLiteral("Climb")},
    };
    return labels;
}

} // namespace quorvel
