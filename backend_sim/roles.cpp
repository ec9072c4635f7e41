/*
 * Decides which permission names a role carries. The lists at the top are the building blocks, and
 * standardPermissionsOf joins them per role. permissionsOf and teamlessPermissions look for a
 * stored list first and fall back to the standard or guest one.
 */
#include "roles.h"

namespace quorvel::sim {

namespace {

using quorvel::AppRole;

const QStringList views{
    QStringLiteral("view_dashboard"), QStringLiteral("view_event"),    QStringLiteral("view_scoreboard"),
    QStringLiteral("view_manual"),    QStringLiteral("view_scouting"), QStringLiteral("view_drive"),
    QStringLiteral("view_analytics"), QStringLiteral("view_roster"),   QStringLiteral("view_settings"),
    QStringLiteral("view_chat"),
};
const QStringList chat{
    QStringLiteral("send_messages"),
    QStringLiteral("send_attachments"),
    QStringLiteral("edit_own_messages"),
    QStringLiteral("delete_own_messages"),
};
const QString profile = QStringLiteral("edit_own_profile");
const QString sync = QStringLiteral("sync_data");
const QString selectEvent = QStringLiteral("select_event");
const QString submitMatch = QStringLiteral("submit_match_report");
const QString submitPit = QStringLiteral("submit_pit_report");
const QString drive = QStringLiteral("use_drive");
// Must stay above administration, which copies it: constants at this level are initialised from
// top to bottom within the file.
const QString anyReport = QStringLiteral("delete_any_report");
// Administration, in the order they are listed.
const QStringList administration{
    QStringLiteral("manage_roster"),      QStringLiteral("manage_roles"),
    QStringLiteral("edit_team_settings"), anyReport,
    QStringLiteral("edit_modules"),       QStringLiteral("delete_others_messages"),
};

// A permission missing here is missing for the owner and the admin alike, as both start from this
// list.
QStringList everything()
{
    return views + QStringList{sync, selectEvent, submitMatch, submitPit, drive} + administration + chat
        + QStringList{profile};
}

} // namespace

QStringList Roles::standardPermissionsOf(AppRole role)
{
    switch (role) {
    case AppRole::owner: return everything();
    case AppRole::admin: {
        // Everything but the team's own settings (name, number, join code): those stay the owner's.
        QStringList all = everything();
        all.removeAll(QStringLiteral("edit_team_settings"));
        return all;
    }
    // Gets anyReport without the rest of administration, and no drive permission.
    case AppRole::leadScout:
        return views + QStringList{sync, selectEvent, submitMatch, submitPit, anyReport} + chat + QStringList{profile};
    case AppRole::analyst: return views + QStringList{sync, submitMatch, submitPit} + chat + QStringList{profile};
    // Has no submitPit, so changing even an own pit report is refused by default.
    case AppRole::driveCoach:
        return views + QStringList{sync, selectEvent, submitMatch, drive} + chat + QStringList{profile};
    case AppRole::scout: return views + QStringList{sync, submitMatch, submitPit} + chat + QStringList{profile};
    case AppRole::viewer: return views + QStringList{profile};
    }
    // Reached for a value that no case names; it gets no permissions.
    return {};
}

QStringList Roles::permissionsOf(AppRole role) const
{
    // A stored list replaces the standard one entirely, so an empty stored list means no
    // permissions.
    const auto it = roles_.constFind(int(role));
    return it != roles_.cend() ? *it : standardPermissionsOf(role);
}

QStringList Roles::teamlessPermissions() const
{
    return teamless_ ? *teamless_ : quorvel::ServerPermissions::guestDefaults().toList();
}

std::optional<AppRole> Roles::parseRole(const QString &name)
{
    // The conversion gives a role for whatever text it is handed, so the name is converted back
    // and compared. If "boss" came back as viewer, "viewer" would differ from "boss" and the
    // result would be nullopt.
    const AppRole role = quorvel::appRoleFromString(name);
    if (quorvel::appRoleName(role) != name)
        return std::nullopt;
    return role;
}

} // namespace quorvel::sim
