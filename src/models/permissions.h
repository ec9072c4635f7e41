#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// Member roles in rank order, lowest first. The value names are the text form the server sends
// and the preferences keep.
enum class AppRole { viewer, scout, leadScout, driveCoach, analyst, admin, owner };

// The role whose name equals the text exactly; anything else (or nothing) is viewer.
AppRole appRoleFromString(const std::optional<QString> &text);
QString appRoleName(AppRole role);      // "leadScout"
QString appRoleLabel(AppRole role);     // "Lead Scout"
QString appRoleDebugText(AppRole role); // "AppRole.leadScout"
int appRoleRank(AppRole role);

// The permission strings the server grants; kept in the order first added, no duplicates.
// Replaced as a whole, never edited in place.
class ServerPermissions {
public:
    ServerPermissions() = default;
    explicit ServerPermissions(const QStringList &permissions);

    static ServerPermissions guestDefaults();
    // Throws JsonReadError when an element is not text.
    static ServerPermissions fromJson(const QJsonArray &list);
    QJsonArray toJson() const;

    bool has(const QString &permission) const { return permissions_.contains(permission); }
    bool canAccessTab(const QString &tabId) const;
    int length() const { return int(permissions_.size()); }
    QStringList toList() const { return permissions_; }

    bool operator==(const ServerPermissions &other) const { return permissions_ == other.permissions_; }

    // The permission each shell tab needs; empty for an unknown tab.
    static QString tabPermission(const QString &tabId);

private:
    QStringList permissions_;
};

} // namespace quorvel
