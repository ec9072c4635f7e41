// The paced delete-all of one kind of report: the list emptied and its deletions stored at once,
// then sent in slices of 25, each only under the session of the account that asked for it.
#include "core/app_controller.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/session_work.h"
#include "services/sync_service.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPromise>
#include <QScopeGuard>
#include <QTimer>
#include <memory>

namespace quorvel {

namespace keys = controller_keys;

namespace {

constexpr int kSliceSize = 25;

// One wait of a delete-all, ended by what it waits for or, at once, by a stop.
struct Wait {
    QPromise<void> promise;
    bool ended = false;

    Wait() { promise.start(); }
    void end()
    {
        if (ended)
            return;
        ended = true;
        promise.finish();
    }
};

} // namespace

// A delete-all under way. Its session's end stops it, and ends the wait under way with it: a
// slice still in flight is not waited for, its answers change nothing any more.
struct DeleteAllRun {
    bool stopped = false;
    std::shared_ptr<Wait> waiting;
    // Ends once the outbox has stored every deletion: nothing is sent before.
    std::shared_ptr<Wait> stored = std::make_shared<Wait>();

    void stop()
    {
        stopped = true;
        if (waiting)
            waiting->end();
    }
    QCoro::Task<void> until(std::shared_ptr<Wait> wait)
    {
        waiting = wait;
        if (stopped)
            wait->end();
        co_await wait->promise.future();
        waiting.reset();
    }
};

namespace {

// The answers of one slice of single deletes, in the slice's order.
struct Slice {
    QList<std::optional<int>> answers;
    qsizetype pending = 0;
    std::shared_ptr<Wait> done = std::make_shared<Wait>();
};

QCoro::Task<void> deleteOne(QPointer<SyncService> sync, SessionWork session, ReportKind kind, QString id,
                            qsizetype index, std::shared_ptr<Slice> slice)
{
    std::optional<int> status;
    try {
        if (sync && kind == ReportKind::pit)
            status = co_await sync->deletePitReport(session, id);
        else if (sync)
            status = co_await sync->deleteMatchReport(session, id);
    } catch (...) {
        // A failed request counts as answered without a status.
        qCWarning(lcController).noquote() << QStringLiteral("AppController: a batched delete failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
    slice->answers[index] = status;
    if (--slice->pending == 0)
        slice->done->end();
}

// Starts every delete of the slice at once; the answers once all have come, nothing when the run
// was stopped first.
QCoro::Task<std::optional<QList<std::optional<int>>>> deleteSlice(QPointer<SyncService> sync, SessionWork session,
                                                                  ReportKind kind, QStringList ids,
                                                                  std::shared_ptr<DeleteAllRun> run)
{
    auto slice = std::make_shared<Slice>();
    slice->answers.resize(ids.size());
    slice->pending = ids.size();
    if (ids.isEmpty())
        slice->done->end();
    for (qsizetype i = 0; i < ids.size(); ++i)
        deleteOne(sync, session, kind, ids.at(i), i, slice);
    co_await run->until(slice->done);
    if (slice->pending > 0)
        co_return std::nullopt;
    co_return slice->answers;
}

// Waits for the rest of the slice's shortest time, or until the run is stopped. A coarse timer
// may fire a little early, so the wait uses a precise one and rounds up.
QCoro::Task<void> paceSlice(QElapsedTimer started, std::shared_ptr<DeleteAllRun> run)
{
    using namespace std::chrono;
    const auto remaining =
        duration_cast<nanoseconds>(Timings::current().batchDeleteSlice) - nanoseconds(started.nsecsElapsed());
    if (remaining <= nanoseconds::zero())
        co_return;
    auto wait = std::make_shared<Wait>();
    QTimer::singleShot(ceil<milliseconds>(remaining), Qt::PreciseTimer, [wait] { wait->end(); });
    co_await run->until(wait);
}

// The deletions of a whole list, each with its report's team number (to name it should the
// server refuse), in the list's order.
template<typename Report>
QList<PendingReportOp> deletionsOf(ReportKind kind, const QList<Report> &list)
{
    // A team has many reports: their deletions share one body.
    QHash<QString, QJsonObject> bodies;
    QList<PendingReportOp> ops;
    ops.reserve(list.size());
    for (const Report &report : list) {
        auto body = bodies.find(report.teamNumber);
        if (body == bodies.end())
            body = bodies.insert(report.teamNumber, QJsonObject{{QStringLiteral("teamNumber"), report.teamNumber}});
        ops.append(PendingReportOp{kind, ReportChange::remove, report.id, *body});
    }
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

template<typename Report>
QStringList AppController::takeForDeletion(ReportKind kind, QList<Report> &list, const QString &key,
                                           std::function<void()> stored)
{
    const QList<PendingReportOp> deletions = deletionsOf(kind, list);
    const bool many = list.size() > ReportOutbox::kStoredPerTurn;
    list = {};
    // A long list's rows are megabytes: the stored list is emptied a part per turn once the
    // deletions are stored (emptyStoredList), and its next change compares the whole list.
    if (many)
        encoded_->template of<Report>().distrust();
    else
        saveList(key, list);
    // Stored before anything is sent: until the server answers each deletion, no pull brings
    // its report back, and a restart sends what is left.
    outbox_->queueClaimed(deletions, std::move(stored));
    notifyListeners();
    return idsOf(deletions);
}

std::shared_ptr<DeleteAllRun> AppController::startDeleteAll()
{
    auto run = std::make_shared<DeleteAllRun>();
    std::erase_if(deleteAllRuns_, [](const std::weak_ptr<DeleteAllRun> &held) { return held.expired(); });
    deleteAllRuns_.push_back(run);
    return run;
}

QCoro::Task<DeleteAllOutcome> AppController::deleteAllMatchReports(SessionWork session, ProgressCallback onProgress)
{
    // Asked under a session that has ended: nothing is taken, nothing goes.
    if (!mayChangeUnder(session, "deleteAllMatchReports")) {
        DeleteAllOutcome ended;
        ended.stopped = true;
        co_return ended;
    }
    std::shared_ptr<DeleteAllRun> run = startDeleteAll();
    const QStringList ids = takeForDeletion(ReportKind::match, scoutingReports_, keys::scoutingReports,
                                            [stored = run->stored] { stored->end(); });
    co_return co_await deleteBatched(session, run, ids, ReportKind::match, std::move(onProgress));
}

QCoro::Task<DeleteAllOutcome> AppController::deleteAllPitReports(SessionWork session, ProgressCallback onProgress)
{
    // Asked under a session that has ended: nothing is taken, nothing goes.
    if (!mayChangeUnder(session, "deleteAllPitReports")) {
        DeleteAllOutcome ended;
        ended.stopped = true;
        co_return ended;
    }
    std::shared_ptr<DeleteAllRun> run = startDeleteAll();
    const QStringList ids =
        takeForDeletion(ReportKind::pit, pitReports_, keys::pitReports, [stored = run->stored] { stored->end(); });
    co_return co_await deleteBatched(session, run, ids, ReportKind::pit, std::move(onProgress));
}

void AppController::stopDeleteAlls()
{
    for (const std::weak_ptr<DeleteAllRun> &held : std::exchange(deleteAllRuns_, {}))
        if (const std::shared_ptr<DeleteAllRun> run = held.lock())
            run->stop();
}

QCoro::Task<void> AppController::emptyStoredList(ReportKind kind)
{
    QPointer<AppController> self(this);
    const QString &key = kind == ReportKind::pit ? keys::pitReports : keys::scoutingReports;
    // While the list stays empty in memory, its stored rows go a part per turn. A change of the
    // list meanwhile stores the whole list itself, and ends this.
    while (self && mayWriteList(key)) {
        const bool empty = kind == ReportKind::pit ? pitReports_.isEmpty() : scoutingReports_.isEmpty();
        PreferencesStore &store = prefs();
        const std::optional<QList<QByteArray>> stored = store.getArrayElements(key);
        if (!empty || (stored && stored->isEmpty()))
            co_return;
        if (!stored) { // one text, as an earlier version stored it: written whole
            try {
                if (kind == ReportKind::pit)
                    saveList(key, pitReports_);
                else
                    saveList(key, scoutingReports_);
            } catch (const std::exception &) {
                keys::noteWrite(false, store, key);
            }
            co_return;
        }
        if (!store.setArrayText(key, stored->mid(ReportOutbox::kStoredPerTurn))) {
            keys::noteWrite(false, store, key);
            co_return;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}

QCoro::Task<DeleteAllOutcome> AppController::deleteBatched(SessionWork session, std::shared_ptr<DeleteAllRun> run,
                                                           QStringList ids, ReportKind kind,
                                                           ProgressCallback onProgress)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    QPointer<AuthService> auth = auth_;
    // The session that asked: only it sends the slices (its account's deletions were queued under
    // it); a sign-in after its end, even as the same account, sends none of them.
    const std::optional<QString> asker = session.account();
    // Without that session nothing is sent: the deletions simply wait for it, as any change does.
    const bool heldAtStart = session.live();
    // A sign-out or the guest choice ends the session before the reset does; a lost session too.
    QMetaObject::Connection following;
    if (auth)
        following = connect(auth.data(), &AuthService::changed, this, [run, session] {
            if (!session.live())
                run->stop();
        });
    const auto unfollow = qScopeGuard([following] { QObject::disconnect(following); });

    const int total = int(ids.size());
    DeleteAllOutcome outcome;
    // A report the server no longer has is as good as deleted.
    const auto gone = [](const std::optional<int> &status) {
        return status && ((*status >= 200 && *status <= 299) || *status == 404);
    };
    // An answer that is the last this run sends for the report.
    const auto settle = [this, kind, &outcome, &gone](const QString &id, const std::optional<int> &status) {
        using Answer = ReportOutbox::ClaimAnswer;
        if (gone(status))
            return outbox_->settleClaimed(kind, id, Answer::done);
        // The server still holds it: a failure a retry can cure leaves the deletion waiting in the
        // outbox, so a sync does not bring the report back.
        const bool curable = ReportOpResult{false, status, std::nullopt}.retryable();
        ++(curable ? outcome.waiting : outcome.refused);
        outbox_->settleClaimed(kind, id, curable ? Answer::later : Answer::refused);
    };
    // Stopped: what was not answered waits with the account's other changes (a reset that
    // cleared the outbox has erased it already).
    // The server ended the asking account's session, which is still here: what waits goes once
    // the member signs in again.
    const auto waitsForSignIn = [auth, asker] { return auth && auth->sessionEnded() && auth->userId() == asker; };
    const auto stop = [this, kind, heldAtStart, &waitsForSignIn, &outcome](const QStringList &unsent) {
        outbox_->releaseClaimed(kind, unsent);
        outcome.waiting += int(unsent.size());
        outcome.waitsForSignIn = waitsForSignIn();
        outcome.stopped = heldAtStart && !outcome.waitsForSignIn;
        if (outcome.stopped)
            qCInfo(lcController).noquote()
                << QStringLiteral("AppController: a delete-all stopped with its session; %1 deletions were not sent")
                       .arg(unsent.size());
        return outcome;
    };

    // Nothing is sent before every deletion is stored; then the stored list is emptied.
    co_await run->until(run->stored);
    if (!self)
        co_return outcome;
    emptyStoredList(kind);

    // The first pass, with progress; ids answered 500 are tried once more in a second pass.
    QStringList pass = ids;
    for (bool first = true; !pass.isEmpty(); first = false) {
        QStringList retry;
        for (qsizetype start = 0; start < pass.size(); start += kSliceSize) {
            if (run->stopped || !session.live())
                co_return stop(pass.mid(start) + retry);
            QElapsedTimer started;
            started.start();
            const QStringList slice = pass.mid(start, kSliceSize);
            const std::optional<QList<std::optional<int>>> answers =
                co_await deleteSlice(sync, session, kind, slice, run);
            if (!self)
                co_return outcome;
            if (!answers)
                co_return stop(pass.mid(start) + retry);
            for (qsizetype i = 0; i < slice.size(); ++i) {
                if (first && answers->at(i) == 500)
                    retry.append(slice.at(i));
                else
                    settle(slice.at(i), answers->at(i));
            }
            const qsizetype done = start + slice.size();
            if (run->stopped)
                co_return stop(pass.mid(done) + retry);
            if (first && onProgress)
                onProgress(int(done), total);
            if (done < pass.size()) {
                co_await paceSlice(started, run);
                if (!self)
                    co_return outcome;
            }
        }
        if (!first)
            break;
        pass = retry;
    }
    // Whatever ends the session stops the run first (stop says whether what waits goes at a sign-in
    // again): a run that gets here had its session to the end.
    co_return outcome;
}

} // namespace quorvel
