/*
 * Answers the account sync and the roster calls out of the teams, members and accounts tables.
 * Each handler first resolves the caller through Accounts; the two that act on somebody else then
 * have Teams check a permission, which also yields the caller's own membership. That membership's
 * team limits whom they can reach, and its role is what ranks are compared with. Refusals are
 * returned as replies with a detail text, and an HttpError thrown on the way becomes one in
 * Router::dispatch. Sync is the only call that builds roster rows, so a client sees a change made
 * here with its next sync.
 */
#include "roster.h"

#include "accounts.h"
#include "profile_pictures.h"
#include "roles.h"
#include "store.h"
#include "teams.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::sim {

namespace {

using quorvel::AppRole;

// A larger number is a higher role; the checks below depend on that order.
int rankOf(AppRole role) { return quorvel::appRoleRank(role); }

} // namespace

Roster::Roster(Store &store, Router &router, Accounts &accounts, Teams &teams, ProfilePictures &pictures)
    : store_(store)
    , accounts_(accounts)
    , teams_(teams)
    , pictures_(pictures)
{
    // The handlers keep `this`, so the Roster has to live as long as the router may dispatch to
    // it. Both sync methods share one handler, which does not read the posted body.
    router.add("GET", QStringLiteral("/api/auth/sync"), [this](const Request &r) { return accountSync(r); });
    router.add("POST", QStringLiteral("/api/auth/sync"), [this](const Request &r) { return accountSync(r); });
    router.add("PUT", QStringLiteral("/api/roster/profile"), [this](const Request &r) { return updateProfile(r); });
    // The "{}" segment reaches the handler as args[0]. DELETE on "/api/roster/profile" also fits
    // the profile pattern, but that one takes PUT only, so the call goes on to removeMember with
    // "profile" as the member id.
    router.add("PUT", QStringLiteral("/api/roster/{}/role"), [this](const Request &r) { return changeRole(r); });
    router.add("DELETE", QStringLiteral("/api/roster/{}"), [this](const Request &r) { return removeMember(r); });
}

QJsonArray Roster::rows(const Request &request, const QString &teamId)
{
    // The event and the module list belong to the team, so they are read once and repeated in each
    // row. If the team has no row, both stay null and the members are still listed.
    const auto team =
        store_.one(QStringLiteral("SELECT selected_event_code, enabled_modules FROM teams WHERE id = ?"), {teamId});
    const QVariant event = team ? team->value(QStringLiteral("selected_event_code")) : QVariant();
    const QVariant modules = team ? team->value(QStringLiteral("enabled_modules")) : QVariant();
    // The inner join leaves out a membership whose account is gone. rowid settles equal joining
    // times, so the order does not change between two syncs.
    const QList<QVariantMap> members = store_.all(
        QStringLiteral("SELECT m.account_id, m.role, m.joined_at, a.username, a.display_name, a.bio, a.subteam"
                       " FROM members m JOIN accounts a ON a.id = m.account_id WHERE m.team_id = ?"
                       " ORDER BY m.joined_at, m.rowid"),
        {teamId});
    QJsonArray out;
    for (const QVariantMap &m : members) {
        // Teammates see names, never e-mail addresses.
        QJsonObject row{{"user_id", m.value(QStringLiteral("account_id")).toString()},
                        {"display_name", m.value(QStringLiteral("display_name")).toString()},
                        {"bio", m.value(QStringLiteral("bio")).toString()},
                        {"profile_pic_url", pictures_.pictureUrl(request, m.value(QStringLiteral("account_id")).toString())},
                        {"role", m.value(QStringLiteral("role")).toString()},
                        {"subteam", textOrNull(m.value(QStringLiteral("subteam")))},
                        {"joined_at", m.value(QStringLiteral("joined_at")).toString()},
                        {"is_active", true},
                        {"selected_event_code", textOrNull(event)}};
        // An account without a username gets no such key, rather than a null or an empty text.
        if (!m.value(QStringLiteral("username")).isNull())
            row.insert(QStringLiteral("username"), m.value(QStringLiteral("username")).toString());
        // Without a list of its own the team keeps every module's default, so none is sent.
        if (!modules.isNull())
            row.insert(QStringLiteral("enabled_modules"), QJsonDocument::fromJson(modules.toByteArray()).array());
        out.append(row);
    }
    return out;
}

Reply Roster::accountSync(const Request &request)
{
    // The "username" a sign-in posts is the name the member signs in with, not a display name:
    // the one the member set in the profile is kept.
    const Caller who = accounts_.requireCaller(request);
    QJsonObject reply{{"min_client_schema_version", minClientSchemaVersion}, {"schema_version", schemaVersion}};
    const auto membership = teams_.membershipOf(who.accountId);
    // Having no team is an ordinary 200, not an error. The same keys are filled in as for a
    // member, with a null team and an empty roster, so the client reads one shape in both cases.
    if (!membership) {
        reply.insert(QStringLiteral("role"), quorvel::appRoleName(AppRole::viewer));
        reply.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(teams_.roles().teamlessPermissions()));
        reply.insert(QStringLiteral("team"), QJsonValue::Null);
        reply.insert(QStringLiteral("roster"), QJsonArray());
        return Reply::json(200, reply);
    }
    reply.insert(QStringLiteral("role"), quorvel::appRoleName(membership->role));
    reply.insert(QStringLiteral("permissions"),
                 QJsonArray::fromStringList(teams_.roles().permissionsOf(membership->role)));
    reply.insert(QStringLiteral("team"), teams_.teamJson(membership->teamId));
    reply.insert(QStringLiteral("roster"), rows(request, membership->teamId));
    return Reply::json(200, reply);
}

