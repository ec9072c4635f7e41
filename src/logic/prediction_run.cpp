/*
 * Runs one match prediction for two alliances of three teams. The overrides are applied first, and
 * every later step works on the adjusted lists instead of the slots passed in. Each side's phases
 * need its own chosen auto programs and the other side's teams, so both searches for programs
 * finish before any phase is computed. The saved record comes last because its totals and win
 * probability are read back from the filled prediction.
 */
#include "logic/prediction_run.h"

#include "logic/prediction_insights.h"
#include "logic/prediction_risks.h"

namespace quorvel {

namespace {

// Looks up each team's override by team number and passes std::nullopt when the hash has none.
// Slot order is kept, so the list matches the array position by position.
QList<TeamStats> overridden(const std::array<TeamStats, 3> &teams, const TeamOverrides &overrides)
{
    QList<TeamStats> out;
    for (const TeamStats &t : teams) {
        const auto found = overrides.constFind(t.teamNumber);
        out.append(
            applyOverride(t, found == overrides.constEnd() ? std::nullopt : std::optional<TeamOverride>(*found)));
    }
    return out;
}

QStringList numbers(const QList<TeamStats> &teams)
{
    QStringList out;
    for (const TeamStats &t : teams)
        out.append(t.teamNumber);
    return out;
}

} // namespace

PredictionRun runPrediction(const std::array<TeamStats, 3> &redSlots, const std::array<TeamStats, 3> &blueSlots,
                            const TeamOverrides &overrides, const AlgoTuning &tuning)
{
    const QList<TeamStats> red = overridden(redSlots, overrides);
    const QList<TeamStats> blue = overridden(blueSlots, overrides);

    const AutoAssignmentResult redAutos = findOptimalAutos(red, QStringLiteral("red"));
    const AutoAssignmentResult blueAutos = findOptimalAutos(blue, QStringLiteral("blue"));

    MatchPrediction prediction;
    prediction.redPhases = computePhases(red, redAutos.programs, blue, tuning);
    prediction.bluePhases = computePhases(blue, blueAutos.programs, red, tuning);
    for (const TeamStats &t : red)
        prediction.totalMatchesScouted += t.matchCount;
    for (const TeamStats &t : blue)
        prediction.totalMatchesScouted += t.matchCount;
    prediction.redAutoPenalty = redAutos.penalty;
    prediction.blueAutoPenalty = blueAutos.penalty;
    prediction.redConflicts = redAutos.conflicts;
    prediction.blueConflicts = blueAutos.conflicts;
    // Set before buildInsights is handed the prediction, along with the phases, penalties and
    // conflicts above.
    prediction.logisticScale = 22.0;

    const QList<RiskFactor> risks = buildRisks(red, blue, redAutos, blueAutos);
    // The insights read the prediction before its risks and insights are filled in.
    prediction.insights = buildInsights(prediction.redPhases, prediction.bluePhases, prediction);
    prediction.risks = risks;

    // The saved totals and probability come from the same prediction object that is returned
    // beside them, so the stored record agrees with the full result.
    PredictionRun run{prediction,
                      SavedPrediction::create(numbers(red), numbers(blue), prediction.redTotal(),
                                              prediction.blueTotal(), prediction.redWinProb())};
    return run;
}

} // namespace quorvel
