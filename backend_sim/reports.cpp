/*
 * Stores and returns scouting reports, with the same four handlers serving both kinds. Each
 * handler first finds the caller and the caller's team, and its queries carry kind and team, so a
 * report of another team is simply not found. The document is kept as JSON text, with eventCode
 * copied into a column of its own for filtering. Changes to an existing report pass through
 * requireChangeRight, which needs the stored author and so runs after the lookup. Some refusals
 * are returned as replies and others thrown as HttpError.
 */
#include "reports.h"

#include "accounts.h"
#include "now.h"
#include "roles.h"
#include "store.h"
#include "teams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::sim {

namespace {

// "match" gives "submit_match_report". The result must equal the permission names in the role
// lists letter for letter, or nobody could submit that kind.
QString submitPermission(const QString &kind) { return QStringLiteral("submit_%1_report").arg(kind); }

// A missing, null or non-text value becomes a null variant of text type, which keeps "no event"
// apart from an empty code.
QVariant nullableText(const QJsonValue &value)
{
    return value.isString() ? QVariant(value.toString()) : QVariant(QMetaType::fromType<QString>());
}

// The report document of a request body; HttpError 400 or 413 when it is not one.
QJsonObject reportBody(const Request &request)
{
    // The size is checked before parsing, so an oversized body costs no JSON work. Exactly 262144
    // bytes still pass.
    if (request.body.size() > Reports::maxReportSize)
        throw HttpError{413, QStringLiteral("The report is too large")};
    const auto body = request.jsonObject();
    if (!body)
        throw HttpError{400, QStringLiteral("The report must be a JSON object")};
    // A missing code and a null one are both accepted; a number such as 5 is refused here, since
    // nullableText would otherwise turn it into null without a word.
    const QJsonValue eventCode = body->value(QStringLiteral("eventCode"));
    if (!eventCode.isUndefined() && !eventCode.isNull() && !eventCode.isString())
        throw HttpError{400, QStringLiteral("\"eventCode\" must be text or null")};
    return *body;
}

} // namespace

Reports::Reports(Store &store, Router &router, Accounts &accounts, Teams &teams)
    : store_(store)
    , accounts_(accounts)
    , teams_(teams)
{
    // The handlers copy kind, because the loop variable is gone by the time a request arrives.
    for (const QString &kind : {QStringLiteral("match"), QStringLiteral("pit")}) {
        const QString base = QStringLiteral("/api/reports/") + kind;
        router.add("GET", base, [this, kind](const Request &r) { return pull(kind, r); });
        router.add("POST", base, [this, kind](const Request &r) { return submit(kind, r); });
        router.add("PUT", base + QStringLiteral("/{}"), [this, kind](const Request &r) { return update(kind, r); });
        router.add("DELETE", base + QStringLiteral("/{}"), [this, kind](const Request &r) { return remove(kind, r); });
    }
}

void Reports::requireChangeRight(const QString &kind, const Caller &who, const Membership &member,
                                 const QString &authorId)
{
    // Being the author is not enough: a scout who becomes a viewer loses the submit permission
    // under the standard lists, and with it the right to change earlier reports. A lead scout
    // holds "delete_any_report" there and may change anyone's.
    const QStringList allowed = teams_.roles().permissionsOf(member.role);
    const bool own = authorId == who.accountId && allowed.contains(submitPermission(kind));
    if (!own && !allowed.contains(QStringLiteral("delete_any_report")))
        throw HttpError{403, QStringLiteral("Your role does not allow changing this report")};
}

Reply Reports::pull(const QString &kind, const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const auto member = teams_.membershipOf(who.accountId);
    if (!member)
        return Reply::detail(403, QStringLiteral("Join a team first"));
    // An absent event_code and an empty one both mean no filter.
    const QString eventCode = request.queryValue(QStringLiteral("event_code"));
    const QString columns =
        QStringLiteral("SELECT id, event_code, author_id, data, created_at, updated_at FROM reports");
    // The updates in this class leave seq alone, so an edited report keeps its place in the list.
    const QList<QVariantMap> rows = eventCode.isEmpty()
        ? store_.all(columns + QStringLiteral(" WHERE kind = ? AND team_id = ? ORDER BY seq"), {kind, member->teamId})
        : store_.all(columns + QStringLiteral(" WHERE kind = ? AND team_id = ? AND event_code = ? ORDER BY seq"),
                     {kind, member->teamId, eventCode});
    QJsonArray items;
    // The stored text is parsed again so that "data" goes out as a nested object, not as a quoted
    // string.
    for (const QVariantMap &row : rows)
        items.append(QJsonObject{
            {"report_id", row.value(QStringLiteral("id")).toString()},
            {"data", QJsonDocument::fromJson(row.value(QStringLiteral("data")).toString().toUtf8()).object()},
            {"event_code", textOrNull(row.value(QStringLiteral("event_code")))},
            {"submitted_by", textOrNull(row.value(QStringLiteral("author_id")))},
            {"created_at", row.value(QStringLiteral("created_at")).toString()},
            {"updated_at", row.value(QStringLiteral("updated_at")).toString()}});
    return Reply::json(200, QJsonObject{{"reports", items}});
}

