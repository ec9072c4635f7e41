#pragma once

#include "logic/alliance_scoring.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>

namespace quorvel {

struct RankingEntry {
    TeamStats stats;
    double score = 0.0;
    QString grade;
    QList<AllianceFactor> breakdown;
};

struct PickEntry {
    TeamStats stats;
    double score = 0.0;
    QString grade;
};

// Every candidate scored against the user's team and graded, best first (equal scores keep
// the statistics-list order). Positions and the team count come from `statsList`.
QList<RankingEntry> buildRankings(const TeamStats &mine, const QList<TeamStats> &candidates,
                                  const QList<TeamStats> &statsList);

// The teams that may replace one recommended partner: every listed team but the user's and
// `otherNumber` (the team in the other pick slot), scored as the rankings score them, best first.
QList<PickEntry> backupCandidates(const TeamStats &mine, const QList<TeamStats> &statsList, const QString &otherNumber);

} // namespace quorvel