Reply Roster::updateProfile(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const auto body = request.jsonObject();
    if (!body)
        return Reply::detail(400, QStringLiteral("The request body must be a JSON object"));
    // A key that is absent reads as undefined, which is not null: undefined leaves the stored
    // value alone, while null clears it.
    const QJsonValue bio = body->value(QStringLiteral("bio"));
    const QJsonValue subteam = body->value(QStringLiteral("subteam"));
    const auto textOrNullOk = [](const QJsonValue &v) { return v.isUndefined() || v.isNull() || v.isString(); };
    // All three values are checked before the first write, so a body with a good display_name and
    // a bio of 5 changes nothing.
    if (!textOrNullOk(body->value(QStringLiteral("display_name"))) || !textOrNullOk(bio) || !textOrNullOk(subteam))
        return Reply::detail(400, QStringLiteral("Profile values must be text or null"));
    // One transaction, so the profile changes as a whole. display_name is passed on even when it
    // is absent, which leaves setDisplayName to tell undefined from null.
    store_.inTransaction([&] {
        teams_.setDisplayName(who.accountId, body->value(QStringLiteral("display_name")));
        // A bio over 500 UTF-16 units is cut without an error.
        if (!bio.isUndefined())
            store_.exec(QStringLiteral("UPDATE accounts SET bio = ? WHERE id = ?"),
                        {bio.toString().left(500), who.accountId});
        if (!subteam.isUndefined()) {
            // Trimmed before it is cut, so leading blanks do not use up the 64 units. A subteam of
            // blanks only becomes empty and is stored as SQL NULL, the same as none.
            const QString text = subteam.toString().trimmed().left(64);
            store_.exec(QStringLiteral("UPDATE accounts SET subteam = ? WHERE id = ?"),
                        {text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text), who.accountId});
        }
    });
    return Reply::json(200, QJsonObject{{"status", "ok"}});
}

Reply Roster::changeRole(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership actor = teams_.requirePermission(who.accountId, QStringLiteral("manage_roles"));
    const QString targetId = request.args.value(0);
    const auto body = request.jsonObject();
    // A body that is no object, or a role that is not text, ends in the same 400 as a misspelt
    // role name.
    const auto newRole = Roles::parseRole(body ? body->value(QStringLiteral("role")).toString() : QString());
    if (!newRole)
        return Reply::detail(400, QStringLiteral("Unknown role"));
    // A member of another team gets the same 404 as an unknown id, so the answer does not tell
    // whether the account exists.
    const auto target = teams_.membershipOf(targetId);
    if (!target || target->teamId != actor.teamId)
        return Reply::detail(404, QStringLiteral("Not a member of your team"));
    // Tested before the owner's exemption below, so an owner cannot step down here and leave the
    // team without one; handing the role to another member is the way.
    if (targetId == who.accountId)
        return Reply::detail(403, QStringLiteral("You cannot change your own role"));
    // Anyone but the owner needs both the member's present role and the new one to be strictly
    // below their own: an admin can neither change another admin nor appoint one. The owner skips
    // this, since in a handover the new role equals their own and the test would refuse it.
    const bool isOwner = actor.role == AppRole::owner;
    if (!isOwner && (rankOf(target->role) >= rankOf(actor.role) || rankOf(*newRole) >= rankOf(actor.role)))
        return Reply::detail(403, QStringLiteral("Only a higher role can change this member's role"));
    // Both updates belong in one transaction: a failure between them would leave the team with two
    // owners. They select by account alone, which relies on an account being in one team at a
    // time.
    store_.inTransaction([&] {
        store_.exec(QStringLiteral("UPDATE members SET role = ? WHERE account_id = ?"),
                    {quorvel::appRoleName(*newRole), targetId});
        // A team has one owner: handing it over makes the former owner an admin.
        if (*newRole == AppRole::owner)
            store_.exec(QStringLiteral("UPDATE members SET role = ? WHERE account_id = ?"),
                        {quorvel::appRoleName(AppRole::admin), who.accountId});
    });
    return Reply::json(200,
                       QJsonObject{{"status", "ok"}, {"user_id", targetId}, {"role", quorvel::appRoleName(*newRole)}});
}

Reply Roster::removeMember(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership actor = teams_.requirePermission(who.accountId, QStringLiteral("manage_roster"));
    const QString targetId = request.args.value(0);
    const auto target = teams_.membershipOf(targetId);
    if (!target || target->teamId != actor.teamId)
        return Reply::detail(404, QStringLiteral("Not a member of your team"));
    if (targetId == who.accountId)
        return Reply::detail(400, QStringLiteral("Leave the team instead of removing yourself"));
    // Unlike changeRole this has no exemption for the owner: equal rank is refused to everyone.
    if (rankOf(target->role) >= rankOf(actor.role))
        return Reply::detail(403, QStringLiteral("Only a higher role can remove this member"));
    // Only the membership goes; the account stays, and its next sync gets the answer for a member
    // without a team.
    store_.exec(QStringLiteral("DELETE FROM members WHERE account_id = ?"), {targetId});
    return Reply::json(200, QJsonObject{{"status", "removed"}, {"user_id", targetId}});
}

} // namespace quorvel::sim
