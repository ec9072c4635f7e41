// Construction, start, the sync status, compatibility, online state, guest reset and factory reset.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "base/json_read.h"
#include "base/log.h"
#include "modules/module_engine.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/notification_service.h"
#include "services/session_record.h"
#include "services/sync_service.h"

#include <QJsonDocument>

namespace quorvel {

namespace keys = controller_keys;

using controller_detail::newUuid;
using controller_detail::within;

AppController::AppController(ModuleEngine &moduleEngine, LocalStore localStore, SyncService &syncService,
                             AuthService &auth, ChatService &chat, NotificationService &notifications,
                             PreferencesStore &preferences, QObject *parent)
    : QObject(parent)
    , moduleEngine_(&moduleEngine)
    , localStore_(localStore)
    , sync_(&syncService)
    , auth_(&auth)
    , chat_(chat)
    , notifications_(notifications)
    , preferences_(preferences)
    , startedAt_(Clock::instance().now())
    , encoded_(std::make_unique<EncodedReportLists>())
    , outbox_(makeOutbox())
    , syncRun_(std::make_unique<SyncRun>(syncService, auth, static_cast<SyncRunHost &>(*this)))
    , sessionHeld_(auth.refreshToken().has_value())
{
    connect(&auth, &AuthService::changed, this, &AppController::followSession);
    connect(&auth, &AuthService::sessionEnding, this, &AppController::noteEndUnderWay);
    // Which stored session is this device's is kept with the device's data.
    auth.attachSessionRecord(&preferences);
    connect(&chat, &ChatService::authorsSeen, this, &AppController::learnChatAuthors);
    // A sign-in as another account must not take over the changes of these.
    auth.setWaitingAccounts(
        [outbox = QPointer<ReportOutbox>(outbox_.get())] { return outbox ? outbox->accounts() : QStringList(); });
}

AppController::~AppController()
{
    stopDeleteAlls();
    if (auth_)
        auth_->attachSessionRecord(nullptr);
}

PreferencesStore &AppController::prefs() const { return preferences_; }

SyncService &AppController::syncService() const { return *sync_; }

SessionWork AppController::sessionWork() const { return auth_ ? auth_->sessionWork() : SessionWork(); }

bool AppController::mayChangeUnder(const SessionWork &session, const char *call) const
{
    if (session.current())
        return true;
    qCInfo(lcController).noquote() << QStringLiteral(
                                          "AppController.%1: asked under a session that has ended; nothing changed")
                                          .arg(QLatin1String(call));
    return false;
}
ModuleEngine &AppController::moduleEngine() const { return *moduleEngine_; }

std::chrono::microseconds AppController::uptime() const
{
    return std::chrono::microseconds(Clock::instance().nowMicros() - startedAt_.microsSinceEpoch());
}

void AppController::restoreLocalState()
{
    PreferencesStore &store = prefs();
    finishCutShortErase(store);
    restoreSettings(store);
    currentTeam_.reset();
    if (const auto team = store.getString(keys::currentTeam)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(team->toUtf8(), &error);
        try {
            if (error.error != QJsonParseError::NoError)
                throw JsonReadError(error.errorString().toStdString());
            if (!doc.isObject())
                throw JsonReadError("not a JSON object");
            currentTeam_ = TeamData::fromJson(doc.object());
        } catch (const std::exception &e) {
            currentTeam_.reset();
            qCWarning(lcController).noquote()
                << QStringLiteral("AppController: failed to restore cached team: ") + QString::fromUtf8(e.what());
        }
    }
    pendingJoinCode_ = store.getString(keys::pendingJoinCode);
    loadAll(store);
    settleStoredSession(store);
    // The account's id wins over a stored one; a guest without either gets a new one.
    std::optional<QString> id = auth_ ? auth_->userId() : std::nullopt;
    if (!id || id->isEmpty())
        id = store.getString(keys::userId);
    if (!id || id->isEmpty())
        id = newUuid();
    userId_ = *id;
    keys::noteWrite(store.setString(keys::userId, userId_), store, keys::userId);
}

QCoro::Task<void> AppController::bootstrap()
{
    QPointer<AppController> self(this);
    PreferencesStore &store = prefs();
    restoreLocalState();
    // The start's calls are the session it settled on (none for a guest), through every wait.
    const SessionWork session = sessionWork();

    // An account whose session ended stays named with its data; only a guest is reset.
    if (!auth_ || !auth_->holdsAccount()) {
        co_await resetGuestSessionState(&store, false);
        if (!self)
            co_return;
    } else if (QPointer<AuthService> auth = auth_) {
        co_await auth->renewAtStart();
        if (!self)
            co_return;
    }

    const auto bound = Timings::current().startupNetworkBound;
    if (QPointer<ModuleEngine> engine = moduleEngine_) {
        co_await within(engine->loadManifest(session), bound);
        if (!self)
            co_return;
    }
    notifications_.setChatPreference(chatNotificationPreference_);
    syncChatMentionKeys();

    if (sync_) {
        connect(syncRun_.get(), &SyncRun::statusChanged, this, &AppController::handleSyncStatus, Qt::UniqueConnection);
        syncRun_->attach();
    }
    co_await verifyCompatibility(session);
    if (!self)
        co_return;
    if (isCompatible_ && sync_)
        syncRun_->startPeriodicSync();
    notifyListeners();
}

void AppController::handleSyncStatus(const SyncStatus &status)
{
    isSyncing_ = status.syncing;
    // A run of an ended session says nothing to whoever holds the device now.
    if (status.endedWithSession) {
        if (sync_ && syncRun_->takeRerun() && isCompatible_)
            syncRun_->kick();
        notifyListeners();
        return;
    }
    syncError_ = status.error;
    if (status.syncing || status.error) {
        if (status.error)
            ++syncErrorCount_;
    } else if (isOnline_ && auth_ && auth_->refreshToken()) {
        // The server answers: a sign-out it could not be told of is told now.
        auth_->tellUntoldEnds();
        lastSyncTime_ = Clock::instance().now();
        PreferencesStore &store = prefs();
        keys::noteWrite(store.setInt(keys::lastSyncTime, lastSyncTime_->msecsSinceEpoch()), store, keys::lastSyncTime);
        ++syncCount_;
    }
    // A run ended that could not serve the selected event: run once more for it.
    if (!status.syncing && sync_ && syncRun_->takeRerun()) {
        if (isCompatible_)
            syncRun_->kick();
    }
    notifyListeners();
}

QCoro::Task<void> AppController::verifyCompatibility(SessionWork session)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return;
    const auto answer =
        co_await within(sync->checkCompatibility(session), Timings::current().startupNetworkBound);
    if (!self || !answer || !*answer)
        co_return;
    const CompatibilityStatus &status = **answer;
    isCompatible_ = status.compatible;
    if (status.compatible)
        compatibilityMessage_.reset();
    else
        compatibilityMessage_ =
            QStringLiteral("Compatibility check failed: ") + status.reasons.join(QStringLiteral(", "));
    notifyListeners();
}

