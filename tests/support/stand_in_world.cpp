#include "stand_in_world.h"

#include "backend_sim/accounts.h"
#include "backend_sim/teams.h"

#include <QJsonValue>

namespace quorvel::test {

void seedStandInTeam(sim::Simulation &sim)
{
    // A team that is already there is left alone, so seeding twice does not reset "u1" or add a
    // duplicate.
    if (!sim.teams().teamJson(kStandInTeamId).isEmpty())
        return;
    sim.teams().addTeam(QStringLiteral("Stand-in Robotics"), QStringLiteral("9999"), QStringLiteral("JOIN99"),
                        kStandInTeamId);
    seedStandInMember(sim, QStringLiteral("u1"), QStringLiteral("Ann"));
}

void seedStandInMember(sim::Simulation &sim, const QString &userId, const QString &displayName, AppRole role)
{
    if (!sim.accounts().exists(userId))
        sim.accounts().addAccount(userId, QString(), QString(), QString(), displayName);
    // Set for existing accounts too, so a repeated call can rename a user.
    sim.teams().setDisplayName(userId, displayName);
    sim.teams().addMember(userId, kStandInTeamId, role);
}

} // namespace quorvel::test
