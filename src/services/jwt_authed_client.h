#pragma once

#include "services/plain_http_client.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

namespace quorvel {

class AuthService;
class NetworkLogger;

// The client of every REST call of the synchronisation layer and the chat service. It adds the
// bearer token and "Accept", bounds each exchange (Timings::requestTimeout, head and body),
// renews the tokens once and sends again when the server answers 401, and records each exchange
// in the request log. Statuses of every kind come back as responses; failures come back as
// failed results, never as exceptions.
class JwtAuthedClient : public QObject {
    Q_OBJECT
public:
    // Without a sign-in service requests go without a token; without a logger they are not recorded.
    JwtAuthedClient(AuthService *auth, NetworkLogger *logger, QObject *parent = nullptr);

    // With `maxBodyBytes`, a reply body past it is cut as `pastTheCap` says (see PlainHttpClient).
    QCoro::Task<HttpResult> send(HttpRequest request, std::optional<qint64> maxBodyBytes = std::nullopt,
                                 PastTheCap pastTheCap = PastTheCap::fails);

    QCoro::Task<HttpResult> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResult> post(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResult> put(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResult> deleteResource(QUrl url, HttpHeaders headers = {});

private:
    static HttpRequest copyRequest(const HttpRequest &sent, const QString &token);

    PlainHttpClient *inner_;
    QPointer<AuthService> auth_;
    QPointer<NetworkLogger> logger_;
};

} // namespace quorvel
