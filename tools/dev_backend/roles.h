#pragma once

#include "core/permissions.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace devbackend::roles {

// What each role may do, as the permission strings the client tests. An owner may do
// everything; a viewer may only look.
QStringList permissionsOf(quorvel::AppRole role);
// What a signed-in member without a team may do.
QStringList teamlessPermissions();
// The role whose name is exactly the text; nullopt for anything else.
std::optional<quorvel::AppRole> parseRole(const QString &name);

} // namespace devbackend::roles
