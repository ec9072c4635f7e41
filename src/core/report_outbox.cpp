#include "core/report_outbox.h"

#include "base/log.h"
#include "logic/keep_local_versions.h"
#include "platform/timings.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace quorvel {

namespace {

QByteArray encode(const PendingReportOp &op) { return QJsonDocument(op.toJson()).toJson(QJsonDocument::Compact); }

QString reportKey(ReportKind kind, const QString &id) { return reportKindName(kind) + QLatin1Char(':') + id; }
QString reportKey(const PendingReportOp &op) { return reportKey(op.kind, op.id); }

// A server in trouble gets at most this many failing requests from one flush.
constexpr int kFailuresPerFlush = 25;

} // namespace

ReportOutbox::ReportOutbox(Sender send, QueueWriter write, QObject *parent)
    : QObject(parent)
    , send_(std::move(send))
    , write_(std::move(write))
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { flight_.run([this] { return drain(); }); });
    storing_.setSingleShot(true);
    storing_.setInterval(0);
    connect(&storing_, &QTimer::timeout, this, &ReportOutbox::storeSome);
}

ReportOutbox::~ReportOutbox() = default;

QList<PendingReportOp> ReportOutbox::pending() const
{
    QList<PendingReportOp> ops;
    ops.reserve(queue_.size());
    for (const Queued &queued : queue_)
        ops.append(queued.op);
    return ops;
}

ReportOutbox::Queued ReportOutbox::enqueue(const PendingReportOp &op) { return Queued{op, nextSerial_++, {}}; }

void ReportOutbox::restore(const QList<PendingReportOp> &ops)
{
    queue_.clear();
    elements_.clear();
    for (const PendingReportOp &op : ops) {
        queue_.append(enqueue(op));
        queue_.last().json = encode(op);
        elements_.append(queue_.constLast().json);
    }
}

void ReportOutbox::clear()
{
    queue_.clear();
    elements_.clear();
    refused_.clear();
    for (auto &changes : changes_)
        changes.clear();
    endStoring();
    Q_EMIT unsentChanged();
}

void ReportOutbox::queue(const QList<PendingReportOp> &ops, bool sendNow)
{
    add(ops);
    save();
    if (sendNow)
        flush();
}

bool ReportOutbox::add(const QList<PendingReportOp> &ops, bool claimed)
{
    // Waiting changes of a report about to be deleted need not be sent; the deletion still is,
    // in case an earlier attempt reached the server after all.
    const bool deletes = std::any_of(ops.cbegin(), ops.cend(),
                                     [](const PendingReportOp &op) { return op.change == ReportChange::remove; });
    QSet<QString> changing;
    for (qsizetype i = 0; deletes && i < queue_.size(); ++i)
        if (queue_.at(i).op.change != ReportChange::remove && queue_.at(i).serial != inFlight_)
            changing.insert(reportKey(queue_.at(i).op));
    QSet<QString> deleting;
    if (!changing.isEmpty())
        for (const PendingReportOp &op : ops)
            if (op.change == ReportChange::remove && changing.contains(reportKey(op)))
                deleting.insert(reportKey(op));
    const quint64 firstNew = nextSerial_;
    const auto needless = [&deleting, firstNew, this](const Queued &q) {
        return q.serial < firstNew && q.serial != inFlight_ && q.op.change != ReportChange::remove
            && deleting.contains(reportKey(q.op));
    };
    const bool dropping = !deleting.isEmpty() && std::any_of(queue_.cbegin(), queue_.cend(), needless);

    // The account they are made under now, asked once.
    const std::optional<QString> account = account_ ? account_() : std::nullopt;
    queue_.reserve(queue_.size() + ops.size());
    for (auto &changes : changes_)
        changes.reserve(changes.size() + ops.size());
    for (PendingReportOp op : ops) {
        if (!op.account)
            op.account = account;
        noteChange(op);
        if (!refused_.isEmpty())
            endRefusal(op);
        if (op.change == ReportChange::update) {
            // A waiting create or update of the same report simply carries the newer body.
            Queued *last = nullptr;
            for (qsizetype i = queue_.size() - 1; i >= 0 && !last; --i)
                if (queue_[i].op.kind == op.kind && queue_[i].op.id == op.id && !needless(queue_[i]))
                    last = &queue_[i];
            if (last && last->serial != inFlight_ && last->op.change != ReportChange::remove
                && last->op.account == op.account) {
                last->op.body = op.body;
                last->json = encode(last->op);
                continue;
            }
        }
        queue_.append(enqueue(op));
        queue_.last().claimed = claimed;
    }
    // The deletions are stored before the changes they make needless leave, so that a crash
    // between the two writes loses neither; each write touches only its own operations.
    if (dropping) {
        save();
        queue_.removeIf(needless);
    }
    return dropping;
}

QStringList ReportOutbox::accounts() const
{
    QStringList out;
    for (const Queued &queued : queue_)
        if (queued.op.account && !out.contains(*queued.op.account))
            out.append(*queued.op.account);
    return out;
}

