#pragma once

#include "base/date_time.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace quorvel {

// Filling a played match's missing reports from the official match details of one alliance
// (the server's JSON object, or none when it could not be had).

// The fuel credited to each robot without a report.
struct FuelShare {
    qint64 autoFuel = 0;
    qint64 teleopFuel = 0;
    bool operator==(const FuelShare &) const = default;
};

// The alliance's hub points less the fuel its existing reports already count (never below 0),
// split evenly among `missing` robots and rounded down; the remainder goes to nobody.
FuelShare computeDistributedFuel(const std::optional<QJsonObject> &details, const QList<ScoutingReport> &reports,
                                 int missing);

// One robot's tower levels (from its 1-based slot in `allianceTeams`) and whether the alliance's
// autonomous period scored; all zero/false without details, levels 0 for a team not in the list.
struct RobotTowers {
    qint64 autoLevel = 0;
    qint64 teleopLevel = 0;
    bool autoSuccessful = false;
    bool operator==(const RobotTowers &) const = default;
};
RobotTowers robotTowers(const std::optional<QJsonObject> &details, const QList<qint64> &allianceTeams,
                        qint64 teamNumber);

// "Blue | Red: 101, 102, 103 | Blue: 201, 202, 203 | Score: 120-98 [alliance auto-filled]".
// `alliance` is "Red" or "Blue".
QString autoFillNotes(const FrcMatch &match, const QString &alliance, bool withDetails);

// What every report of one run shares.
struct AutoFillSource {
    QString teamId;
    QString eventCode;
    QString scoutId;
    QString scoutName;
};

// A new report on one robot of `match` (a fresh id, stamped `now`, neutral ratings).
ScoutingReport autoFilledReport(const AutoFillSource &source, const FrcMatch &match, qint64 teamNumber,
                                const QString &alliance, const std::optional<QJsonObject> &details,
                                const FuelShare &share, const QString &notes, const DateTime &now);

// ---- One match (the card's button): only the current team's own reports count ----

// The match's teams of one alliance ("Red" or "Blue") without a report of team `teamId`, in
// slot order.
QList<qint64> teamsLackingReport(const FrcMatch &match, const QString &alliance, const QList<ScoutingReport> &reports,
                                 const QString &teamId);
// The team's reports of that match and alliance (for the fuel sums).
QList<ScoutingReport> teamAllianceReports(const QList<ScoutingReport> &reports, qint64 matchNumber,
                                          const QString &alliance, const QString &teamId);

// "Added 2 reports for Qual 14"; "Added 1 report for ...".
QString addedReportsMessage(int count, const QString &matchLabel);

// Whether a report on `made`'s robot in its match number, other than the fill's own (`ownIds`),
// has appeared since the fill decided what was missing: of `made`'s team (`byEvent` false, as one
// match's fill counts) or of `made`'s event (`byEvent` true, as the fill of every match counts).
bool reportedMeanwhile(const QList<ScoutingReport> &reports, const QSet<QString> &ownIds, const ScoutingReport &made,
                       bool byEvent);

// ---- Every played match (the header button): every team's reports of the selected event count ----

struct MissingEntry {
    QString alliance; // "Red" or "Blue"
    FrcMatch match;
    qint64 teamNum = 0;
};

// The robots of played matches (a red or a blue score), in stored order, red before blue, that
// have no report of the event `eventCode`.
QList<MissingEntry> missingEntries(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports,
                                   const QString &eventCode);

// Entries of one match number and alliance: one details request serves them all. Two matches
// of one number (two levels) share a group, whose match is that of its earliest entry.
struct MissingGroup {
    QString alliance;
    FrcMatch match;
    QList<MissingEntry> entries;
};
QList<MissingGroup> groupMissingEntries(const QList<MissingEntry> &entries);

// The event's reports of that match number and alliance, whoever wrote them.
QList<ScoutingReport> eventAllianceReports(const QList<ScoutingReport> &reports, qint64 matchNumber,
                                           const QString &alliance, const QString &eventCode);

} // namespace quorvel
