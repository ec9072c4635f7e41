#include "logic/statistics_list.h"

#include "logic/descending.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace quorvel {

namespace {

struct Group {
    QString number;
    std::vector<qsizetype> matches; // indices into the match reports, in list order
    const PitScoutingReport *pit = nullptr;
};

// What TeamStats::fromData reads of a match report. Whole copies of the reports (ids, names,
// notes, times) cost ten times what the statistics cost; these few fields are copied into one
// list that every team reuses.
void copyCounts(const ScoutingReport &from, ScoutingReport &to)
{
    to.autoFuelScored = from.autoFuelScored;
    to.teleopFuelScored = from.teleopFuelScored;
    to.autoTowerLevel = from.autoTowerLevel;
    to.teleopTowerLevel = from.teleopTowerLevel;
    to.autoSuccessful = from.autoSuccessful;
    to.disabled = from.disabled;
    to.defenseRating = from.defenseRating;
    to.driverSkillRating = from.driverSkillRating;
}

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
    for (qsizetype i = 0; i < matchReports.size(); ++i) {
        if (matchReports[i].teamId == teamId)
            groupOf(matchReports[i].teamNumber).matches.push_back(i);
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
    QList<ScoutingReport> reports;
    for (const Group &g : groups) {
        reports.resize(qsizetype(g.matches.size()));
        for (size_t j = 0; j < g.matches.size(); ++j)
            copyCounts(matchReports[g.matches[j]], reports[qsizetype(j)]);
        stats.append(TeamStats::fromData(g.pit, reports, g.number));
    }
    std::stable_sort(stats.begin(), stats.end(), [](const TeamStats &a, const TeamStats &b) {
        return higherFirst(a.expectedScore, b.expectedScore);
    });
    return stats;
}

} // namespace quorvel
