#pragma once

#include "services/plain_http_client.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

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
    // Null services mean the process-wide ones, looked up at each send.
    explicit JwtAuthedClient(AuthService *auth = nullptr, NetworkLogger *logger = nullptr, QObject *parent = nullptr);

    QCoro::Task<HttpResult> send(HttpRequest request);

    QCoro::Task<HttpResult> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResult> post(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResult> put(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResult> deleteResource(QUrl url, HttpHeaders headers = {});

private:
    static HttpRequest copyRequest(const HttpRequest &sent, const QString &token);
    AuthService *authService() const;
    NetworkLogger *networkLogger() const;

    PlainHttpClient *inner_;
    QPointer<AuthService> auth_;
    QPointer<NetworkLogger> logger_;
    bool ownAuth_ = false;
    bool ownLogger_ = false;
};

} // namespace quorvel
