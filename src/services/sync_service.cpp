/*
 * Sends the account sync and the report pulls, and holds the request path and JSON readers that
 * the class's other operations share. An operation hands call a method, path and header set; call
 * builds the request, sends it through the client under the given session and updates the reply
 * counters; a reader then turns the result into a value or nullopt. The operations share only the
 * client and the counters. A coroutine here can outlive the service, so code after a co_await
 * checks a QPointer before touching members, while the readers are static and need no live
 * service.
 */
#include "services/sync_service.h"

#include "base/api_config.h"
#include "base/json_read.h"
#include "base/log.h"
#include "services/jwt_authed_client.h"

#include <QCoroFuture>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

const QString kUnreadableReply = QStringLiteral("SyncService: unreadable reply: ");
const QString kParseFailure = QStringLiteral("SyncService._readJsonMap: failed to parse response body: ");

const QByteArray kContentType = QByteArrayLiteral("Content-Type");
const QByteArray kJson = QByteArrayLiteral("application/json");
// Enough for any refusal's detail; a deletion's slice of 25 holds at most 25 of these.
constexpr qint64 kGlancedBodyCap = 64 * 1024;

void addClientVersion(HttpHeaders &headers)
{
    headers.append(qMakePair(QByteArrayLiteral("X-Client-Schema-Version"), QByteArrayLiteral("2")));
    headers.append(qMakePair(QByteArrayLiteral("X-Client-Version"), QByteArrayLiteral("1.0.0")));
}

} // namespace

// Called from the readReply template in the header, which keeps the logging includes out of that
// header.
void SyncService::logUnreadableReply(const std::exception &e)
{
    qDebug().noquote() << kUnreadableReply + QString::fromUtf8(e.what());
}

SyncService::SyncService(AuthService &auth, QObject *parent)
    : QObject(parent)
    , client_(new JwtAuthedClient(&auth, nullptr, this))
{}

SyncService::SyncService(AuthService &auth, NetworkLogger &logger, QObject *parent)
    : QObject(parent)
    , client_(new JwtAuthedClient(&auth, &logger, this))
{}

// client_ is deleted as a child in the QObject destructor, which clears QPointers first. A
// coroutine resumed by the client's teardown therefore sees a null self and leaves the counters
// alone.
SyncService::~SyncService() = default;

QCoro::Task<std::optional<AuthSyncResponse>> SyncService::authSync(SessionWork session, std::optional<QString> username)
{
    if (!session.held())
        co_return std::nullopt;
    const QString path = QStringLiteral("/api/auth/sync");
    QPointer<SyncService> self(this);
    HttpResult reply;
    // An empty username counts as none: it takes the GET branch and sends no body.
    if (username && !username->isEmpty()) {
        const QByteArray body = orderedJsonObject({{QStringLiteral("username"), *username}});
        reply = co_await call(session, "POST", path, HeaderSet::jsonClient, body);
    } else
        reply = co_await call(session, "GET", path, HeaderSet::client);
    if (reply.ok() && reply.statusCode() == 401)
        co_return std::nullopt;
    std::optional<AuthSyncResponse> response = readReply<AuthSyncResponse>(reply);
    // readReply is static and works even if the service died during the wait; only the counting
    // needs self.
    if (!response && self)
        noteUnreadable(reply);
    co_return response;
}

