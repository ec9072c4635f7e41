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
// sent, a new report the server refused, and every report changed here or answered by the
// server since the pull began (the server's answer may predate it).
QStringList keptIds(const ReportOutbox &outbox, ReportKind kind, quint64 pullMark)
{
    QStringList ids = outbox.keptIds(kind);
    for (const QString &id : outbox.changedSince(kind, pullMark))
        if (!ids.contains(id))
            ids.append(id);
    return ids;
}

// The refused changes whose reports the pull has put back as the server holds them.
QStringList releasedRefusals(const ReportOutbox &outbox, ReportKind kind, bool fetched, const QStringList &kept)
{
    QStringList ids;
    if (!fetched)
        return ids;
    for (const QString &id : outbox.refusedChanges(kind))
        if (!kept.contains(id))
            ids.append(id);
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

void AppController::reportPullStarting() { pullMark_ = outbox_->changeMark(); }

QCoro::Task<void> AppController::applyAccount(SessionWork session, AuthSyncResponse response)
{
    co_await applyAuthSyncResponse(session, std::move(response));
}

QCoro::Task<void> AppController::applyPulledReports(ReportSyncResult result)
{
    if (!result.anyFetched())
        co_return;
    QPointer<AppController> self(this);
    // Changes after this mark are newer than the server's answer. Without one (the pull began
    // elsewhere) every change not yet forgotten counts as newer.
    const quint64 mark = pullMark_.value_or(0);
    pullMark_.reset();
    PulledReportsBasis basis;
    basis.teamId = currentTeam_ ? std::optional<QString>(currentTeam_->id) : std::nullopt;
    basis.match = scoutingReports_;
    basis.pit = pitReports_;
    basis.keptMatchIds = keptIds(*outbox_, ReportKind::match, mark);
    basis.keptPitIds = keptIds(*outbox_, ReportKind::pit, mark);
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

    // A report added, changed, deleted or answered meanwhile: compare again with what is held
    // now. The answer predates such a change, so the report is kept as it is here.
    std::optional<QList<ScoutingReport>> match = std::move(pulled.match.merged);
    std::optional<QList<PitScoutingReport>> pit = std::move(pulled.pit.merged);
    const QStringList keptMatch = keptIds(*outbox_, ReportKind::match, mark);
    if (!basis.match.isSharedWith(scoutingReports_) || keptMatch != basis.keptMatchIds)
        match = mergedAgain(pulled.match, basis.match, scoutingReports_, keptMatch);
    else if (match) // its pieces, made on the worker, stand while the encoder has not moved on
        encoded_->match.offer(basis.matchStored, *match, std::move(pulled.match.stored));
    const QStringList keptPit = keptIds(*outbox_, ReportKind::pit, mark);
    if (!basis.pit.isSharedWith(pitReports_) || keptPit != basis.keptPitIds)
        pit = mergedAgain(pulled.pit, basis.pit, pitReports_, keptPit);
    else if (pit)
        encoded_->pit.offer(basis.pitStored, *pit, std::move(pulled.pit.stored));
    // What came before the mark is in the server's lists now.
    outbox_->forgetChangesUpTo(mark);
    // A refused change not kept here is undone: the report is the server's version again.
    const QStringList releasedMatch = releasedRefusals(*outbox_, ReportKind::match, pulled.match.fetched, keptMatch);
    const QStringList releasedPit = releasedRefusals(*outbox_, ReportKind::pit, pulled.pit.fetched, keptPit);
    outbox_->releaseRefusedChanges(ReportKind::match, releasedMatch);
    outbox_->releaseRefusedChanges(ReportKind::pit, releasedPit);

    // A pull that changes nothing writes nothing and tells nobody.
    if (match) {
        scoutingReports_ = std::move(*match);
        saveList(keys::scoutingReports, scoutingReports_);
    }
    if (pit) {
        pitReports_ = std::move(*pit);
        saveList(keys::pitReports, pitReports_);
    }
    if (match || pit || !releasedMatch.isEmpty() || !releasedPit.isEmpty())
        notifyListeners();
    releaseOffThread(std::move(pulled), std::move(basis));
}

} // namespace quorvel
