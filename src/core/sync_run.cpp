#include "core/sync_run.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/not_sent_text.h"
#include "services/sync_service.h"

namespace quorvel {

namespace {

// The failure of a run in which a reply was cut off; nothing it carried was applied.
QString cutReplyText(HttpResult::Cut cut)
{
    return cut == HttpResult::Cut::tooLarge ? QStringLiteral("Sync failed: the server's reply was too large.")
                                            : QStringLiteral("Sync failed: the server took too long to reply.");
}

} // namespace

SyncRun::SyncRun(SyncService &sync, AuthService &auth, SyncRunHost &host, QObject *parent)
    : QObject(parent)
    , sync_(&sync)
    , auth_(&auth)
    , host_(host)
{
    connect(&periodic_, &QTimer::timeout, this, &SyncRun::startKick);
}

SyncRun::~SyncRun() = default;

QString SyncRun::sessionEndedText(const AuthService &auth)
{
    return auth.sessionLocked() ? keyringLockedText() : sessionEndedText();
}

bool SyncRun::isAuthenticated() const { return auth_ && auth_->refreshToken().has_value(); }

void SyncRun::publishStatus(bool syncing, std::optional<QString> error, bool endedWithSession)
{
    // Listeners hear of it once the publishing step is over; a run that is gone says nothing.
    const SyncStatus status{syncing, std::move(error), endedWithSession};
    QMetaObject::invokeMethod(
        this, [this, status] { Q_EMIT statusChanged(status); }, Qt::QueuedConnection);
}

void SyncRun::startKick() { kick(); }

void SyncRun::startPeriodicSync()
{
    periodic_.stop();
    periodic_.setInterval(Timings::current().syncInterval);
    periodic_.start();
    kick();
}

void SyncRun::requestRun()
{
    // A run under way would skip this one; it runs again once that one ends.
    if (running_)
        rerun_ = true;
    else
        kick();
}

bool SyncRun::takeRerun()
{
    if (!rerun_ || running_)
        return false;
    rerun_ = false;
    return true;
}

QCoro::Task<void> SyncRun::kick()
{
    if (running_ || !sync_)
        co_return;
    if (!isAuthenticated()) {
        // Not a success and not silence: the member must learn that nothing reaches the server.
        if (auth_ && auth_->sessionEnded()) {
            publishStatus(true);
            publishStatus(false, sessionEndedText(*auth_));
        }
        co_return;
    }
    running_ = true;
    publishStatus(true);
    QPointer<SyncRun> self(this);
    co_await run();
    if (self)
        running_ = false;
}

QCoro::Task<void> SyncRun::run()
{
    QPointer<SyncRun> self(this);
    // A run is its session's: once that session ends, nothing more of it is done, and the
    // session signed in next gets a run of its own.
    const SessionWork session = auth_ ? auth_->sessionWork() : SessionWork();
    std::exception_ptr failure;
    const quint64 repliesBefore = sync_ ? sync_->repliesReceived() : 0;
    const quint64 cutBefore = sync_ ? sync_->repliesCut() : 0;
    const quint64 unusableBefore = sync_ ? sync_->repliesUnusable() : 0;
    const quint64 notSentBefore = sync_ ? sync_->requestsNotSent() : 0;
    try {
        // The event selection the pulled reports must still match when they arrive.
        quint64 pulledFor = selection_;
        if (attached_) {
            co_await host_.sendWaitingChanges();
            if (!self)
                co_return;
            if (!session.current())
                co_return endWithSession();
        }
        std::optional<AuthSyncResponse> account;
        if (QPointer<SyncService> sync = sync_) {
            account = co_await sync->authSync(session);
            if (!self)
                co_return;
        }
        if (account && attached_) {
            co_await host_.applyAccount(session, *account);
            if (!self)
                co_return;
            if (!session.current())
                co_return endWithSession();
            // The pull comes right after this, for whatever event is selected now.
            pulledFor = selection_;
        }
        ReportSyncResult reports;
        if (QPointer<SyncService> sync = sync_) {
            if (attached_)
                host_.reportPullStarting();
            reports = co_await sync->pullReports(session, host_.eventToPull());
            if (!self)
                co_return;
            if (!session.current())
                co_return endWithSession();
        }
        if (reports.anyFetched() && attached_) {
            if (pulledFor != selection_) {
                // Pulled for an event that is no longer selected; the selected one gets its own run.
                qCInfo(lcController).noquote() << QStringLiteral("AppController: reports of a former event dropped");
                rerun_ = true;
            } else {
                co_await host_.applyPulledReports(std::move(reports));
                if (!self)
                    co_return;
                if (!session.current())
                    co_return endWithSession();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!session.current())
        co_return endWithSession();
    const quint64 replies = sync_ ? sync_->repliesReceived() - repliesBefore : 0;
    const quint64 unusable = sync_ ? sync_->repliesUnusable() - unusableBefore : 0;
    if (failure)
        publishStatus(false, exceptionText(failure, QStringLiteral("unknown failure")));
    else if (auth_ && auth_->sessionEnded())
        publishStatus(false, sessionEndedText()); // the renewal was refused during this run
    else if (sync_ && sync_->repliesCut() != cutBefore)
        publishStatus(false, cutReplyText(sync_->lastCut()));
    else if (sync_ && sync_->requestsNotSent() != notSentBefore)
        publishStatus(false, not_sent::kept()); // what waits goes again; the server may answer other routes
    else if (replies == 0)
        publishStatus(false, offlineText()); // nothing was synced: not a success
    else if (unusable == replies)
        publishStatus(false, serverTroubleText()); // answered, but nothing could be used
    else
        publishStatus(false);
}

void SyncRun::endWithSession()
{
    // The server ended it under the run, the account still here: the member must learn so.
    if (auth_ && auth_->sessionEnded())
        return publishStatus(false, sessionEndedText());
    // Whoever holds the device now syncs in a run of their own.
    if (isAuthenticated())
        rerun_ = true;
    publishStatus(false, std::nullopt, true);
}

} // namespace quorvel
