/*
 * Builds a team's place text and narrows a team list to a search, with matchesQuery deciding on
 * each team and filteredTeams collecting and sorting a copy.
 */
#include "logic/event_team_list.h"

#include <QStringList>

#include <algorithm>

namespace quorvel::eventteams {

QString locationText(const EventTeam &team)
{
    QStringList parts;
    for (const QString *part : {&team.city, &team.stateProv, &team.country})
        if (!part->isEmpty())
            parts.append(*part);
    return parts.join(QStringLiteral(", "));
}

bool matchesQuery(const EventTeam &team, const QString &query)
{
    if (query.isEmpty())
        return true;
    // The number is searched as text, so "25" keeps both 254 and 1255. The query is not lowered
    // here, so capitals in it would match nothing.
    return team.nickname.toLower().contains(query) || QString::number(team.teamNumber).contains(query)
        || team.city.toLower().contains(query);
}

QList<EventTeam> filteredTeams(const QList<EventTeam> &teams, const QString &query)
{
    QList<EventTeam> kept;
    kept.reserve(teams.size());
    for (const EventTeam &team : teams)
        if (matchesQuery(team, query))
            kept.append(team);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const EventTeam &a, const EventTeam &b) { return a.teamNumber < b.teamNumber; });
    return kept;
}

} // namespace quorvel::eventteams