bool ReportOutbox::stampUnowned(const QString &account)
{
    bool stamped = false;
    for (Queued &queued : queue_) {
        if (queued.op.account || queued.serial == inFlight_)
            continue;
        queued.op.account = account;
        queued.json = encode(queued.op);
        stamped = true;
    }
    return stamped;
}

const QByteArray &ReportOutbox::storedForm(Queued &queued)
{
    if (queued.json.isNull())
        queued.json = encode(queued.op);
    return queued.json;
}

void ReportOutbox::save()
{
    elements_.clear();
    elements_.reserve(queue_.size());
    for (Queued &queued : queue_)
        elements_.append(storedForm(queued));
    if (write_)
        write_(elements_, ListChange{});
    endStoring();
    Q_EMIT unsentChanged();
}

void ReportOutbox::removeAt(qsizetype at)
{
    queue_.removeAt(at);
    Q_EMIT unsentChanged();
    // An operation not stored yet is not in the store either.
    if (at >= elements_.size())
        return;
    elements_.removeAt(at);
    if (write_)
        write_(elements_, ListChange::removedAt(at));
}

QFuture<void> ReportOutbox::flush()
{
    // Backing off: what was queued is stored and waits for the end of the wait.
    if (retry_.isActive() && !flight_.running())
        return QtFuture::makeReadyFuture();
    return flight_.run([this] { return drain(); });
}

void ReportOutbox::resetBackoff()
{
    backoff_ = std::chrono::milliseconds(0);
    retry_.stop();
}

void ReportOutbox::backOff()
{
    const Timings &timings = Timings::current();
    backoff_ = backoff_.count() == 0 ? timings.outboxBackoffFirst : std::min(backoff_ * 2, timings.outboxBackoffMax);
    // Jitter of a fifth either way, so that many clients do not return at the same moment.
    const double factor = 0.8 + 0.4 * QRandomGenerator::global()->generateDouble();
    retry_.start(std::chrono::milliseconds(qint64(double(backoff_.count()) * factor)));
}

