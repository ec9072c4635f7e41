#pragma once

#include "logic/alliance_rankings.h"

#include <optional>

namespace quorvel {

struct Recommendation {
    PickEntry pick1;
    PickEntry pick2;
};

// Two partners among the candidates graded B or better, in ranking order: the first pair that
// passes the combined defence and driver ratings, distinct roles, a ranking spread of a third of
// the list and three programs at distinct positions with distinct targets; the checks are
// dropped step by step until a pair passes. None with fewer than two such candidates.
std::optional<Recommendation> computeRecommended(const TeamStats &mine, const QList<RankingEntry> &rankings,
                                                 const QList<TeamStats> &statsList);

// The spread allowed between the three ranking positions: the smallest integer not below
// max(teamCount, 1) × 0.33.
qint64 rankingSpread(qint64 teamCount);

// Programs P1 of `mine`, P2 of `a` and P3 of `b` exist with pairwise different starting
// positions and pairwise different targets (colours play no part).
bool autoDiversified(const QList<AutoProgram> &mine, const QList<AutoProgram> &a, const QList<AutoProgram> &b);

} // namespace quorvel
