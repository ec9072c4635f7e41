// Match and pit reports (add, update, delete, batches, the paced delete-all), predictions,
// drive reminders, corrections and the viewed markers.
#include "core/app_controller.h"
#include "base/exception_text.h"
#include "base/log.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "logic/report_corrections.h"
#include "platform/preferences_store.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/sync_service.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>
#include <memory>

namespace quorvel {

namespace keys = controller_keys;

namespace {

constexpr int kSliceSize = 25;

// The answers of one slice of single deletes, in the slice's order.
struct Slice {
    QList<std::optional<int>> answers;
    qsizetype pending = 0;
    QPromise<void> done;
};

QCoro::Task<void> deleteOne(QPointer<SyncService> sync, ReportKind kind, QString id, qsizetype index,
                            std::shared_ptr<Slice> slice)
{
    std::optional<int> status;
    try {
        if (sync && kind == ReportKind::pit)
            status = co_await sync->deletePitReport(id);
        else if (sync)
            status = co_await sync->deleteMatchReport(id);
    } catch (...) {
        // A failed request counts as answered without a status.
        qCWarning(lcController).noquote() << QStringLiteral("AppController: a batched delete failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
    slice->answers[index] = status;
    if (--slice->pending == 0)
        slice->done.finish();
}

// Starts every delete of the slice at once and completes when all have answered.
QCoro::Task<QList<std::optional<int>>> deleteSlice(QPointer<SyncService> sync, ReportKind kind, QStringList ids)
{
    auto slice = std::make_shared<Slice>();
    slice->answers.resize(ids.size());
    slice->pending = ids.size();
    slice->done.start();
    QFuture<void> done = slice->done.future();
    if (ids.isEmpty())
        slice->done.finish();
    for (qsizetype i = 0; i < ids.size(); ++i)
        deleteOne(sync, kind, ids.at(i), i, slice);
    co_await done;
    co_return slice->answers;
}

// Waits for the rest of the slice's shortest time. A coarse timer may fire a little early, so
// the wait uses a precise one and rounds up.
QCoro::Task<void> paceSlice(QElapsedTimer started)
{
    using namespace std::chrono;
    const auto remaining =
        duration_cast<nanoseconds>(Timings::current().batchDeleteSlice) - nanoseconds(started.nsecsElapsed());
    if (remaining <= nanoseconds::zero())
        co_return;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(ceil<milliseconds>(remaining));
    co_await qCoro(timer).waitForTimeout();
}

template<typename Report>
qsizetype indexOfId(const QList<Report> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).id == id)
            return i;
    return -1;
}

// What a deletion keeps of its report: the team number, to name it should the server refuse.
template<typename Report>
QJsonObject deletionBody(const QList<Report> &list, const QString &id)
{
    const qsizetype index = indexOfId(list, id);
    return index < 0 ? QJsonObject() : QJsonObject{{QStringLiteral("teamNumber"), list.at(index).teamNumber}};
}

// The deletions of a whole list, each with its report's team number (to name it should the
// server refuse), in the list's order.
template<typename Report>
QList<PendingReportOp> deletionsOf(ReportKind kind, const QList<Report> &list)
{
    QList<PendingReportOp> ops;
    ops.reserve(list.size());
    for (const Report &report : list)
        ops.append(PendingReportOp{kind, ReportChange::remove, report.id,
                                   QJsonObject{{QStringLiteral("teamNumber"), report.teamNumber}}});
    return ops;
}

QStringList idsOf(const QList<PendingReportOp> &ops)
{
    QStringList ids;
    ids.reserve(ops.size());
    for (const PendingReportOp &op : ops)
        ids.append(op.id);
    return ids;
}

} // namespace

QJsonObject AppController::serverBody(QJsonObject report) const
{
    report.insert(QStringLiteral("team_code"),
                  currentTeam_ ? QJsonValue(currentTeam_->teamCode) : QJsonValue(QJsonValue::Null));
    return report;
}

QCoro::Task<void> AppController::addScoutingReport(ScoutingReport report)
{
    controller_detail::appendThenSave(scoutingReports_, encoded_->match, report,
                                      [this](const auto &list, ListChange change) { saveList(keys::scoutingReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::match, ReportChange::create, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::addPitReport(PitScoutingReport report)
{
    controller_detail::appendThenSave(pitReports_, encoded_->pit, report,
                                      [this](const auto &list, ListChange change) { saveList(keys::pitReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::pit, ReportChange::create, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return;
}

QCoro::Task<bool> AppController::updateScoutingReport(ScoutingReport report)
{
    const qsizetype index = indexOfId(scoutingReports_, report.id);
    if (index < 0)
        co_return false;
    controller_detail::replaceThenSave(scoutingReports_, encoded_->match, index, report,
                                       [this](const auto &list, ListChange change) { saveList(keys::scoutingReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::match, ReportChange::update, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> AppController::updatePitReport(PitScoutingReport report)
{
    const qsizetype index = indexOfId(pitReports_, report.id);
    if (index < 0)
        co_return false;
    controller_detail::replaceThenSave(pitReports_, encoded_->pit, index, report,
                                       [this](const auto &list, ListChange change) { saveList(keys::pitReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::pit, ReportChange::update, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return true;
}

QCoro::Task<void> AppController::deleteReport(QString id)
{
    // Each list leaves memory only once the store has it without the report: a refused write
    // keeps the report, and queues nothing for the server.
    bool removed = false;
    const QJsonObject matchBody = deletionBody(scoutingReports_, id);
    const QJsonObject pitBody = deletionBody(pitReports_, id);
    try {
        if (controller_detail::removeThenSave(scoutingReports_, encoded_->match, id,
                                              [this](const auto &list, ListChange change) { saveList(keys::scoutingReports, list, change); })) {
            outbox_->queue({PendingReportOp{ReportKind::match, ReportChange::remove, id, matchBody}});
            removed = true;
        }
        if (controller_detail::removeThenSave(pitReports_, encoded_->pit, id,
                                              [this](const auto &list, ListChange change) { saveList(keys::pitReports, list, change); })) {
            outbox_->queue({PendingReportOp{ReportKind::pit, ReportChange::remove, id, pitBody}});
            removed = true;
        }
    } catch (...) {
        if (removed) // the match list lost the report, the pit list kept it
            notifyListeners();
        throw;
    }
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::saveScoutingReportsBatch(QList<ScoutingReport> reports)
{
    scoutingReports_.append(reports);
    saveList(keys::scoutingReports, scoutingReports_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::savePitReportsBatch(QList<PitScoutingReport> reports)
{
    pitReports_.append(reports);
    saveList(keys::pitReports, pitReports_);
    notifyListeners();
    co_return;
}

QCoro::Task<int> AppController::deleteAllMatchReports(ProgressCallback onProgress)
{
    const QList<PendingReportOp> deletions = deletionsOf(ReportKind::match, scoutingReports_);
    scoutingReports_ = {};
    saveList(keys::scoutingReports, scoutingReports_);
    // Stored before anything is sent: until the server answers each deletion, no pull brings
    // its report back, and a restart sends what is left.
    outbox_->queueClaimed(deletions);
    notifyListeners();
    co_return co_await deleteBatched(idsOf(deletions), ReportKind::match, std::move(onProgress));
}

QCoro::Task<int> AppController::deleteAllPitReports(ProgressCallback onProgress)
{
    const QList<PendingReportOp> deletions = deletionsOf(ReportKind::pit, pitReports_);
    pitReports_ = {};
    saveList(keys::pitReports, pitReports_);
    outbox_->queueClaimed(deletions);
    notifyListeners();
    co_return co_await deleteBatched(idsOf(deletions), ReportKind::pit, std::move(onProgress));
}

QCoro::Task<int> AppController::deleteBatched(QStringList ids, ReportKind kind, ProgressCallback onProgress)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    const int total = int(ids.size());
    int done = 0;
    int failed = 0; // still on the server after the retry round
    QStringList retry;
    // A report the server no longer has is as good as deleted.
    const auto gone = [](const std::optional<int> &status) {
        return status && ((*status >= 200 && *status <= 299) || *status == 404);
    };
    // An answer that is the last this run sends for the report.
    const auto settle = [this, kind, &failed, &gone](const QString &id, const std::optional<int> &status) {
        using Answer = ReportOutbox::ClaimAnswer;
        if (gone(status))
            return outbox_->settleClaimed(kind, id, Answer::done);
        ++failed;
        // The server still holds it: a failure a retry can cure leaves the deletion waiting in the
        // outbox, so a sync does not bring the report back.
        const bool curable = ReportOpResult{false, status, std::nullopt}.retryable();
        outbox_->settleClaimed(kind, id, curable ? Answer::later : Answer::refused);
    };

    for (qsizetype start = 0; start < ids.size(); start += kSliceSize) {
        QElapsedTimer started;
        started.start();
        const QStringList slice = ids.mid(start, kSliceSize);
        const QList<std::optional<int>> answers = co_await deleteSlice(sync, kind, slice);
        if (!self)
            co_return failed;
        for (qsizetype i = 0; i < slice.size(); ++i) {
            if (answers.at(i) == 500)
                retry.append(slice.at(i));
            else
                settle(slice.at(i), answers.at(i));
        }
        done += int(slice.size());
        if (onProgress)
            onProgress(done, total);
        if (done < total) {
            co_await paceSlice(started);
            if (!self)
                co_return failed;
        }
    }

    for (qsizetype start = 0; start < retry.size(); start += kSliceSize) {
        QElapsedTimer started;
        started.start();
        const QStringList slice = retry.mid(start, kSliceSize);
        const QList<std::optional<int>> answers = co_await deleteSlice(sync, kind, slice);
        if (!self)
            co_return failed;
        for (qsizetype i = 0; i < slice.size(); ++i)
            settle(slice.at(i), answers.at(i));
        if (start + kSliceSize < retry.size()) {
            co_await paceSlice(started);
            if (!self)
                co_return failed;
        }
    }
    co_return failed;
}

// ---- Predictions, reminders, corrections ----

QCoro::Task<void> AppController::saveLocalPrediction(SavedPrediction prediction)
{
    // Saving the same prediction twice (a double tap) keeps one.
    if (indexOfId(savedPredictions_, prediction.id) >= 0)
        co_return;
    QList<SavedPrediction> list;
    list.reserve(savedPredictions_.size() + 1);
    list.append(prediction);
    list.append(savedPredictions_);
    savedPredictions_ = list;
    saveList(keys::savedPredictions, savedPredictions_);
    notifyListeners();
}

QCoro::Task<void> AppController::deleteLocalPrediction(QString id)
{
    savedPredictions_.removeIf([&id](const SavedPrediction &p) { return p.id == id; });
    saveList(keys::savedPredictions, savedPredictions_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::clearLocalPredictions()
{
    savedPredictions_ = {};
    saveList(keys::savedPredictions, savedPredictions_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::addDriveReminder(DriveReminder reminder)
{
    driveReminders_.append(reminder);
    saveList(keys::driveReminders, driveReminders_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::removeDriveReminder(QString id)
{
    driveReminders_.removeIf([&id](const DriveReminder &r) { return r.id == id; });
    saveList(keys::driveReminders, driveReminders_);
    notifyListeners();
    co_return;
}

void AppController::setCorrections(const QList<MatchCorrection> &corrections)
{
    corrections_ = corrections;
    notifyListeners();
}

void AppController::resolveCorrection(const QString &matchKey)
{
    corrections_ = correctionsAfterResolving(corrections_, matchKey, eventMatches_);
    notifyListeners();
}

// ---- Viewed markers and derived state ----

int AppController::currentTeamReportCount() const
{
    if (!currentTeam_)
        return 0;
    const QString &teamId = currentTeam_->id;
    int count = 0;
    for (const ScoutingReport &report : scoutingReports_)
        count += report.teamId == teamId ? 1 : 0;
    for (const PitScoutingReport &report : pitReports_)
        count += report.teamId == teamId ? 1 : 0;
    return count;
}

void AppController::markReportsViewed()
{
    if (!currentTeam_)
        return;
    const int count = currentTeamReportCount();
    if (count == lastViewedReportCount_)
        return;
    lastViewedReportCount_ = count;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setInt(keys::lastViewedReportCount, count), store, keys::lastViewedReportCount);
    notifyListeners();
}

void AppController::markRosterViewed()
{
    const int count = int(roster_.size());
    if (count == lastViewedRosterCount_)
        return;
    lastViewedRosterCount_ = count;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setInt(keys::lastViewedRosterCount, count), store, keys::lastViewedRosterCount);
    notifyListeners();
}

void AppController::markSettingsOpened()
{
    if (settingsEverOpened_)
        return;
    settingsEverOpened_ = true;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setBool(keys::settingsEverOpened, true), store, keys::settingsEverOpened);
    notifyListeners();
}

bool AppController::hasNewReports() const { return currentTeam_ && currentTeamReportCount() > lastViewedReportCount_; }

std::optional<RosterMember> AppController::currentMember() const
{
    std::optional<QString> accountId = auth_ ? auth_->userId() : std::nullopt;
    const QString id = accountId.value_or(userId_);
    for (const RosterMember &member : roster_)
        if (member.id == id)
            return member;
    return std::nullopt;
}

} // namespace quorvel
