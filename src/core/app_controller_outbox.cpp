// The outbox of report changes the server has not accepted yet: sent through the sync service,
// stored under "pendingReportOps", and consulted whenever a fetched list replaces a local one.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "services/auth_service.h"
#include "services/sync_service.h"

namespace quorvel {

namespace keys = controller_keys;

namespace {

QCoro::Task<ReportOpResult> sendThrough(QPointer<SyncService> sync, QPointer<AuthService> auth, PendingReportOp op)
{
    // Without the service, or without a session the server would take it in, nothing can reach
    // the server: the operation waits (until the member signs in again, say).
    if (!sync || !auth || !auth->refreshToken())
        co_return ReportOpResult{};
    co_return co_await sync->sendReportOp(std::move(op));
}

QCoro::Task<void> awaitFlush(QFuture<void> flush) { co_await flush; }

} // namespace

std::unique_ptr<ReportOutbox> AppController::makeOutbox()
{
    QPointer<SyncService> sync = sync_;
    QPointer<AuthService> auth = auth_;
    auto outbox = std::make_unique<ReportOutbox>(
        [sync, auth](PendingReportOp op) { return sendThrough(sync, auth, std::move(op)); },
        [this](const QByteArray &storedText) { writeOutbox(QString::fromUtf8(storedText)); });
    outbox->setRefusedWriter(
        [this](const QByteArray &storedText) { writeRefusedReports(QString::fromUtf8(storedText)); });
    connect(outbox.get(), &ReportOutbox::reportRefused, this, &AppController::tellRefusal);
    return outbox;
}

void AppController::writeOutbox(const QString &storedText)
{
    if (!mayWriteList(keys::pendingReportOps))
        return;
    PreferencesStore &store = prefs();
    // The operations stay in memory and are still sent; only a restart would lose them.
    keys::noteWrite(store.setString(keys::pendingReportOps, storedText), store, keys::pendingReportOps);
}

void AppController::writeRefusedReports(const QString &storedText)
{
    if (!mayWriteList(keys::refusedReports))
        return;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setString(keys::refusedReports, storedText), store, keys::refusedReports);
}

void AppController::tellRefusal(ReportKind kind, const QString &id, const QString &reason)
{
    QString team;
    if (kind == ReportKind::match) {
        for (const ScoutingReport &report : scoutingReports_)
            if (report.id == id)
                team = report.teamNumber;
    } else {
        for (const PitScoutingReport &report : pitReports_)
            if (report.id == id)
                team = report.teamNumber;
    }
    Q_EMIT memberNotice(QStringLiteral("The server refused the report for Team %1: %2").arg(team, reason));
    notifyListeners();
}

QCoro::Task<void> AppController::flushOutboxWithin(std::chrono::milliseconds bound)
{
    // Asked for on purpose: a back-off wait under way does not hold it.
    outbox_->resetBackoff();
    co_await controller_detail::within(awaitFlush(flushOutbox()), bound);
}

void AppController::retryOutboxNow() { outbox_->resetBackoff(); }

int AppController::unsentReportCount() const { return outbox_->unsentReportCount(); }

std::optional<QString> AppController::refusedReason(ReportKind kind, const QString &id) const
{
    return outbox_->refusedReason(kind, id);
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
