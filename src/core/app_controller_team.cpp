// The member's team and account: join, create, leave, the account sync and its answer, the
// server's role and permissions, and join codes that arrive by link.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "base/json_read.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/sync_service.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

namespace keys = controller_keys;
using controller_detail::newUuid;

namespace {

// The newest account-sync schema this client understands.
constexpr qint64 kHighestSchemaVersion = 2;

// A value of a team reply: text as it is, a number as decimal text; anything else is missing.
std::optional<QString> teamValue(const QJsonObject &team, const char *key)
{
    const QJsonValue value = team.value(QLatin1String(key));
    if (value.isString() || value.isDouble())
        return readAnyAsText(value);
    return std::nullopt;
}

QString failureText(const std::optional<QString> &detail, const char *fallback)
{
    return detail && !detail->isEmpty() ? *detail : QString::fromLatin1(fallback);
}

// A team action's failure as the member may read it: one dropped with its session is said as
// that, never as a network error.
QString failureText(const TeamActionResponse &response, const char *fallback)
{
    if (response.sessionEnded)
        return QStringLiteral("the session ended");
    return failureText(response.detail, fallback);
}

QString permissionsText(const ServerPermissions &permissions)
{
    return QString::fromUtf8(QJsonDocument(permissions.toJson()).toJson(QJsonDocument::Compact));
}

// Settings are written only when their value changes: an account sync that changes nothing
// writes nothing.
void storeString(PreferencesStore &store, const QString &key, const QString &value)
{
    if (store.getString(key) == value)
        return;
    keys::noteWrite(store.setString(key, value), store, key);
}

void storeStringList(PreferencesStore &store, const QString &key, const QStringList &value)
{
    if (store.getStringList(key) == value)
        return;
    keys::noteWrite(store.setStringList(key, value), store, key);
}

void removeSetting(PreferencesStore &store, const QString &key)
{
    if (!store.contains(key))
        return;
    keys::noteWrite(store.remove(key), store, key);
}

} // namespace

// ---- Permissions ----

QCoro::Task<void> AppController::applyServerPermissions(QStringList permissions, QString roleName)
{
    role_ = appRoleFromString(roleName);
    permissions_ = ServerPermissions(permissions);
    PreferencesStore &store = prefs();
    storeString(store, keys::serverRole, appRoleName(role_));
    storeString(store, keys::serverPermissions, permissionsText(permissions_));
    co_return;
}

// ---- Join, create, leave ----

QCoro::Task<std::optional<QString>> AppController::joinTeam(SessionWork session, QString joinCode)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    const QString code = joinCode.trimmed().toUpper();
    if (!sync)
        co_return QStringLiteral("Failed to join team");
    const TeamActionResponse response = co_await sync->joinTeam(session, code, username_);
    if (!self)
        co_return std::nullopt;
    if (!response.success)
        co_return failureText(response, "Failed to join team");

    // A success without a team object still joins, with what we know.
    const QJsonObject map = response.team.value_or(QJsonObject());
    TeamData team;
    team.id = newUuid();
    team.name = teamValue(map, "name").value_or(QString());
    team.teamNumber = teamValue(map, "team_number").value_or(QString());
    team.teamCode = teamValue(map, "team_code").value_or(code);
    team.createdAt = Clock::instance().now();
    co_await adoptNewTeam(session, team, response.permissions, response.role);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppController::createTeam(SessionWork session, QString name, QString teamNumber)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return QStringLiteral("Failed to create team");
    const TeamActionResponse response = co_await sync->createTeam(session, name, teamNumber, username_);
    if (!self)
        co_return std::nullopt;
    if (!response.success)
        co_return failureText(response, "Failed to create team");

    const QJsonObject map = response.team.value_or(QJsonObject());
    TeamData team;
    team.id = newUuid();
    team.name = teamValue(map, "name").value_or(name);
    team.teamNumber = teamValue(map, "team_number").value_or(teamNumber);
    team.teamCode = teamValue(map, "team_code").value_or(QString());
    team.createdAt = Clock::instance().now();
    co_await adoptNewTeam(session, team, response.permissions, response.role);
    co_return std::nullopt;
}

