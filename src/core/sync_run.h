#pragma once

#include "services/session_work.h"
#include "services/sync_types.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

namespace quorvel {

class AuthService;
class SyncService;

// What a sync run publishes: under way or not, and the failure that ended it.
struct SyncStatus {
    bool syncing = false;
    std::optional<QString> error;
    // The run ended with the session it began under (a sign-out, another sign-in): it says
    // nothing of how syncing went, and counts for no one.
    bool endedWithSession = false;
    bool operator==(const SyncStatus &) const = default;
};

// The application state's side of a sync run, in the order the run takes its steps.
class SyncRunHost {
public:
    virtual ~SyncRunHost() = default;
    // Sends the report changes the server has not accepted yet.
    virtual QCoro::Task<void> sendWaitingChanges() = 0;
    // The account sync's answer, under the session of the run that asked for it.
    virtual QCoro::Task<void> applyAccount(SessionWork session, AuthSyncResponse response) = 0;
    // The event whose reports the run pulls.
    virtual std::optional<QString> eventToPull() const = 0;
    // The report pull is about to be sent: what changes after this, its answer cannot hold.
    virtual void reportPullStarting() {}
    // Called only when at least one list was fetched, for the event that is still selected.
    virtual QCoro::Task<void> applyPulledReports(ReportSyncResult result) = 0;
};

// The sync run: send the waiting report changes, the account sync, apply it, pull the selected
// event's match and pit reports, apply them, publish the status. One run at a time; nothing at
// all without a signed-in account. Until attached (a controller that was never bootstrapped)
// a run only talks to the server: nothing is sent from the outbox or applied.
class SyncRun : public QObject {
    Q_OBJECT
public:
    // The failure of a run in which no server answered at all.
    static QString offlineText() { return QStringLiteral("You are offline — connect to sync."); }
    // The failure of every run while the server has ended the session (the member is signed in
    // on this device only).
    static QString sessionEndedText() { return QStringLiteral("Your session has ended. Sign in again to sync."); }
    // The same while the session is only out of reach in a locked keyring (AuthService::sessionLocked).
    static QString keyringLockedText()
    {
        return QStringLiteral("Your keyring is locked, so your session could not be read. Unlock it to sync.");
    }
    // Which of the two the member is told now.
    static QString sessionEndedText(const AuthService &auth);
    // The failure of a run in which the server answered, but only with errors or unreadable replies.
    static QString serverTroubleText()
    {
        return QStringLiteral("The server is not answering properly. Your reports are kept and will be sent later.");
    }

    SyncRun(SyncService &sync, AuthService &auth, SyncRunHost &host, QObject *parent = nullptr);
    ~SyncRun() override;

    void attach() { attached_ = true; }
    bool isRunning() const { return running_; }

    // One run; completes when it has ended. Returns at once, publishing nothing, while a run is
    // under way or without a signed-in account. While the session has ended it sends nothing
    // and ends at once with that failure.
    QCoro::Task<void> kick();
    // Kicks now and then every Timings::syncInterval; a second call restarts the rhythm.
    void startPeriodicSync();

    // The selected event changed: a pull under way is for the former one, and is dropped.
    void noteEventSelection() { ++selection_; }
    // A run for the selected event: now, or once the run under way has ended.
    void requestRun();
    // True once, when a run asked for by requestRun or a dropped pull is due now.
    bool takeRerun();
    void forgetRerun() { rerun_ = false; }

Q_SIGNALS:
    // Delivered after the step that publishes it has finished (queued).
    void statusChanged(const quorvel::SyncStatus &status);

private:
    bool isAuthenticated() const;
    void publishStatus(bool syncing, std::optional<QString> error = std::nullopt, bool endedWithSession = false);
    void startKick();
    QCoro::Task<void> run();
    // The run's session ended under it: it stops, and says so.
    void endWithSession();

    QPointer<SyncService> sync_;
    QPointer<AuthService> auth_;
    SyncRunHost &host_;
    QTimer periodic_;
    bool attached_ = false;
    bool running_ = false;
    quint64 selection_ = 0; // raised by every change of the selected event
    bool rerun_ = false;    // a pull was dropped or a run skipped: run again after this one
};

} // namespace quorvel