QCoro::Task<void> ReportOutbox::drain()
{
    QPointer<ReportOutbox> self(this);
    // The drain is the session's held as it begins: it sends under that one only, and ends with
    // it (a later session drains in a run of its own).
    const SessionWork session = sessionSource_ ? sessionSource_() : SessionWork();
    // Reports whose change is still waiting after this attempt: their later changes stay behind it.
    QSet<QString> held;
    int failures = 0;
    bool curable = false;
    retry_.stop();
    // Whatever way the drain ends, a curable failure starts the next wait.
    const auto finish = [this, &curable] {
        if (curable)
            backOff();
    };
    while (true) {
        const Queued *next = nullptr;
        for (const Queued &queued : queue_) {
            if (!queued.claimed && (held.isEmpty() || !held.contains(reportKey(queued.op)))) {
                next = &queued;
                break;
            }
        }
        if (!next || !send_) {
            finish();
            co_return;
        }
        const PendingReportOp op = next->op;
        const quint64 serial = next->serial;
        inFlight_ = serial;
        ReportOpResult result;
        try {
            const Sender send = send_;
            result = co_await send(session, op);
        } catch (const std::exception &e) {
            qCWarning(lcController).noquote()
                << QStringLiteral("AppController: sending a report change failed: ") + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        inFlight_ = 0;
        // Its session ended meanwhile: the answer is nobody's, and nothing more of this drain goes.
        if (session.held() && !session.live())
            co_return;
        // One that left the queue meanwhile (a sign-out cleared it) is nobody's any more: its
        // answer changes nothing and tells nobody.
        const qsizetype at =
            std::find_if(queue_.cbegin(), queue_.cend(), [serial](const Queued &q) { return q.serial == serial; })
            - queue_.cbegin();
        if (at == queue_.size())
            continue;
        // A deletion of a report the server no longer has is done.
        const bool done = result.accepted || (op.change == ReportChange::remove && result.statusCode == 404);
        if (!done && result.retryable()) {
            curable = true;
            // Without any reply the server is out of reach: the rest waits for the next run too.
            if (!result.statusCode || ++failures >= kFailuresPerFlush) {
                finish();
                co_return;
            }
            held.insert(reportKey(op));
            continue;
        }
        // An answer that ends an operation: the server is there again.
        backoff_ = std::chrono::milliseconds(0);
        if (!done)
            qCWarning(lcController).noquote()
                << QStringLiteral(
                       "AppController: the server refused the %1 %2 of report %3 (status %4); it is not sent again")
                       .arg(reportKindName(op.kind), reportChangeName(op.change), op.id)
                       .arg(result.statusCode.value_or(0));
        // Answered: out of the stored queue now, so that a restart never sends it again.
        removeAt(at);
        // The server's lists hold an accepted change from now on; a refused one never reaches
        // them, so the next pull brings the server's version back.
        if (done)
            noteChange(op);
        else
            noteRefusal(op, result);
    }
}

void ReportOutbox::endRefusal(PendingReportOp &op)
{
    const qsizetype at = std::find_if(refused_.cbegin(), refused_.cend(),
                                      [&op](const RefusedReport &r) { return r.kind == op.kind && r.id == op.id; })
        - refused_.cbegin();
    if (at >= refused_.size())
        return;
    if (op.change == ReportChange::update && refused_.at(at).change == ReportChange::create)
        op.change = ReportChange::create;
    refused_.removeAt(at);
    saveRefused();
}

void ReportOutbox::noteRefusal(const PendingReportOp &op, const ReportOpResult &result)
{
    const QString reason = result.detail.value_or(QStringLiteral("status %1").arg(result.statusCode.value_or(0)));
    // A change the member made while the refused one was on its way is the report's next
    // chance; as an update of a report the server never had it would fail, so it goes as a create.
    if (op.change == ReportChange::create)
        for (Queued &queued : queue_)
            if (queued.op.kind == op.kind && queued.op.id == op.id && queued.op.change == ReportChange::update) {
                queued.op.change = ReportChange::create;
                queued.json = encode(queued.op);
                save();
                break;
            }
    refused_.removeIf([&op](const RefusedReport &r) { return r.kind == op.kind && r.id == op.id; });
    refused_.append(RefusedReport{op.kind, op.id, op.change, reason});
    saveRefused();
    Q_EMIT reportRefused(op, reason);
}

void ReportOutbox::saveRefused()
{
    if (!writeRefused_)
        return;
    QJsonArray list;
    for (const RefusedReport &refused : refused_)
        list.append(refused.toJson());
    writeRefused_(QJsonDocument(list).toJson(QJsonDocument::Compact));
    Q_EMIT unsentChanged();
}

std::optional<QString> ReportOutbox::refusedReason(ReportKind kind, const QString &id) const
{
    for (const RefusedReport &refused : refused_)
        if (refused.kind == kind && refused.id == id)
            return refused.reason;
    return std::nullopt;
}

QStringList ReportOutbox::refusedChanges(ReportKind kind) const
{
    QStringList ids;
    for (const RefusedReport &refused : refused_)
        if (refused.kind == kind && !refused.isNewReport())
            ids.append(refused.id);
    return ids;
}

void ReportOutbox::releaseRefusedChanges(ReportKind kind, const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    const QSet<QString> released(ids.cbegin(), ids.cend());
    if (refused_.removeIf(
            [&](const RefusedReport &r) { return r.kind == kind && !r.isNewReport() && released.contains(r.id); })
        > 0)
        saveRefused();
}

UnsentReports ReportOutbox::unsentReports() const
{
    // Each report once, by its latest waiting change: a deletion, or new content.
    QHash<QString, bool> deleting;
    for (const Queued &queued : queue_)
        deleting.insert(reportKey(queued.op), queued.op.change == ReportChange::remove);
    const qsizetype deletions = std::count(deleting.cbegin(), deleting.cend(), true);
    QSet<QString> refusedNew;
    for (const RefusedReport &refused : refused_) {
        const QString key = reportKey(refused.kind, refused.id);
        if (refused.isNewReport() && !deleting.contains(key))
            refusedNew.insert(key);
    }
    return UnsentReports{int(deleting.size() - deletions), int(refusedNew.size()), int(deletions)};
}

QStringList ReportOutbox::keptIds(ReportKind kind) const
{
    QStringList ids = waitingIds(kind);
    for (const RefusedReport &refused : refused_)
        if (refused.kind == kind && refused.isNewReport() && !ids.contains(refused.id))
            ids.append(refused.id);
    return ids;
}

QStringList ReportOutbox::waitingIds(ReportKind kind) const
{
    QStringList ids;
    QSet<QString> seen;
    for (const Queued &queued : queue_) {
        if (queued.op.kind == kind && !seen.contains(queued.op.id)) {
            seen.insert(queued.op.id);
            ids.append(queued.op.id);
        }
    }
    return ids;
}

QList<ScoutingReport> ReportOutbox::withWaiting(const QList<ScoutingReport> &fetched,
                                                const QList<ScoutingReport> &local) const
{
    return keepLocalVersions(fetched, local, keptIds(ReportKind::match));
}

QList<PitScoutingReport> ReportOutbox::withWaiting(const QList<PitScoutingReport> &fetched,
                                                   const QList<PitScoutingReport> &local) const
{
    return keepLocalVersions(fetched, local, keptIds(ReportKind::pit));
}

void ReportOutbox::noteChanged(ReportKind kind, const QString &id)
{
    changesOf(kind).insert(id, ++changeSerial_);
}

QStringList ReportOutbox::changedSince(ReportKind kind, quint64 mark) const
{
    // In the order of the changes, so that reports added meanwhile keep the order they came in.
    QList<std::pair<quint64, QString>> changed;
    const QHash<QString, quint64> &changes = changesOf(kind);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        if (it.value() > mark)
            changed.append({it.value(), it.key()});
    std::sort(changed.begin(), changed.end());
    QStringList ids;
    ids.reserve(changed.size());
    for (const auto &[serial, id] : changed)
        ids.append(id);
    return ids;
}

void ReportOutbox::forgetChangesUpTo(quint64 mark)
{
    for (auto &changes : changes_)
        changes.removeIf([mark](QHash<QString, quint64>::iterator it) { return it.value() <= mark; });
}

} // namespace quorvel
