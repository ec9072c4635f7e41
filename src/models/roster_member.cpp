/*
 * Converts a roster member between its JSON form and RosterMember, and makes copies with another
 * role. On reading, readRosterRole turns an unknown role into scout, while fromJson keeps the text
 * itself in unknownRole. toJson prefers that text to the role, so reading a row and writing it
 * back does not lose what the server said.
 */
#include "models/roster_member.h"

#include "base/json_read.h"
#include "platform/clock.h"

namespace quorvel {

namespace {

using L = QLatin1String;

// Unlike appRoleFromString, which gives viewer, an unknown role on a roster row reads as scout.
AppRole readRosterRole(const QJsonValue &value)
{
    if (!value.isString())
        return AppRole::scout;
    const QString text = value.toString();
    const AppRole role = appRoleFromString(text);
    // An unknown text comes back as viewer, whose name differs from it, so the comparison fails
    // and scout is used.
    return appRoleName(role) == text ? role : AppRole::scout;
}

} // namespace

RosterMember RosterMember::fromJson(const QJsonObject &json)
{
    RosterMember m;
    m.id = readAnyAsText(firstPresent(json, {L("id"), L("user_id")}));
    // The display name's keys come last, so they stand in only when no username is present.
    m.username = readAnyAsText(firstPresent(json, {L("username"), L("display_name"), L("displayName")}));
    m.displayName = readAnyAsText(firstPresent(json, {L("display_name"), L("displayName")}));
    m.bio = readAnyAsText(json.value(L("bio")));
    m.profilePicUrl = readAnyAsText(firstPresent(json, {L("profile_pic_url"), L("profilePicUrl")}));
    m.role = readRosterRole(json.value(L("role")));
    const QJsonValue role = json.value(L("role"));
    // An empty or non-text role leaves unknownRole empty, and toJson then writes the name of the
    // scout role.
    if (role.isString() && !role.toString().isEmpty() && appRoleName(m.role) != role.toString())
        m.unknownRole = role.toString();
    m.subteam = readOptionalAnyAsText(json.value(L("subteam")));
    m.joinedAt = readAnyAsTime(firstPresent(json, {L("joined_at"), L("joinedAt")})).value_or(Clock::instance().now());
    m.isActive = readOptionalBool(firstPresent(json, {L("is_active"), L("isActive")}), QStringLiteral("is_active"))
                     .value_or(true);
    return m;
}

QJsonObject RosterMember::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), username},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("bio"), bio},
        {QStringLiteral("profilePicUrl"), profilePicUrl},
        {QStringLiteral("role"), unknownRole.isEmpty() ? appRoleName(role) : unknownRole},
        {QStringLiteral("subteam"), subteam ? QJsonValue(*subteam) : QJsonValue()},
        {QStringLiteral("joinedAt"), joinedAt.toIsoString()},
        {QStringLiteral("isActive"), isActive},
    };
}

RosterMember RosterMember::withRole(AppRole newRole) const
{
    RosterMember copy = *this;
    copy.role = newRole;
    // Left in place, the old text would still win over newRole in toJson.
    copy.unknownRole.clear();
    return copy;
}

} // namespace quorvel
