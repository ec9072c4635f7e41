/*
 * Finds two partners for the user's team by trying pairs of well-graded candidates against a list
 * of ever looser steps. Candidates are first reduced to what the checks need: a ranking position
 * and a sorted set of position and target pairs, with targets numbered by one shared TargetIds.
 * Within a step, pairs are tried in ranking order and the first that passes is returned. The input
 * rankings must therefore already be sorted best first.
 */
#include "logic/alliance_recommendation.h"

#include "logic/alliance_positions.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

// A program as the diversity check sees it: its position and its target as a number.
using Spot = std::pair<qint64, int>;

// Numbers targets so that the nested loops compare ints instead of strings. Ids mean something
// only within one instance, so all the teams being compared must go through the same one.
class TargetIds {
public:
    int of(const QString &target)
    {
        const auto found = ids_.constFind(target);
        if (found != ids_.constEnd())
            return *found;
        // The size before the insertion is the next free id: the first target gets 0, the second
        // 1.
        const int id = int(ids_.size());
        ids_.insert(target, id);
        return id;
    }

private:
    QHash<QString, int> ids_; // looked up only
};

// Programs that share position and target are the same to the check: keep one of each.
std::vector<Spot> spotsOf(const QList<AutoProgram> &programs, TargetIds &ids)
{
    std::vector<Spot> spots;
    spots.reserve(programs.size());
    for (const AutoProgram &p : programs)
        spots.emplace_back(p.startingPosition, ids.of(p.target));
    // std::unique removes only neighbouring duplicates, so equal spots must be sorted together
    // first: (1,0), (2,1), (1,0) becomes (1,0), (2,1).
    std::stable_sort(spots.begin(), spots.end());
    spots.erase(std::unique(spots.begin(), spots.end()), spots.end());
    return spots;
}

// Looks for one spot from each team such that no two share a position or a target, and stops at
// the first such trio. A team without programs makes the result false.
bool diversified(const std::vector<Spot> &mine, const std::vector<Spot> &a, const std::vector<Spot> &b)
{
    for (const Spot &p1 : mine) {
        for (const Spot &p2 : a) {
            if (p2.first == p1.first || p2.second == p1.second)
                continue;
            for (const Spot &p3 : b) {
                if (p3.first != p1.first && p3.first != p2.first && p3.second != p1.second && p3.second != p2.second)
                    return true;
            }
        }
    }
    return false;
}

// `entry` points into the rankings passed to computeRecommended, so a Candidate must not outlive
// that list.
struct Candidate {
    const RankingEntry *entry;
    qint64 position;
    std::vector<Spot> spots;
};

} // namespace

// 10 teams give 3.3, so 4; an empty list counts as one team and gives 1.
qint64 rankingSpread(qint64 teamCount) { return qint64(std::ceil(double(std::max<qint64>(teamCount, 1)) * 0.33)); }

bool autoDiversified(const QList<AutoProgram> &mine, const QList<AutoProgram> &a, const QList<AutoProgram> &b)
{
    TargetIds ids;
    // The three calls may run in any order and so number the targets differently. That does not
    // matter, since the check asks only whether ids are equal.
    return diversified(spotsOf(mine, ids), spotsOf(a, ids), spotsOf(b, ids));
}

