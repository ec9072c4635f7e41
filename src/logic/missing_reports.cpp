/*
 * Finds robots without a report and builds filled-in reports for them from a match and its
 * details. Gaps can be sought for one team with teamsLackingReport(), or across an event with
 * missingEntries() followed by groupMissingEntries(). computeDistributedFuel() splits the fuel
 * that existing reports do not cover, and autoFilledReport() takes that share along with the
 * notes. reportedMeanwhile() then tells whether another report covers the same robot and match.
 * Nothing is stored here; the functions only return values.
 */
#include "logic/missing_reports.h"

#include "logic/tower_level.h"

#include <QHash>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr qint64 kMaxFuel = 999999;

// A point count of the details, truncated; anything but a number counts as 0.
qint64 pointCount(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    // The finite check must come before the clamp, which would pass NaN on to the integer
    // conversion.
    const double v = std::trunc(value.toDouble());
    if (!std::isfinite(v))
        return 0;
    // Far beyond any score: clamped so the conversion stays defined.
    return qint64(std::clamp(v, -1e15, 1e15));
}

// A tower reading; a value that is not text reads as no reading.
int towerLevel(const QJsonObject &details, const QString &key)
{
    const QJsonValue value = details.value(key);
    return value.isString() ? parseTowerLevel(value.toString()) : 0;
}

QString joinedTeams(const QList<qint64> &teams)
{
    QStringList numbers;
    for (const qint64 team : teams)
        numbers.append(QString::number(team));
    return numbers.join(QStringLiteral(", "));
}

const QList<qint64> &allianceTeams(const FrcMatch &match, const QString &alliance)
{
    // Only the exact text "Red" selects the red teams; "red" would give the blue ones. The result
    // refers into `match`, which must outlive it.
    return alliance == QLatin1String("Red") ? match.redTeams : match.blueTeams;
}

} // namespace

FuelShare computeDistributedFuel(const std::optional<QJsonObject> &details, const QList<ScoutingReport> &reports,
                                 int missing)
{
    if (!details || missing <= 0)
        return {};
    const QJsonValue hub = details->value(QStringLiteral("hubScore"));
    const QJsonObject hubScore = hub.isObject() ? hub.toObject() : QJsonObject();
    // Each stored count is bounded, so the sums cannot overflow however many reports there are.
    constexpr qint64 bound = 1000000000000LL;
    qint64 autoSum = 0;
    qint64 teleopSum = 0;
    for (const ScoutingReport &report : reports) {
        autoSum += std::clamp<qint64>(report.autoFuelScored, -bound, bound);
        teleopSum += std::clamp<qint64>(report.teleopFuelScored, -bound, bound);
    }
    // What the reports already account for is subtracted from the alliance's points; reports that
    // add up to more leave 0 rather than a negative share.
    const qint64 autoLeft =
        std::clamp<qint64>(pointCount(hubScore.value(QStringLiteral("autoPoints"))) - autoSum, 0, kMaxFuel);
    const qint64 teleopLeft =
        std::clamp<qint64>(pointCount(hubScore.value(QStringLiteral("teleopPoints"))) - teleopSum, 0, kMaxFuel);
    // Whole-number division drops the remainder: 100 points with 40 reported and 7 robots missing
    // leave 60, giving 8 each and 4 unassigned. The early return above keeps `missing` above 0.
    return {autoLeft / missing, teleopLeft / missing};
}

RobotTowers robotTowers(const std::optional<QJsonObject> &details, const QList<qint64> &allianceTeams,
                        qint64 teamNumber)
{
    if (!details)
        return {};
    RobotTowers towers;
    // This flag comes from the alliance's total, so it is set even for a team that is not found in
    // the list below.
    towers.autoSuccessful = pointCount(details->value(QStringLiteral("totalAutoPoints"))) > 0;
    const qsizetype index = allianceTeams.indexOf(teamNumber);
    if (index < 0)
        return towers;
    // The keys number robots from 1 in the order of the alliance's team list: the second team
    // reads "autoTowerRobot2" and "endGameTowerRobot2".
    const QString slot = QString::number(index + 1);
    towers.autoLevel = towerLevel(*details, QStringLiteral("autoTowerRobot") + slot);
    towers.teleopLevel = towerLevel(*details, QStringLiteral("endGameTowerRobot") + slot);
    return towers;
}

QString autoFillNotes(const FrcMatch &match, const QString &alliance, bool withDetails)
{
    // Red teams 11, 12 and blue teams 21, 22 give "Red | Red: 11, 12 | Blue: 21, 22"; a score of
    // 50 to 40 then adds " | Score: 50-40".
    QString notes = alliance + QStringLiteral(" | Red: ") + joinedTeams(match.redTeams) + QStringLiteral(" | Blue: ")
        + joinedTeams(match.blueTeams);
    if (match.redScore) {
        // A red score without a blue one: the missing score reads 0, as on the match card.
        notes += QStringLiteral(" | Score: ") + QString::number(*match.redScore) + QLatin1Char('-')
            + QString::number(match.blueScore.value_or(0));
    }
    if (withDetails)
        notes += QStringLiteral(" [alliance auto-filled]");
    return notes;
}