QCoro::Task<ReportSyncResult> SyncService::pullReports(SessionWork session, std::optional<QString> eventCode)
{
    ReportSyncResult result;
    if (!session.held())
        co_return result;
    // Both pulls are under way before either is awaited. The client's exchanges share one reply's
    // worth of memory and an eighth: bodies that fit come side by side (a season's lists do);
    // past that, one waits for the other (see ReplyBudget).
    QCoro::Task<std::optional<QList<QJsonObject>>> matchPull = fetchReportList(session, ReportKind::match, eventCode);
    QCoro::Task<std::optional<QList<QJsonObject>>> pitPull = fetchReportList(session, ReportKind::pit, eventCode);
    // QCoro tasks start when created, so awaiting the match pull first only fixes the order of
    // collecting. Each pull fills its own field: a failed match pull does not discard the pit
    // reports.
    result.matchReports = co_await std::move(matchPull);
    result.pitReports = co_await std::move(pitPull);
    co_return result;
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchMatchReports(SessionWork session,
                                                                              std::optional<QString> eventCode)
{
    return fetchReportList(session, ReportKind::match, std::move(eventCode));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchPitReports(SessionWork session,
                                                                            std::optional<QString> eventCode)
{
    return fetchReportList(session, ReportKind::pit, std::move(eventCode));
}

// A plain function, not a coroutine: it passes on the task of fetchList. An absent or empty event
// code leaves the query empty.
QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchReportList(SessionWork session, ReportKind kind,
                                                                            std::optional<QString> eventCode)
{
    QMap<QString, QString> query;
    if (eventCode && !eventCode->isEmpty())
        query.insert(QStringLiteral("event_code"), *eventCode);
    return fetchList(session, QStringLiteral("/api/reports/") + reportKindName(kind), std::move(query),
                     QStringLiteral("reports"));
}

// Parameters are taken by value because callers such as fetchReportList return this task without
// awaiting it; references to their locals would dangle after the first suspension.
QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchList(SessionWork session, QString path,
                                                                      QMap<QString, QString> query, QString key)
{
    // No list at all when nothing readable came back; an empty list when the server sent none.
    QPointer<SyncService> self(this);
    const HttpResult reply = co_await call(session, "GET", path, HeaderSet::none, QByteArray(), query);
    // Leaves before the worker is involved. Such a reply is not unreadable: call has already
    // counted a 5xx, and a 404 counts only as received.
    if (!reply.ok() || reply.statusCode() < 200 || reply.statusCode() > 299)
        co_return std::nullopt;
    // Decoded on a worker, so a long list does not stall the window.
    ListRead read = co_await QtConcurrent::run(&SyncService::readListReply, reply, std::move(key));
    if (!read.parseFailure.isEmpty())
        qCWarning(lcSync).noquote() << kParseFailure + read.parseFailure;
    if (!read.readFailure.isEmpty())
        qDebug().noquote() << kUnreadableReply + read.readFailure;
    // The list is absent here only when one of the two failures above was set; an empty list is a
    // good answer and is not counted.
    if (!read.list && self)
        noteUnreadable(reply);
    // The move is spelled out because a member of a local is not moved implicitly on return.
    co_return std::move(read.list);
}

SyncService::ListRead SyncService::readListReply(const HttpResult &reply, const QString &key)
{
    ListRead read;
    const std::optional<QJsonObject> map = parseJsonMap(reply, read.parseFailure);
    if (!map)
        return read;
    // The exception is caught on the worker, so the caller gets a ListRead in every outcome and
    // needs no handler around its co_await.
    try {
        read.list = readJsonList(*map, key);
    } catch (const std::exception &e) {
        read.readFailure = QString::fromUtf8(e.what());
    }
    return read;
}

QCoro::Task<HttpResult> SyncService::call(SessionWork session, QByteArray method, QString path, HeaderSet headers,
                                          QByteArray body, QMap<QString, QString> query, BodyUse use)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = ApiConfig::uri(path, query);
    request.body = std::move(body);
    if (headers == HeaderSet::json || headers == HeaderSet::jsonClient)
        request.headers.append(qMakePair(kContentType, kJson));
    if (headers == HeaderSet::client || headers == HeaderSet::jsonClient)
        addClientVersion(request.headers);
    // The pointers are taken before the wait because client_ and the counters belong to an object
    // that may be gone when the reply arrives.
    QPointer<JwtAuthedClient> client = client_;
    QPointer<SyncService> self(this);
    // The client never throws and answers even when it is torn down mid-request.
    const bool glance = use == BodyUse::glance;
    // An absent cap leaves the limit to the client. With glance the cap is 64 * 1024 = 65536
    // bytes, and a longer body is dropped instead of failing the exchange.
    const std::optional<qint64> cap = glance ? std::optional(kGlancedBodyCap) : std::nullopt;
    const PastTheCap past = glance ? PastTheCap::dropsBody : PastTheCap::fails;
    HttpResult reply = co_await client->sendUnder(session, std::move(request), cap, past);
    // ok() means that a reply came, whatever its status: a 404 raises only repliesReceived_, a 503
    // raises repliesUnusable_ as well.
    if (self && reply.ok()) {
        ++repliesReceived_;
        if (reply.statusCode() >= 500)
            ++repliesUnusable_;
    }
    if (self && reply.notSent())
        ++requestsNotSent_;
    if (self && reply.cut() != HttpResult::Cut::none) {
        ++repliesCut_;
        lastCut_ = reply.cut();
    }
    co_return reply;
}

// Limited to 2xx because call counts 5xx itself: a 503 passed in here would otherwise be counted
// twice.
void SyncService::noteUnreadable(const HttpResult &reply)
{
    if (reply.ok() && reply.statusCode() >= 200 && reply.statusCode() <= 299)
        ++repliesUnusable_;
}

// Static, so it cannot count an unreadable reply; an operation that wants that calls
// noteUnreadable itself, as authSync does.
std::optional<QJsonObject> SyncService::readJsonMap(const HttpResult &reply)
{
    QString why;
    std::optional<QJsonObject> map = parseJsonMap(reply, why);
    if (!why.isEmpty())
        qCWarning(lcSync).noquote() << kParseFailure + why;
    return map;
}

// `why` must be empty on entry, because the code takes any text in it as a failure. It stays empty
// for a failed exchange or a status outside 2xx, so callers log only bad bodies. A body of [1,2]
// parses without error but still fails, as it is not an object.
std::optional<QJsonObject> SyncService::parseJsonMap(const HttpResult &reply, QString &why)
{
    if (!reply.ok() || reply.statusCode() < 200 || reply.statusCode() > 299)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.response().body, &error);
    if (error.error != QJsonParseError::NoError)
        why = error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
    else if (!doc.isObject())
        why = QStringLiteral("the body is not a JSON object");
    if (!why.isEmpty())
        return std::nullopt;
    return doc.object();
}

QList<QJsonObject> SyncService::readJsonList(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    QList<QJsonObject> objects;
    if (value.isUndefined() || value.isNull())
        return objects;
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    // For example, [{"a":1}, 7, {"b":2}] gives two objects; the 7 is skipped without failing the
    // list.
    for (const QJsonValue &item : value.toArray())
        if (item.isObject())
            objects.append(item.toObject());
    return objects;
}

} // namespace quorvel
