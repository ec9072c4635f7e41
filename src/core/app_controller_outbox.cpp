// The outbox of report changes the server has not accepted yet: sent through the sync service,
// stored under "pendingReportOps" one element per operation, and consulted whenever a fetched list replaces a local one.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "base/json_read.h"
#include "logic/keep_local_versions.h"
#include "core/sync_run.h"
#include "services/auth_service.h"
#include "services/sync_service.h"

#include <QJsonDocument>

namespace quorvel {

namespace keys = controller_keys;

namespace {

QCoro::Task<ReportOpResult> sendThrough(QPointer<SyncService> sync, SessionWork session, PendingReportOp op,
                                        std::optional<QString> deviceAccount)
{
    // Without the service, or without a session the server would take it in, nothing can reach
    // the server: the operation waits (until the member signs in again, say).
    if (!sync || !session.live())
        co_return ReportOpResult{};
    // A change belongs to the account that made it: never sent with another one's session.
    if (op.account && session.account() != op.account) {
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController: a report change of another account waits; it is not sent with this session");
        co_return ReportOpResult{};
    }
    // A guest's change goes with the account the device has taken as its own, not with a sign-in
    // whose session is held before the device has shown it (the program may end first, and the
    // change would then go with the next account too).
    if (!op.account && (!deviceAccount || session.account() != deviceAccount))
        co_return ReportOpResult{};
    co_return co_await sync->sendReportOp(session, std::move(op));
}

QCoro::Task<void> awaitFlush(QFuture<void> flush) { co_await flush; }

void noteUnreadable(const QString &key, const QString &reason)
{
    qCWarning(lcController).noquote()
        << QStringLiteral("AppController._loadList: failed to parse \"%1\": %2").arg(key, reason);
}

QString parseFailure(const QJsonParseError &error)
{
    return error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
}

// One stored operation; throws JsonReadError when it cannot be read.
PendingReportOp readOp(const QJsonValue &value)
{
    if (!value.isObject())
        throw JsonReadError("an element is not a JSON object");
    return PendingReportOp::fromJson(value.toObject());
}

PendingReportOp readOp(const QByteArray &element)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(element, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonReadError(parseFailure(error).toStdString());
    return readOp(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue());
}

} // namespace

std::unique_ptr<ReportOutbox> AppController::makeOutbox()
{
    QPointer<SyncService> sync = sync_;
    QPointer<AuthService> auth = auth_;
    auto outbox = std::make_unique<ReportOutbox>(
        [this, sync](SessionWork session, PendingReportOp op) {
            return sendThrough(sync, std::move(session), std::move(op), prefs().getString(keys::accountId));
        },
        [this](const QList<QByteArray> &elements, ListChange change) { writeOutbox(elements, change); });
    outbox->setSessionSource([auth] { return auth ? auth->sessionWork() : SessionWork(); });
    outbox->setAccountSource([auth]() -> std::optional<QString> {
        if (!auth)
            return std::nullopt;
        const std::optional<QString> &id = auth->userId();
        return id && !id->isEmpty() ? id : std::nullopt;
    });
    outbox->setRefusedWriter(
        [this](const QByteArray &storedText) { writeRefusedReports(QString::fromUtf8(storedText)); });
    connect(outbox.get(), &ReportOutbox::reportRefused, this, &AppController::tellRefusal);
    connect(outbox.get(), &ReportOutbox::unsentChanged, this, &AppController::unsentReportsChanged);
    return outbox;
}

bool AppController::restoreOutbox(PreferencesStore &store)
{
    const QString &key = keys::pendingReportOps;
    outbox_->restore({});
    if (!store.contains(key))
        return false;
    // An earlier version stored the queue as one text; this one stores an element per operation.
    const std::optional<QList<QByteArray>> stored = store.getArrayElements(key);
    const std::optional<QByteArray> text = store.getText(key);
    QJsonArray earlier;
    if (!stored) {
        QJsonParseError error;
        const QJsonDocument doc = text ? QJsonDocument::fromJson(*text, &error) : QJsonDocument();
        if (!text || error.error != QJsonParseError::NoError || !doc.isArray()) {
            noteUnreadable(key, !text                                      ? QStringLiteral("the stored value is not text")
                               : error.error != QJsonParseError::NoError ? parseFailure(error)
                                                                         : QStringLiteral("not a JSON array"));
            keys::keepUnreadable(store, key, text);
            return false;
        }
        earlier = doc.array();
    }
    // An operation that cannot be read does not take the others with it; the stored form is
    // kept aside as it was.
    const qsizetype count = stored ? stored->size() : earlier.size();
    QList<PendingReportOp> ops;
    ops.reserve(count);
    bool unreadable = false;
    for (qsizetype i = 0; i < count; ++i) {
        try {
            ops.append(stored ? readOp(stored->at(i)) : readOp(earlier.at(i)));
        } catch (const std::exception &e) {
            noteUnreadable(key, QString::fromUtf8(e.what()));
            unreadable = true;
        }
    }
    if (unreadable)
        keys::keepUnreadable(store, key, text);
    outbox_->restore(ops);
    return !stored && !unreadable;
}

void AppController::writeOutbox(const QList<QByteArray> &elements, ListChange change)
{
    if (!mayWriteList(keys::pendingReportOps))
        return;
    PreferencesStore &store = prefs();
    // The operations stay in memory and are still sent; only a restart would lose them.
    keys::noteWrite(store.setArrayText(keys::pendingReportOps, elements, change), store, keys::pendingReportOps);
}

void AppController::writeRefusedReports(const QString &storedText)
{
    if (!mayWriteList(keys::refusedReports))
        return;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setString(keys::refusedReports, storedText), store, keys::refusedReports);
}

