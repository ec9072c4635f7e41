/*
 * Sends requests under a given session and withholds their answers once that session has ended. A
 * request first gets the session's token, then goes out through the inner client on a leash that
 * ties the exchange to the session. When the sign-in service reports a switch, the leashes of
 * ended sessions are dropped. A 401 leads to one renewal and one further send, and both sends
 * share a single log entry.
 */
#include "services/jwt_authed_client.h"

#include "services/auth_service.h"
#include "services/network_logger.h"

namespace quorvel {

namespace {

// Closes a log entry with an answer or an error. The id is empty when no logger was there to begin
// an entry.
void complete(NetworkLogger *logger, const QString &id, const HttpResult &result)
{
    if (!logger || id.isEmpty())
        return;
    if (result.ok())
        logger->completeRequest(id, result.statusCode(), result.response().headerMap(), result.response().body);
    else
        logger->failRequest(id, result.error());
}

HttpResult closedResult() { return HttpResult::failed(QStringLiteral("HTTP client closed")); }

} // namespace

JwtAuthedClient::JwtAuthedClient(AuthService *auth, NetworkLogger *logger, QObject *parent)
    : QObject(parent)
    , inner_(new PlainHttpClient(this))
    , auth_(auth)
    , logger_(logger)
{
    if (auth)
        connect(auth, &AuthService::sessionSwitched, this, &JwtAuthedClient::dropEnded);
}

HttpResult JwtAuthedClient::sessionEndedResult() { return HttpResult::dropped(QStringLiteral("the session ended")); }

// The exchange owns the leash and held_ only watches it through a weak pointer. Leashes of
// finished exchanges are cleared out here, so the list doesn't grow with every request.
std::shared_ptr<RequestLeash> JwtAuthedClient::leashFor(const SessionWork &session)
{
    auto leash = std::make_shared<RequestLeash>();
    leash->mayLeave = [session] { return session.live(); };
    held_.removeIf([](const Held &held) { return held.leash.expired(); });
    held_.append(Held{session, leash});
    return leash;
}

// Sorts the held leashes by whether their own session still lives, so a switch leaves the requests
// of a live session alone.
void JwtAuthedClient::dropEnded()
{
    // Dropped from the event loop by the exchange itself; its caller hears that the session ended.
    const QList<Held> held = std::exchange(held_, {});
    for (const Held &entry : held) {
        const std::shared_ptr<RequestLeash> leash = entry.leash.lock();
        if (!leash)
            continue;
        if (entry.session.live())
            held_.append(entry);
        else
            leash->drop();
    }
}

QCoro::Task<HttpResult> JwtAuthedClient::sendUnder(SessionWork session, HttpRequest request,
                                                   std::optional<qint64> maxBodyBytes, PastTheCap pastTheCap)
{
    // Each co_await below may outlive this client or its helpers, so they are held by guarded
    // pointers and tested again after the waits.
    QPointer<JwtAuthedClient> self(this);
    QPointer<PlainHttpClient> inner = inner_;
    QPointer<AuthService> auth = auth_;
    QPointer<NetworkLogger> logger = logger_;
    const bool ofSession = session.held();
    std::shared_ptr<RequestLeash> leash = ofSession ? leashFor(session) : nullptr;

    if (ofSession) {
        // That session's token, renewed within it when it has expired, or nothing is sent.
        std::optional<QString> token;
        // The wait may include a renewal, so the session can end meanwhile; that is why it is
        // tested again before the token is used.
        if (auth)
            token = co_await auth->accessTokenFor(session);
        if (!self || !inner)
            co_return closedResult();
        if (!session.live())
            co_return sessionEndedResult();
        if (!token)
            co_return HttpResult::failed(QStringLiteral("no access token could be had for the session"));
        request.setHeader("Authorization", "Bearer " + token->toUtf8());
    }
    request.setHeader("Accept", "application/json");
    // Begun only after the token is set: a request that fails before this point leaves no log
    // entry. From here on, each return must complete the entry.
    const QString entryId = logger ? logger->beginRequest(QString::fromLatin1(request.method), request.url,
                                                          request.headerMap(), QString::fromUtf8(request.body))
                                   : QString();
    // Whatever the exchange brought, an answer reaches the caller only while its session lives.
    const auto finish = [&](const HttpResult &result) {
        // A 200 that arrives after the session ended is replaced by the dropped result, and the
        // log records that result too. A request without a session passes unchanged.
        const HttpResult handed = ofSession && (result.dropped() || !session.live()) ? sessionEndedResult() : result;
        complete(logger, entryId, handed);
        return handed;
    };

    const HttpResult first = co_await inner->send(request, std::nullopt, maxBodyBytes, pastTheCap, leash);
    if (!self || !inner) {
        complete(logger, entryId, closedResult());
        co_return closedResult();
    }
    // Only a 401 answered to a session that still lives goes on to the renewal; everything else is
    // final.
    if (!ofSession || !first.ok() || first.statusCode() != 401 || !session.live())
        co_return finish(first);

    // Refused: renewed once within the same session and sent again, never under a later one.
    const bool renewed = co_await auth->renewFor(session);
    std::optional<QString> token;
    if (renewed && self && auth)
        token = co_await auth->accessTokenFor(session);
    if (!self || !inner) {
        complete(logger, entryId, closedResult());
        co_return closedResult();
    }
    // Without a new token the first 401 is handed back, or the dropped result if the session has
    // ended.
    if (!token || !session.live())
        co_return finish(first);
    HttpRequest again = request;
    // Replaces the refused token in a copy; the other headers and the body are sent as before.
    again.setHeader("Authorization", "Bearer " + token->toUtf8());
    // The only retry: whatever this answers (a second 401 too) goes back to the caller.
    const HttpResult second = co_await inner->send(again, std::nullopt, maxBodyBytes, pastTheCap, leashFor(session));
    // The inner client isn't needed any more, so only this object is tested.
    if (!self) {
        complete(logger, entryId, closedResult());
        co_return closedResult();
    }
    co_return finish(second);
}

} // namespace quorvel
