#pragma once

#include "core/app_controller_types.h"
#include "core/event_list_memory.h"
#include "base/date_time.h"
#include "models/permissions.h"
#include "core/sync_run.h"
#include "platform/list_change.h"
#include "platform/preferences_store.h"
#include "models/chat_models.h"
#include "models/drive_reminder.h"
#include "models/event_data.h"
#include "models/event_team.h"
#include "models/frc_match.h"
#include "models/match_correction.h"
#include "models/match_data.h"
#include "models/pit_scouting_report.h"
#include "models/roster_member.h"
#include "models/saved_prediction.h"
#include "models/scouting_report.h"
#include "models/team_data.h"
#include "services/local_store.h"
#include "services/report_op.h"
#include "services/session_work.h"
#include "services/sync_types.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class AuthService;
class ChatService;
class ModuleEngine;
class NotificationService;
class ReportOutbox;
struct DeleteAllRun;
struct EncodedReportLists;
struct GeneratedReports;
class SyncService;

// The one observable application state: settings, sign-in state, the local lists, the sync and
// online state. Every operation that changes what the screens show ends with changed().
// Settings are written without waiting and announced at once; list operations announce after
// the whole list has been saved. The list getters hand out copies.
class AppController : public QObject, private SyncRunHost {
    Q_OBJECT
    friend struct AppControllerBench; // bench/ times the steps of a sync run on their own
public:
    // (done, total) of a delete-all; the settings page feeds its progress task with it.
    using ProgressCallback = std::function<void(int done, int total)>;

    // Reads and writes nothing. The services must outlive the controller.
    AppController(ModuleEngine &moduleEngine, LocalStore localStore, SyncService &syncService, AuthService &auth,
                  ChatService &chat, NotificationService &notifications, PreferencesStore &preferences,
                  QObject *parent = nullptr);
    ~AppController() override;

    // The session held now, taken by a member's action as it begins and handed to every
    // operation of it that reaches the server (never taken again after a wait).
    SessionWork sessionWork() const;

    // ---- Start ----
    // Restores everything, resets a signed-out start to a guest, attaches the sync run and starts
    // its periodic rhythm. Called once by the start-up sequence.
    QCoro::Task<void> bootstrap();
    // The settings and lists from the preferences store, without the network: the first part of
    // bootstrap, and all that a controller of the fallback start does.
    void restoreLocalState();
    // For the store to decode the report lists while it reads them, before the lists are restored.
    static PreferencesStore::ArrayDecoders storedListDecoders();
    // Whether the stored lists were read; until then no list is written, so a controller that
    // never read them cannot overwrite them.
    bool listsLoaded() const { return listsLoaded_; }

    LocalStore &localStore() { return localStore_; }
    SyncService &syncService() const;
    ModuleEngine &moduleEngine() const;
    // The sync run: kick() for a run now (the manual sync, after a sign-in).
    SyncRun &syncRun() const { return *syncRun_; }

    // ---- Settings and state ----
    const QString &userId() const { return userId_; }
    const QString &username() const { return username_; }
    // The identifier last used to sign in on this device (empty when unknown).
    const QString &signInName() const { return signInName_; }
    bool onboardingComplete() const { return onboardingComplete_; }
    ThemeMode themeMode() const { return themeMode_; }
    int themeColorIndex() const { return themeColorIndex_; }
    bool devToolsEnabled() const { return devToolsEnabled_; }
    bool compactMode() const { return compactMode_; }
    ChatNotificationPreference chatNotificationPreference() const { return chatNotificationPreference_; }
    const std::optional<QString> &locationName() const { return locationName_; }
    bool usePreciseLocation() const { return usePreciseLocation_; }
    std::optional<int> timeZoneOffset() const { return timeZoneOffset_; } // minutes; absent: the device's zone
    bool settingsEverOpened() const { return settingsEverOpened_; }
    bool highContrast() const { return highContrast_; }
    int lastViewedReportCount() const { return lastViewedReportCount_; }
    int lastViewedRosterCount() const { return lastViewedRosterCount_; }
    const std::optional<QString> &selectedEventCode() const { return selectedEventCode_; }
    QStringList enabledModules() const { return enabledModules_; }

