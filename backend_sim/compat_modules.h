#pragma once

#include "router.h"

#include <QJsonObject>
#include <QStringList>

namespace quorvel::sim {

class Accounts;
class Store;
class Teams;

// The compatibility check, the module manifest (the one the application ships) and the team's
// choice of modules.
class CompatModules {
public:
    CompatModules(Store &store, Router &router, Accounts &accounts, Teams &teams);

private:
    Reply compatibility(const Request &request) const;
    Reply updateSettings(const Request &request);

    Store &store_;
    Accounts &accounts_;
    Teams &teams_;
    QJsonObject manifest_;
    QStringList moduleIds_;
};

} // namespace quorvel::sim
