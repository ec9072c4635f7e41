// The application state's steps of a sync run: the waiting report changes, the account-sync
// answer and the pulled report lists.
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
        const QJsonObject object = data.toObject();
        const QString key = QStringLiteral("teamId");
        const QJsonValue own = object.value(key);
        if (own.isString() || own.isUndefined() || own.isNull()) {
            // Read as it is and tagged afterwards: a missing or null "teamId" reads as empty text,
            // so this equals reading a copy with the team put in, without copying every item.
            Report report = Report::fromJson(object);
            if (teamId)
                report.teamId = *teamId;
            reports.append(std::move(report));
            continue;
        }
        QJsonObject copy = object;
        if (teamId)
            copy.insert(key, *teamId);
        reports.append(Report::fromJson(copy));
    }
    return reports;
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
    // Every item is read before anything changes: one that cannot be read leaves both lists as
    // they are, and the run reports the failure.
    const std::optional<QString> teamId = currentTeam_ ? std::optional<QString>(currentTeam_->id) : std::nullopt;
    QList<ScoutingReport> match;
    QList<PitScoutingReport> pit;
    try {
        if (result.matchReports)
            match = readPulled<ScoutingReport>(*result.matchReports, teamId);
        if (result.pitReports)
            pit = readPulled<PitScoutingReport>(*result.pitReports, teamId);
    } catch (const std::exception &e) {
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController._applyReportsSyncResult: failed to read a pulled report: ")
                + QString::fromUtf8(e.what());
        throw;
    }

    // Changes the server has not accepted yet stay as they are here. A pull that changes
    // nothing writes nothing and tells nobody.
    bool changed = false;
    if (result.matchReports) {
        QList<ScoutingReport> merged = withPendingMatchReports(match);
        if (merged != scoutingReports_) {
            scoutingReports_ = std::move(merged);
            saveList(keys::scoutingReports, scoutingReports_);
            changed = true;
        }
    }
    if (result.pitReports) {
        QList<PitScoutingReport> merged = withPendingPitReports(pit);
        if (merged != pitReports_) {
            pitReports_ = std::move(merged);
            saveList(keys::pitReports, pitReports_);
            changed = true;
        }
    }
    if (changed)
        notifyListeners();
}

} // namespace quorvel