void AppController::setOnline(bool online)
{
    if (online == isOnline_)
        return;
    isOnline_ = online;
    chat_.setOnline(online);
    // A sign-out the server could not be told of is told now.
    if (online && auth_)
        auth_->tellUntoldEnds();
    // Reachability changed: a back-off wait from before says nothing about the server now.
    outbox_->resetBackoff();
    if (online && isCompatible_ && sync_)
        syncRun_->kick();
    notifyListeners();
}

QCoro::Task<void> AppController::resetGuestSessionState(PreferencesStore *store, bool disconnectChat)
{
    PreferencesStore &prefs = store ? *store : this->prefs();

    userId_ = newUuid();
    role_ = AppRole::viewer;
    permissions_ = ServerPermissions::guestDefaults();
    currentTeam_.reset();
    roster_ = {};
    selectedEventCode_.reset();
    enabledModules_ = {};
    lastViewedRosterCount_ = 0;
    lastViewedReportCount_ = 0;
    noteEventSelection();
    Q_EMIT sessionReset();

    keys::noteWrite(prefs.setString(keys::userId, userId_), prefs, keys::userId);
    for (const QString &key : {keys::accountId, keys::currentTeam, keys::selectedEventCode, keys::enabledModules})
        keys::noteWrite(prefs.remove(key), prefs, key);
    keys::noteWrite(prefs.setString(keys::serverRole, appRoleName(AppRole::viewer)), prefs, keys::serverRole);
    const QString guestSet = QString::fromUtf8(QJsonDocument(permissions_.toJson()).toJson(QJsonDocument::Compact));
    keys::noteWrite(prefs.setString(keys::serverPermissions, guestSet), prefs, keys::serverPermissions);
    keys::noteWrite(prefs.setInt(keys::lastViewedRosterCount, 0), prefs, keys::lastViewedRosterCount);
    keys::noteWrite(prefs.setInt(keys::lastViewedReportCount, 0), prefs, keys::lastViewedReportCount);
    saveList(keys::roster, roster_);

    syncChatMentionKeys();
    // A guest has no chat; the goodbye goes on its own.
    if (disconnectChat)
        chat_.disconnectSocket();
    chat_.reset();
    co_return;
}