    bool isOnline() const { return isOnline_; }
    bool isSyncing() const { return isSyncing_; }
    const std::optional<QString> &syncError() const { return syncError_; }
    const std::optional<DateTime> &lastSyncTime() const { return lastSyncTime_; }
    int syncCount() const { return syncCount_; }
    int syncErrorCount() const { return syncErrorCount_; }
    bool isCompatible() const { return isCompatible_; }
    const std::optional<QString> &compatibilityMessage() const { return compatibilityMessage_; }
    DateTime startedAt() const { return startedAt_; }
    std::chrono::microseconds uptime() const;

    const std::optional<TeamData> &currentTeam() const { return currentTeam_; }
    AppRole role() const { return role_; }
    const ServerPermissions &permissions() const { return permissions_; }

    const std::optional<QString> &pendingJoinCode() const { return pendingJoinCode_; }
    const std::optional<QString> &incomingJoinCode() const { return incomingJoinCode_; }

    // Each setter stores its value without waiting and notifies at once.
    void setThemeMode(ThemeMode mode);
    void setThemeColorIndex(int index); // a negative index is stored as 0
    void setCompactMode(bool on);
    void setHighContrast(bool on);
    void setUsePreciseLocation(bool on);
    void setLocationName(std::optional<QString> name); // empty or absent removes the key
    void setTimeZoneOffset(std::optional<int> minutes);
    void setUsername(QString name);
    void setDevToolsEnabled(bool on);
    // Only while `session` is the one held: onboarding finished under a session that has since
    // ended is not this device's to finish.
    void completeOnboarding(const SessionWork &session);
    // Does nothing at all when the value is the current one.
    void setChatNotificationPreference(ChatNotificationPreference preference);
    // Refused (nothing changes) when it would switch off the last module on.
    QCoro::Task<void> setModuleEnabled(SessionWork session, QString moduleId, bool enabled);
    // Whether switching that module off would leave no module on.
    bool isLastEnabledModule(const QString &moduleId) const;

    // Called by the reachability check; an unchanged value does nothing.
    void setOnline(bool online);
    // Back to the state of a first start of a signed-out member; stays wired to the sync service.
    QCoro::Task<void> factoryReset();
    // The member goes on as a guest: a session still held on this device (tokens or offline
    // credential of a stored sign-in) ends first, without a request, and everything it brought
    // here goes as a factory reset would, so a guest never carries an account's team or role.
    QCoro::Task<void> startGuestSession();

    // ---- Lists (copies) ----
    QList<MatchData> matches() const { return matches_; }
    QList<ScoutingReport> scoutingReports() const { return scoutingReports_; }
    QList<PitScoutingReport> pitReports() const { return pitReports_; }
    QList<DriveReminder> driveReminders() const { return driveReminders_; }
    QList<RosterMember> roster() const { return roster_; }
    QList<EventData> events() const { return events_; }
    QList<EventTeam> eventTeams() const { return eventTeams_; }
    QList<FrcMatch> eventMatches() const { return eventMatches_; }
    QList<SavedPrediction> savedPredictions() const { return savedPredictions_; }
    const QList<MatchCorrection> &corrections() const { return corrections_; }
    // The report lists as statistics count them: without the reports whose change the server
    // refused, until the next pull puts the server's version back (the same lists, shared,
    // while there is none).
    QList<ScoutingReport> scoutingReportsForStatistics() const;
    QList<PitScoutingReport> pitReportsForStatistics() const;
    // Moves on whenever either report list may have changed, and only then: what a page derives
    // from the report lists still holds while this stays the same (most notifications).
    quint64 reportsRevision() const;

