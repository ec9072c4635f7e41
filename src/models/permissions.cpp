/*
 * Defines the member roles with their texts and the permission list that decides which tabs open.
 * Role functions read one table indexed by the enum value. Permission lists from the server pass
 * through fromJson into the constructor, which drops duplicates, and canAccessTab then checks the
 * permission that tabPermission derives from the tab id. Unknown input falls to the lowest
 * outcome: the viewer role, or no tab access.
 */
#include "models/permissions.h"

#include "base/json_read.h"

#include <array>

namespace quorvel {

namespace {

struct RoleInfo {
    AppRole role;
    const char *name;
    const char *label;
};

constexpr std::array<RoleInfo, 7> roles{{
    {AppRole::viewer, "viewer", "Viewer"},
    {AppRole::scout, "scout", "Scout"},
    {AppRole::leadScout, "leadScout", "Lead Scout"},
    {AppRole::driveCoach, "driveCoach", "Drive Coach"},
    {AppRole::analyst, "analyst", "Analyst"},
    {AppRole::admin, "admin", "Admin"},
    {AppRole::owner, "owner", "Owner"},
}};

// The enum value is the row index, so the table rows must stay in the enum's order; a role added
// to one has to be added at the same place in the other.
const RoleInfo &info(AppRole role) { return roles[static_cast<size_t>(role)]; }

} // namespace

AppRole appRoleFromString(const std::optional<QString> &text)
{
    if (!text)
        return AppRole::viewer;
    // The comparison is case-sensitive: "leadScout" matches, "leadscout" ends as viewer.
    for (const auto &r : roles)
        if (*text == QLatin1String(r.name))
            return r.role;
    return AppRole::viewer;
}

QString appRoleName(AppRole role) { return QLatin1String(info(role).name); }
QString appRoleLabel(AppRole role) { return QLatin1String(info(role).label); }
QString appRoleDebugText(AppRole role) { return QStringLiteral("AppRole.") + appRoleName(role); }
// The rank is the enum position, from 0 for viewer to 6 for owner, so reordering the enum changes
// every comparison of ranks.
int appRoleRank(AppRole role) { return static_cast<int>(role); }

ServerPermissions::ServerPermissions(const QStringList &permissions)
{
    // The first occurrence keeps its place: a, b, a becomes a, b. Order matters to operator==,
    // which treats a, b and b, a as different.
    for (const QString &p : permissions)
        if (!permissions_.contains(p))
            permissions_.append(p);
}

ServerPermissions ServerPermissions::guestDefaults()
{
    return ServerPermissions({QStringLiteral("view_dashboard"), QStringLiteral("view_manual"),
                              QStringLiteral("view_settings"), QStringLiteral("edit_own_profile")});
}

ServerPermissions ServerPermissions::fromJson(const QJsonArray &list)
{
    QStringList permissions;
    for (const auto &item : list) {
        // One element of another kind rejects the whole list, so no partly read permission set is
        // ever returned.
        if (!item.isString())
            throw JsonReadError("permission list holds a value that is not text");
        permissions.append(item.toString());
    }
    return ServerPermissions(permissions);
}

QJsonArray ServerPermissions::toJson() const { return QJsonArray::fromStringList(permissions_); }

QString ServerPermissions::tabPermission(const QString &tabId)
{
    static const QStringList tabs{QStringLiteral("dashboard"), QStringLiteral("event"),    QStringLiteral("scoreboard"),
                                  QStringLiteral("manual"),    QStringLiteral("scouting"), QStringLiteral("drive"),
                                  QStringLiteral("analytics"), QStringLiteral("roster"),   QStringLiteral("settings"),
                                  QStringLiteral("chat")};
    // "drive" gives "view_drive". The fixed list keeps an unknown id from being turned into a
    // permission name.
    return tabs.contains(tabId) ? QStringLiteral("view_") + tabId : QString();
}

bool ServerPermissions::canAccessTab(const QString &tabId) const
{
    const QString permission = tabPermission(tabId);
    // The empty result for an unknown tab is ruled out first, because has() would accept it if the
    // list held an empty string.
    return !permission.isEmpty() && has(permission);
}

} // namespace quorvel
