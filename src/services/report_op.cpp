/*
 * Turns report changes and refusals into JSON and back. The readers of names search through the
 * writers' own results, so each stored name is spelled in one place. Reading is strict: an unknown
 * name or a value of the wrong kind throws instead of falling back to a default.
 */
#include "services/report_op.h"

#include "base/json_read.h"

namespace quorvel {

QString reportKindName(ReportKind kind)
{
    switch (kind) {
    case ReportKind::match: return QStringLiteral("match");
    case ReportKind::pit: return QStringLiteral("pit");
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new enumerator is left out.
    return QStringLiteral("match");
}

QString reportChangeName(ReportChange change)
{
    switch (change) {
    case ReportChange::create: return QStringLiteral("create");
    case ReportChange::update: return QStringLiteral("update");
    // The stored name is a C++ keyword, so the enumerator cannot bear it.
    case ReportChange::remove: return QStringLiteral("delete");
    }
    return QStringLiteral("create");
}

std::optional<ReportKind> reportKindFromName(QStringView name)
{
    // A new kind must be added to this list too, or its stored name will read as unknown. The
    // comparison is exact: "Match" finds nothing.
    for (ReportKind kind : {ReportKind::match, ReportKind::pit})
        if (name == reportKindName(kind))
            return kind;
    return std::nullopt;
}

std::optional<ReportChange> reportChangeFromName(QStringView name)
{
    for (ReportChange change : {ReportChange::create, ReportChange::update, ReportChange::remove})
        if (name == reportChangeName(change))
            return change;
    return std::nullopt;
}

PendingReportOp PendingReportOp::fromJson(const QJsonObject &json)
{
    PendingReportOp op;
    const QString kind = readRequiredText(json.value(QStringLiteral("kind")), QStringLiteral("kind"));
    const QString change = readRequiredText(json.value(QStringLiteral("op")), QStringLiteral("op"));
    op.id = readRequiredText(json.value(QStringLiteral("id")), QStringLiteral("id"));
    const std::optional<ReportKind> knownKind = reportKindFromName(kind);
    if (!knownKind)
        throw JsonReadError("unknown report kind \"" + kind.toStdString() + "\"");
    const std::optional<ReportChange> knownChange = reportChangeFromName(change);
    if (!knownChange)
        throw JsonReadError("unknown report operation \"" + change.toStdString() + "\"");
    op.kind = *knownKind;
    op.change = *knownChange;
    const QJsonValue body = json.value(QStringLiteral("body"));
    // A missing or null body is allowed and becomes an empty object below; an array, text or
    // number throws.
    if (!body.isUndefined() && !body.isNull() && !body.isObject())
        throw JsonReadError("\"body\" is not an object");
    op.body = body.toObject();
    const QJsonValue account = json.value(QStringLiteral("account"));
    // Missing and null both leave the account unset, which marks a change made as a guest.
    if (!account.isUndefined() && !account.isNull()) {
        if (!account.isString())
            throw JsonReadError("\"account\" is not text");
        op.account = account.toString();
    }
    return op;
}

QJsonObject PendingReportOp::toJson() const
{
    QJsonObject json{{QStringLiteral("kind"), reportKindName(kind)},
                     {QStringLiteral("op"), reportChangeName(change)},
                     {QStringLiteral("id"), id},
                     {QStringLiteral("body"), body}};
    // The key is left out for a guest's change, which fromJson reads back as no account.
    if (account)
        json.insert(QStringLiteral("account"), *account);
    return json;
}

RefusedReport RefusedReport::fromJson(const QJsonObject &json)
{
    // The same names and checks as the outbox's own elements.
    QJsonObject asOp = json;
    asOp.remove(QStringLiteral("reason"));
    const PendingReportOp op = PendingReportOp::fromJson(asOp);
    // The reason comes from `json`, since the copy has lost it. A body or account found there is
    // checked but not carried over.
    return RefusedReport{op.kind, op.id, op.change,
                         readRequiredText(json.value(QStringLiteral("reason")), QStringLiteral("reason"))};
}

QJsonObject RefusedReport::toJson() const
{
    return QJsonObject{{QStringLiteral("kind"), reportKindName(kind)},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("op"), reportChangeName(change)},
                       {QStringLiteral("reason"), reason}};
}

} // namespace quorvel
