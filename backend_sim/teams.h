#pragma once

#include "models/permissions.h"
#include "router.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace quorvel::sim {

class Accounts;
class Roles;
class Store;

struct Membership {
    QString teamId;
    quorvel::AppRole role = quorvel::AppRole::viewer;
};

// Teams: creation with a join code, joining, leaving, and the membership every other route
// checks its permissions against. A refused team action answers 200 with "success" false and a
// "detail" the member can read.
class Teams {
public:
    Teams(Store &store, Router &router, Accounts &accounts, Roles &roles);

    Roles &roles() { return roles_; }

    std::optional<Membership> membershipOf(const QString &accountId);
    // The member's team and role when the role grants the permission; HttpError 403 otherwise.
    Membership requirePermission(const QString &accountId, const QString &permission);
    // Takes the account out of its team: an owner's place goes to the highest-ranking member
    // left, and a team without members is deleted with its reports.
    void removeFromTeam(const QString &accountId);
    // {"name", "team_number", "team_code"}.
    QJsonObject teamJson(const QString &teamId);
    // Sets the account's display name from a text value; other values change nothing.
    void setDisplayName(const QString &accountId, const QJsonValue &name);

    // Seeding: a team (its join code given, or a new one) whose id is returned, and a member of
    // it (taken out of any other team first).
    QString addTeam(const QString &name, const QString &teamNumber, const QString &joinCode = QString(),
                    const QString &teamId = QString());
    void addMember(const QString &accountId, const QString &teamId, quorvel::AppRole role);
    // The id of the team with this join code (any case), or a null text.
    QString teamIdOfCode(const QString &joinCode);

private:
    Reply create(const Request &request);
    Reply join(const Request &request);
    Reply leave(const Request &request);
    Reply success(int status, const QString &teamId, quorvel::AppRole role);
    QString newJoinCode();

    Store &store_;
    Accounts &accounts_;
    Roles &roles_;
};

} // namespace quorvel::sim