void AppController::tellRefusal(const PendingReportOp &op, const QString &reason)
{
    // A deleted report is no longer in the lists; its deletion carries the team number.
    QString team = op.body.value(QStringLiteral("teamNumber")).toString();
    if (op.kind == ReportKind::match) {
        for (const ScoutingReport &report : scoutingReports_)
            if (report.id == op.id)
                team = report.teamNumber;
    } else {
        for (const PitScoutingReport &report : pitReports_)
            if (report.id == op.id)
                team = report.teamNumber;
    }
    if (op.change == ReportChange::create) {
        Q_EMIT memberNotice(QStringLiteral("The server refused the report for Team %1: %2").arg(team, reason));
    } else {
        Q_EMIT memberNotice(
            QStringLiteral("The server refused your change to the report for Team %1: %2").arg(team, reason));
        // The server's version comes back with a pull; the sooner, the shorter the time the
        // refused values show.
        if (sync_ && isCompatible_)
            syncRun_->requestRun();
    }
    Q_EMIT reportRefused(op.kind, op.id);
    notifyListeners();
}

QCoro::Task<void> AppController::flushOutboxWithin(std::chrono::milliseconds bound)
{
    // Asked for on purpose: a back-off wait under way does not hold it.
    outbox_->resetBackoff();
    co_await controller_detail::within(awaitFlush(flushOutbox()), bound);
}

void AppController::retryOutboxNow()
{
    outbox_->resetBackoff();
    // Sent now, not at the next sync run: a delete-all's deletions that wait for the server too.
    flushOutbox();
}

UnsentReports AppController::unsentReports() const { return outbox_->unsentReports(); }

namespace {

template<typename Report, typename Counted>
QList<Report> countedReports(const QList<Report> &all, QStringList refused, quint64 revision, Counted &kept)
{
    if (refused.isEmpty()) {
        kept = {};
        return all;
    }
    if (kept.revision != revision || kept.refused != refused || kept.refused.isEmpty()) {
        QList<Report> counted = withoutReports(all, refused);
        // Nothing to leave out: the list itself, not a second hold on it (an edit would copy it).
        kept = {revision, refused, counted.isSharedWith(all), {}};
        if (!kept.whole)
            kept.reports = std::move(counted);
    }
    return kept.whole ? all : kept.reports;
}

} // namespace

QList<ScoutingReport> AppController::scoutingReportsForStatistics() const
{
    return countedReports(scoutingReports_, outbox_->refusedChanges(ReportKind::match), reportsRevision(),
                          countedMatch_);
}

QList<PitScoutingReport> AppController::pitReportsForStatistics() const
{
    return countedReports(pitReports_, outbox_->refusedChanges(ReportKind::pit), reportsRevision(), countedPit_);
}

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
