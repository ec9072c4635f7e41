/*
 * Turns team statistics into points per phase, then into alliance totals and a win probability.
 * Manual corrections go in first through applyOverride; computePhases then weighs each team
 * against the opposing alliance and stores the parts separately. MatchPrediction adds those parts
 * up anew on every getter call, so a changed phase or penalty shows at once in totals and
 * probability.
 */
#include "logic/prediction_model.h"

#include "logic/trait_modifiers.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

double clamped(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// Sums in slot order, starting from zero.
template<typename F>
double sumOver(const QList<TeamPhaseResult> &phases, F term)
{
    double sum = 0.0;
    for (const TeamPhaseResult &p : phases)
        sum += term(p);
    return sum;
}

// These three terms must add up to TeamPhaseResult::total(), or team and alliance figures drift
// apart. Driver skill scales teleop and climb but not auto.
double autoPoints(const TeamPhaseResult &p) { return p.autonomous * p.reliability; }
double teleopPoints(const TeamPhaseResult &p) { return p.adjTeleop(); }
double climbPoints(const TeamPhaseResult &p) { return p.climb * p.skill * p.reliability; }

} // namespace

bool isDefender(const TeamStats &stats) { return stats.preferredRole.toLower() == QLatin1String("defense"); }

TeamStats applyOverride(const TeamStats &s, const std::optional<TeamOverride> &o)
{
    if (!o || o->isEmpty())
        return s;
    TeamStats r = s; // number, role, drivetrain, traits, matches, defence, auto capability, disable rate
    r.avgAutoFuel = o->autoFuel.value_or(s.avgAutoFuel);
    r.avgTeleopFuel = o->teleopFuel.value_or(s.avgTeleopFuel);
    // One level replaces average, maximum and rate together. Level 2 gives a rate of 1.0, so
    // computePhases sees 1.0 * 2 * 10 = 20 points before weight and traits.
    if (o->climbLevel) {
        r.avgClimbLevel = double(*o->climbLevel);
        r.maxClimbLevel = *o->climbLevel;
        r.climbRate = *o->climbLevel >= 1 ? 1.0 : 0.0;
    }
    r.avgDriverSkill = clamped(o->driverSkill.value_or(s.avgDriverSkill), 1.0, 5.0);
    // An index outside the team's program list is ignored and all candidates stay.
    if (o->autoProgramIndex && *o->autoProgramIndex >= 0 && *o->autoProgramIndex < s.autoPrograms.size())
        r.autoPrograms = {s.autoPrograms.at(*o->autoProgramIndex)};
    // Both sums read the corrected fields of `r`, so they must follow the assignments above.
    r.avgTotalFuel = r.avgAutoFuel + r.avgTeleopFuel;
    r.expectedScore = r.avgAutoFuel + r.avgTeleopFuel + 10.0 * r.avgClimbLevel;
    return r;
}

