// The outbox: report changes the server has not accepted yet. They are stored under
// "pendingReportOps", sent oldest first (at once, and again at the start of every sync run),
// and a fetched list never undoes them while they wait.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "services/sync_service.h"

#include <QCoroFuture>
#include <QHash>
#include <QJsonDocument>
#include <QSet>

namespace quorvel {

namespace keys = controller_keys;

namespace {

const QString kCreate = QStringLiteral("create");
const QString kUpdate = QStringLiteral("update");
const QString kDelete = QStringLiteral("delete");

QByteArray encode(const PendingReportOp &op) { return QJsonDocument(op.toJson()).toJson(QJsonDocument::Compact); }

QString reportKey(const PendingReportOp &op) { return op.kind + QLatin1Char(':') + op.id; }

// A server in trouble gets at most this many failing requests from one flush.
constexpr int kFailuresPerFlush = 25;

// The fetched list, with the local version of every waiting report in place of the server's
// (appended when the server has none) and without the waiting reports that are gone locally.
template<typename Report>
QList<Report> keepLocal(const QList<Report> &fetched, const QList<Report> &local, const QStringList &waitingIds)
{
    if (waitingIds.isEmpty())
        return fetched;
    const QSet<QString> waiting(waitingIds.cbegin(), waitingIds.cend());
    QHash<QString, const Report *> localById;
    for (const Report &report : local)
        if (waiting.contains(report.id) && !localById.contains(report.id))
            localById.insert(report.id, &report);

    QList<Report> result;
    result.reserve(fetched.size() + localById.size());
    QSet<QString> placed;
    for (const Report &report : fetched) {
        if (!waiting.contains(report.id)) {
            result.append(report);
            continue;
        }
        const auto it = localById.constFind(report.id);
        if (it != localById.cend() && !placed.contains(report.id)) {
            result.append(**it);
            placed.insert(report.id);
        }
    }
    for (const QString &id : waitingIds) {
        const auto it = localById.constFind(id);
        if (it != localById.cend() && !placed.contains(id)) {
            result.append(**it);
            placed.insert(id);
        }
    }
    return result;
}

} // namespace

QList<PendingReportOp> AppController::pendingReportOps() const
{
    QList<PendingReportOp> ops;
    ops.reserve(outbox_.size());
    for (const QueuedOp &queued : outbox_)
        ops.append(queued.op);
    return ops;
}

void AppController::queueReportOps(const QList<PendingReportOp> &ops, bool sendNow)
{
    // Waiting changes of a report about to be deleted need not be sent; the deletion still is,
    // in case an earlier attempt reached the server after all.
    QSet<QString> deleting;
    for (const PendingReportOp &op : ops)
        if (op.op == kDelete)
            deleting.insert(reportKey(op));
    if (!deleting.isEmpty())
        outbox_.removeIf([&deleting, this](const QueuedOp &q) {
            return q.serial != inFlightOp_ && q.op.op != kDelete && deleting.contains(reportKey(q.op));
        });

    for (const PendingReportOp &op : ops) {
        if (op.op == kUpdate) {
            // A waiting create or update of the same report simply carries the newer body.
            QueuedOp *last = nullptr;
            for (qsizetype i = outbox_.size() - 1; i >= 0 && !last; --i)
                if (outbox_[i].op.kind == op.kind && outbox_[i].op.id == op.id)
                    last = &outbox_[i];
            if (last && last->serial != inFlightOp_ && last->op.op != kDelete) {
                last->op.body = op.body;
                last->json = encode(last->op);
                continue;
            }
        }
        outbox_.append(QueuedOp{op, nextOpSerial_++, encode(op)});
    }
    saveOutbox();
    if (sendNow)
        flushOutbox();
}

void AppController::dropPendingChanges(const QString &kind, const QStringList &ids)
{
    if (outbox_.isEmpty() || ids.isEmpty())
        return;
    const QSet<QString> gone(ids.cbegin(), ids.cend());
    const qsizetype dropped = outbox_.removeIf([&](const QueuedOp &q) {
        return q.serial != inFlightOp_ && q.op.kind == kind && q.op.op != kDelete && gone.contains(q.op.id);
    });
    if (dropped > 0)
        saveOutbox();
}

void AppController::saveOutbox()
{
    if (!mayWriteList(keys::pendingReportOps))
        return;
    qsizetype size = 2;
    for (const QueuedOp &queued : outbox_)
        size += queued.json.size() + 1;
    QByteArray text;
    text.reserve(size);
    text.append('[');
    for (qsizetype i = 0; i < outbox_.size(); ++i) {
        if (i > 0)
            text.append(',');
        text.append(outbox_.at(i).json);
    }
    text.append(']');
    PreferencesStore &store = prefs();
    // The operations stay in memory and are still sent; only a restart would lose them.
    keys::noteWrite(store.setString(keys::pendingReportOps, QString::fromUtf8(text)), store, keys::pendingReportOps);
}

QFuture<void> AppController::flushOutbox()
{
    return outboxFlight_.run([this] { return drainOutbox(); });
}

QCoro::Task<void> AppController::flushAtRunStart(QPointer<AppController> self)
{
    if (!self)
        co_return;
    co_await self->flushOutbox();
}

QCoro::Task<void> AppController::drainOutbox()
{
    QPointer<AppController> self(this);
    // Reports whose change is still waiting after this attempt: their later changes stay behind it.
    QSet<QString> held;
    int failures = 0;
    while (true) {
        const QueuedOp *next = nullptr;
        for (const QueuedOp &queued : outbox_) {
            if (!held.contains(reportKey(queued.op))) {
                next = &queued;
                break;
            }
        }
        QPointer<SyncService> sync = sync_;
        if (!next || !sync)
            co_return;
        const PendingReportOp op = next->op;
        const quint64 serial = next->serial;
        inFlightOp_ = serial;
        ReportOpResult result;
        try {
            result = co_await sync->sendReportOp(op.kind, op.op, op.id, op.body);
        } catch (const std::exception &e) {
            qCWarning(lcController).noquote() << QStringLiteral("AppController: sending a report change failed: ")
                    + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        inFlightOp_ = 0;
        if (!result.accepted && result.retryable()) {
            // Without any reply the server is out of reach: the rest waits for the next run too.
            if (!result.statusCode || ++failures >= kFailuresPerFlush)
                co_return;
            held.insert(reportKey(op));
            continue;
        }
        if (!result.accepted)
            qCWarning(lcController).noquote()
                << QStringLiteral("AppController: the server refused the %1 %2 of report %3 (status %4); it is not sent again")
                       .arg(op.kind, op.op, op.id)
                       .arg(result.statusCode.value_or(0));
        const qsizetype removed = outbox_.removeIf([serial](const QueuedOp &q) { return q.serial == serial; });
        if (removed > 0)
            saveOutbox();
    }
}

QStringList AppController::waitingIds(const QString &kind) const
{
    QStringList ids;
    QSet<QString> seen;
    for (const QueuedOp &queued : outbox_) {
        if (queued.op.kind == kind && !seen.contains(queued.op.id)) {
            seen.insert(queued.op.id);
            ids.append(queued.op.id);
        }
    }
    return ids;
}

QList<ScoutingReport> AppController::withPendingMatchReports(QList<ScoutingReport> fetched) const
{
    return keepLocal(fetched, scoutingReports_, waitingIds(QStringLiteral("match")));
}

QList<PitScoutingReport> AppController::withPendingPitReports(QList<PitScoutingReport> fetched) const
{
    return keepLocal(fetched, pitReports_, waitingIds(QStringLiteral("pit")));
}

} // namespace quorvel