    // ---- Reports ----
    // Every call below that changes an account's data on this device takes the session of the
    // work it belongs to (taken where the member acted) and changes nothing once that session is
    // no longer the one held: work that waited across a sign-out, a sign-in or the server's end of
    // the session never lands in whatever the device holds next.
    //
    // Saved locally, then sent without waiting; a refused or failed send waits in the outbox.
    // A failed local save throws PreferencesWriteError.
    QCoro::Task<void> addScoutingReport(SessionWork session, ScoutingReport report);
    QCoro::Task<void> addPitReport(SessionWork session, PitScoutingReport report);
    // False, with nothing saved, sent or announced, when no report has that id (or the session
    // ended).
    QCoro::Task<bool> updateScoutingReport(SessionWork session, ScoutingReport report);
    QCoro::Task<bool> updatePitReport(SessionWork session, PitScoutingReport report);
    QCoro::Task<void> deleteReport(SessionWork session, QString id);
    QCoro::Task<void> saveScoutingReportsBatch(SessionWork session, QList<ScoutingReport> reports); // local only
    QCoro::Task<void> savePitReportsBatch(SessionWork session, QList<PitScoutingReport> reports);
    // Dev Tools' generated reports: the test event selected, then the reports saved, local only.
    QCoro::Task<void> saveGeneratedReports(SessionWork session, GeneratedReports reports);
    // Empties the list at once, then deletes on the server in paced slices, each only under the
    // session of the account that asked (a 404 counts as deleted). The deletions are stored in
    // the outbox first: no pull brings a report back before its deletion is answered, and a
    // restart sends what is left. The end of that session stops it before its next slice: it
    // returns at once, and what it had not sent waits in the outbox as that account's.
    QCoro::Task<DeleteAllOutcome> deleteAllMatchReports(SessionWork session, ProgressCallback onProgress = {});
    QCoro::Task<DeleteAllOutcome> deleteAllPitReports(SessionWork session, ProgressCallback onProgress = {});

    QCoro::Task<void> clearLocalScoutingReports(SessionWork session);
    QCoro::Task<void> clearLocalPitReports(SessionWork session);
    QCoro::Task<void> clearLocalMatches(SessionWork session);
    QCoro::Task<void> clearLocalEventData(SessionWork session);
    QCoro::Task<void> clearLocalDriveReminders(SessionWork session);

    // ---- Predictions, reminders, corrections ----
    // Newest first; a prediction whose id is already saved is not added again.
    QCoro::Task<void> saveLocalPrediction(SessionWork session, SavedPrediction prediction);
    QCoro::Task<void> deleteLocalPrediction(SessionWork session, QString id);
    QCoro::Task<void> clearLocalPredictions(SessionWork session);
    QCoro::Task<void> addDriveReminder(SessionWork session, DriveReminder reminder);
    QCoro::Task<void> removeDriveReminder(SessionWork session, QString id);
    void setCorrections(const SessionWork &session, const QList<MatchCorrection> &corrections); // memory only
    void resolveCorrection(const SessionWork &session, const QString &matchKey);

    // ---- Viewed markers and derived state ----
    void markReportsViewed();
    void markRosterViewed();
    void markSettingsOpened();
    bool hasNewReports() const;
    std::optional<RosterMember> currentMember() const;

    // ---- Outbox (app_controller_outbox.cpp) ----
    QList<PendingReportOp> pendingReportOps() const;
    // Sends the waiting operations, oldest first; every sync run awaits this first. Callers
    // arriving while a flush runs share it.
    QFuture<void> flushOutbox();
    bool isFlushingOutbox() const;
    // A fetched report list with the local version of every report that waits in the outbox
    // (a waiting deletion keeps the report out). Every fetched list goes through it before it
    // replaces the local one.
    QList<ScoutingReport> withPendingMatchReports(QList<ScoutingReport> fetched) const;
    QList<PitScoutingReport> withPendingPitReports(QList<PitScoutingReport> fetched) const;
    // One flush that ends after the bound at the latest (a send under way then finishes alone).
    QCoro::Task<void> flushOutboxWithin(std::chrono::milliseconds bound);
    // Ends the outbox's back-off wait and sends what waits (a manual sync).
    void retryOutboxNow();
    // What a sign-out would erase before the server has it: reports whose change still waits to
    // be sent, and apart, new reports the server refused (see unsentReportsWarning).
    UnsentReports unsentReports() const;
    int unsentReportCount() const { return unsentReports().total(); }
    // The server's reason when it refused the report for good: a new report's mark stays until
    // it is edited or deleted, a refused change's until a pull brings the server's version back.
    std::optional<QString> refusedReason(ReportKind kind, const QString &id) const;