ScoutingReport autoFilledReport(const AutoFillSource &source, const FrcMatch &match, qint64 teamNumber,
                                const QString &alliance, const std::optional<QJsonObject> &details,
                                const FuelShare &share, const QString &notes, const DateTime &now)
{
    // `alliance` must arrive as "Red" or "Blue" for the team lookup; the report stores it in lower
    // case, the form teamAllianceReports() and eventAllianceReports() compare with.
    const RobotTowers towers = robotTowers(details, allianceTeams(match, alliance), teamNumber);
    ScoutingReport report;
    // Each call makes a new id, so filling the same robot twice yields two distinct reports.
    report.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    report.teamId = source.teamId;
    report.teamNumber = QString::number(teamNumber);
    report.matchNumber = QString::number(match.matchNumber);
    report.eventCode = source.eventCode;
    report.scoutId = source.scoutId;
    report.scoutName = source.scoutName;
    report.timestamp = now;
    report.autoFuelScored = share.autoFuel;
    report.teleopFuelScored = share.teleopFuel;
    report.autoTowerLevel = towers.autoLevel;
    report.teleopTowerLevel = towers.teleopLevel;
    report.autoSuccessful = towers.autoSuccessful;
    report.disabled = false;
    report.defenseRating = 3.0;
    report.driverSkillRating = 3.0;
    report.supportRating = 3.0;
    report.agilityRating = 3.0;
    report.humanPlayerRating = 3.0;
    report.brokenParts = {};
    report.notes = notes;
    report.schemaVersion = matchReportSchemaVersion();
    report.alliance = alliance.toLower();
    report.reportVersion = kCurrentReportVersion;
    return report;
}

QList<qint64> teamsLackingReport(const FrcMatch &match, const QString &alliance, const QList<ScoutingReport> &reports,
                                 const QString &teamId)
{
    const QString number = QString::number(match.matchNumber);
    QList<qint64> lacking;
    // Only reports of `teamId` count, so a robot that another team has covered is still lacking
    // here.
    for (const qint64 team : allianceTeams(match, alliance)) {
        const QString teamText = QString::number(team);
        const bool reported = std::any_of(reports.cbegin(), reports.cend(), [&](const ScoutingReport &r) {
            return r.teamId == teamId && r.teamNumber == teamText && r.matchNumber == number;
        });
        if (!reported)
            lacking.append(team);
    }
    return lacking;
}

QList<ScoutingReport> teamAllianceReports(const QList<ScoutingReport> &reports, qint64 matchNumber,
                                          const QString &alliance, const QString &teamId)
{
    const QString number = QString::number(matchNumber);
    const QString side = alliance.toLower();
    QList<ScoutingReport> found;
    for (const ScoutingReport &r : reports)
        if (r.matchNumber == number && r.alliance == side && r.teamId == teamId)
            found.append(r);
    return found;
}

QString addedReportsMessage(int count, const QString &matchLabel)
{
    // Only a count of 1 drops the "s", so 0 reads "0 reports".
    return QStringLiteral("Added ") + QString::number(count) + QStringLiteral(" report")
        + (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" for ") + matchLabel;
}

bool reportedMeanwhile(const QList<ScoutingReport> &reports, const QSet<QString> &ownIds, const ScoutingReport &made,
                       bool byEvent)
{
    return std::any_of(reports.cbegin(), reports.cend(), [&](const ScoutingReport &r) {
        // Reports whose id is in `ownIds` do not count, so a new report listed there cannot be
        // taken for someone else's.
        if (ownIds.contains(r.id) || r.teamNumber != made.teamNumber || r.matchNumber != made.matchNumber)
            return false;
        // With `byEvent` a report from any team at the same event counts; without it, one from the
        // same team counts whatever its event.
        return byEvent ? r.eventCode == made.eventCode : r.teamId == made.teamId;
    });
}

QList<MissingEntry> missingEntries(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports,
                                   const QString &eventCode)
{
    QList<MissingEntry> entries;
    for (const FrcMatch &match : matches) {
        if (!match.redScore && !match.blueScore)
            continue;
        const QString number = QString::number(match.matchNumber);
        for (const QString &alliance : {QStringLiteral("Red"), QStringLiteral("Blue")}) {
            for (const qint64 team : allianceTeams(match, alliance)) {
                const QString teamText = QString::number(team);
                const bool reported = std::any_of(reports.cbegin(), reports.cend(), [&](const ScoutingReport &r) {
                    // Unlike in teamsLackingReport(), the event decides here and the reporting
                    // team does not.
                    return r.teamNumber == teamText && r.matchNumber == number && r.eventCode == eventCode;
                });
                if (!reported)
                    entries.append({alliance, match, team});
            }
        }
    }
    return entries;
}

QList<MissingGroup> groupMissingEntries(const QList<MissingEntry> &entries)
{
    QList<MissingGroup> groups;
    QHash<QString, qsizetype> indexOfKey;
    for (const MissingEntry &entry : entries) {
        // Match 12 on the red side gives "12|Red", so red and blue of one match form separate
        // groups.
        const QString key = QString::number(entry.match.matchNumber) + QLatin1Char('|') + entry.alliance;
        auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.cend()) {
            // groups.size() is read before the append, so it is the index the new group is about
            // to take. Indexes stay valid while the list grows, where pointers into it might not.
            found = indexOfKey.insert(key, groups.size());
            groups.append({entry.alliance, entry.match, {}});
        }
        groups[*found].entries.append(entry);
    }
    return groups;
}

QList<ScoutingReport> eventAllianceReports(const QList<ScoutingReport> &reports, qint64 matchNumber,
                                           const QString &alliance, const QString &eventCode)
{
    const QString number = QString::number(matchNumber);
    const QString side = alliance.toLower();
    QList<ScoutingReport> found;
    // The counterpart of teamAllianceReports(): it takes reports of any team as long as the event
    // code is the same.
    for (const ScoutingReport &r : reports)
        if (r.matchNumber == number && r.alliance == side && r.eventCode == eventCode)
            found.append(r);
    return found;
}

} // namespace quorvel
