/*
 * Turns a list of members into what a roster screen shows: order, filter, header counts, groups,
 * card texts and the buttons a card offers. The functions keep no state between calls. A list is
 * meant to pass through sortRoster, then filterRoster, then groupRoster; the last two keep the
 * order they receive, so the sort carries through to the groups. Ranking rests on the weight in
 * roleStyle, which sorting, counting and the permission checks all compare.
 */
#include "logic/roster_view.h"

#include "logic/us_dates.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace quorvel::roster {

namespace {

// Microseconds, to match microsSinceEpoch(). A day is 86,400,000,000 of them, more than 32 bits
// hold, so the constants are 64-bit.
constexpr qint64 kMicrosPerMinute = 60'000'000LL;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr qint64 kMicrosPerDay = 24 * kMicrosPerHour;

// Every role, highest weight first, equal weights in declaration order.
const QList<AppRole> &rolesByWeight()
{
    // This order is written by hand and must agree with the weights in roleStyle, since nothing
    // sorts it. A role missing here would lose its members from the groups by role and would not
    // be offered by offeredRoles.
    static const QList<AppRole> roles{AppRole::owner,   AppRole::admin, AppRole::leadScout, AppRole::driveCoach,
                                      AppRole::analyst, AppRole::scout, AppRole::viewer};
    return roles;
}

} // namespace

RoleStyle roleStyle(AppRole role)
{
    // Lead scout, drive coach and analyst share weight 2, so callers that order by weight need a
    // rule for ties.
    switch (role) {
    case AppRole::viewer: return {QStringLiteral("Viewer"), 0, 0xFF9E9E9E, QStringLiteral("visibility")};
    case AppRole::scout: return {QStringLiteral("Scout"), 1, 0xFF00897B, QStringLiteral("assignment")};
    case AppRole::leadScout: return {QStringLiteral("Lead Scout"), 2, 0xFF1E88E5, QStringLiteral("assignment_ind")};
    case AppRole::driveCoach: return {QStringLiteral("Drive Coach"), 2, 0xFF43A047, QStringLiteral("sports_motorsports")};
    case AppRole::analyst: return {QStringLiteral("Analyst"), 2, 0xFF8E24AA, QStringLiteral("analytics")};
    case AppRole::admin: return {QStringLiteral("Admin"), 3, 0xFFE53935, QStringLiteral("admin_panel_settings")};
    case AppRole::owner: return {QStringLiteral("Owner"), 4, 0xFFFFA000, QStringLiteral("star")};
    }
    // Reached only by a value outside the enumeration: the style then has an empty label and
    // weight 0, which ranks like a viewer.
    return {};
}

QString roleLabel(const RosterMember &member)
{
    return member.unknownRole.isEmpty() ? roleStyle(member.role).label : member.unknownRole;
}

QString roleDescription(AppRole role)
{
    switch (role) {
    case AppRole::owner: return QStringLiteral("Full control, cannot be demoted");
    case AppRole::admin: return QStringLiteral("All features, team management");
    case AppRole::analyst: return QStringLiteral("Full analytics, comparisons");
    case AppRole::driveCoach: return QStringLiteral("Timer access, strategy tools");
    case AppRole::leadScout: return QStringLiteral("View all reports, export data");
    case AppRole::scout: return QStringLiteral("Submit reports, view analytics");
    case AppRole::viewer: return QStringLiteral("Read-only access");
    }
    return {};
}

// A display name of blanks alone counts as missing.
bool isProfileComplete(const RosterMember &member) { return !member.displayName.trimmed().isEmpty(); }

