#pragma once

#include "backend_sim/simulation.h"
#include "models/permissions.h"

#include <QString>

namespace quorvel::test {

// The team most tests run in: "Stand-in Robotics", number "9999", join code "JOIN99", id "ws-1".
inline const QString kStandInTeamId = QStringLiteral("ws-1");

// Seeds the team (once) with the member "u1", display name "Ann", as a scout.
void seedStandInTeam(sim::Simulation &sim);
// Makes the user (an account of that id and display name, made when missing) a member of it.
void seedStandInMember(sim::Simulation &sim, const QString &userId, const QString &displayName,
                       AppRole role = AppRole::scout);

} // namespace quorvel::test
