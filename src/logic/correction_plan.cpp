/*
 * Plans the changes that settle a match's reports, without storing or deleting anything itself.
 * Merging folds a group of duplicates into its first report and lists the ids of the others for
 * deletion; resolving spreads each alliance's fuel over its three robots by their shares. Both
 * collect new values in a patch and go through the same copy step, so untouched fields survive and
 * the version marks are renewed. The caller has to carry out the returned plan.
 */
#include "logic/correction_plan.h"

#include "logic/correction_checks.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

// Only the fields set in the patch replace those of the report; everything else, the id included,
// comes from the copy, so the result still stands for the same report.
ScoutingReport withChanges(const ScoutingReport &report, const ReportPatch &patch)
{
    ScoutingReport out = report;
    out.teamNumber = patch.teamNumber.value_or(report.teamNumber);
    out.alliance = patch.alliance.value_or(report.alliance);
    out.autoFuelScored = patch.autoFuelScored.value_or(report.autoFuelScored);
    out.teleopFuelScored = patch.teleopFuelScored.value_or(report.teleopFuelScored);
    out.autoTowerLevel = patch.autoTowerLevel.value_or(report.autoTowerLevel);
    out.teleopTowerLevel = patch.teleopTowerLevel.value_or(report.teleopTowerLevel);
    out.autoSuccessful = patch.autoSuccessful.value_or(report.autoSuccessful);
    out.disabled = patch.disabled.value_or(report.disabled);
    out.defenseRating = patch.defenseRating.value_or(report.defenseRating);
    out.driverSkillRating = patch.driverSkillRating.value_or(report.driverSkillRating);
    out.notes = patch.notes.value_or(report.notes);
    // Both versions are stamped even when the patch is empty, since the copy is written in the
    // current form whatever the source carried.
    out.schemaVersion = matchReportSchemaVersion();
    out.reportVersion = kCurrentReportVersion;
    return out;
}