QCoro::Task<void> AppController::adoptNewTeam(SessionWork session, TeamData team, QStringList permissions,
                                              QString roleName)
{
    QPointer<AppController> self(this);
    currentTeam_ = team;
    PreferencesStore &store = prefs();
    const QString teamText = QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact));
    storeString(store, keys::currentTeam, teamText);
    co_await applyServerPermissions(permissions, roleName);
    if (!self)
        co_return;
    // The account sync after a join is the join's: under its session, and nothing more once
    // that session has ended.
    co_await performAuthSync(session);
    if (!self || !session.live())
        co_return;
    // A new member sees the team at once: its reports come with a full sync now, not the next
    // periodic one.
    if (sync_ && isCompatible_)
        syncRun_->requestRun();
    notifyListeners();
}

QCoro::Task<std::optional<QString>> AppController::leaveTeam(SessionWork session)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return QStringLiteral("Failed to leave team");
    const TeamActionResponse response = co_await sync->leaveTeam(session);
    if (!self)
        co_return std::nullopt;
    if (!response.success)
        co_return failureText(response, "Failed to leave team");

    currentTeam_.reset();
    role_ = AppRole::viewer;
    permissions_ = ServerPermissions::guestDefaults();
    roster_ = {};
    // The team's conversations are not the member's any more; the goodbye goes on its own, so
    // nothing here waits for it (a sign-in meanwhile would find its chat reset).
    chat_.disconnectSocket();
    chat_.reset();

    PreferencesStore &store = prefs();
    removeSetting(store, keys::currentTeam);
    storeString(store, keys::serverRole, appRoleName(AppRole::viewer));
    storeString(store, keys::serverPermissions, permissionsText(permissions_));
    try {
        saveList(keys::roster, roster_);
    } catch (const std::exception &e) {
        // The server has let the member go; the empty roster in memory is what counts.
        qCWarning(lcController).noquote() << QStringLiteral("AppController.leaveTeam: ") + QString::fromUtf8(e.what());
    }
    notifyListeners();
    co_return std::nullopt;
}

// ---- Account sync ----

