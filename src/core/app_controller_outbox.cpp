// The outbox of report changes the server has not accepted yet: sent through the sync service,
// stored under "pendingReportOps", and consulted whenever a fetched list replaces a local one.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "services/sync_service.h"

namespace quorvel {

namespace keys = controller_keys;

namespace {

QCoro::Task<ReportOpResult> sendThrough(QPointer<SyncService> sync, PendingReportOp op)
{
    // Without the service nothing can reach the server: the operation waits.
    if (!sync)
        co_return ReportOpResult{};
    co_return co_await sync->sendReportOp(std::move(op));
}

} // namespace

std::unique_ptr<ReportOutbox> AppController::makeOutbox()
{
    QPointer<SyncService> sync = sync_;
    return std::make_unique<ReportOutbox>([sync](PendingReportOp op) { return sendThrough(sync, std::move(op)); },
                                          [this](const QString &storedText) { writeOutbox(storedText); });
}

void AppController::writeOutbox(const QString &storedText)
{
    if (!mayWriteList(keys::pendingReportOps))
        return;
    PreferencesStore &store = prefs();
    // The operations stay in memory and are still sent; only a restart would lose them.
    keys::noteWrite(store.setString(keys::pendingReportOps, storedText), store, keys::pendingReportOps);
}

QList<PendingReportOp> AppController::pendingReportOps() const { return outbox_->pending(); }

QFuture<void> AppController::flushOutbox() { return outbox_->flush(); }

bool AppController::isFlushingOutbox() const { return outbox_->isFlushing(); }

QList<ScoutingReport> AppController::withPendingMatchReports(QList<ScoutingReport> fetched) const
{
    return outbox_->withWaiting(fetched, scoutingReports_);
}

QList<PitScoutingReport> AppController::withPendingPitReports(QList<PitScoutingReport> fetched) const
{
    return outbox_->withWaiting(fetched, pitReports_);
}

} // namespace quorvel
