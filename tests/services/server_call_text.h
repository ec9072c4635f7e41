#pragma once

// Shared by the server-call tests: results written as text so that tables can compare them,
// and the fixtures the tables use.

#include "services/sync_service.h"
#include "stand_in_backend.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel::test::calls {

// ---- Results as text, so one table can compare every operation ----

inline QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString text(int value) { return QString::number(value); }
inline QString text(const QString &value) { return value; }
inline QString text(const QJsonObject &value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}
inline QString text(const QList<QJsonObject> &list)
{
    QJsonArray array;
    for (const auto &item : list)
        array.append(item);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
inline QString text(const CompatibilityStatus &s)
{
    return QStringLiteral("compatible=%1 reasons=%2").arg(text(s.compatible), s.reasons.join(QLatin1Char(',')));
}
inline QString text(const TeamActionResponse &r)
{
    return QStringLiteral("success=%1 detail=%2 role=%3 permissions=%4 team=%5")
        .arg(text(r.success), r.detail.value_or(QStringLiteral("absent")), r.role, r.permissions.join(QLatin1Char(',')),
             r.team ? text(*r.team) : QStringLiteral("absent"));
}
inline QString text(const RoleChangeOutcome &o)
{
    return QStringLiteral("accepted=%1 sent=%2 status=%3 detail=%4")
        .arg(text(o.accepted), text(o.sent), o.status ? text(*o.status) : QStringLiteral("absent"),
             o.detail.value_or(QStringLiteral("absent")));
}
inline QString text(const ProfileUploadPermission &p)
{
    QStringList headers;
    for (auto it = p.headers.cbegin(); it != p.headers.cend(); ++it)
        headers.append(it.key() + QLatin1Char(':') + it.value());
    return QStringLiteral("url=%1 id=%2 headers=%3").arg(p.uploadUrl, p.uploadId, headers.join(QLatin1Char(',')));
}
template<typename T>
inline QString text(const std::optional<T> &value)
{
    return value ? text(*value) : QStringLiteral("absent");
}

template<typename T>
QCoro::Task<QString> describe(QCoro::Task<T> task)
{
    co_return text(co_await std::move(task));
}

inline QCoro::Task<QString> describe(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return QStringLiteral("done");
}

// The pushes give no outcome: their run ends when their own request has reached the server (a
// signal awaiter would also take other requests, and outlive its wait when two arrive at once).
inline QCoro::Task<QString> pushed(StandInBackend *backend, QByteArray method, QString path)
{
    const int before = backend->countOf(method, path);
    QElapsedTimer waited;
    waited.start();
    while (backend->countOf(method, path) == before) {
        if (waited.elapsed() > 5000)
            co_return QStringLiteral("nothing sent");
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    }
    co_return QStringLiteral("done");
}

// JSON fixtures are written with single quotes for readability.
inline QByteArray j(const char *json) { return QByteArray(json).replace('\'', '"'); }
inline QString js(const char *json) { return QString::fromUtf8(j(json)); }

inline ScriptedReply reply(int status, const QByteArray &body = "{}") { return ScriptedReply::json(status, body); }

// A report id that needs every kind of escaping, and how it travels in a path.
inline const QString kReportId = QStringLiteral("r/1?x");
inline const QString kReportIdPath = QStringLiteral("r%2F1%3Fx");

inline QJsonObject report()
{
    return QJsonObject{
        {"id", "r1"}, {"teamNumber", "254"}, {"report_version", 6}, {"notes", QJsonObject{{"a", QJsonValue::Null}}}};
}

// A team action that failed with the given detail.
inline QString failedTeam(const QString &detail)
{
    return QStringLiteral("success=false detail=%1 role=viewer permissions= team=absent").arg(detail);
}

} // namespace quorvel::test::calls