double defenseEffectiveness(const QList<TeamStats> &opponents)
{
    if (opponents.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (const TeamStats &o : opponents) {
        const TraitModifiers m = computeTraitModifiers(o.traits);
        sum += o.avgDefense / 5.0 * (isDefender(o) ? 1.3 : 1.0) * m.defenseMul;
    }
    // Three defenders rated 5 with neutral traits average 1.3, giving 0.26; three non-defenders
    // give 0.2. The cap needs more than that, such as a defenseMul above 1.
    return clamped(sum / double(opponents.size()) * 0.2, 0.0, 0.28);
}

// The loss exceeds teleop when the opponents' share times defenseResistance is above teleopMul;
// the floor keeps the result from going negative.
double TeamPhaseResult::adjTeleop() const { return std::max(teleop - defenseLoss, 0.0) * skill * reliability; }

double TeamPhaseResult::total() const { return autonomous * reliability + adjTeleop() + climb * skill * reliability; }

QList<TeamPhaseResult> computePhases(const QList<TeamStats> &teams, const QList<AutoProgram> &programs,
                                     const QList<TeamStats> &opponents, const AlgoTuning &tuning)
{
    const double oppDef = defenseEffectiveness(opponents);
    double scorers = 0.0; // teleop of the teams that do not defend
    // The sum must be complete before the main loop, since each scorer's share of the loss is
    // measured against it.
    for (const TeamStats &t : teams) {
        if (!isDefender(t))
            scorers += t.avgTeleopFuel;
    }

    QList<TeamPhaseResult> results;
    results.reserve(teams.size());
    for (qsizetype i = 0; i < teams.size(); ++i) {
        const TeamStats &t = teams[i];
        const TraitModifiers m = computeTraitModifiers(t.traits);
        const bool defender = isDefender(t);
        TeamPhaseResult r;
        r.stats = t;
        r.reliability = clamped(1.0 - t.disableRate + m.reliabilityAdd, 0.0, 1.0);
        r.skill = t.avgDriverSkill / 5.0 * tuning.skillWeight + 0.93;
        r.autonomous = t.avgAutoFuel * tuning.autoWeight * m.autoMul;
        if (!defender) {
            r.teleop = t.avgTeleopFuel * tuning.teleopWeight * m.teleopMul;
            // Splits the loss by output: averages 30 and 10, share 0.2 and weight 0.78 lose 6.24
            // together, 4.68 and 1.56 with neutral traits. The zero test avoids dividing by zero.
            const double share = scorers > 0.0 ? t.avgTeleopFuel / scorers : 0.0;
            r.defenseLoss = oppDef * scorers * tuning.teleopWeight * share * m.defenseResistance;
        } else {
            r.teleop = t.avgTeleopFuel * 0.35 * tuning.teleopWeight * m.teleopMul;
            r.defenseLoss = 0.0;
        }
        r.defenseContribution =
            t.avgDefense / 5.0 * (defender ? 0.18 : 0.04) * scorers * tuning.teleopWeight * m.defenseMul;
        // A negative level (only from a hand-made override) caps the climb at 0.
        const double cap = std::max(double(t.maxClimbLevel) * 10.0 * clamped(m.climbMul, 0.0, 1.5), 0.0);
        r.climb = clamped(t.climbRate * t.avgClimbLevel * 10.0 * tuning.climbWeight * m.climbMul, 0.0, cap);
        // Programs pair with teams by index; teams beyond the end of the list keep no program.
        if (i < programs.size())
            r.autoProgram = programs[i];
        results.append(r);
    }
    return results;
}

// The penalty scales auto alone: 20 points at 0.07 become 18.6.
double MatchPrediction::redAuto() const { return sumOver(redPhases, autoPoints) * (1.0 - redAutoPenalty); }
double MatchPrediction::blueAuto() const { return sumOver(bluePhases, autoPoints) * (1.0 - blueAutoPenalty); }
double MatchPrediction::redTeleop() const { return sumOver(redPhases, teleopPoints); }
double MatchPrediction::blueTeleop() const { return sumOver(bluePhases, teleopPoints); }
double MatchPrediction::redClimb() const { return sumOver(redPhases, climbPoints); }
double MatchPrediction::blueClimb() const { return sumOver(bluePhases, climbPoints); }
double MatchPrediction::redTotal() const { return redAuto() + redTeleop() + redClimb(); }
double MatchPrediction::blueTotal() const { return blueAuto() + blueTeleop() + blueClimb(); }

double MatchPrediction::redWinProb() const
{
    // Equal totals give 0.5; a lead of 22 at the default scale gives about 0.73. The scale must
    // not be zero.
    return 1.0 / (1.0 + std::exp(-(redTotal() - blueTotal()) / logisticScale));
}

// Six teams with eight matches each count as full confidence, so 24 matches give 0.5 and 48 or
// more give 1.
double MatchPrediction::confidence() const { return clamped(double(totalMatchesScouted) / 6.0 / 8.0, 0.0, 1.0); }

} // namespace quorvel
