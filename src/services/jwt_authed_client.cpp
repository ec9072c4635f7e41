#include "services/jwt_authed_client.h"

#include "services/auth_service.h"
#include "services/network_logger.h"
#include "services/session_work.h"

namespace quorvel {

namespace {

HttpRequest makeRequest(QByteArray method, QUrl url, QByteArray body, HttpHeaders headers)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

void complete(NetworkLogger *logger, const QString &id, const HttpResult &result)
{
    if (!logger)
        return;
    if (result.ok())
        logger->completeRequest(id, result.statusCode(), result.response().headerMap(), result.response().body);
    else
        logger->failRequest(id, result.error());
}

} // namespace

JwtAuthedClient::JwtAuthedClient(AuthService *auth, NetworkLogger *logger, QObject *parent)
    : QObject(parent)
    , inner_(new PlainHttpClient(this))
    , auth_(auth)
    , logger_(logger)
{}

HttpRequest JwtAuthedClient::copyRequest(const HttpRequest &sent, const QString &token)
{
    HttpRequest copy = sent;
    copy.setHeader("Authorization", "Bearer " + token.toUtf8());
    return copy;
}

QCoro::Task<HttpResult> JwtAuthedClient::send(HttpRequest request, std::optional<qint64> maxBodyBytes,
                                              PastTheCap pastTheCap)
{
    QPointer<JwtAuthedClient> self(this);
    QPointer<PlainHttpClient> inner = inner_;
    QPointer<AuthService> auth = auth_;
    QPointer<NetworkLogger> logger = logger_;
    const auto closed = [] { return HttpResult::failed(QStringLiteral("HTTP client closed")); };

    // The session the request goes under: a refusal is sent again only under it, renewed, never
    // under a session signed in while the request was on its way, whichever account.
    SessionWork session;
    if (auth) {
        const auto token = co_await auth->getValidAccessToken();
        if (!self)
            co_return closed();
        if (token && auth) {
            request.setHeader("Authorization", "Bearer " + token->toUtf8());
            session = auth->sessionWork();
        }
    }
    request.setHeader("Accept", "application/json");
    const QString entryId = logger ? logger->beginRequest(QString::fromLatin1(request.method), request.url,
                                                          request.headerMap(), QString::fromUtf8(request.body))
                                   : QString();

    const HttpResult first = co_await inner->send(request, std::nullopt, maxBodyBytes, pastTheCap);
    if (!self || !inner) {
        complete(logger, entryId, closed());
        co_return closed();
    }
    if (first.ok() && first.statusCode() == 401 && session.live()) {
        const bool renewed = co_await auth->refreshTokens();
        std::optional<QString> token;
        if (renewed && session.live())
            token = co_await auth->getValidAccessToken();
        if (!self || !inner) {
            complete(logger, entryId, closed());
            co_return closed();
        }
        if (token && session.live()) {
            // The only retry: whatever this answers (a second 401 too) goes back to the caller.
            const HttpResult second =
                co_await inner->send(copyRequest(request, *token), std::nullopt, maxBodyBytes, pastTheCap);
            complete(logger, entryId, second);
            co_return second;
        }
    }
    complete(logger, entryId, first);
    co_return first;
}

QCoro::Task<HttpResult> JwtAuthedClient::get(QUrl url, HttpHeaders headers)
{
    return send(makeRequest("GET", std::move(url), {}, std::move(headers)));
}

QCoro::Task<HttpResult> JwtAuthedClient::post(QUrl url, QByteArray body, HttpHeaders headers)
{
    return send(makeRequest("POST", std::move(url), std::move(body), std::move(headers)));
}

QCoro::Task<HttpResult> JwtAuthedClient::put(QUrl url, QByteArray body, HttpHeaders headers)
{
    return send(makeRequest("PUT", std::move(url), std::move(body), std::move(headers)));
}

QCoro::Task<HttpResult> JwtAuthedClient::deleteResource(QUrl url, HttpHeaders headers)
{
    return send(makeRequest("DELETE", std::move(url), {}, std::move(headers)));
}

} // namespace quorvel