void AppController::syncChatMentionKeys()
{
    QStringList mentionKeys;
    const auto add = [&mentionKeys](const QString &key) {
        if (!mentionKeys.contains(key))
            mentionKeys.append(key);
    };
    const std::optional<QString> email = auth_ ? auth_->email() : std::nullopt;
    if (email && email->contains(QLatin1Char('@')))
        add(email->left(email->indexOf(QLatin1Char('@'))));
    if (!username_.isEmpty())
        add(username_);
    if (const auto member = currentMember()) {
        if (!member->username.isEmpty())
            add(member->username);
        if (!member->displayName.isEmpty())
            add(member->displayName);
    }
    chat_.setMentionKeys(mentionKeys);
}

QCoro::Task<void> AppController::factoryReset()
{
    // From here on a start finishes the erase should the program end before it does.
    noteEndUnderWay();
    // Nothing more of the ending session's delete-alls is sent, under any session.
    stopDeleteAlls();
    currentTeam_.reset();
    role_ = AppRole::viewer;
    permissions_ = ServerPermissions::guestDefaults();
    username_.clear();
    onboardingComplete_ = false;
    themeMode_ = ThemeMode::system;
    themeColorIndex_ = 0;
    devToolsEnabled_ = compactMode_ = highContrast_ = usePreciseLocation_ = settingsEverOpened_ = false;
    chatNotificationPreference_ = ChatNotificationPreference::all;
    timeZoneOffset_.reset();
    locationName_.reset();
    selectedEventCode_.reset();
    syncError_.reset();
    lastSyncTime_.reset();
    syncCount_ = syncErrorCount_ = lastViewedReportCount_ = lastViewedRosterCount_ = 0;
    matches_ = {};
    scoutingReports_ = {};
    pitReports_ = {};
    // Emptied without a save: the next change compares the whole list.
    encoded_->match.distrust();
    encoded_->pit.distrust();
    driveReminders_ = {};
    roster_ = {};
    events_ = {};
    eventTeams_ = {};
    eventMatches_ = {};
    eventLists_.clear();
    savedPredictions_ = {};
    enabledModules_ = {};
    corrections_ = {};
    // The next member to sign in here must not join the previous member's team, nor send the
    // previous member's unsent reports under their own account.
    pendingJoinCode_.reset();
    incomingJoinCode_.reset();
    outbox_->clear();
    noteEventSelection();
    syncRun_->forgetRerun();
    Q_EMIT sessionReset();

    // Ends on the device at once; the keyring and the server follow in the background, and
    // nothing below waits: a sign-in made as soon as the signed-out page shows must find the
    // device erased already, never erased after it.
    if (auth_)
        auth_->logout();

    // The mark of the erase under way goes with the rest; the record of the session in use stays
    // (it names the ended one, so a later start finds what the keyring kept of it).
    PreferencesStore &store = prefs();
    if (!store.clear({SessionRecord::storeKey()}))
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController.factoryReset: failed to clear the preferences: ") + store.lastError();
    signInName_.clear();
    if (!localStore_.keepsIn(store)) {
        try {
            localStore_.clear();
        } catch (const std::exception &e) {
            qCWarning(lcController).noquote()
                << QStringLiteral("AppController.factoryReset: failed to clear the local store: ")
                    + QString::fromUtf8(e.what());
        }
    }
    if (auth_)
        auth_->sessionRecord().save();
    // The chat's goodbye goes on its own, bounded; the chat's state goes now, before anything of
    // the next account loads (a sign-out comes through here too).
    chat_.disconnectSocket();
    chat_.reset();
    chat_.setMentionKeys({});
    // Memory and store are both empty now, so the lists may be written again.
    listsLoaded_ = true;
    userId_ = newUuid();
    keys::noteWrite(store.setString(keys::userId, userId_), store, keys::userId);
    keys::noteWrite(store.setString(keys::chatNotificationPreference,
                                    chatNotificationPreferenceName(ChatNotificationPreference::all)),
                    store, keys::chatNotificationPreference);
    notifications_.setChatPreference(ChatNotificationPreference::all);
    notifyListeners();
    co_return;
}

} // namespace quorvel
