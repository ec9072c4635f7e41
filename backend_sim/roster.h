#pragma once

#include "router.h"

#include <QJsonArray>
#include <QString>

namespace quorvel::sim {

class Accounts;
class ProfilePictures;
class Store;
class Teams;

// The account sync (role, permissions, team and roster) and the roster's calls: the member's
// own profile, role changes and removal.
class Roster {
public:
    Roster(Store &store, Router &router, Accounts &accounts, Teams &teams, ProfilePictures &pictures);

    static constexpr int schemaVersion = 2;
    static constexpr int minClientSchemaVersion = 1;

private:
    Reply accountSync(const Request &request);
    Reply updateProfile(const Request &request);
    Reply changeRole(const Request &request);
    Reply removeMember(const Request &request);
    // The team's members in joining order, as roster rows with the team's event and modules.
    QJsonArray rows(const Request &request, const QString &teamId);

    Store &store_;
    Accounts &accounts_;
    Teams &teams_;
    ProfilePictures &pictures_;
};

} // namespace quorvel::sim
