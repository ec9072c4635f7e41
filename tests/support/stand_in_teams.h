#pragma once

#include "stand_in_backend.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::test {

// Seeds and reads the simulation's teams: "/api/teams/create" makes a team with a fresh join
// code and its caller the owner, "/api/teams/join" adds the caller to the team of a code, and
// the account sync ("/api/auth/sync", GET and POST) answers each caller with their team, role,
// permissions and roster. Callers are told apart by their bearer token; a request without a
// live one gets 401. Installing it removes every team (the stand-in team too) and drops scripted
// replies of those routes (queued replies still come first), so the state answers.
class StandInTeams {
public:
    struct Team {
        QString name;
        QString teamNumber;
        QString joinCode;
    };
    struct Member {
        QString userId;
        QString displayName;
        QString role;
        QString joinCode;
    };

    explicit StandInTeams(StandInBackend &backend);

    // Replaces what the server grants a role; "viewer" also sets what a member without a team
    // may do.
    void setPermissions(const QString &role, const QStringList &permissions);
    QStringList permissionsOf(const QString &role) const;
    QStringList teamlessPermissions() const;

    // Adds a team (its code given, or made up) and returns its join code.
    QString addTeam(const QString &name, const QString &teamNumber, const QString &joinCode = QString());
    // Makes the user (an account named after them when missing) a member of the team of the code.
    void addMember(const QString &userId, const QString &joinCode, const QString &role = QStringLiteral("scout"));

    QList<Team> teams() const;
    std::optional<Team> teamOf(const QString &userId) const;
    std::optional<Member> member(const QString &userId) const;

private:
    sim::Simulation &sim_;
};

} // namespace quorvel::test
