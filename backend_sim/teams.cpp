/*
 * Answers the requests to create, join and leave a team, and gives other code the membership and
 * permission checks. An account is in at most one team, because account_id is the primary key of
 * members. Each route identifies its caller, refuses what does not fit, and then makes its changes
 * in one transaction, so a display name is not saved without the membership that goes with it.
 * Roles are read from the store on each check and kept nowhere else here. addTeam() and
 * addMember() write to the same tables without a caller or the routes' checks.
 */
#include "teams.h"

#include "accounts.h"
#include "now.h"
#include "roles.h"
#include "store.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace quorvel::sim {

namespace {

using quorvel::AppRole;

// No 0/O or 1/I, so a code read aloud or off a screen is not mistaken.
const QLatin1String joinCodeAlphabet("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
// The alphabet has 24 letters and 8 digits, so six places give 32^6, about 1.07 billion codes, and
// a clash is rare.
constexpr int joinCodeLength = 6;

Reply refusal(const QString &detail) { return Reply::json(200, QJsonObject{{"success", false}, {"detail", detail}}); }

// A missing key, a value that is not text and a blank text all come out empty, so one check covers
// them: a name sent as the number 42 is refused like a missing one.
QString textOf(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

} // namespace

Teams::Teams(Store &store, Router &router, Accounts &accounts, Roles &roles)
    : store_(store)
    , accounts_(accounts)
    , roles_(roles)
{
    // The handlers capture this, so the object must outlive every request the router passes on.
    router.add("POST", QStringLiteral("/api/teams/create"), [this](const Request &r) { return create(r); });
    router.add("POST", QStringLiteral("/api/teams/join"), [this](const Request &r) { return join(r); });
    router.add("POST", QStringLiteral("/api/teams/leave"), [this](const Request &r) { return leave(r); });
}

std::optional<Membership> Teams::membershipOf(const QString &accountId)
{
    const auto row = store_.one(QStringLiteral("SELECT team_id, role FROM members WHERE account_id = ?"), {accountId});
    if (!row)
        return std::nullopt;
    // A stored role that parseRole() does not know counts as viewer.
    return Membership{row->value(QStringLiteral("team_id")).toString(),
                      Roles::parseRole(row->value(QStringLiteral("role")).toString()).value_or(AppRole::viewer)};
}

// Looks up the role at the time of the call, so a changed role counts from the next request. The
// membership it returns saves the caller a second query for the team id.
Membership Teams::requirePermission(const QString &accountId, const QString &permission)
{
    const auto membership = membershipOf(accountId);
    if (!membership)
        throw HttpError{403, QStringLiteral("Join a team first")};
    if (!roles_.permissionsOf(membership->role).contains(permission))
        throw HttpError{403, QStringLiteral("Your role does not allow this")};
    return *membership;
}

QJsonObject Teams::teamJson(const QString &teamId)
{
    const auto row =
        store_.one(QStringLiteral("SELECT name, team_number, join_code FROM teams WHERE id = ?"), {teamId});
    if (!row)
        return QJsonObject();
    return QJsonObject{{"name", row->value(QStringLiteral("name")).toString()},
                       {"team_number", row->value(QStringLiteral("team_number")).toString()},
                       {"team_code", row->value(QStringLiteral("join_code")).toString()}};
}

// Trims before cutting, so leading spaces do not use up the 64 places. Missing, blank and non-text
// values leave the old name, which lets create() and join() pass on the body's value unchecked.
void Teams::setDisplayName(const QString &accountId, const QJsonValue &name)
{
    const QString text = name.isString() ? name.toString().trimmed().left(64) : QString();
    if (!text.isEmpty())
        store_.exec(QStringLiteral("UPDATE accounts SET display_name = ? WHERE id = ?"), {text, accountId});
}

// Draws again until no team has the code. The UNIQUE constraint on join_code still has the last
// word when the row is inserted.
QString Teams::newJoinCode()
{
    for (;;) {
        QString code;
        for (int i = 0; i < joinCodeLength; ++i)
            code.append(joinCodeAlphabet[QRandomGenerator::system()->bounded(int(joinCodeAlphabet.size()))]);
        if (!store_.one(QStringLiteral("SELECT id FROM teams WHERE join_code = ?"), {code}))
            return code;
    }
}

// Reads the team back from the store, so it has to follow the insert. The permissions come from
// the role passed in, which must be the one just stored.
Reply Teams::success(int status, const QString &teamId, AppRole role)
{
    return Reply::json(status,
                       QJsonObject{{"success", true},
                                   {"team", teamJson(teamId)},
                                   {"role", quorvel::appRoleName(role)},
                                   {"permissions", QJsonArray::fromStringList(roles_.permissionsOf(role))}});
}

Reply Teams::create(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString name = textOf(body, "name");
    const QString number = textOf(body, "team_number");
    // The application lets a team go without a number.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,6}$"));
    if (name.isEmpty() || name.size() > 80)
        return refusal(QStringLiteral("Enter a team name of at most 80 characters"));
    // The number stays text, so leading zeros survive: "007" is stored as it was typed. Trimming
    // has already removed a final line break, which $ alone would let through.
    if (!digits.match(number).hasMatch())
        return refusal(QStringLiteral("The team number must be at most 6 digits"));
    // Asked before the insert, since the primary key of members would otherwise answer a second
    // membership with a StoreError instead of a readable refusal.
    if (membershipOf(who.accountId))
        return refusal(QStringLiteral("Leave your current team before creating another"));

    const QString teamId = store_.newId(QStringLiteral("team"));
    store_.inTransaction([&] {
        setDisplayName(who.accountId, body.value(QStringLiteral("display_name")));
        // The team starts on the event its creator had picked on their own.
        store_.exec(
            QStringLiteral("INSERT INTO teams (id, name, team_number, join_code, selected_event_code, created_at)"
                           " SELECT ?, ?, ?, ?, selected_event_code, ? FROM accounts WHERE id = ?"),
            {teamId, name, number, newJoinCode(), nowText(), who.accountId});
        // Comes after the team, which team_id refers to. Should the account row be gone, the
        // SELECT above adds no team, this insert fails on its foreign keys and the transaction is
        // rolled back.
        store_.exec(QStringLiteral("INSERT INTO members (account_id, team_id, role, joined_at) VALUES (?, ?, ?, ?)"),
                    {who.accountId, teamId, quorvel::appRoleName(AppRole::owner), nowText()});
    });
    return success(201, teamId, AppRole::owner);
}

Reply Teams::join(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // Codes are stored in upper case and compared exactly, so " ab2cde " has to become "AB2CDE" to
    // be found.
    const QString code = textOf(body, "join_code").toUpper();
    const auto team = store_.one(QStringLiteral("SELECT id FROM teams WHERE join_code = ?"), {code});
    if (code.isEmpty() || !team)
        return refusal(QStringLiteral("No team has this join code"));
    const QString teamId = team->value(QStringLiteral("id")).toString();
    if (const auto current = membershipOf(who.accountId)) {
        // Joining one's own team again succeeds and changes nothing: an owner who enters the
        // team's code stays owner rather than becoming a scout.
        if (current->teamId == teamId)
            return success(200, teamId, current->role);
        return refusal(QStringLiteral("Leave your current team before joining another"));
    }
    // Newcomers scout; an admin can give them another role.
    store_.inTransaction([&] {
        setDisplayName(who.accountId, body.value(QStringLiteral("display_name")));
        store_.exec(QStringLiteral("INSERT INTO members (account_id, team_id, role, joined_at) VALUES (?, ?, ?, ?)"),
                    {who.accountId, teamId, quorvel::appRoleName(AppRole::scout), nowText()});
    });
    return success(200, teamId, AppRole::scout);
}

Reply Teams::leave(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    if (!membershipOf(who.accountId))
        return refusal(QStringLiteral("You are not in a team"));
    store_.inTransaction([&] { removeFromTeam(who.accountId); });
    return Reply::json(200,
                       QJsonObject{{"success", true},
                                   {"role", quorvel::appRoleName(AppRole::viewer)},
                                   {"permissions", QJsonArray::fromStringList(roles_.teamlessPermissions())}});
}

// Runs several statements but opens no transaction, as those do not nest. The caller wraps it, as
// leave() does, so that a failure halfway does not leave the team without its owner.
void Teams::removeFromTeam(const QString &accountId)
{
    const auto membership = membershipOf(accountId);
    if (!membership)
        return;
    store_.exec(QStringLiteral("DELETE FROM members WHERE account_id = ?"), {accountId});
    // Read after the delete, so the list holds only those who stay. rowid settles equal joining
    // times in the order of insertion.
    const QList<QVariantMap> rest =
        store_.all(QStringLiteral("SELECT account_id, role FROM members WHERE team_id = ? ORDER BY joined_at, rowid"),
                   {membership->teamId});
    if (rest.isEmpty()) {
        // The team's join code becomes free again with its row.
        store_.exec(QStringLiteral("DELETE FROM teams WHERE id = ?"), {membership->teamId});
        return;
    }
    if (membership->role != AppRole::owner)
        return;
    // The longest-serving member of the highest rank takes over.
    const QVariantMap *heir = &rest.first();
    int best = -1;
    for (const QVariantMap &row : rest) {
        const int rank = quorvel::appRoleRank(
            Roles::parseRole(row.value(QStringLiteral("role")).toString()).value_or(AppRole::viewer));
        // Strictly greater, so the earliest of equals is kept: ranks 1, 2, 2 in joining order pick
        // the second row. heir points into rest, which must stay unchanged until the update below.
        if (rank > best) {
            best = rank;
            heir = &row;
        }
    }
    store_.exec(QStringLiteral("UPDATE members SET role = ? WHERE account_id = ?"),
                {quorvel::appRoleName(AppRole::owner), heir->value(QStringLiteral("account_id"))});
}

// Checks neither name nor number; an id or join code already in use throws StoreError. A given
// code is put in upper case because the lookups search for it that way.
QString Teams::addTeam(const QString &name, const QString &teamNumber, const QString &joinCode, const QString &teamId)
{
    const QString id = teamId.isEmpty() ? store_.newId(QStringLiteral("team")) : teamId;
    store_.exec(
        QStringLiteral("INSERT INTO teams (id, name, team_number, join_code, created_at) VALUES (?, ?, ?, ?, ?)"),
        {id, name, teamNumber, joinCode.isEmpty() ? newJoinCode() : joinCode.toUpper(), nowText()});
    return id;
}

// Replacing drops the account's old row, so a member added again gets a new joining time and goes
// behind the others in seniority. Passing on ownership and deleting an emptied team are left to
// removeFromTeam().
void Teams::addMember(const QString &accountId, const QString &teamId, AppRole role)
{
    store_.exec(
        QStringLiteral("INSERT OR REPLACE INTO members (account_id, team_id, role, joined_at) VALUES (?, ?, ?, ?)"),
        {accountId, teamId, quorvel::appRoleName(role), nowText()});
}

// Ignores case but does not trim, unlike join().
QString Teams::teamIdOfCode(const QString &joinCode)
{
    const auto row = store_.one(QStringLiteral("SELECT id FROM teams WHERE join_code = ?"), {joinCode.toUpper()});
    return row ? row->value(QStringLiteral("id")).toString() : QString();
}

} // namespace quorvel::sim