std::optional<Recommendation> computeRecommended(const TeamStats &mine, const QList<RankingEntry> &rankings,
                                                 const QList<TeamStats> &statsList)
{
    const RankingPositions positions(statsList);
    TargetIds ids;
    std::vector<Candidate> eligible;
    for (const RankingEntry &r : rankings) {
        // Order 6 is "C+", so "B" (7) is the lowest grade let in.
        if (gradeOrder(r.grade) > 6)
            eligible.push_back(Candidate{&r, positions.of(r.stats.teamNumber), spotsOf(r.stats.autoPrograms, ids)});
    }
    if (eligible.size() < 2)
        return std::nullopt;

    const qint64 myIndex = positions.of(mine.teamNumber);
    const qint64 spread = rankingSpread(statsList.size());
    const std::vector<Spot> mySpots = spotsOf(mine.autoPrograms, ids);
    const size_t n = eligible.size();
    // The diversity of a pair does not change between steps: each pair is checked once at most.
    std::vector<signed char> diversity(n * n, -1);

    // Both sums cover all three teams, so a strong partner can make up for a weak one: 2 + 3 + 5
    // passes.
    const auto statsOk = [&mine](const TeamStats &a, const TeamStats &b) {
        return mine.avgDefense + a.avgDefense + b.avgDefense >= 10
            && mine.avgDriverSkill + a.avgDriverSkill + b.avgDriverSkill >= 10;
    };
    const auto noRoleOverlap = [&mine](const TeamStats &a, const TeamStats &b) {
        const QString *roles[] = {&mine.preferredRole, &a.preferredRole, &b.preferredRole};
        for (int i = 0; i < 3; ++i) {
            for (int j = i + 1; j < 3; ++j) {
                // Teams without a role never clash, not even with each other.
                if (!roles[i]->isEmpty() && *roles[i] == *roles[j])
                    return false;
            }
        }
        return true;
    };
    // Measures the distance between the outermost of the three positions: 2, 5 and 6 are 4 apart,
    // which passes with a spread of 4 and fails with 3.
    const auto withinSpread = [&](const Candidate &a, const Candidate &b) {
        const qint64 hi = std::max({myIndex, a.position, b.position});
        const qint64 lo = std::min({myIndex, a.position, b.position});
        return hi - lo <= spread;
    };
    const auto autoDiv = [&](size_t i, size_t j) {
        // Row i, column j of a flat n × n table: -1 is not yet checked, 0 no, 1 yes. The loops
        // keep j above i, so only that half is filled.
        signed char &known = diversity[i * n + j];
        if (known < 0)
            known = diversified(mySpots, eligible[i].spots, eligible[j].spots) ? 1 : 0;
        return known == 1;
    };

    struct Step {
        bool roles, spread, stats, autoDiv;
    };
    // Columns are roles, spread, stats and autoDiv. The spread is given up first, then the roles
    // with the spread back in force, then both, then the ratings; program diversity is held
    // longest. Reordering the rows changes which pair is recommended.
    constexpr Step steps[] = {{true, true, true, true},   {true, false, true, true},   {false, true, true, true},
                              {false, false, true, true}, {false, false, false, true}, {false, false, false, false}};
    for (const Step &step : steps) {
        for (size_t i = 0; i < n; ++i) {
            // The first index moves slowest, so the pair (0, 5) is tried before (1, 2): the
            // best-ranked candidate is kept as long as any partner fits within the step.
            for (size_t j = i + 1; j < n; ++j) {
                const TeamStats &a = eligible[i].entry->stats;
                const TeamStats &b = eligible[j].entry->stats;
                if (step.stats && !statsOk(a, b))
                    continue;
                if (step.roles && !noRoleOverlap(a, b))
                    continue;
                if (step.spread && !withinSpread(eligible[i], eligible[j]))
                    continue;
                // Comes last because it is the costliest check; pairs rejected above never reach
                // the triple loop.
                if (step.autoDiv && !autoDiv(i, j))
                    continue;
                const RankingEntry &p1 = *eligible[i].entry;
                const RankingEntry &p2 = *eligible[j].entry;
                return Recommendation{{p1.stats, p1.score, p1.grade}, {p2.stats, p2.score, p2.grade}};
            }
        }
    }
    // The last step enforces nothing, so it always finds the first two.
    return Recommendation{{eligible[0].entry->stats, eligible[0].entry->score, eligible[0].entry->grade},
                          {eligible[1].entry->stats, eligible[1].entry->score, eligible[1].entry->grade}};
}

} // namespace quorvel