QString initialOf(const RosterMember &member)
{
    const QString &name = member.displayName.isEmpty() ? member.username : member.displayName;
    // at(0) below needs at least one code unit.
    if (name.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane is two code units; keep it whole.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return name.left(length).toUpper();
}

QString cardTitle(const RosterMember &member)
{
    if (isProfileComplete(member))
        return member.displayName;
    return member.username.isEmpty() ? QStringLiteral("Unnamed Member") : member.username;
}

// The list is taken by value, so sorting leaves the caller's list as it was.
QList<RosterMember> sortRoster(QList<RosterMember> members)
{
    std::stable_sort(members.begin(), members.end(), [](const RosterMember &a, const RosterMember &b) {
        // An admin "Zed" (3) comes before a scout "Amy" (1). Between two scouts, "Bob" comes
        // before "amy", because B is code unit 66 and a is 97.
        const int wa = roleStyle(a.role).weight;
        const int wb = roleStyle(b.role).weight;
        if (wa != wb)
            return wa > wb;
        // QString's operator< compares UTF-16 code units, case as written.
        return a.displayName < b.displayName;
    });
    return members;
}

QList<RosterMember> filterRoster(const QList<RosterMember> &sorted, const QString &query,
                                 std::optional<AppRole> roleFilter)
{
    QList<RosterMember> shown;
    for (const RosterMember &m : sorted) {
        // Only the member's texts are lower-cased here, so a query such as "Al" would match
        // nobody. An empty query keeps everyone, and a missing subteam reads as empty text, which
        // contains no non-empty query.
        if (!query.isEmpty() && !m.displayName.toLower().contains(query) && !m.username.toLower().contains(query)
            && !m.subteam.value_or(QString()).toLower().contains(query))
            continue;
        // The role itself is compared, not its weight: filtering for lead scouts leaves analysts
        // out although both weigh 2.
        if (roleFilter && m.role != *roleFilter)
            continue;
        shown.append(m);
    }
    return shown;
}

RosterCounts rosterCounts(const QList<RosterMember> &sorted)
{
    RosterCounts counts;
    counts.members = int(sorted.size());
    QSet<QString> subteams;
    // The map below is ordered by enumeration value, so the order of first occurrence has to be
    // kept separately.
    QList<AppRole> order;
    QMap<int, int> perRole;
    for (const RosterMember &m : sorted) {
        if (m.subteam && !m.subteam->isEmpty())
            subteams.insert(*m.subteam);
        if (!isProfileComplete(m))
            ++counts.incomplete;
        // This test must come before the increment, because operator[] inserts the missing role
        // and it would then look already seen.
        if (!perRole.contains(int(m.role)))
            order.append(m.role);
        ++perRole[int(m.role)];
    }
    counts.subteams = int(subteams.size());
    // By weight; equal weights keep the order of first occurrence in the sorted roster.
    std::stable_sort(order.begin(), order.end(),
                     [](AppRole a, AppRole b) { return roleStyle(a).weight > roleStyle(b).weight; });
    // With an empty roster there are no roles to visit, so the division by the member count below
    // is not reached.
    for (AppRole role : order) {
        const int n = perRole.value(int(role));
        // Halves go up: floor(x + 0.5).
        const int share = int(std::floor(double(n) / double(counts.members) * 1000.0 + 0.5));
        counts.roles.append(RoleCount{role, n, std::max(1, std::min(1000, share))});
    }
    return counts;
}

QList<RosterGroup> groupRoster(const QList<RosterMember> &shown, GroupMode mode)
{
    // This mode returns its one group even when nobody is shown, whereas the other modes return no
    // groups for an empty list.
    if (mode == GroupMode::flat)
        return {RosterGroup{QString(), std::nullopt, shown}};
    QList<RosterGroup> groups;
    if (mode == GroupMode::byRole) {
        // The list is scanned once for each role, so members keep their incoming order within a
        // group. A member with an unknown role text is grouped by its role field, not by that
        // text.
        for (AppRole role : rolesByWeight()) {
            RosterGroup group{roleStyle(role).label, role, {}};
            for (const RosterMember &m : shown)
                if (m.role == role)
                    group.members.append(m);
            if (!group.members.isEmpty())
                groups.append(group);
        }
        return groups;
    }
    QMap<QString, QList<RosterMember>> bySubteam; // QMap orders keys by UTF-16 code units
    QList<RosterMember> unassigned;
    for (const RosterMember &m : shown) {
        const QString key = m.subteam.value_or(QString());
        // A missing subteam, an empty one and one literally called "Unassigned" share a group, so
        // that heading cannot appear twice.
        if (key.isEmpty() || key == kUnassigned)
            unassigned.append(m);
        else
            bySubteam[key].append(m);
    }
    for (auto it = bySubteam.cbegin(); it != bySubteam.cend(); ++it)
        groups.append(RosterGroup{it.key(), std::nullopt, it.value()});
    if (!unassigned.isEmpty())
        groups.append(RosterGroup{kUnassigned, std::nullopt, unassigned});
    return groups;
}

QList<AppRole> offeredRoles(AppRole acting)
{
    const int actingWeight = roleStyle(acting).weight;
    QList<AppRole> offered;
    // The acting member's own weight is included: a scout (1) gets scout and viewer, and an
    // analyst (2) also gets the other two roles of weight 2.
    for (AppRole role : rolesByWeight())
        if (role != AppRole::owner && roleStyle(role).weight <= actingWeight)
            offered.append(role);
    return offered;
}

// The weight must be strictly lower: an admin (3) may change an analyst (2) but not another admin.
// That is stricter than offeredRoles, which does list the acting member's own role unless it is
// owner.
bool canChangeRoleOf(AppRole acting, const RosterMember &member)
{
    // A role this client does not know has no row to open on.
    return member.unknownRole.isEmpty() && offeredRoles(acting).contains(member.role)
        && roleStyle(member.role).weight < roleStyle(acting).weight;
}

QString roleChangeFailedText(const QString &name, bool sent, std::optional<int> status,
                             const std::optional<QString> &detail)
{
    const QString what = (name.trimmed().isEmpty() ? QStringLiteral("The member") : name.trimmed())
        + QStringLiteral("'s role was not changed: ");
    // The causes are tested from the earliest failure on: nothing sent, no answer, the server's
    // own reason, then the bare status. The dereferences of status below rely on the check for its
    // absence coming first.
    if (!sent)
        return what + QStringLiteral("you are not signed in. Sign in and try again.");
    if (!status)
        return what + QStringLiteral("the server could not be reached. Try again when you are online.");
    // The server's reason wins over the status number, even for a 500. It gets a full stop unless
    // it already ends a sentence.
    if (detail) {
        const bool ends = detail->endsWith(QLatin1Char('.')) || detail->endsWith(QLatin1Char('!'))
            || detail->endsWith(QLatin1Char('?'));
        return what + *detail + (ends ? QString() : QStringLiteral("."));
    }
    // arg() binds to the literal alone, so a "%1" inside the member's name is left as it is.
    if (*status >= 500)
        return what + QStringLiteral("the server had a problem (%1). Try again later.").arg(*status);
    return what + QStringLiteral("the server refused it (%1).").arg(*status);
}

CardActions cardActions(const RosterMember &member, bool isOwnEntry, AppRole acting, bool canManageRoles,
                        bool canManageRoster)
{
    CardActions actions;
    // Nobody gets buttons on their own card, whatever their rights.
    if (isOwnEntry || (!canManageRoles && !canManageRoster))
        return actions;
    actions.changeRole = canManageRoles && canChangeRoleOf(acting, member);
    // Removal depends on the roster right and on the target not being an owner; the acting
    // member's rank plays no part here.
    actions.remove = canManageRoster && member.role != AppRole::owner;
    // A divider with nothing under it (the owner's card) would promise actions that are not there.
    actions.section = actions.changeRole || actions.remove;
    return actions;
}

QString relativeTime(const DateTime &then, const DateTime &now)
{
    const qint64 elapsed = now.microsSinceEpoch() - then.microsSinceEpoch();
    // Division truncates towards zero, so a time in the future gives 0 or less everywhere.
    const qint64 days = elapsed / kMicrosPerDay;
    if (days > 365)
        return QString::number(days / 365) + QStringLiteral("y ago");
    if (days > 30)
        return QString::number(days / 30) + QStringLiteral("mo ago");
    if (days > 0)
        return QString::number(days) + QStringLiteral("d ago");
    const qint64 hours = elapsed / kMicrosPerHour;
    if (hours > 0)
        return QString::number(hours) + QStringLiteral("h ago");
    const qint64 minutes = elapsed / kMicrosPerMinute;
    // Also catches the zero and negative values of a future time, which fell through the tests
    // above.
    if (minutes < 1)
        return QStringLiteral("just now");
    return QString::number(minutes) + QStringLiteral("m ago");
}

QString joinDate(const DateTime &when) { return usdates::yearMonthDay(when); }

} // namespace quorvel::roster
