// The application state's steps of a sync run: the waiting report changes, the account-sync
// answer and the pulled report lists.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/pulled_reports.h"
#include "core/report_outbox.h"
#include "services/auth_service.h"
#include "services/sync_service.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace quorvel {

namespace keys = controller_keys;

namespace {

// The reports of a kind whose local version wins over a pulled one: a change waiting to be
// sent, or one the server refused.
QStringList keptIds(const ReportOutbox &outbox, ReportKind kind)
{
    QStringList ids = outbox.waitingIds(kind);
    for (const RefusedReport &refused : outbox.refused())
        if (refused.kind == kind && !ids.contains(refused.id))
            ids.append(refused.id);
    return ids;
}

// The list to hold after a pull, when the held list changed while the pull was read.
template<typename Report>
std::optional<QList<Report>> mergedAgain(const PulledList<Report> &pulled, const QList<Report> &heldBefore,
                                         const QList<Report> &heldNow, const QStringList &keptIds)
{
    if (!pulled.fetched)
        return std::nullopt;
    QList<Report> merged = mergeWithLaterReports(pulled.read, heldBefore, heldNow, keptIds);
    if (merged == heldNow)
        return std::nullopt;
    return merged;
}

} // namespace

QCoro::Task<void> AppController::sendWaitingChanges() { co_await flushOutbox(); }

QCoro::Task<void> AppController::applyAccount(AuthSyncResponse response)
{
    co_await applyAuthSyncResponse(std::move(response));
}

QCoro::Task<void> AppController::applyPulledReports(ReportSyncResult result)
{
    if (!result.anyFetched())
        co_return;
    QPointer<AppController> self(this);
    PulledReportsBasis basis;
    basis.teamId = currentTeam_ ? std::optional<QString>(currentTeam_->id) : std::nullopt;
    basis.match = scoutingReports_;
    basis.pit = pitReports_;
    basis.keptMatchIds = keptIds(*outbox_, ReportKind::match);
    basis.keptPitIds = keptIds(*outbox_, ReportKind::pit);
    basis.matchStored = encoded_->match.held();
    basis.pitStored = encoded_->pit.held();
    const std::optional<QString> event = selectedEventCode_;
    const qsizetype items = (result.matchReports ? result.matchReports->size() : 0)
        + (result.pitReports ? result.pitReports->size() : 0);
    qCDebug(lcController).noquote() << QStringLiteral("AppController: reading %1 pulled reports").arg(items);

    // Read and compared on a worker: a season's lists take longer than a frame. Every item is
    // read before anything changes: one that cannot be read leaves both lists as they are, and
    // the run reports the failure.
    // Handed over in a box it is moved out of: the future's own copy of a result would be a
    // season's reports, freed on this thread when the future goes.
    const std::shared_ptr<PulledReports> read = co_await QtConcurrent::run(
        [](ReportSyncResult items, const PulledReportsBasis &against) {
            return std::make_shared<PulledReports>(readPulledReports(std::move(items), against));
        },
        std::move(result), basis);
    PulledReports pulled = std::move(*read);
    if (!self)
        co_return;
    if (pulled.failure) {
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController._applyReportsSyncResult: failed to read a pulled report: ")
                + pulled.failureText;
        std::rethrow_exception(pulled.failure);
    }
    if (!auth_ || !auth_->refreshToken()) {
        // Signed out meanwhile: these reports are no longer the member's.
        releaseOffThread(std::move(pulled), std::move(basis));
        co_return;
    }
    const std::optional<QString> teamId = currentTeam_ ? std::optional<QString>(currentTeam_->id) : std::nullopt;
    if (selectedEventCode_ != event || teamId != basis.teamId) {
        // Read for an event or team no longer selected; the selected one gets its own run.
        qCInfo(lcController).noquote() << QStringLiteral("AppController: reports of a former event dropped");
        syncRun_->requestRun();
        releaseOffThread(std::move(pulled), std::move(basis));
        co_return;
    }

    // A report added, changed or sent meanwhile: compare again with what is held now. The
    // answer predates such a report, so it is kept as it is here.
    std::optional<QList<ScoutingReport>> match = std::move(pulled.match.merged);
    std::optional<QList<PitScoutingReport>> pit = std::move(pulled.pit.merged);
    const QStringList keptMatch = keptIds(*outbox_, ReportKind::match);
    if (!basis.match.isSharedWith(scoutingReports_) || keptMatch != basis.keptMatchIds)
        match = mergedAgain(pulled.match, basis.match, scoutingReports_, keptMatch);
    else if (match) // its pieces, made on the worker, stand while the encoder has not moved on
        encoded_->match.offer(basis.matchStored, *match, std::move(pulled.match.stored));
    const QStringList keptPit = keptIds(*outbox_, ReportKind::pit);
    if (!basis.pit.isSharedWith(pitReports_) || keptPit != basis.keptPitIds)
        pit = mergedAgain(pulled.pit, basis.pit, pitReports_, keptPit);
    else if (pit)
        encoded_->pit.offer(basis.pitStored, *pit, std::move(pulled.pit.stored));

    // A pull that changes nothing writes nothing and tells nobody.
    if (match) {
        scoutingReports_ = std::move(*match);
        saveList(keys::scoutingReports, scoutingReports_);
    }
    if (pit) {
        pitReports_ = std::move(*pit);
        saveList(keys::pitReports, pitReports_);
    }
    if (match || pit)
        notifyListeners();
    releaseOffThread(std::move(pulled), std::move(basis));
}

} // namespace quorvel
