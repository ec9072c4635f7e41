#pragma once

#include "base/date_time.h"
#include "models/frc_match.h"
#include "models/match_correction.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// What the Reports sub-tab shows of one team's reports, derived afresh on every rebuild.

// The reports of one exact match number text, in listed order, as positions in the source list.
struct MatchGroup {
    QString matchNumber;
    QList<qsizetype> rows;
};

struct ReportsViewData {
    QList<ScoutingReport> source;       // the list derived from (shared, not copied)
    bool hasMatchReports = false;       // the team has any match report (whatever the filter)
    QList<PitScoutingReport> pitReports; // the team's, newest first
    QStringList eventCodes;              // sorted by code unit, without repeats or empty codes
    std::optional<QString> eventFilter;  // the filter in force: none once its code is gone
    int listedCount = 0;                 // match reports that pass the filter
    QList<MatchGroup> groups;
    QList<ScoutingReport> outdatedMatch; // every event, whatever the filter
    QList<PitScoutingReport> outdatedPit;

    bool isEmpty() const { return !hasMatchReports && pitReports.isEmpty(); }
    int outdatedCount() const { return int(outdatedMatch.size() + outdatedPit.size()); }
    QList<ScoutingReport> reportsOf(const MatchGroup &group) const;
};

// The rows of the Reports list, top to bottom: the outdated banner, the match header and one
// row per match group, the pit header and one row per pit report. `index` is the group's or pit
// report's position; `key` names the row across derivations.
enum class ReportsRowKind { banner, matchHeader, matchGroup, pitHeader, pitReport };
struct ReportsRow {
    ReportsRowKind kind;
    qsizetype index = -1;
    QString key;
};
QList<ReportsRow> reportsRows(const ReportsViewData &data);

ReportsViewData deriveReportsView(const QList<ScoutingReport> &matchReports, const QList<PitScoutingReport> &pitReports,
                                  const QString &teamId, const std::optional<QString> &eventFilter);

// A match number text read as an integer; 0 when it is not one.
qint64 matchNumberValue(const QString &matchNumber);

// "1 outdated report", "3 outdated reports".
QString outdatedBannerText(int count);
// "Updating 1 Report", "Updating 3 Reports".
QString updatingTaskLabel(int count);

// How "Update All" ended for the reports it took: updated (the server took them, or they wait to
// be sent), no longer on this device, or refused by the server.
struct UpdateAllOutcome {
    int updated = 0;
    int waiting = 0; // of the updated: not answered yet, sent later
    int vanished = 0;
    int refused = 0;
    // The session has ended: what waits goes once the member signs in again, not before.
    bool waitsForSignIn = false;

    int failed() const { return vanished + refused; }
    int total() const { return updated + failed(); }
};
// What the member is told: how many were updated and how many were not, and why.
QString updateAllMessage(const UpdateAllOutcome &outcome);

enum class AllianceSide { red, blue, none };
// Red or blue by the alliance text in any case; anything else is neither.
AllianceSide allianceSide(const QString &alliance);

struct AllianceRows {
    QList<ScoutingReport> red;
    QList<ScoutingReport> blue;
    QList<ScoutingReport> other;
};
AllianceRows splitByAlliance(const QList<ScoutingReport> &reports);

// "M/D" of a report's time, without leading zeros.
QString reportDayText(const DateTime &time);

// The first mark of that exact match number.
std::optional<MatchCorrection> correctionFor(const QList<MatchCorrection> &corrections, const QString &matchNumber);
// The first scheduled match (any level) whose number, as decimal text, is that text.
std::optional<FrcMatch> scheduledMatch(const QList<FrcMatch> &eventMatches, const QString &matchNumber);
// The match a correction page opens on: the one the mark names by key, else the scheduled one.
std::optional<FrcMatch> correctionMatch(const QList<MatchCorrection> &corrections,
                                        const QList<FrcMatch> &eventMatches, const QString &matchNumber);

// Marking a match by hand: the new list of marks (none when it was already marked) and the
// message to show.
struct MarkResult {
    std::optional<QList<MatchCorrection>> corrections;
    QString message;
};
MarkResult markForCorrection(const QList<MatchCorrection> &corrections, const QList<FrcMatch> &eventMatches,
                             const QString &matchNumber);

} // namespace quorvel
