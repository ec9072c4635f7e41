#pragma once

#include "services/plain_http_client.h"
#include "services/session_work.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace quorvel {

class AuthService;
class NetworkLogger;

// The client of every REST call made under the member's session (the synchronisation layer, the
// chat service, the device's credential, the account's deletion), and the one place that decides
// what a session's request may do. A request belongs to the session its work began under, which
// the caller hands in (taken before any wait, the wait for a renewed token too): it goes only with that session's
// token, never with another's and never with none; when that session ends, whatever of it has not been answered is
// dropped (one still waiting for a connection never leaves); and its answer reaches the caller only while that session
// is live. Otherwise the caller gets a dropped result (sessionEnded) and must use nothing of it. There is no form that
// takes "the session held now": work that waits would join whichever session is held by then. A request of no session
// (a guest's) goes without a token.
//
// Besides, it adds "Accept", bounds each exchange (Timings::requestTimeout, head and body),
// renews the session's tokens once and sends again when the server answers 401, and records
// each exchange in the request log. Failures come back as failed results, never as exceptions.
class JwtAuthedClient : public QObject {
    Q_OBJECT
public:
    // Without a sign-in service requests go without a token; without a logger they are not recorded.
    JwtAuthedClient(AuthService *auth, NetworkLogger *logger, QObject *parent = nullptr);

    // Under the given session, taken by the caller when its work began (never looked up again
    // after a wait): once that session has ended, nothing of it leaves and no answer of it is
    // handed on. A session not held (a guest's) sends without a token. With `maxBodyBytes`, a
    // reply body past it is cut as `pastTheCap` says (see PlainHttpClient).
    QCoro::Task<HttpResult> sendUnder(SessionWork session, HttpRequest request,
                                      std::optional<qint64> maxBodyBytes = std::nullopt,
                                      PastTheCap pastTheCap = PastTheCap::fails);

    // What a request of an ended session gets instead of its answer.
    static HttpResult sessionEndedResult();

private:
    // A leash for one exchange of the session: it leaves only while the session is live, and is
    // dropped when it ends.
    std::shared_ptr<RequestLeash> leashFor(const SessionWork &session);
    void dropEnded();

    PlainHttpClient *inner_;
    QPointer<AuthService> auth_;
    QPointer<NetworkLogger> logger_;
    struct Held {
        SessionWork session;
        std::weak_ptr<RequestLeash> leash;
    };
    QList<Held> held_;
};

// The session the request was asked under ended before its answer: nothing of it may be used,
// stored or shown.
inline bool sessionEnded(const HttpResult &result) { return result.dropped(); }

} // namespace quorvel
