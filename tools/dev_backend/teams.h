#pragma once

#include "core/permissions.h"
#include "http_router.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace devbackend {

class Accounts;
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
    Teams(Store &store, HttpRouter &router, Accounts &accounts);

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

private:
    Reply create(const Request &request);
    Reply join(const Request &request);
    Reply leave(const Request &request);
    Reply success(int status, const QString &teamId, quorvel::AppRole role);
    QString newJoinCode();

    Store &store_;
    Accounts &accounts_;
};

} // namespace devbackend
