/*
 * Turns team statistics into scored and graded lists, best first. Both functions look up positions
 * in the statistics list, find the highest teleop average as a scale, score each team with
 * scoreAllianceCandidate, sort, and then grade. One keeps the factor breakdown for the ranking
 * cards' data, the other only score and grade for a replacement pick.
 */
#include "logic/alliance_rankings.h"

#include "logic/alliance_positions.h"
#include "logic/descending.h"

#include <algorithm>

namespace quorvel {

QList<RankingEntry> buildRankings(const TeamStats &mine, const QList<TeamStats> &candidates,
                                  const QList<TeamStats> &statsList)
{
    const RankingPositions positions(statsList);
    const qint64 myIndex = positions.of(mine.teamNumber);
    const qint64 teamCount = statsList.size();
    // The scoring divides by this value, so it starts at 1.0: with all averages at zero it would
    // otherwise be 0 / 0.
    double maxTeleop = std::max(1.0, mine.avgTeleopFuel);
    for (const TeamStats &c : candidates)
        maxTeleop = std::max(maxTeleop, c.avgTeleopFuel);

    QList<RankingEntry> rankings;
    rankings.reserve(candidates.size());
    for (const TeamStats &c : candidates) {
        AllianceScore s = scoreAllianceCandidate(c, mine, positions.of(c.teamNumber), myIndex, teamCount, maxTeleop);
        rankings.append(RankingEntry{c, s.score, QString(), std::move(s.breakdown)});
    }
    // The sort has to be stable, because the order of equal scores also decides which pair
    // computeRecommended meets first.
    std::stable_sort(rankings.begin(), rankings.end(),
                     [](const RankingEntry &a, const RankingEntry &b) { return higherFirst(a.score, b.score); });
    for (RankingEntry &r : rankings)
        r.grade = allianceGrade(r.score);
    return rankings;
}

QList<PickEntry> backupCandidates(const TeamStats &mine, const QList<TeamStats> &statsList, const QString &otherNumber)
{
    const RankingPositions positions(statsList);
    const qint64 myIndex = positions.of(mine.teamNumber);
    const qint64 teamCount = std::max<qint64>(statsList.size(), 1);
    // The scale covers the whole statistics list, skipped teams included, so a team's score does
    // not depend on `otherNumber`. The user's own average counts only through its entry in that
    // list.
    double maxTeleop = 1.0;
    for (const TeamStats &t : statsList)
        maxTeleop = std::max(maxTeleop, t.avgTeleopFuel);

    QList<PickEntry> backups;
    for (const TeamStats &t : statsList) {
        if (t.teamNumber == mine.teamNumber || t.teamNumber == otherNumber)
            continue;
        const double score =
            scoreAllianceCandidate(t, mine, positions.of(t.teamNumber), myIndex, teamCount, maxTeleop).score;
        backups.append(PickEntry{t, score, QString()});
    }
    std::stable_sort(backups.begin(), backups.end(),
                     [](const PickEntry &a, const PickEntry &b) { return higherFirst(a.score, b.score); });
    for (PickEntry &p : backups)
        p.grade = allianceGrade(p.score);
    return backups;
}

} // namespace quorvel