    // ---- Team and account (app_controller_team.cpp) ----
    // Each gives nothing on success, else the message to show.
    QCoro::Task<std::optional<QString>> joinTeam(SessionWork session, QString joinCode);
    QCoro::Task<std::optional<QString>> createTeam(SessionWork session, QString name, QString teamNumber);
    QCoro::Task<std::optional<QString>> leaveTeam(SessionWork session);
    // The account sync; completes when its answer has been applied.
    QCoro::Task<void> performAuthSync(SessionWork session);
    // Stores the role and permissions; no notification.
    QCoro::Task<void> applyServerPermissions(QStringList permissions, QString roleName);
    bool hasPermission(const QString &permission) const { return permissions_.has(permission); }
    bool canAccessTab(const QString &tabId) const { return permissions_.canAccessTab(tabId); }

    // ---- Roster (app_controller_roster.cpp) ----
    QCoro::Task<void> addRosterMember(SessionWork session, RosterMember member);
    // Accepted: the roster entry carries the new role, stored and notified. Otherwise nothing
    // changes, and the outcome says why.
    QCoro::Task<RoleChangeOutcome> updateMemberRole(SessionWork session, QString memberId, AppRole role);
    QCoro::Task<bool> removeMember(SessionWork session, QString memberId);

    // ---- Events (app_controller_events.cpp) ----
    // Each is true when the reply replaced the list; a failure keeps the stored list.
    QCoro::Task<bool> refreshEvents(SessionWork session, int season);
    QCoro::Task<bool> refreshTeams(SessionWork session);
    QCoro::Task<bool> refreshMatches(SessionWork session, std::optional<QString> tournamentLevel = std::nullopt);
    // The list for one choice: fetched this session for it, else what the stored list holds of
    // it (events starting in the season; matches of the level's kind). Empty: nothing for it.
    QList<EventData> eventsOfSeason(int season) const;
    QList<FrcMatch> eventMatchesOfLevel(const QString &tournamentLevel) const;
    QCoro::Task<void> refreshEventData(SessionWork session);
    QCoro::Task<void> selectEvent(SessionWork session, QString eventCode);

    // ---- Join codes ----
    // From a join link: kept for the shell when signed in, else stored until the next sign-in.
    void handleIncomingJoinCode(const QString &joinCode);
    // Taken by the work that acts on it; no notification. Kept when that work's session has
    // ended: the code is still to be used.
    void clearIncomingJoinCode(const SessionWork &session);

Q_SIGNALS:
    void changed();
    // A factory reset or the return to a guest has begun: what was asked for the former session's
    // pages (the navigator's tab and some of its requests) no longer applies. The reset itself
    // ends with changed().
    void sessionReset();
    // A message for the member that no page asked for (a report the server refused).
    void memberNotice(const QString &text);
    // What unsentReports() counts may have changed (a change sent or answered, a delete-all's
    // deletion, a refusal).
    void unsentReportsChanged();
    // The server refused a report or a change to one for good (told once, with memberNotice).
    void reportRefused(quorvel::ReportKind kind, const QString &id);

private:
    PreferencesStore &prefs() const;
    // Whether a change asked under `session` may land: only while it is the session held (a
    // log line says what was dropped otherwise).
    bool mayChangeUnder(const SessionWork &session, const char *call) const;
    void notifyListeners() { Q_EMIT changed(); }

    // Settings (app_controller_settings.cpp).
    void restoreSettings(PreferencesStore &store);
    // The manifest's modules that are on by default.
    QStringList defaultOnModules() const;

    // Start, sync status, guest reset (app_controller.cpp).
    void handleSyncStatus(const SyncStatus &status);
    // Whose session counts (app_controller_session.cpp). The sign-in service changed: a session
    // that comes back clears what its end left behind.
    void followSession();
    // At start: the stored session is used only for the account whose data is on the device;
    // that account without a session is shown signed out.
    void settleStoredSession(PreferencesStore &store);
    // The account whose data is on this device, if any.
    std::optional<QString> deviceAccount(PreferencesStore &store) const;
    QCoro::Task<void> endLostSession();
    // The session's end begins: the device is to be erased, and a start finds that out should
    // the program end first.
    void noteEndUnderWay();
    // A start after an erase the program's end cut short: finished before anything is restored.
    void finishCutShortErase(PreferencesStore &store);
    QCoro::Task<void> verifyCompatibility(SessionWork session);
    QCoro::Task<void> resetGuestSessionState(PreferencesStore *store, bool disconnectChat = true);
    void syncChatMentionKeys();

