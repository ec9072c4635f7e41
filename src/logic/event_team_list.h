#pragma once

#include "models/event_team.h"

#include <QList>
#include <QString>

namespace quorvel::eventteams {

// City, state and country, the empty ones left out, joined by ", "; empty when all three are.
QString locationText(const EventTeam &team);

// Whether a team belongs to a search. `query` is already lower-cased; an empty one keeps every
// team. Only the nickname, the team number in decimal (digits anywhere) and the city count.
bool matchesQuery(const EventTeam &team, const QString &query);

// The teams a search keeps, by team number ascending (equal numbers keep their order).
QList<EventTeam> filteredTeams(const QList<EventTeam> &teams, const QString &query);

} // namespace quorvel::eventteams
