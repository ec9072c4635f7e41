// Match and pit report submission, update and deletion, and their outbox form.
#include "services/sync_service.h"

#include "base/url_path.h"

#include <QJsonDocument>

namespace quorvel {

namespace {

QString reportsPath(ReportKind kind)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("reports"), reportKindName(kind)});
}

QString reportPath(ReportKind kind, const QString &id)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("reports"), reportKindName(kind)}, {id});
}

// Writes the report as it stands, without added whitespace; no field is checked or renamed before
// sending.
QByteArray compact(const QJsonObject &json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }

// Creation accepts 200 as well as 201, while isUpdated takes only 200. Another 2xx, such as 202,
// counts as not accepted in both.
bool isCreated(const HttpResult &reply)
{
    return reply.ok() && (reply.statusCode() == 200 || reply.statusCode() == 201);
}

bool isUpdated(const HttpResult &reply) { return reply.ok() && reply.statusCode() == 200; }

// Absent means no reply came at all; a refusal such as 404 is still a status. Callers rely on this
// to tell the two apart.
std::optional<int> statusOf(const HttpResult &reply)
{
    return reply.ok() ? std::optional<int>(reply.statusCode()) : std::nullopt;
}

// The outcome with the server's "detail" of a refusal, for the member to read.
ReportOpResult outcome(bool accepted, const HttpResult &reply)
{
    ReportOpResult result{accepted, statusOf(reply), std::nullopt};
    // Only a 4xx is searched for a detail; a 500 gives its status alone. A body that is missing or
    // not JSON parses to an empty object, so the detail simply stays absent. " Locked " is stored
    // as "Locked", and a blank text is ignored.
    if (!accepted && reply.ok() && reply.statusCode() >= 400 && reply.statusCode() <= 499) {
        const QJsonObject body = QJsonDocument::fromJson(reply.response().body).object();
        const QJsonValue detail = body.value(QStringLiteral("detail"));
        if (detail.isString() && !detail.toString().trimmed().isEmpty())
            result.detail = detail.toString().trimmed();
    }
    return result;
}

} // namespace

QCoro::Task<bool> SyncService::sendReport(SessionWork session, ReportKind kind, QJsonObject report)
{
    const HttpResult reply = co_await call(session, "POST", reportsPath(kind), HeaderSet::jsonClient, compact(report));
    co_return isCreated(reply);
}

QCoro::Task<bool> SyncService::changeReport(SessionWork session, ReportKind kind, QString id, QJsonObject report)
{
    const HttpResult reply =
        co_await call(session, "PUT", reportPath(kind, id), HeaderSet::jsonClient, compact(report));
    co_return isUpdated(reply);
}

// Returns whatever status the server gave, so a caller sees 404 as 404 and must judge it itself.
// With glance, an oversized body does not turn an answered deletion into a failure.
QCoro::Task<std::optional<int>> SyncService::removeReport(SessionWork session, ReportKind kind, QString id)
{
    const HttpResult reply = co_await call(session, "DELETE", reportPath(kind, id), HeaderSet::none, QByteArray(),
                                           QMap<QString, QString>(), BodyUse::glance);
    co_return statusOf(reply);
}

QCoro::Task<bool> SyncService::submitMatchReport(SessionWork session, QJsonObject report)
{
    return sendReport(session, ReportKind::match, std::move(report));
}

void SyncService::pushScoutingReport(SessionWork session, QJsonObject report)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
    // awaiter. The report was moved into its frame, so it outlives this call.
    submitMatchReport(session, std::move(report));
}

QCoro::Task<bool> SyncService::updateMatchReport(SessionWork session, QString id, QJsonObject report)
{
    return changeReport(session, ReportKind::match, std::move(id), std::move(report));
}

QCoro::Task<std::optional<int>> SyncService::deleteMatchReport(SessionWork session, QString id)
{
    return removeReport(session, ReportKind::match, std::move(id));
}

QCoro::Task<bool> SyncService::submitPitReport(SessionWork session, QJsonObject report)
{
    return sendReport(session, ReportKind::pit, std::move(report));
}

void SyncService::pushPitReport(SessionWork session, QJsonObject report)
{
    submitPitReport(session, std::move(report));
}

QCoro::Task<bool> SyncService::updatePitReport(SessionWork session, QString id, QJsonObject report)
{
    return changeReport(session, ReportKind::pit, std::move(id), std::move(report));
}

QCoro::Task<std::optional<int>> SyncService::deletePitReport(SessionWork session, QString id)
{
    return removeReport(session, ReportKind::pit, std::move(id));
}

// The op is taken by value, so its body and id stay valid across the wait. A creation uses no id,
// and a deletion uses no body. Without a reply the result is not accepted and has no status, which
// differs from a refusal.
QCoro::Task<ReportOpResult> SyncService::sendReportOp(SessionWork session, PendingReportOp op)
{
    HttpResult reply;
    switch (op.change) {
    case ReportChange::create:
        reply = co_await call(session, "POST", reportsPath(op.kind), HeaderSet::jsonClient, compact(op.body));
        co_return outcome(isCreated(reply), reply);
    case ReportChange::update:
        reply = co_await call(session, "PUT", reportPath(op.kind, op.id), HeaderSet::jsonClient, compact(op.body));
        co_return outcome(isUpdated(reply), reply);
    // Leaves the switch for the deletion below; the other two cases return from inside it.
    case ReportChange::remove: break;
    }
    // Any reply ends a plain deletion, but only 2xx means the server's copy is gone.
    reply = co_await call(session, "DELETE", reportPath(op.kind, op.id), HeaderSet::none, QByteArray(),
                          QMap<QString, QString>(), BodyUse::glance);
    // A 204 is accepted; a 404 is not, but its status and any detail still reach the caller
    // through outcome.
    const bool gone = reply.ok() && reply.statusCode() >= 200 && reply.statusCode() <= 299;
    co_return outcome(gone, reply);
}

} // namespace quorvel