    // Stored lists (app_controller_lists.cpp).
    void loadAll(PreferencesStore &store);
    // Writes a whole list under its key (defined in app_controller_internal.h); throws
    // PreferencesWriteError when the store refuses.
    // `change`: what the caller changed in a report list since it was last stored (see ListChange).
    template<typename T>
    void saveList(const QString &key, const QList<T> &list, ListChange change = {});
    // False, with a log line, while the stored lists have not been read.
    bool mayWriteList(const QString &key) const;
    void writeList(const QString &key, const QJsonArray &list);
    // Writes the stored form unless the store already holds exactly these bytes.
    void writeText(const QString &key, const QByteArray &text);
    void writeArray(const QString &key, const QList<QByteArray> &elements, ListChange change);
    QCoro::Task<void> removeListKeys(QStringList keys);

    // Reports (app_controller_reports.cpp).
    int currentTeamReportCount() const;
    QJsonObject serverBody(QJsonObject report) const;

    // Delete-alls (app_controller_delete_all.cpp).
    // Empties the list, and queues a deletion of each of its reports for the caller to send
    // (`stored` runs once they are all stored); their ids, in the list's order.
    template<typename Report>
    QStringList takeForDeletion(ReportKind kind, QList<Report> &list, const QString &key,
                                std::function<void()> stored);
    std::shared_ptr<DeleteAllRun> startDeleteAll();
    QCoro::Task<DeleteAllOutcome> deleteBatched(SessionWork session, std::shared_ptr<DeleteAllRun> run, QStringList ids,
                                                ReportKind kind, ProgressCallback onProgress);
    // Removes the stored rows of a list emptied in memory, a part per turn.
    QCoro::Task<void> emptyStoredList(ReportKind kind);
    // A session ends here (a reset, or the controller goes): every delete-all under way stops.
    void stopDeleteAlls();

    // Outbox (app_controller_outbox.cpp): sent through the sync service, stored under
    // "pendingReportOps".
    std::unique_ptr<ReportOutbox> makeOutbox();
    // Reads the stored operations into the outbox; true when they were read whole from the form
    // an earlier version stored, to be stored again in the present one.
    bool restoreOutbox(PreferencesStore &store);
    void writeOutbox(const QList<QByteArray> &elements, ListChange change);
    void writeRefusedReports(const QString &storedText);
    void tellRefusal(const PendingReportOp &op, const QString &reason);

    // Roster (app_controller_roster.cpp). Chat messages came from these authors: the roster is
    // read again for each one it does not name (a member who joined since), once per author.
    void learnChatAuthors(const QStringList &authorIds);
    QCoro::Task<void> reloadRosterForAuthors();

    // Team and account (app_controller_team.cpp).
    // The account sync; a refused local write reaches the caller (the sync run reports it).
    QCoro::Task<void> runAuthSync(SessionWork session);
    QCoro::Task<void> applyAuthSyncResponse(SessionWork session, AuthSyncResponse response);
    // The end of a successful join or creation: store the team, the role and permissions, sync.
    QCoro::Task<void> adoptNewTeam(SessionWork session, TeamData team, QStringList permissions, QString roleName);
    QCoro::Task<void> adoptSyncedTeam(SessionWork session, QJsonObject team);

    // The steps of a sync run (app_controller_sync_results.cpp).
    QCoro::Task<void> sendWaitingChanges() override;
    QCoro::Task<void> applyAccount(SessionWork session, AuthSyncResponse response) override;
    std::optional<QString> eventToPull() const override { return selectedEventCode_; }
    void reportPullStarting() override;
    // All or nothing: a pulled item that cannot be read changes no list, and fails the run.
    QCoro::Task<void> applyPulledReports(ReportSyncResult result) override;
    // The selected event changed: a report pull under way is for the former one.
    void noteEventSelection() { syncRun_->noteEventSelection(); }

    // Events (app_controller_events.cpp): replace and store the list when the fetch and every
    // item could be read and the event is still the selected one; true when replaced.
    QCoro::Task<bool> loadEventTeams(SessionWork session, QString eventCode);
    QCoro::Task<bool> loadEventMatches(SessionWork session, QString eventCode, std::optional<QString> tournamentLevel);
    void dropEventLists(); // the teams and matches of an event no longer selected
    // Loads the selected event's teams and matches once in this run for that event, and again
    // while its matches are missing; started without being waited for. Match auto-fill needs
    // them without a visit to the Event tab. A call during a load leaves it to that load, which
    // goes on with the event selected when it ends.
    QCoro::Task<void> followSelectedEvent();