Reply Reports::submit(const QString &kind, const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = teams_.requirePermission(who.accountId, submitPermission(kind));
    const QJsonObject report = reportBody(request);
    const QJsonValue id = report.value(QStringLiteral("id"));
    // The client chooses the id, which is what lets a repeated submission find its first copy. 100
    // characters pass and 101 do not.
    if (!id.isString() || id.toString().isEmpty() || id.toString().size() > 100)
        return Reply::detail(400, QStringLiteral("A report needs an \"id\" of at most 100 characters"));
    // The whole document is kept, fields unknown to the server included; only the spacing is lost.
    const QString data = QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
    const QVariant eventCode = nullableText(report.value(QStringLiteral("eventCode")));
    const auto existing =
        store_.one(QStringLiteral("SELECT author_id FROM reports WHERE kind = ? AND team_id = ? AND id = ?"),
                   {kind, member.teamId, id.toString()});
    if (existing) {
        // A submission sent again (its first answer was lost) replaces the stored copy.
        requireChangeRight(kind, who, member, existing->value(QStringLiteral("author_id")).toString());
        // author_id and created_at are not touched, so a report replaced by someone else still
        // belongs to its first author.
        store_.exec(QStringLiteral("UPDATE reports SET data = ?, event_code = ?, updated_at = ?"
                                   " WHERE kind = ? AND team_id = ? AND id = ?"),
                    {data, eventCode, nowText(), kind, member.teamId, id.toString()});
        return Reply::json(200, QJsonObject{{"status", "updated"}, {"report_id", id.toString()}});
    }
    store_.exec(
        QStringLiteral("INSERT INTO reports (kind, id, team_id, event_code, author_id, data, created_at, updated_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {kind, id.toString(), member.teamId, eventCode, who.accountId, data, nowText(), nowText()});
    return Reply::json(201, QJsonObject{{"status", "created"}, {"report_id", id.toString()}});
}

Reply Reports::update(const QString &kind, const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    // Only membership is checked at this point; whether the role allows the change depends on the
    // author, known after the lookup.
    const auto member = teams_.membershipOf(who.accountId);
    if (!member)
        return Reply::detail(403, QStringLiteral("Join a team first"));
    const QString id = request.args.value(0);
    const QJsonObject report = reportBody(request);
    const QJsonValue bodyId = report.value(QStringLiteral("id"));
    // The body may leave out its "id", but one that is present must be the same text: a number 5
    // does not equal the address's "5".
    if (!bodyId.isUndefined() && bodyId != QJsonValue(id))
        return Reply::detail(400, QStringLiteral("The report's \"id\" differs from the address"));
    const auto existing =
        store_.one(QStringLiteral("SELECT author_id FROM reports WHERE kind = ? AND team_id = ? AND id = ?"),
                   {kind, member->teamId, id});
    if (!existing)
        return Reply::detail(404, QStringLiteral("Report not found"));
    requireChangeRight(kind, who, *member, existing->value(QStringLiteral("author_id")).toString());
    // The new document replaces the old one and is not merged with it, so leaving out "eventCode"
    // clears the event column.
    store_.exec(
        QStringLiteral(
            "UPDATE reports SET data = ?, event_code = ?, updated_at = ? WHERE kind = ? AND team_id = ? AND id = ?"),
        {QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)),
         nullableText(report.value(QStringLiteral("eventCode"))), nowText(), kind, member->teamId, id});
    return Reply::json(200, QJsonObject{{"status", "updated"}, {"report_id", id}});
}

Reply Reports::remove(const QString &kind, const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const auto member = teams_.membershipOf(who.accountId);
    if (!member)
        return Reply::detail(403, QStringLiteral("Join a team first"));
    const QString id = request.args.value(0);
    const auto existing =
        store_.one(QStringLiteral("SELECT author_id FROM reports WHERE kind = ? AND team_id = ? AND id = ?"),
                   {kind, member->teamId, id});
    if (!existing)
        return Reply::detail(404, QStringLiteral("Report not found"));
    // Deleting follows the same rule as editing, so authors who may still submit can remove their
    // own reports.
    requireChangeRight(kind, who, *member, existing->value(QStringLiteral("author_id")).toString());
    // The row itself goes: a repeated DELETE answers 404, and a later POST with this id creates a
    // new report.
    store_.exec(QStringLiteral("DELETE FROM reports WHERE kind = ? AND team_id = ? AND id = ?"),
                {kind, member->teamId, id});
    return Reply::json(200, QJsonObject{{"status", "deleted"}, {"report_id", id}});
}

} // namespace quorvel::sim
