#pragma once

#include "models/frc_match.h"
#include "models/match_correction.h"
#include "models/scouting_report.h"

#include <QList>
#include <QSet>
#include <QString>

namespace quorvel {

// The score that one alliance's reports add up to: every report's fuel, 15 for each report with
// an autonomous tower level (two reports at most) and 10/20/30 for end-game levels 1/2/3.
// Fouls are not counted.
qint64 estimatedAllianceScore(const QList<ScoutingReport> &allianceReports);

// The problems of one played match against its reports (those of its match number, whatever
// their team or event): a scheduled robot without a report, a robot reported twice, or
// reports more than 10 points away from the official score. Empty for a match without both
// scores.
QSet<MatchCorrectionFlag> correctionFlags(const FrcMatch &match, const QList<ScoutingReport> &reports);

// One correction per flagged match, in stored order.
QList<MatchCorrection> detectCorrections(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports);

// The key of a match marked by hand while no official match of its number was known: "manual_7".
QString manualMarkKey(const QString &matchNumber);

// The marks after a check: what it found, in stored order, then every hand mark, which a check
// never drops. A match the check found that is also marked by hand under the same key keeps
// only the hand mark.
QList<MatchCorrection> correctionsAfterCheck(const QList<MatchCorrection> &current,
                                             const QList<MatchCorrection> &detected);

// The marks left once the match with that key is resolved: every mark with the key and, when the
// key names one of the selected event's matches, the hand mark "manual_<n>" of that match's
// number, which was made before the match itself was known.
QList<MatchCorrection> correctionsAfterResolving(const QList<MatchCorrection> &marks, const QString &matchKey,
                                                 const QList<FrcMatch> &eventMatches);

// "3 matches flagged for correction." / "No report corrections found."
QString correctionsMessage(qsizetype count);

} // namespace quorvel
