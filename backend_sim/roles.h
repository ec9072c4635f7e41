#pragma once

#include "models/permissions.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::sim {

// What each role may do, as the permission strings the client tests. An owner may do
// everything; a viewer may only look. A test may replace what a role grants.
class Roles {
public:
    QStringList permissionsOf(quorvel::AppRole role) const;
    // What a signed-in member without a team may do.
    QStringList teamlessPermissions() const;

    void setPermissions(quorvel::AppRole role, const QStringList &permissions)
    {
        roles_.insert(int(role), permissions);
    }
    void setTeamlessPermissions(const QStringList &permissions) { teamless_ = permissions; }

    static QStringList standardPermissionsOf(quorvel::AppRole role);
    // The role whose name is exactly the text; nullopt for anything else.
    static std::optional<quorvel::AppRole> parseRole(const QString &name);

private:
    QHash<int, QStringList> roles_;
    std::optional<QStringList> teamless_;
};

} // namespace quorvel::sim
