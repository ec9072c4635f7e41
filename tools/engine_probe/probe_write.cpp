/*
 * Converts the engine's results into the JSON replies, copying stored fields and also calling the
 * methods that derive totals, differences and probabilities, so that a comparison covers both.
 * Small converters handle one conflict, phase or pick, list helpers apply them in the engine's
 * order, and the three functions declared in probe.h assemble the replies. Team statistics have a
 * single form, used in the statistics reply and inside each prediction phase, so changing it
 * changes both. Nothing here checks or alters the values.
 */
#include "probe.h"

#include <QJsonArray>

namespace quorvel::probe {

namespace {

// The zone label keys are filled from the targetLabel fields, so the reply's names differ from the
// struct's. The last two values come from method calls, not stored fields.
QJsonObject conflictJson(const AutoConflict &c)
{
    return QJsonObject{
        {QStringLiteral("teamA"), c.teamA},
        {QStringLiteral("teamB"), c.teamB},
        {QStringLiteral("zoneLabelA"), c.targetLabelA},
        {QStringLiteral("zoneLabelB"), c.targetLabelB},
        {QStringLiteral("posA"), c.posA},
        {QStringLiteral("posB"), c.posB},
        {QStringLiteral("severity"), c.severity},
        {QStringLiteral("posDiff"), c.posDiff()},
        {QStringLiteral("label"), c.label()},
    };
}

// No conflicts gives [], not null, so a reader can loop over the value without a test.
QJsonArray conflictsJson(const QList<AutoConflict> &conflicts)
{
    QJsonArray out;
    for (const AutoConflict &c : conflicts)
        out.append(conflictJson(c));
    return out;
}

QJsonObject phaseJson(const TeamPhaseResult &p)
{
    // Carries the team's full statistics beside the figures for this match, so a phase can be read
    // without a separate "stats" request. A team without an auto program gets an explicit null and
    // the key stays present; both branches are wrapped in QJsonValue because the conditional needs
    // one common type.
    return QJsonObject{
        {QStringLiteral("stats"), statsJson(p.stats)},
        {QStringLiteral("auto"), p.autonomous},
        {QStringLiteral("teleop"), p.teleop},
        {QStringLiteral("climb"), p.climb},
        {QStringLiteral("reliability"), p.reliability},
        {QStringLiteral("skill"), p.skill},
        {QStringLiteral("defenseLoss"), p.defenseLoss},
        {QStringLiteral("defenseContribution"), p.defenseContribution},
        {QStringLiteral("autoProgram"),
         p.autoProgram ? QJsonValue(p.autoProgram->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("adjTeleop"), p.adjTeleop()},
        {QStringLiteral("total"), p.total()},
    };
}

QJsonArray phasesJson(const QList<TeamPhaseResult> &phases)
{
    QJsonArray out;
    for (const TeamPhaseResult &p : phases)
        out.append(phaseJson(p));
    return out;
}

// Names the team by number alone, unlike phaseJson, which embeds all its statistics. Recommended
// partners and backups share this form.
QJsonObject pickJson(const PickEntry &p)
{
    return QJsonObject{{QStringLiteral("teamNumber"), p.stats.teamNumber},
                       {QStringLiteral("score"), p.score},
                       {QStringLiteral("grade"), p.grade}};
}

QJsonArray picksJson(const QList<PickEntry> &picks)
{
    QJsonArray out;
    for (const PickEntry &p : picks)
        out.append(pickJson(p));
    return out;
}

} // namespace

QJsonObject statsJson(const TeamStats &s)
{
    // QJsonObject keeps its keys sorted, so the order of these lines does not affect the reply. Qt
    // prints a number that is not finite as null, so a null in a numeric field here means NaN or
    // infinity, not a missing value.
    return QJsonObject{
        {QStringLiteral("teamNumber"), s.teamNumber},
        {QStringLiteral("preferredRole"), s.preferredRole},
        {QStringLiteral("drivetrainType"), s.drivetrainType},
        {QStringLiteral("traits"), RobotTrait::listToJson(s.traits)},
        {QStringLiteral("matchCount"), s.matchCount},
        {QStringLiteral("maxClimbLevel"), s.maxClimbLevel},
        {QStringLiteral("avgAutoFuel"), s.avgAutoFuel},
        {QStringLiteral("avgTeleopFuel"), s.avgTeleopFuel},
        {QStringLiteral("avgTotalFuel"), s.avgTotalFuel},
        {QStringLiteral("avgClimbLevel"), s.avgClimbLevel},
        {QStringLiteral("climbRate"), s.climbRate},
        {QStringLiteral("avgDefense"), s.avgDefense},
        {QStringLiteral("avgDriverSkill"), s.avgDriverSkill},
        {QStringLiteral("autoCapability"), s.autoCapability},
        {QStringLiteral("expectedScore"), s.expectedScore},
        {QStringLiteral("disableRate"), s.disableRate},
        {QStringLiteral("autoPrograms"), AutoProgram::listToJson(s.autoPrograms)},
    };
}

QJsonObject predictionJson(const PredictionRun &run)
{
    // A reference into run, which is enough because everything is copied into JSON before the
    // function returns.
    const MatchPrediction &p = run.prediction;
    QJsonArray risks;
    for (const RiskFactor &r : p.risks) {
        // The level goes out as its name, so a reader does not depend on the enum's numeric
        // values.
        risks.append(QJsonObject{{QStringLiteral("level"), riskLevelName(r.level)},
                                 {QStringLiteral("title"), r.title},
                                 {QStringLiteral("detail"), r.detail}});
    }
    // The totals and the win probability appear twice: at the top level they are computed by the
    // prediction's methods, while under "saved" they are read from the record. Keep both sources,
    // or a difference between the two would no longer show. The win probability is given for red
    // alone.
    return QJsonObject{
        {QStringLiteral("redPhases"), phasesJson(p.redPhases)},
        {QStringLiteral("bluePhases"), phasesJson(p.bluePhases)},
        {QStringLiteral("redAutoPenalty"), p.redAutoPenalty},
        {QStringLiteral("blueAutoPenalty"), p.blueAutoPenalty},
        {QStringLiteral("redConflicts"), conflictsJson(p.redConflicts)},
        {QStringLiteral("blueConflicts"), conflictsJson(p.blueConflicts)},
        {QStringLiteral("risks"), risks},
        {QStringLiteral("insights"), QJsonArray::fromStringList(p.insights)},
        {QStringLiteral("totalMatchesScouted"), p.totalMatchesScouted},
        {QStringLiteral("logisticScale"), p.logisticScale},
        {QStringLiteral("redAuto"), p.redAuto()},
        {QStringLiteral("blueAuto"), p.blueAuto()},
        {QStringLiteral("redTeleop"), p.redTeleop()},
        {QStringLiteral("blueTeleop"), p.blueTeleop()},
        {QStringLiteral("redClimb"), p.redClimb()},
        {QStringLiteral("blueClimb"), p.blueClimb()},
        {QStringLiteral("redTotal"), p.redTotal()},
        {QStringLiteral("blueTotal"), p.blueTotal()},
        {QStringLiteral("redWinProb"), p.redWinProb()},
        {QStringLiteral("confidence"), p.confidence()},
        // The saved record without its id and time.
        {QStringLiteral("saved"),
         QJsonObject{{QStringLiteral("redTeamNumbers"), QJsonArray::fromStringList(run.saved.redTeamNumbers)},
                     {QStringLiteral("blueTeamNumbers"), QJsonArray::fromStringList(run.saved.blueTeamNumbers)},
                     {QStringLiteral("redTotal"), run.saved.redTotal},
                     {QStringLiteral("blueTotal"), run.saved.blueTotal},
                     {QStringLiteral("redWinProb"), run.saved.redWinProb}}},
    };
}

QJsonObject allianceJson(const QList<RankingEntry> &rankings, const std::optional<Recommendation> &recommended,
                         const QList<PickEntry> &pick1Backups, const QList<PickEntry> &pick2Backups)
{
    QJsonArray ranked;
    for (const RankingEntry &r : rankings) {
        QJsonObject breakdown;
        // The breakdown becomes an object keyed by factor name, so the list's order is lost:
        // factors b = 2 and a = 1 come out as {"a":1,"b":2}. Names need to be unique within an
        // entry, since a repeated one would replace the earlier value.
        for (const AllianceFactor &f : r.breakdown)
            breakdown.insert(f.name, f.value);
        ranked.append(QJsonObject{{QStringLiteral("teamNumber"), r.stats.teamNumber},
                                  {QStringLiteral("score"), r.score},
                                  {QStringLiteral("grade"), r.grade},
                                  {QStringLiteral("breakdown"), breakdown}});
    }
    // The four keys are present in every reply. With nothing to rank it is
    // {"pick1Backups":[],"pick2Backups":[],"rankings":[],"recommended":null}. In a recommendation
    // the position tells the slot: pick1 comes first, pick2 second, matching the two backup lists.
    return QJsonObject{
        {QStringLiteral("rankings"), ranked},
        {QStringLiteral("recommended"),
         recommended ? QJsonValue(QJsonArray{pickJson(recommended->pick1), pickJson(recommended->pick2)})
                     : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("pick1Backups"), picksJson(pick1Backups)},
        {QStringLiteral("pick2Backups"), picksJson(pick2Backups)},
    };
}

} // namespace quorvel::probe
