/*
 * Turns statistics, pit-report answers and auto conflicts into a list of worded warnings, without
 * changing a score. buildRisks hands one list to checkAlliance for red and then blue; that runs
 * teamRisks on each team before adding the alliance's own entries. Since the final sort keeps
 * equal levels in place, the order of the append calls decides what the reader sees first within a
 * level.
 */
#include "logic/prediction_risks.h"

#include "logic/prediction_model.h"
#include "logic/shown_numbers.h"

#include <algorithm>
#include <optional>

namespace quorvel {

namespace {

// The value of the team's first answer to that question, or none.
std::optional<QString> traitVal(const TeamStats &team, QLatin1String templateId)
{
    for (const RobotTrait &t : team.traits) {
        if (t.templateId == templateId)
            return t.value;
    }
    return std::nullopt;
}

// The comparison is exact and case-sensitive, so a reworded pit-report option silently stops
// matching. A question without an answer counts as false and raises no warning.
bool answered(const TeamStats &team, QLatin1String templateId, QLatin1String value)
{
    const std::optional<QString> v = traitVal(team, templateId);
    return v && *v == value;
}

void teamRisks(const TeamStats &t, QList<RiskFactor> &out)
{
    const QString n = t.teamNumber;
    // Titles passed in must end with a space, because the team number is joined straight on.
    const auto add = [&out, &n](RiskLevel level, const QString &title, const QString &detail) {
        out.append(RiskFactor{level, title + n, detail});
    };
    using L = QLatin1String;

    const QString p = percentText(t.disableRate);
    // Both limits are inclusive and the branches exclude each other: 0.3 is critical, 0.15 up to
    // just under 0.3 is high, and a lower rate adds nothing.
    if (t.disableRate >= 0.3) {
        add(RiskLevel::critical, QStringLiteral("High Disable Rate — Team "),
            p + QStringLiteral("% of matches disabled. Contributes ") + p
                + QStringLiteral("% chance of zero contribution."));
    } else if (t.disableRate >= 0.15) {
        // The cost is rate times expected score, so 0.2 on a 50-point robot reads as about 10
        // points.
        add(RiskLevel::high, QStringLiteral("Elevated Disable Rate — Team "),
            p + QStringLiteral("% disable rate may cost the alliance ~") + fixedText(t.disableRate * t.expectedScore, 1)
                + QStringLiteral(" pts on average."));
    }

    // Zero matches and one or two matches are separate cases. The limit of three returns in the
    // climb and driver checks below, so thinly scouted teams get this warning instead of a verdict
    // on a tiny sample.
    if (t.matchCount == 0) {
        add(RiskLevel::medium, QStringLiteral("No Match Data — Team "),
            QStringLiteral("Only pit report available. Score estimates are rough projections."));
    } else if (t.matchCount < 3) {
        add(RiskLevel::low, QStringLiteral("Limited Match Data — Team "),
            QStringLiteral("Only %1 match%2 scouted. Prediction accuracy is lower than average.")
                .arg(t.matchCount)
                .arg(t.matchCount == 1 ? QString() : QStringLiteral("es")));
    }

    // Needs a best level of at least 2 and a rate strictly below 0.4. Statistics with a climb
    // override of level 1 or more carry a rate of 1.0 and never land here.
    if (t.maxClimbLevel >= 2 && t.climbRate < 0.4 && t.matchCount >= 3) {
        add(RiskLevel::medium, QStringLiteral("Unreliable Climb — Team "),
            QStringLiteral(
                "Capable of L%1 but only succeeds %2% of the time. Expected climb points are discounted accordingly.")
                .arg(t.maxClimbLevel)
                .arg(percentText(t.climbRate)));
    }
    // The match count also keeps an unscouted team with an average of 0 from being called a poor
    // driver.
    if (t.avgDriverSkill < 2.0 && t.matchCount >= 3) {
        add(RiskLevel::medium, QStringLiteral("Low Driver Rating — Team "),
            QStringLiteral("Avg driver skill ") + fixedText(t.avgDriverSkill, 1)
                + QStringLiteral("/5. Applied a skill penalty to teleop and climb projections."));
    }

    // From here on the pit-report answers decide, independently of the match figures above, so one
    // team can collect several entries. Within a question the branches exclude each other, and
    // answers not named here add nothing.
    if (answered(t, L("mech_reliability"), L("Unreliable"))) {
        add(RiskLevel::high, QStringLiteral("Unreliable Mechanism — Team "),
            QStringLiteral("Pit report flags mechanical reliability as Unreliable. Reliability factor and all scoring "
                           "phases are penalised."));
    } else if (answered(t, L("mech_reliability"), L("Some Issues"))) {
        add(RiskLevel::medium, QStringLiteral("Mechanical Issues Reported — Team "),
            QStringLiteral("Pit report notes some mechanical issues. Minor reliability penalty applied."));
    }
    if (answered(t, L("battery_life"), L("Drains Early"))) {
        add(RiskLevel::medium, QStringLiteral("Battery Drain Risk — Team "),
            QStringLiteral("Robot battery drains early. Late-match performance is likely degraded."));
    }
    if (answered(t, L("foul_tendency"), L("Frequently Fouls"))) {
        add(RiskLevel::high, QStringLiteral("High Foul Tendency — Team "),
            QStringLiteral("Frequently commits fouls, awarding free points to the opponent. Teleop projection is "
                           "reduced accordingly."));
    } else if (answered(t, L("foul_tendency"), L("Occasionally Fouls"))) {
        add(RiskLevel::low, QStringLiteral("Occasional Fouls — Team "),
            QStringLiteral("Minor foul penalty applied to teleop projection."));
    }
    if (answered(t, L("no_catch_compliance"), L("Frequent Violations"))) {
        add(RiskLevel::high, QStringLiteral("G408 Violation Risk — Team "),
            QStringLiteral("Frequently violates the No-Catch rule (G408). Repeated infractions result in penalty "
                           "points awarded to opponents."));
    } else if (answered(t, L("no_catch_compliance"), L("Borderline"))) {
        add(RiskLevel::low, QStringLiteral("Borderline G408 Compliance — Team "),
            QStringLiteral("Borderline No-Catch compliance noted. Small teleop penalty applied."));
    }
    if (answered(t, L("auto_consistency"), L("Very Inconsistent"))) {
        add(RiskLevel::medium, QStringLiteral("Very Inconsistent Auto — Team "),
            QStringLiteral("Autonomous routine is highly unpredictable. Auto projection is significantly discounted "
                           "and SHIFT advantage is unreliable."));
    }
    // Requires a claimed climb level as well; a missing answer becomes an empty string, which does
    // not contain "Level". "Cannot Climb" does not contain it either, so this entry and the next
    // one never appear together. The title equals that of the match-based climb check, and a team
    // can receive both.
    if (answered(t, L("climb_reliability"), L("Unreliable"))
        && traitVal(t, L("max_climb_level")).value_or(QString()).contains(L("Level"))) {
        add(RiskLevel::medium, QStringLiteral("Unreliable Climb — Team "),
            QStringLiteral("Pit report flags climb mechanism as Unreliable despite climb capability. Climb projection "
                           "is heavily discounted."));
    }
    if (answered(t, L("max_climb_level"), L("Cannot Climb"))) {
        add(RiskLevel::low, QStringLiteral("No Climb Capability — Team "),
            QStringLiteral("Pit report confirms robot cannot climb the TOWER. Climb contribution zeroed. Alliance "
                           "TRAVERSAL RP is harder to achieve."));
    }
    if (answered(t, L("shift_adaptability"), L("Poor"))) {
        add(RiskLevel::medium, QStringLiteral("Poor SHIFT Adaptability — Team "),
            QStringLiteral("Robot struggles to adapt when the HUB goes inactive. Teleop efficiency is penalised during "
                           "inactive SHIFT windows."));
    }
}

void checkAlliance(const QList<TeamStats> &teams, const AutoAssignmentResult &autos, QList<RiskFactor> &out)
{
    for (const TeamStats &t : teams)
        teamRisks(t, out);

    // One entry per conflict, so a team in two conflicts is named twice. Severity 0.7 is already
    // critical and 0.4 already high; everything below is medium.
    for (const AutoConflict &c : autos.conflicts) {
        const RiskLevel level = c.severity >= 0.7 ? RiskLevel::critical
            : c.severity >= 0.4                   ? RiskLevel::high
                                                  : RiskLevel::medium;
        // The percentage is worked out for the text from severity alone: 1.0 gives 7, 0.5 gives
        // 3.5 before wholeText formats it.
        out.append(RiskFactor{level,
                              QStringLiteral("Auto Collision — Teams ") + c.teamA + QStringLiteral(" & ") + c.teamB,
                              c.label() + QStringLiteral(". Target zones: ") + c.targetLabelA + QStringLiteral(" / ")
                                  + c.targetLabelB + QStringLiteral(". Estimated auto score reduced by ")
                                  + wholeText(c.severity * 7.0) + QStringLiteral("%.")});
    }

    // Uses the same role test as computePhases, so the robots counted here are those whose teleop
    // is cut to 35% there.
    const auto defenders = std::count_if(teams.begin(), teams.end(), isDefender);
    if (defenders >= 2) {
        // The 3 in the sentence is fixed text, not the list's size, so it fits alliances of three.
        out.append(RiskFactor{
            RiskLevel::high, QStringLiteral("Heavy Defense Alliance"),
            QStringLiteral(
                "%1 of 3 robots are primarily defenders. Offensive scoring capacity is significantly reduced.")
                .arg(defenders)});
    }
}

// Counts the chosen programs rather than the teams' candidates, so a team able to cross but
// assigned another routine does not count.
qsizetype midlineCrossers(const AutoAssignmentResult &autos)
{
    return std::count_if(autos.programs.begin(), autos.programs.end(),
                         [](const AutoProgram &p) { return p.crossesMidline; });
}

} // namespace

QString riskLevelName(RiskLevel level)
{
    // Without a default case, compilers can warn when a new level lacks a name. The return after
    // the switch covers values outside the enumeration.
    switch (level) {
    case RiskLevel::low: return QStringLiteral("low");
    case RiskLevel::medium: return QStringLiteral("medium");
    case RiskLevel::high: return QStringLiteral("high");
    case RiskLevel::critical: return QStringLiteral("critical");
    }
    return QString();
}

QList<RiskFactor> buildRisks(const QList<TeamStats> &red, const QList<TeamStats> &blue,
                             const AutoAssignmentResult &redAutos, const AutoAssignmentResult &blueAutos)
{
    QList<RiskFactor> risks;
    checkAlliance(red, redAutos, risks);
    checkAlliance(blue, blueAutos, risks);

    const qsizetype r = midlineCrossers(redAutos);
    const qsizetype b = midlineCrossers(blueAutos);
    // One side crossing alone is no head-on risk, so both counts must be at least 1. Each plural
    // is chosen separately: 2 and 1 read "2 red robots and 1 blue robot".
    if (r >= 1 && b >= 1) {
        risks.append(RiskFactor{
            RiskLevel::high, QStringLiteral("Cross-Alliance Midline Conflict"),
            QStringLiteral(
                "%1 red robot%2 and %3 blue robot%4 plan to cross the midline during auto. Head-on collisions may "
                "disrupt both alliances' auto routines.")
                .arg(r)
                .arg(r >= 2 ? QStringLiteral("s") : QString())
                .arg(b)
                .arg(b >= 2 ? QStringLiteral("s") : QString())});
    }

    // Comparing with > puts critical first and relies on RiskLevel being declared from low to
    // critical. The sort must be stable: std::sort could mix red and blue entries of equal level.
    std::stable_sort(risks.begin(), risks.end(),
                     [](const RiskFactor &a, const RiskFactor &b) { return a.level > b.level; });
    return risks;
}

} // namespace quorvel
