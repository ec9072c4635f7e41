#pragma once

#include "models/team_stats.h"

#include <QList>
#include <QString>

namespace quorvel::analytics {

// The mean expected score weighted by scouted matches; 0 when no team has a match, so teams seen
// only in the pits weigh nothing.
double weightedMeanScore(const QList<TeamStats> &stats);

// The first `count` teams by highest maxClimbLevel / avgDefense; equal values keep their order.
QList<TeamStats> climbRanking(const QList<TeamStats> &stats, qsizetype count = 8);
QList<TeamStats> defenderRanking(const QList<TeamStats> &stats, qsizetype count = 5);
bool anyDefenseRated(const QList<TeamStats> &stats);

// Value-axis tops: 1.2 × the highest value rounded up to a multiple of 10 (Overview) or of 5
// (Compare); 10 when that is not above 0.
double topTeamsAxisTop(double highest);
double compareAxisTop(double largest);

// "offense" -> "Offense": the first letter in upper case, the rest as written.
QString capitalised(const QString &text);
// "1 match", "0 matches", "3 matches".
QString matchCountText(qint64 count);
// The Teams tab's second line: "12.3 pts avg  ·  Swerve  ·  4 matches".
QString teamCardSubtitle(const TeamStats &stats);

} // namespace quorvel::analytics
