#include "logic/statistics_list.h"

#include "logic/descending.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace quorvel {

namespace {

struct Group {
    QString number;
    QList<ScoutingReport> matches;
    const PitScoutingReport *pit = nullptr;
};

} // namespace

QList<TeamStats> buildAllStats(const QString &teamId, const QList<ScoutingReport> &matchReports,
                               const QList<PitScoutingReport> &pitReports)
{
    // One pass over each list; the index is looked up, never walked, so the order is the order found.
    std::vector<Group> groups;
    QHash<QString, size_t> index;
    const auto groupOf = [&groups, &index](const QString &number) -> Group & {
        const auto found = index.constFind(number);
        if (found != index.constEnd())
            return groups[*found];
        index.insert(number, groups.size());
        groups.push_back(Group{number, {}, nullptr});
        return groups.back();
    };
    for (const ScoutingReport &r : matchReports) {
        if (r.teamId == teamId)
            groupOf(r.teamNumber).matches.append(r);
    }
    for (const PitScoutingReport &p : pitReports) {
        if (p.teamId != teamId)
            continue;
        Group &g = groupOf(p.teamNumber);
        if (!g.pit)
            g.pit = &p;
    }

    QList<TeamStats> stats;
    stats.reserve(qsizetype(groups.size()));
    for (const Group &g : groups)
        stats.append(TeamStats::fromData(g.pit, g.matches, g.number));
    std::stable_sort(stats.begin(), stats.end(),
                     [](const TeamStats &a, const TeamStats &b) { return higherFirst(a.expectedScore, b.expectedScore); });
    return stats;
}

} // namespace quorvel
