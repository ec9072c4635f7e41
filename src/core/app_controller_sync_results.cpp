// What a sync run hands back: the account-sync answer and the pulled report lists.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "services/sync_service.h"

namespace quorvel {

namespace keys = controller_keys;

namespace {

// The reports of the pulled items, in the server's order, each tagged with the current team.
// Items without a "data" object are skipped; an item that cannot be read throws.
template<typename Report>
QList<Report> readPulled(const QList<QJsonObject> &items, const std::optional<QString> &teamId)
{
    QList<Report> reports;
    reports.reserve(items.size());
    for (const QJsonObject &item : items) {
        const QJsonValue data = item.value(QLatin1String("data"));
        if (!data.isObject())
            continue;
        QJsonObject copy = data.toObject();
        const QString key = QStringLiteral("teamId");
        if (teamId)
            copy.insert(key, *teamId);
        else if (copy.value(key).isUndefined() || copy.value(key).isNull())
            copy.insert(key, QString());
        reports.append(Report::fromJson(copy));
    }
    return reports;
}

} // namespace

QCoro::Task<void> AppController::runStarted(QPointer<AppController> self)
{
    if (!self)
        co_return;
    self->runEventSerial_ = self->eventSelectionSerial_;
    co_await flushAtRunStart(self);
}

QCoro::Task<void> AppController::authSyncArrived(QPointer<AppController> self, AuthSyncResponse response)
{
    if (!self)
        co_return;
    co_await self->applyAuthSyncResponse(std::move(response));
    // The run pulls the reports right after this, for whatever event is selected now.
    if (self)
        self->runEventSerial_ = self->eventSelectionSerial_;
}

QCoro::Task<void> AppController::reportsSyncArrived(QPointer<AppController> self, ReportSyncResult result)
{
    if (!self)
        co_return;
    co_await self->applyReportsSyncResult(std::move(result));
}

QCoro::Task<void> AppController::applyReportsSyncResult(ReportSyncResult result)
{
    if (!result.matchReportsFetched && !result.pitReportsFetched)
        co_return;
    if (runEventSerial_ != eventSelectionSerial_) {
        // Pulled for an event that is no longer selected; the selected one gets its own run.
        qCInfo(lcController).noquote() << QStringLiteral("AppController: reports of a former event dropped");
        resyncAfterRun_ = true;
        co_return;
    }

    // Every item is read before anything changes: one that cannot be read leaves both lists as
    // they are, and the run reports the failure.
    const std::optional<QString> teamId = currentTeam_ ? std::optional<QString>(currentTeam_->id) : std::nullopt;
    QList<ScoutingReport> match;
    QList<PitScoutingReport> pit;
    try {
        if (result.matchReportsFetched)
            match = readPulled<ScoutingReport>(result.matchReports, teamId);
        if (result.pitReportsFetched)
            pit = readPulled<PitScoutingReport>(result.pitReports, teamId);
    } catch (const std::exception &e) {
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController._applyReportsSyncResult: failed to read a pulled report: ") + QString::fromUtf8(e.what());
        throw;
    }

    // Changes the server has not accepted yet stay as they are here.
    if (result.matchReportsFetched)
        scoutingReports_ = withPendingMatchReports(match);
    if (result.pitReportsFetched)
        pitReports_ = withPendingPitReports(pit);
    saveList(keys::scoutingReports, scoutingReports_);
    saveList(keys::pitReports, pitReports_);
    notifyListeners();
}

} // namespace quorvel
