#pragma once

#include "http_router.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace devbackend {

class Store;

// Who sent a request: the account and the sign-in session of its access token.
struct Caller {
    QString accountId;
    QString sessionId;
};

// Accounts and sign-in: registration, login, token renewal, logout and account deletion.
// Access tokens are short-lived HS256 JSON Web Tokens naming the account ("sub") and the
// session ("sid"); refresh tokens are random, kept only as digests, and work once each.
class Accounts {
public:
    Accounts(Store &store, HttpRouter &router);

    // The caller of a request with a valid bearer token of a live session.
    std::optional<Caller> caller(const Request &request);
    // The same, or HttpError 401.
    Caller requireCaller(const Request &request);

    // Runs before an account is deleted (the team membership is handed over there).
    void setBeforeDelete(std::function<void(const QString &accountId)> hook) { beforeDelete_ = std::move(hook); }

    static constexpr qint64 accessLifetime = 15 * 60;
    static constexpr qint64 refreshLifetime = 30 * 86400;

private:
    Reply registerAccount(const Request &request);
    Reply login(const Request &request);
    Reply refresh(const Request &request);
    Reply logout(const Request &request);
    Reply deleteAccount(const Request &request);

    // A new session for the account with its first token pair.
    QJsonObject startSession(const QString &accountId);
    // A token pair in an existing session.
    QJsonObject issueTokens(const QString &accountId, const QString &sessionId);
    QJsonObject userJson(const QString &accountId);
    bool checkPassword(const std::optional<QString> &storedHash, const QString &password);

    Store &store_;
    QByteArray accessKey_;
    QString decoyHash_; // checked for unknown identifiers, so they take as long as known ones
    std::function<void(const QString &)> beforeDelete_;
};

} // namespace devbackend