QString mergeRowLabel(MergeRow row)
{
    switch (row) {
    case MergeRow::autoFuel: return QStringLiteral("Auto Fuel");
    case MergeRow::teleopFuel: return QStringLiteral("Teleop Fuel");
    case MergeRow::autoTower: return QStringLiteral("Auto Tower");
    case MergeRow::teleopTower: return QStringLiteral("Teleop Tower");
    case MergeRow::defense: return QStringLiteral("Defense Rating");
    case MergeRow::driverSkill: return QStringLiteral("Driver Skill");
    case MergeRow::autoSuccess: return QStringLiteral("Auto Success");
    case MergeRow::disabled: return QStringLiteral("Disabled");
    case MergeRow::notes: return QStringLiteral("Notes");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new row lacks its label.
    return {};
}

bool mergeRowCanAverage(MergeRow row)
{
    // Flags are settled by majority and notes by taking the first report's, so these three rows
    // have no mean to offer.
    return row != MergeRow::autoSuccess && row != MergeRow::disabled && row != MergeRow::notes;
}

namespace {

// Call this only for rows that isIntRow accepts: the default branch would read the teleop tower
// level for any other row. The real and flag readers below have the same kind of catch-all.
qint64 intField(const ScoutingReport &r, MergeRow row)
{
    switch (row) {
    case MergeRow::autoFuel: return r.autoFuelScored;
    case MergeRow::teleopFuel: return r.teleopFuelScored;
    case MergeRow::autoTower: return r.autoTowerLevel;
    default: return r.teleopTowerLevel;
    }
}

double realField(const ScoutingReport &r, MergeRow row)
{
    return row == MergeRow::defense ? r.defenseRating : r.driverSkillRating;
}

bool boolField(const ScoutingReport &r, MergeRow row)
{
    return row == MergeRow::autoSuccess ? r.autoSuccessful : r.disabled;
}

bool isIntRow(MergeRow row)
{
    return row == MergeRow::autoFuel || row == MergeRow::teleopFuel || row == MergeRow::autoTower ||
           row == MergeRow::teleopTower;
}

// A real number with at least one decimal, in its shortest exact form: 3.0, 3.5.
QString realText(double value)
{
    // Seventeen significant digits are enough to read any double back exactly, so this is the
    // fallback. The loop looks for the shortest text that does the same: 0.1 stops at one digit,
    // 3.5 at two.
    QString text = QString::number(value, 'g', 17);
    for (int digits = 1; digits < 17; ++digits) {
        const QString shorter = QString::number(value, 'g', digits);
        if (shorter.toDouble() == value) {
            text = shorter;
            break;
        }
    }
    // Infinity and NaN are kept out so that no ".0" is added to their names.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// The mean rounded down; counts are bounded so the sum stays in range.
qint64 intMean(const QList<ScoutingReport> &group, MergeRow row)
{
    // With each count held to 10^12 either way, the sum fits 64 bits for up to about nine million
    // reports.
    constexpr qint64 bound = 1000000000000LL;
    qint64 sum = 0;
    for (const ScoutingReport &r : group)
        sum += std::clamp<qint64>(intField(r, row), -bound, bound);
    // Floor rounds towards minus infinity, unlike integer division: 7 and 8 give 7, while -1 and
    // -2 give -2. The group must not be empty here or in realMean; mergeDuplicates returns early
    // for that case.
    return qint64(std::floor(double(sum) / double(group.size())));
}

double realMean(const QList<ScoutingReport> &group, MergeRow row)
{
    double sum = 0;
    for (const ScoutingReport &r : group)
        sum += realField(r, row);
    return sum / double(group.size());
}

bool majority(const QList<ScoutingReport> &group, MergeRow row)
{
    const auto yes = std::count_if(group.cbegin(), group.cend(), [&](const ScoutingReport &r) { return boolField(r, row); });
    // A tie counts as false: one yes out of two gives 2 > 2, which fails, while two out of three
    // gives 4 > 3.
    return yes * 2 > group.size();
}

} // namespace

// Gives every kind of row as text, so that mergeRowDiffers can compare all rows in one way. Real
// values use their shortest exact form, so even a tiny difference shows.
QString mergeRowValue(const ScoutingReport &report, MergeRow row)
{
    if (isIntRow(row))
        return QString::number(intField(report, row));
    switch (row) {
    case MergeRow::defense:
    case MergeRow::driverSkill: return realText(realField(report, row));
    case MergeRow::autoSuccess:
    case MergeRow::disabled: return boolField(report, row) ? QStringLiteral("true") : QStringLiteral("false");
    default: return report.notes;
    }
}

bool mergeRowDiffers(const QList<ScoutingReport> &group, MergeRow row)
{
    // Each report is compared with the first, which is enough to find any difference. An empty
    // group skips the loop, so first() is not reached, and the answer is false.
    for (const ScoutingReport &r : group)
        if (mergeRowValue(r, row) != mergeRowValue(group.first(), row))
            return true;
    return false;
}

MergePlan mergeDuplicates(const QList<ScoutingReport> &group, const MergeChoices &choices)
{
    MergePlan plan;
    if (group.isEmpty())
        return plan;
    const auto chosen = [&](MergeRow row) -> const ScoutingReport * {
        // The row's enumerator value is its index into choices, so the order of the two must stay
        // in step. An absent or out-of-range choice yields null, and the row then falls back to
        // its mean, majority or first notes.
        const std::optional<int> c = choices[size_t(row)];
        return c && *c >= 0 && *c < group.size() ? &group[*c] : nullptr;
    };
    const auto resolveInt = [&](MergeRow row) {
        const ScoutingReport *r = chosen(row);
        return r ? intField(*r, row) : intMean(group, row);
    };
    const auto resolveReal = [&](MergeRow row) {
        const ScoutingReport *r = chosen(row);
        return r ? realField(*r, row) : realMean(group, row);
    };
    const auto resolveBool = [&](MergeRow row) {
        const ScoutingReport *r = chosen(row);
        return r ? boolField(*r, row) : majority(group, row);
    };
    // Team number and alliance are left unset, so the merged report keeps those of the first one.
    ReportPatch patch;
    patch.autoFuelScored = resolveInt(MergeRow::autoFuel);
    patch.teleopFuelScored = resolveInt(MergeRow::teleopFuel);
    patch.autoTowerLevel = resolveInt(MergeRow::autoTower);
    patch.teleopTowerLevel = resolveInt(MergeRow::teleopTower);
    patch.defenseRating = resolveReal(MergeRow::defense);
    patch.driverSkillRating = resolveReal(MergeRow::driverSkill);
    patch.autoSuccessful = resolveBool(MergeRow::autoSuccess);
    patch.disabled = resolveBool(MergeRow::disabled);
    const ScoutingReport *notes = chosen(MergeRow::notes);
    patch.notes = notes ? notes->notes : group.first().notes;
    // The merged report carries the first report's id, which is why the deletions start at index
    // 1; starting at 0 would also list the id of the report being kept.
    plan.merged = withChanges(group.first(), patch);
    for (qsizetype i = 1; i < group.size(); ++i)
        plan.deleteIds.append(group[i].id);
    return plan;
}

ResolutionPlan planResolution(const ResolutionInput &input)
{
    ResolutionPlan plan;
    // Handles one side on its own: when its shares, report count or score do not qualify, it adds
    // no updates and the other side is still worked out.
    const auto alliance = [&](const QString &name, const Percentages &pct, std::optional<qint64> score,
                              qint64 humanPlayerFuel) {
        if (!pctAt100(pct))
            return;
        // Shares are matched by position, pct[0] with trio[0] and so on, so they must be given in
        // the order allianceReports returns.
        const QList<ScoutingReport> trio = allianceReports(input.reports, name);
        // No score yet (or none above 0) leaves the recorded fuel alone rather than zeroing it.
        if (trio.size() != 3 || !score || *score <= 0)
            return;
        const qint64 fuel = robotFuel(score, allianceTowerPoints(trio), humanPlayerFuel);
        for (int i = 0; i < 3; ++i) {
            const ScoutingReport &r = trio[i];
            // The recorded auto and teleop fuel go in together with the robot's share, so the
            // split can draw on what was scouted.
            const FuelSplit split = splitFuel(r.autoFuelScored, r.teleopFuelScored, robotShare(pct[size_t(i)], fuel));
            ReportPatch patch;
            patch.autoFuelScored = split.autoFuel;
            patch.teleopFuelScored = split.teleopFuel;
            plan.updates.append(withChanges(r, patch));
        }
    };
    alliance(QStringLiteral("red"), input.redPct, input.match.redScore, input.redHumanPlayerFuel);
    alliance(QStringLiteral("blue"), input.bluePct, input.match.blueScore, input.blueHumanPlayerFuel);
    // Set whether or not there are updates, so a match without usable scores can still be resolved
    // with its recorded fuel untouched.
    plan.resolveMatchKey = input.match.matchKey;
    return plan;
}

} // namespace quorvel
