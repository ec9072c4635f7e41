/*
 * Seeds the simulation's teams, members and role permissions and reads them back for a test to
 * check. Writes go through the simulation's own team, account and role objects, while teams,
 * teamOf and member query its database directly, so they also show what the routes changed. The
 * constructor empties the teams table, so a test adds a team first and then puts members in it by
 * join code.
 */
#include "stand_in_teams.h"

#include "backend_sim/accounts.h"
#include "backend_sim/roles.h"
#include "backend_sim/store.h"
#include "backend_sim/teams.h"

namespace quorvel::test {

namespace {

QString text(const QVariantMap &row, const char *key) { return row.value(QLatin1String(key)).toString(); }

} // namespace

StandInTeams::StandInTeams(StandInBackend &backend)
    : sim_(backend.sim())
{
    // Teams start afresh: nobody is in one until a test or a route says so.
    sim_.store().exec(QStringLiteral("DELETE FROM teams"));
    // A scripted reply would hide the state, so those on the routes that make, join or report
    // teams are dropped.
    backend.clearReply("POST", QStringLiteral("/api/teams/create"));
    backend.clearReply("POST", QStringLiteral("/api/teams/join"));
    for (const char *method : {"GET", "POST"})
        backend.clearReply(method, QStringLiteral("/api/auth/sync"));
}

void StandInTeams::setPermissions(const QString &role, const QStringList &permissions)
{
    const AppRole parsed = appRoleFromString(role);
    sim_.roles().setPermissions(parsed, permissions);
    // A caller without a team has no role to look up, so the viewer's list is stored a second time
    // for them.
    if (parsed == AppRole::viewer)
        sim_.roles().setTeamlessPermissions(permissions);
}

QStringList StandInTeams::permissionsOf(const QString &role) const
{
    return sim_.roles().permissionsOf(appRoleFromString(role));
}

QStringList StandInTeams::teamlessPermissions() const { return sim_.roles().teamlessPermissions(); }

QString StandInTeams::addTeam(const QString &name, const QString &teamNumber, const QString &joinCode)
{
    const QString teamId = sim_.teams().addTeam(name, teamNumber, joinCode);
    // Returns the code the team ended up with, which matters when joinCode was left empty.
    return sim_.teams().teamJson(teamId).value(QStringLiteral("team_code")).toString();
}

void StandInTeams::addMember(const QString &userId, const QString &joinCode, const QString &role)
{
    // A membership needs an account to point at. A missing one is made with the user id as its
    // display name: "u7" is shown as "u7".
    if (!sim_.accounts().exists(userId))
        sim_.accounts().addAccount(userId, QString(), QString(), QString(), userId);
    // The code is turned into a team id here, so the team must have been added before.
    sim_.teams().addMember(userId, sim_.teams().teamIdOfCode(joinCode), appRoleFromString(role));
}

QList<StandInTeams::Team> StandInTeams::teams() const
{
    QList<Team> out;
    // rowid breaks ties between teams with the same creation time, which keeps the order stable.
    for (const QVariantMap &row :
         sim_.store().all(QStringLiteral("SELECT name, team_number, join_code FROM teams ORDER BY created_at, rowid")))
        out.append(Team{text(row, "name"), text(row, "team_number"), text(row, "join_code")});
    return out;
}

std::optional<StandInTeams::Team> StandInTeams::teamOf(const QString &userId) const
{
    // The inner join gives a row just when both the membership and its team exist, so a user
    // without a team yields nullopt below.
    const auto row = sim_.store().one(QStringLiteral("SELECT t.name, t.team_number, t.join_code FROM members m"
                                                     " JOIN teams t ON t.id = m.team_id WHERE m.account_id = ?"),
                                      {userId});
    if (!row)
        return std::nullopt;
    return Team{text(*row, "name"), text(*row, "team_number"), text(*row, "join_code")};
}

std::optional<StandInTeams::Member> StandInTeams::member(const QString &userId) const
{
    // Name, role and code live in three tables; a user missing from any of them gives no row, even
    // when the account exists.
    const auto row =
        sim_.store().one(QStringLiteral("SELECT a.display_name, m.role, t.join_code FROM members m"
                                        " JOIN accounts a ON a.id = m.account_id JOIN teams t ON t.id = m.team_id"
                                        " WHERE m.account_id = ?"),
                         {userId});
    if (!row)
        return std::nullopt;
    return Member{userId, text(*row, "display_name"), text(*row, "role"), text(*row, "join_code")};
}

} // namespace quorvel::test
