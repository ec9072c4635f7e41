#pragma once

#include "router.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace quorvel::sim {

class Store;
struct Options;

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
    Accounts(Store &store, Router &router, const Options &options);

    // The caller of a request with a valid bearer token of a live session.
    std::optional<Caller> caller(const Request &request);
    // The same, or HttpError 401.
    Caller requireCaller(const Request &request);
    // For the request log: whose session the request's token names, "<user name>/<session id>",
    // also when that session has ended since; empty without a token signed here.
    QString tokenOwner(const Request &request);

    // Runs before an account is deleted (the team membership is handed over there).
    void setBeforeDelete(std::function<void(const QString &accountId)> hook) { beforeDelete_ = std::move(hook); }

    static constexpr qint64 refreshLifetime = 30 * 86400;

    // Seeding, as registration would leave it: an account with this id, user name (may be
    // empty), e-mail address (may be empty) and password; an account of this id is updated, and
    // the user name and address leave any other account.
    void addAccount(const QString &accountId, const QString &username, const QString &email, const QString &password,
                    const QString &displayName);
    bool exists(const QString &accountId);
    // A new sign-in session of the account, as a login would start it: {access, refresh}.
    QPair<QString, QString> openSession(const QString &accountId);
    // Whether the refresh token is one the server would still exchange.
    bool isLiveRefreshToken(const QString &token);
    // Whether the sign-in session ("sid") is still open (no logout ended it).
    bool isLiveSession(const QString &sessionId);
    // Forgets every sign-in session, as a server that lost its token state would: every token
    // handed out so far is refused (accounts and their data stay).
    void endAllSessions();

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
    const Options &options_;
    QByteArray accessKey_;
    QString decoyHash_; // checked for unknown identifiers, so they take as long as known ones
    std::function<void(const QString &)> beforeDelete_;
};

} // namespace quorvel::sim
