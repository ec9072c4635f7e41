#pragma once

#include "base/date_time.h"
#include "models/permissions.h"
#include "models/roster_member.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel::roster {

// How a role shows on the roster: label, weight (orders roles and members), colour, icon.
struct RoleStyle {
    QString label;
    int weight = 0;
    quint32 color = 0; // 0xAARRGGBB
    QString icon; // Material icon name
};
RoleStyle roleStyle(AppRole role);
// The role's label, or the server's own text for a role this client does not know.
QString roleLabel(const RosterMember &member);
// "Full control, cannot be demoted" ...
QString roleDescription(AppRole role);

inline constexpr quint32 kIncompleteAmber = 0xFFFFA000;
inline const QString kUnassigned = QStringLiteral("Unassigned");

// A member is complete when the display name, trimmed, is not empty.
bool isProfileComplete(const RosterMember &member);
// The first character of the display name (else of the user name) in upper case; "?" for none.
QString initialOf(const RosterMember &member);
// The display name, else the user name; for an incomplete member its user name or
// "Unnamed Member".
QString cardTitle(const RosterMember &member);

// Highest weight first; equal weights by display name in UTF-16 code-unit order (case as
// written). Stable, so equal names keep their stored order.
QList<RosterMember> sortRoster(QList<RosterMember> members);
// `query` is the search text in lower case, used as typed (not trimmed); a member stays when it
// is contained in its lower-cased display name, user name or subteam. Then the role filter.
QList<RosterMember> filterRoster(const QList<RosterMember> &sorted, const QString &query,
                                 std::optional<AppRole> roleFilter);

struct RoleCount {
    AppRole role = AppRole::viewer;
    int count = 0;
    int share = 0; // the bar's share: max(1, min(1000, round(count / total * 1000)))
    bool operator==(const RoleCount &) const = default;
};
// The header: always from the whole roster.
struct RosterCounts {
    int members = 0;
    int subteams = 0;   // distinct non-empty subteam texts, case kept
    int incomplete = 0; // members without a display name
    // Roles present, by weight (highest first), equal weights in first-occurrence order.
    QList<RoleCount> roles;
    bool operator==(const RosterCounts &) const = default;
};
RosterCounts rosterCounts(const QList<RosterMember> &sorted);

enum class GroupMode { flat, byRole, bySubteam };
struct RosterGroup {
    QString name;
    std::optional<AppRole> role; // for groups by role
    QList<RosterMember> members;
    bool operator==(const RosterGroup &) const = default;
};
// byRole: "Owner", "Admin", "Lead Scout", "Drive Coach", "Analyst", "Scout", "Viewer" (empty
// groups left out); bySubteam: by the exact text in UTF-16 order, "Unassigned" last. flat: one
// group holding everyone.
QList<RosterGroup> groupRoster(const QList<RosterMember> &shown, GroupMode mode);

// The roles an acting member may hand out: weight at most the acting weight, never owner,
// highest first, equal weights in declaration order.
QList<AppRole> offeredRoles(AppRole acting);

// Whether the acting member may change that member's role: only a member of a lower rank, whose
// role the acting member can hand out, so the role sheet always opens on the member's present
// role. The server refuses a change to a member of the acting member's own rank or above.
bool canChangeRoleOf(AppRole acting, const RosterMember &member);

// The message of a role change that did not happen, naming the member (`name`, empty when it has
// none), what happened and, where the member can do something about it, what: `sent` false when
// nothing was asked (no sign-in), `status` absent when no answer came, `detail` the server's
// reason for a refusal.
QString roleChangeFailedText(const QString &name, bool sent, std::optional<int> status,
                             const std::optional<QString> &detail);

// What a member card offers the acting member.
struct CardActions {
    bool section = false; // the divider and the row of buttons, only over a button
    bool changeRole = false;
    bool remove = false;
};
CardActions cardActions(const RosterMember &member, bool isOwnEntry, AppRole acting, bool canManageRoles,
                        bool canManageRoster);

// "1y ago", "12mo ago", "30d ago", "5h ago", "3m ago", "just now" (also for a future time).
QString relativeTime(const DateTime &then, const DateTime &now);
// "Jan 5, 2025", in the time's own zone.
QString joinDate(const DateTime &when);

} // namespace quorvel::roster
