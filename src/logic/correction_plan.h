#pragma once

#include "logic/correction_shares.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace quorvel {

// The changes the correction page writes: patched copies of reports, merged duplicates and the
// ordered calls that finish a match.

// New values for the fields the page may change; the rest stays the source report's.
struct ReportPatch {
    std::optional<QString> teamNumber;
    std::optional<QString> alliance;
    std::optional<qint64> autoFuelScored;
    std::optional<qint64> teleopFuelScored;
    std::optional<qint64> autoTowerLevel;
    std::optional<qint64> teleopTowerLevel;
    std::optional<bool> autoSuccessful;
    std::optional<bool> disabled;
    std::optional<double> defenseRating;
    std::optional<double> driverSkillRating;
    std::optional<QString> notes;
};
// The report with the patch applied, written in the current layout (schema "1.0", version 6).
ScoutingReport withChanges(const ScoutingReport &report, const ReportPatch &patch);

// The rows of a duplicate merge, in the order they are shown and resolved.
enum class MergeRow { autoFuel, teleopFuel, autoTower, teleopTower, defense, driverSkill, autoSuccess, disabled, notes };
inline constexpr int kMergeRowCount = 9;
QString mergeRowLabel(MergeRow row);
// The numeric rows can take the group's mean; the others cannot.
bool mergeRowCanAverage(MergeRow row);
// A report's value in a row, as shown on its chip ("3", "3.5", "true", the notes as written).
QString mergeRowValue(const ScoutingReport &report, MergeRow row);
// Whether the reports differ in that row (a row without a difference is not shown).
bool mergeRowDiffers(const QList<ScoutingReport> &group, MergeRow row);

// Per row, the position of the chosen report in the group, or none (mean, majority, report 1's notes).
using MergeChoices = std::array<std::optional<int>, kMergeRowCount>;

// Report 1 with the resolved rows, and the ids of the others, to be deleted in order once the
// merged report is stored.
struct MergePlan {
    ScoutingReport merged;
    QStringList deleteIds;
};
// An empty group gives an empty merged report and nothing to delete.
MergePlan mergeDuplicates(const QList<ScoutingReport> &group, const MergeChoices &choices);

// "Finish": the fuel of each alliance that qualifies (shares at 100, three reports, a score above
// 0), then the removal of the match's mark, which always comes last.
struct ResolutionInput {
    QList<ScoutingReport> reports;
    FrcMatch match;
    Percentages redPct = kEvenPercentages;
    Percentages bluePct = kEvenPercentages;
    qint64 redHumanPlayerFuel = 0;
    qint64 blueHumanPlayerFuel = 0;
};
struct ResolutionPlan {
    QList<ScoutingReport> updates; // in order: red by team number, then blue
    QString resolveMatchKey;
};
ResolutionPlan planResolution(const ResolutionInput &input);

} // namespace quorvel
