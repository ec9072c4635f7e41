#include "services/sync_service.h"

#include "base/api_config.h"
#include "base/exception_text.h"
#include "base/json_read.h"
#include "base/log.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/jwt_authed_client.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

namespace {

const QByteArray kContentType = QByteArrayLiteral("Content-Type");
const QByteArray kJson = QByteArrayLiteral("application/json");

void addClientVersion(HttpHeaders &headers)
{
    headers.append(qMakePair(QByteArrayLiteral("X-Client-Schema-Version"), QByteArrayLiteral("2")));
    headers.append(qMakePair(QByteArrayLiteral("X-Client-Version"), QByteArrayLiteral("1.0.0")));
}

} // namespace

SyncService::SyncService(AuthService &auth, QObject *parent)
    : QObject(parent)
    , auth_(&auth)
    , client_(new JwtAuthedClient(&auth, nullptr, this))
{
    connect(&periodic_, &QTimer::timeout, this, &SyncService::startKick);
}

SyncService::SyncService(AuthService &auth, NetworkLogger &logger, QObject *parent)
    : QObject(parent)
    , auth_(&auth)
    , client_(new JwtAuthedClient(&auth, &logger, this))
{
    connect(&periodic_, &QTimer::timeout, this, &SyncService::startKick);
}

SyncService::~SyncService() = default;

AuthService *SyncService::authService() const { return auth_.data(); }

bool SyncService::isAuthenticated() const
{
    const AuthService *auth = authService();
    return auth && auth->refreshToken().has_value();
}

void SyncService::publishStatus(bool syncing, std::optional<QString> error)
{
    // Listeners hear of it once the publishing step is over; a service that is gone says nothing.
    const SyncStatus status{syncing, std::move(error)};
    QMetaObject::invokeMethod(this, [this, status] { Q_EMIT statusChanged(status); }, Qt::QueuedConnection);
}

void SyncService::startKick() { kick(); }

void SyncService::startPeriodicSync()
{
    periodic_.stop();
    periodic_.setInterval(Timings::current().syncInterval);
    periodic_.start();
    kick();
}

QCoro::Task<void> SyncService::kick()
{
    if (syncing_ || !isAuthenticated())
        co_return;
    syncing_ = true;
    publishStatus(true);
    QPointer<SyncService> self(this);
    co_await runSync();
    if (self)
        syncing_ = false;
}

QCoro::Task<void> SyncService::runSync()
{
    QPointer<SyncService> self(this);
    std::exception_ptr failure;
    try {
        if (onRunStart_) {
            // A copy, so the callback lives on even if it is replaced while it runs.
            const RunStartCallback runStart = onRunStart_;
            co_await runStart();
            if (!self)
                co_return;
        }
        const std::optional<AuthSyncResponse> account = co_await authSync();
        if (!self)
            co_return;
        if (account && onAuthSync_) {
            const AuthSyncCallback callback = onAuthSync_;
            co_await callback(*account);
            if (!self)
                co_return;
        }
        const ReportSyncResult reports = co_await pullReports();
        if (!self)
            co_return;
        if ((reports.matchReportsFetched || reports.pitReportsFetched) && onReportsSync_) {
            const ReportsSyncCallback callback = onReportsSync_;
            co_await callback(reports);
            if (!self)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        publishStatus(false, exceptionText(failure, QStringLiteral("unknown failure")));
    else
        publishStatus(false);
}

QCoro::Task<std::optional<AuthSyncResponse>> SyncService::authSync(std::optional<QString> username)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const QString path = QStringLiteral("/api/auth/sync");
    HttpResult reply;
    if (username && !username->isEmpty()) {
        const QByteArray body = orderedJsonObject({{QStringLiteral("username"), *username}});
        reply = co_await call("POST", path, HeaderSet::jsonClient, body);
    } else
        reply = co_await call("GET", path, HeaderSet::client);
    if (reply.ok() && reply.statusCode() == 401)
        co_return std::nullopt;
    const std::optional<QJsonObject> map = readJsonMap(reply);
    if (!map)
        co_return std::nullopt;
    try {
        co_return AuthSyncResponse::fromJson(*map);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<ReportSyncResult> SyncService::pullReports()
{
    ReportSyncResult result;
    if (!isAuthenticated())
        co_return result;
    // Both pulls are under way before either is awaited.
    QCoro::Task<std::optional<QList<QJsonObject>>> matchPull = fetchMatchReports(selectedEventCode_);
    QCoro::Task<std::optional<QList<QJsonObject>>> pitPull = fetchPitReports(selectedEventCode_);
    const std::optional<QList<QJsonObject>> match = co_await std::move(matchPull);
    const std::optional<QList<QJsonObject>> pit = co_await std::move(pitPull);
    if (match) {
        result.matchReports = *match;
        result.matchReportsFetched = true;
    }
    if (pit) {
        result.pitReports = *pit;
        result.pitReportsFetched = true;
    }
    co_return result;
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchMatchReports(std::optional<QString> eventCode)
{
    return fetchReportList(QStringLiteral("match"), std::move(eventCode));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchPitReports(std::optional<QString> eventCode)
{
    return fetchReportList(QStringLiteral("pit"), std::move(eventCode));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchReportList(QString kind, std::optional<QString> eventCode)
{
    QMap<QString, QString> query;
    if (eventCode && !eventCode->isEmpty())
        query.insert(QStringLiteral("event_code"), *eventCode);
    return fetchList(QStringLiteral("/api/reports/") + kind, std::move(query), QStringLiteral("reports"));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchList(QString path, QMap<QString, QString> query,
                                                                      QString key)
{
    // No list at all when nothing readable came back; an empty list when the server sent none.
    const HttpResult reply = co_await call("GET", path, HeaderSet::none, {}, query);
    const std::optional<QJsonObject> map = readJsonMap(reply);
    if (!map)
        co_return std::nullopt;
    try {
        co_return readJsonList(*map, key);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<HttpResult> SyncService::call(QByteArray method, QString path, HeaderSet headers, QByteArray body,
                                          QMap<QString, QString> query)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = ApiConfig::uri(path, query);
    request.body = std::move(body);
    if (headers == HeaderSet::json || headers == HeaderSet::jsonClient)
        request.headers.append(qMakePair(kContentType, kJson));
    if (headers == HeaderSet::client || headers == HeaderSet::jsonClient)
        addClientVersion(request.headers);
    QPointer<JwtAuthedClient> client = client_;
    // The client never throws and answers even when it is torn down mid-request.
    co_return co_await client->send(std::move(request));
}

std::optional<QJsonObject> SyncService::readJsonMap(const HttpResult &reply)
{
    if (!reply.ok() || reply.statusCode() < 200 || reply.statusCode() > 299)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.response().body, &error);
    QString why;
    if (error.error != QJsonParseError::NoError)
        why = error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
    else if (!doc.isObject())
        why = QStringLiteral("the body is not a JSON object");
    if (!why.isEmpty()) {
        qCWarning(lcSync).noquote() << QStringLiteral("SyncService._readJsonMap: failed to parse response body: ") + why;
        return std::nullopt;
    }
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
    for (const QJsonValue &item : value.toArray())
        if (item.isObject())
            objects.append(item.toObject());
    return objects;
}

} // namespace quorvel