QCoro::Task<void> AppController::performAuthSync(SessionWork session)
{
    try {
        co_await runAuthSync(session);
    } catch (const std::exception &e) {
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController.performAuthSync: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> AppController::runAuthSync(SessionWork session)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return;
    // Only a member who is signed in no way at all when asking becomes a guest; one signed in
    // offline, or whose session ended, keeps the team while the server is out of reach, and an
    // answer dropped with its session leaves whoever holds the device now alone.
    const bool guest = !auth_ || !auth_->holdsAccount();
    const std::optional<AuthSyncResponse> answer = co_await sync->authSync(session, username_);
    if (!self)
        co_return;
    if (!answer) {
        if (!guest || (auth_ && auth_->holdsAccount()))
            co_return;
        co_await resetGuestSessionState(nullptr, true);
        if (!self)
            co_return;
        notifyListeners();
        co_return;
    }
    co_await applyAuthSyncResponse(session, *answer);
}

QCoro::Task<void> AppController::applyAuthSyncResponse(SessionWork session, AuthSyncResponse response)
{
    QPointer<AppController> self(this);
    QPointer<AuthService> auth = auth_;
    if (!auth || !session.live())
        co_return;

    if (const std::optional<QString> accountId = session.account();
        accountId && !accountId->isEmpty() && *accountId != userId_) {
        userId_ = *accountId;
        PreferencesStore &store = prefs();
        storeString(store, keys::userId, userId_);
    }
    if (pendingJoinCode_) {
        incomingJoinCode_ = pendingJoinCode_;
        pendingJoinCode_.reset();
        PreferencesStore &store = prefs();
        removeSetting(store, keys::pendingJoinCode);
    }
    if (response.minClientSchemaVersion > kHighestSchemaVersion) {
        isCompatible_ = false;
        compatibilityMessage_ = QStringLiteral("App update required (schema mismatch).");
        notifyListeners();
        co_return;
    }

    // Read before anything changes: an unreadable roster keeps the one we have.
    std::optional<QList<RosterMember>> roster;
    if (response.roster) {
        try {
            QList<RosterMember> rows;
            rows.reserve(response.roster->size());
            for (const QJsonObject &row : *response.roster)
                rows.append(RosterMember::fromJson(row));
            roster = rows;
        } catch (const std::exception &e) {
            qCWarning(lcController).noquote()
                << QStringLiteral("AppController._applyAuthSyncResponse: failed to read the roster: ")
                    + QString::fromUtf8(e.what());
        }
    }

    co_await applyServerPermissions(response.permissions, response.role);
    if (!self)
        co_return;

    if (!response.team) {
        currentTeam_.reset();
        PreferencesStore &store = prefs();
        removeSetting(store, keys::currentTeam);
        roster_ = {};
        saveList(keys::roster, roster_);
        chat_.disconnectSocket();
        chat_.reset();
    } else {
        co_await adoptSyncedTeam(session, *response.team);
        if (!self)
            co_return;
    }

    // The member's own roster row carries the event and modules chosen on any device.
    const std::optional<QString> accountId = auth ? auth->userId() : std::nullopt;
    const QString ownId = accountId.value_or(userId_);
    std::optional<QJsonObject> ownRow;
    if (response.roster && !ownId.isEmpty()) {
        for (const QJsonObject &row : *response.roster) {
            if (readAnyAsText(firstPresent(row, {QLatin1String("user_id"), QLatin1String("id")})) == ownId) {
                ownRow = row;
                break;
            }
        }
    }
    if (ownRow) {
        const QString eventCode = readAnyAsText(ownRow->value(QLatin1String("selected_event_code")));
        if (!eventCode.isEmpty()) {
            if (selectedEventCode_ != eventCode) {
                noteEventSelection();
                // The former event's teams and matches must not serve this one (auto-fill).
                dropEventLists();
                saveList(keys::eventTeams, eventTeams_);
                saveList(keys::eventMatches, eventMatches_);
            }
            selectedEventCode_ = eventCode;
            PreferencesStore &store = prefs();
            storeString(store, keys::selectedEventCode, eventCode);
        }
        const QJsonValue modules = ownRow->value(QLatin1String("enabled_modules"));
        if (modules.isArray()) {
            QStringList ids;
            for (const QJsonValue &module : modules.toArray()) {
                const QString id = readAnyAsText(module);
                if (!id.isEmpty())
                    ids.append(id);
            }
            enabledModules_ = ids;
            PreferencesStore &store = prefs();
            storeStringList(store, keys::enabledModules, ids);
        }
    }
    if (roster) {
        roster_ = *roster;
        saveList(keys::roster, roster_);
    }
    syncChatMentionKeys();
    notifyListeners();
    // The selected event's matches, for auto-fill: at the start's first sync, after a join, and
    // whenever the account names another event.
    followSelectedEvent();
}

QCoro::Task<void> AppController::adoptSyncedTeam(SessionWork session, QJsonObject map)
{
    const std::optional<TeamData> previous = currentTeam_;
    const std::optional<QString> number = teamValue(map, "team_number");
    if (previous && number && *number != previous->teamNumber) {
        // Another team: none of the previous team's chat may show or be posted to.
        chat_.disconnectSocket();
        chat_.reset();
    }
    TeamData team;
    team.id = previous ? previous->id : newUuid();
    // A key the answer leaves out keeps what we know (the code a join was made with, say).
    team.name = teamValue(map, "name").value_or(previous ? previous->name : QString());
    team.teamNumber = teamValue(map, "team_number").value_or(previous ? previous->teamNumber : QString());
    team.teamCode = teamValue(map, "team_code").value_or(previous ? previous->teamCode : QString());
    team.createdAt = previous ? previous->createdAt : Clock::instance().now();
    currentTeam_ = team;
    PreferencesStore &store = prefs();
    const QString teamText = QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact));
    storeString(store, keys::currentTeam, teamText);

    if (!previous) {
        // Reports made before there was a team become this team's; those of another team stay theirs.
        for (ScoutingReport &report : scoutingReports_)
            if (report.teamId.isEmpty())
                report.teamId = team.id;
        for (PitScoutingReport &report : pitReports_)
            if (report.teamId.isEmpty())
                report.teamId = team.id;
        saveList(keys::scoutingReports, scoutingReports_);
        saveList(keys::pitReports, pitReports_);
    }
    if (session.live()) {
        // The team's chat opens under the session whose account brought the team.
        chat_.connectSocket(session);
        chat_.loadConversations(session);
    }
    co_return;
}

// ---- Join codes ----

void AppController::clearIncomingJoinCode(const SessionWork &session)
{
    if (mayChangeUnder(session, "clearIncomingJoinCode"))
        incomingJoinCode_.reset();
}

void AppController::handleIncomingJoinCode(const QString &joinCode)
{
    if (auth_ && auth_->isLoggedIn()) {
        incomingJoinCode_ = joinCode;
    } else {
        pendingJoinCode_ = joinCode;
        PreferencesStore &store = prefs();
        storeString(store, keys::pendingJoinCode, joinCode);
    }
    notifyListeners();
}

} // namespace quorvel