    QPointer<ModuleEngine> moduleEngine_;
    LocalStore localStore_;
    QPointer<SyncService> sync_;
    QPointer<AuthService> auth_;
    ChatService &chat_;
    NotificationService &notifications_;
    PreferencesStore &preferences_;

    QString userId_;
    QString username_;
    QString signInName_;
    bool onboardingComplete_ = false;
    ThemeMode themeMode_ = ThemeMode::system;
    int themeColorIndex_ = 0;
    bool devToolsEnabled_ = false;
    bool compactMode_ = false;
    ChatNotificationPreference chatNotificationPreference_ = ChatNotificationPreference::all;
    std::optional<QString> locationName_;
    bool usePreciseLocation_ = false;
    std::optional<int> timeZoneOffset_;
    bool isOnline_ = true;
    bool isSyncing_ = false;
    std::optional<QString> syncError_;
    std::optional<QString> selectedEventCode_;
    std::optional<QString> pendingJoinCode_;
    std::optional<QString> incomingJoinCode_;
    bool settingsEverOpened_ = false;
    bool highContrast_ = false;
    int lastViewedReportCount_ = 0;
    int lastViewedRosterCount_ = 0;
    std::optional<TeamData> currentTeam_;
    AppRole role_ = AppRole::viewer;
    ServerPermissions permissions_ = ServerPermissions::guestDefaults();
    bool isCompatible_ = true;
    std::optional<QString> compatibilityMessage_;
    QStringList enabledModules_;
    QList<MatchData> matches_;
    QList<ScoutingReport> scoutingReports_;
    QList<PitScoutingReport> pitReports_;
    // The lists statistics count while changes are refused, made again only when the lists or
    // the refused changes move: pages ask for them on every notification.
    template<typename Report>
    struct CountedList {
        quint64 revision = 0;
        QStringList refused;
        bool whole = false; // none of the refused is in the list
        QList<Report> reports;
    };
    mutable CountedList<ScoutingReport> countedMatch_;
    mutable CountedList<PitScoutingReport> countedPit_;
    QList<DriveReminder> driveReminders_;
    QList<RosterMember> roster_;
    QSet<QString> rosterAskedFor_; // chat authors the roster was read again for
    QString rosterAskedScope_;     // the account and team they were asked in
    bool rosterReloading_ = false;
    // Another author came while the roster was being read: the session whose chat named them.
    std::optional<SessionWork> rosterReloadNext_;
    QList<EventData> events_;
    QList<EventTeam> eventTeams_;
    QList<FrcMatch> eventMatches_;
    EventListMemory eventLists_;
    QList<SavedPrediction> savedPredictions_;
    QList<MatchCorrection> corrections_;
    std::optional<DateTime> lastSyncTime_;
    int syncCount_ = 0;
    int syncErrorCount_ = 0;
    DateTime startedAt_;

    bool listsLoaded_ = false;
    // The outbox's change mark when the report pull under way began.
    std::optional<quint64> pullMark_;
    // The event whose teams and matches were loaded in this run of the program, and whether a
    // load is under way.
    std::optional<QString> eventDataFor_;
    bool eventDataLoading_ = false;
    // The event whose selection (selectEvent) is under way: it loads that event's lists itself.
    std::optional<QString> selectingEvent_;
    // The report lists' stored forms, a piece per report, so a change encodes only what changed.
    std::unique_ptr<EncodedReportLists> encoded_;
    // The delete-alls under way.
    std::vector<std::weak_ptr<DeleteAllRun>> deleteAllRuns_;
    // Last, so they go first: both use the controller's state until they are gone.
    std::unique_ptr<ReportOutbox> outbox_;
    std::unique_ptr<SyncRun> syncRun_;
    bool sessionHeld_ = false;    // a refresh token was held at the last change of the sign-in
    bool sessionSettled_ = false; // the start has decided whose session the device uses
};

} // namespace quorvel
