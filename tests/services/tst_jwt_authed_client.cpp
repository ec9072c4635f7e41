/*
 * Drives JwtAuthedClient over real local connections, from a request sent under a SessionWork to
 * the HttpResult and the NetworkLogger entry it leaves. AuthWorld holds the state the parts share:
 * the tokens, their storage and a backend whose replies are scripted before a send and whose
 * recorded requests are read after it. On that path the tests check the bearer header, the renewal
 * through /auth/refresh and what happens to requests when the session ends. Tests of timeouts and
 * unreachable hosts pass a null auth and an empty SessionWork, which leaves just the transport.
 */
#include "services/jwt_authed_client.h"

#include "log_capture.h"
#include "run_task.h"
#include "services/network_logger.h"
#include "stand_in_auth.h"
#include "test_clock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kPath = QStringLiteral("/api/things");

// The figure has to fit the peers below: longer than the 120 ms between two chunks, yet much
// shorter than the 720 ms the whole body takes.
Timings quickTimings()
{
    Timings t;
    t.requestTimeout = std::chrono::milliseconds(300);
    return t;
}

// A peer that answers the head at once and then sends the body in chunks: every interval, or
// only the first chunk when it stalls.
class TricklePeer : public QObject {
public:
    // Each chunk is ten bytes, so the number of chunks also fixes the length announced in the
    // head.
    TricklePeer(int chunks, std::chrono::milliseconds interval, bool stall)
        : chunks_(chunks)
        , interval_(interval)
        , stall_(stall)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                // Makes the socket a child of this peer instead of the server that created it.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

private:
    void answer(QTcpSocket *socket)
    {
        socket->readAll();
        // The full length is announced even when the peer is going to stall. With six chunks that
        // is 60 bytes, so after the first ten the client still has to wait for 50 that never come.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                      + QByteArray::number(chunks_ * 10) + "\r\n\r\n");
        // A child of the socket, so the timer ends with the connection and cannot write to a
        // socket that is gone.
        auto *timer = new QTimer(socket);
        // Shared because the lambda goes on counting after answer() has returned.
        auto sent = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            socket->write(QByteArray(10, 'x'));
            if (++*sent == chunks_ || stall_)
                timer->stop();
        });
        // The first chunk also waits one interval, so six chunks at 120 ms end 720 ms after the
        // head.
        timer->start(interval_);
    }

    QTcpServer server_;
    int chunks_;
    std::chrono::milliseconds interval_;
    bool stall_;
};

// Sent now; its answer lands where the test reads it.
QCoro::Task<void> sendInto(QCoro::Task<HttpResult> sent, std::optional<HttpResult> *result)
{
    *result = co_await std::move(sent);
}

// Takes its parts by value and moves them in, so callers can pass temporaries; body and headers
// stay empty unless given.
HttpRequest requestOf(QByteArray method, QUrl url, QByteArray body = {}, HttpHeaders headers = {})
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return request;
}

} // namespace

class TstJwtAuthedClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedOutRequestsCarryAcceptOnly_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        // With no refresh token there is nothing to renew with, so the 401 goes straight to the
        // caller and /auth/refresh is not called.
        QTest::newRow("401 without a refresh token") << 401;
    }
    void signedOutRequestsCarryAcceptOnly()
    {
        QFETCH(int, status);
        AuthWorld world;
        NetworkLogger logger;
        JwtAuthedClient client(&world.auth, &logger);
        world.backend.setReply("GET", kPath, ScriptedReply::json(status, QByteArray("{}")));

        HttpRequest request;
        request.url = ApiConfig::uri(kPath);
        // The client sets its own Accept value, and the lower-case spelling here shows that it
        // replaces the caller's header whatever the case of the name.
        request.setHeader("accept", "text/html");
        const HttpResult result = runTask(client.sendUnder(world.auth.sessionWork(), request));

        // ok() means that an answer arrived, not that it was a success: it holds for the 401 row
        // as well.
        QVERIFY(result.ok());
        QCOMPARE(result.statusCode(), status);
        // value(0) gives an empty record if nothing was sent, so a missing request fails the
        // comparison instead of reading past the list.
        const RecordedRequest sent = world.backend.requestsTo("GET", kPath).value(0);
        QCOMPARE(sent.header("accept"), QByteArray("application/json"));
        QVERIFY(!sent.hasHeader("authorization"));
        QCOMPARE(world.backend.countOf("POST", QStringLiteral("/auth/refresh")), 0);
        QCOMPARE(logger.entries().value(0).statusCode, std::optional<int>(status));
    }

    void signedInRequestsCarryTheBearerAndTheLogMasksIt()
    {
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        NetworkLogger logger;
        JwtAuthedClient client(&world.auth, &logger);
        world.backend.setReply("POST", kPath, ScriptedReply::json(201, QByteArray("{\"id\":\"r1\"}")));

        const HttpResult result = runTask(client.sendUnder(
            world.auth.sessionWork(),
            requestOf("POST", ApiConfig::uri(kPath), "{\"a\":1}", {{"Content-Type", "application/json"}})));

        QCOMPARE(result.statusCode(), 201);
        QCOMPARE(result.response().body, QByteArray("{\"id\":\"r1\"}"));
        const QString token = *world.auth.accessToken();
        // The header is compared with the token auth holds after the call, so the request went out
        // with the session's current one.
        QCOMPARE(world.backend.requestsTo("POST", kPath).value(0).header("authorization"),
                 "Bearer " + token.toLatin1());
        const NetworkEntry entry = logger.entries().value(0);
        QCOMPARE(entry.method, QStringLiteral("POST"));
        QCOMPARE(entry.requestBody, std::optional<QString>(QStringLiteral("{\"a\":1}")));
        QVERIFY(entry.requestHeaders.contains(QStringLiteral("Authorization")));
        // Looks through all the logged headers, not just Authorization, while the name of that
        // header has to remain visible in the entry.
        for (const QString &value : entry.requestHeaders)
            QVERIFY(!value.contains(token));
    }

    void renewsOnceOn401_data()
    {
        // The rows combine the outcome of the renewal with the resource's replies. An
        // expectedStatus of 0 stands for a session that has ended, where the result carries no
        // HTTP status.
        QTest::addColumn<QString>("refresh");       // how the renewal goes: "ok", "refused", "silent"
        QTest::addColumn<QList<int>>("apiReplies"); // the resource's answers in order
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<int>("expectedSends");
        QTest::addColumn<bool>("tokensKept");
        QTest::newRow("renewed, then 200") << "ok" << QList<int>{401, 200} << 200 << 2 << true;
        // A second 401 is handed to the caller. Renewing again would risk an endless loop, so
        // there are two sends and one renewal at most.
        QTest::newRow("renewed, then 401 again") << "ok" << QList<int>{401, 401} << 401 << 2 << true;
        // The server ended the session: its caller hears so, not the refusal.
        QTest::newRow("renewal refused") << "refused" << QList<int>{401} << 0 << 1 << false;
        // Silence says nothing about whether the session is still valid, so the tokens stay and
        // the caller gets the original 401 without a second send.
        QTest::newRow("renewal unreachable") << "silent" << QList<int>{401} << 401 << 1 << true;
    }
    void renewsOnceOn401()
    {
        QFETCH(QString, refresh);
        QFETCH(QList<int>, apiReplies);
        QFETCH(int, expectedStatus);
        QFETCH(int, expectedSends);
        QFETCH(bool, tokensKept);
        // Shortens the wait for the silent renewal to 300 ms; the other rows are answered at once.
        ScopedTimings timings(quickTimings());
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        const QString firstToken = *world.auth.accessToken();
        NetworkLogger logger;
        JwtAuthedClient client(&world.auth, &logger);
        for (int status : apiReplies)
            world.backend.queueReply("GET", kPath, ScriptedReply::json(status, QByteArray("{}")));
        if (refresh == QLatin1String("refused"))
            world.backend.queueReply("POST", QStringLiteral("/auth/refresh"),
                                     ScriptedReply::json(401, QByteArray("{}")));
        else if (refresh == QLatin1String("silent"))
            world.backend.queueReply("POST", QStringLiteral("/auth/refresh"), ScriptedReply::silent());

        const HttpResult result =
            runTask(client.sendUnder(world.auth.sessionWork(), requestOf("GET", ApiConfig::uri(kPath))));

        QCOMPARE(result.statusCode(), expectedStatus);
        QCOMPARE(sessionEnded(result), expectedStatus == 0);
        const auto sends = world.backend.requestsTo("GET", kPath);
        QCOMPARE(sends.size(), expectedSends);
        QCOMPARE(world.backend.countOf("POST", QStringLiteral("/auth/refresh")), 1);
        // The repeat has to carry the new token. Sending the first one again would only earn
        // another refusal.
        if (expectedSends == 2) {
            const QByteArray renewed = "Bearer " + world.auth.accessToken()->toLatin1();
            QVERIFY(renewed != "Bearer " + firstToken.toLatin1());
            QCOMPARE(sends.at(1).header("authorization"), renewed);
        }
        // Checked both in memory and in storage: a token left in storage would bring the ended
        // session back at the next start.
        QCOMPARE(world.auth.refreshToken().has_value(), tokensKept);
        QCOMPARE(world.storage.values.contains(QStringLiteral("auth_refresh_token")), tokensKept);
        // Renewal and repeat belong to one call, so the log shows a single entry with the final
        // status, or none when the session ended.
        QCOMPARE(logger.entries().size(), 1);
        QCOMPARE(logger.entries().first().statusCode,
                 expectedStatus ? std::optional<int>(expectedStatus) : std::optional<int>());
    }

    void expiredTokenIsRenewedOnceForSimultaneousSends()
    {
        // Stands before AuthWorld so that the tokens are issued and judged by the same clock.
        ScopedTestClock clock;
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        NetworkLogger logger;
        JwtAuthedClient client(&world.auth, &logger);
        world.backend.setReply("GET", kPath, ScriptedReply::json(200, QByteArray("[]")));
        // The client sees the expiry for itself and renews before it sends. That is why the
        // backend, which would answer 200 anyway, gets just two requests.
        clock->advanceMs(3600 * 1000); // the access token's hour is over

        // Both tasks are started before either is awaited. QCoro tasks run at once up to their
        // first wait, so the second send meets the renewal the first one began and has to join it.
        auto first = client.sendUnder(world.auth.sessionWork(), requestOf("GET", ApiConfig::uri(kPath)));
        auto second = client.sendUnder(world.auth.sessionWork(), requestOf("GET", ApiConfig::uri(kPath)));
        QCOMPARE(runTask(std::move(first)).statusCode(), 200);
        QCOMPARE(runTask(std::move(second)).statusCode(), 200);

        // One renewal for both; a second would have presented the rotated-out refresh token.
        QCOMPARE(world.backend.countOf("POST", QStringLiteral("/auth/refresh")), 1);
        QVERIFY(world.auth.refreshToken().has_value());
        const auto sends = world.backend.requestsTo("GET", kPath);
        QCOMPARE(sends.size(), 2);
        const QByteArray bearer = "Bearer " + world.auth.accessToken()->toLatin1();
        // Both requests carry the renewed token, so neither slipped out with the expired one while
        // the renewal was running.
        QCOMPARE(sends.at(0).header("authorization"), bearer);
        QCOMPARE(sends.at(1).header("authorization"), bearer);
    }

    void boundsTheWholeExchange_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("no head") << "silent" << true;
        // The first ten bytes come after 120 ms and then nothing more, so having received the head
        // and some data does not lift the bound.
        QTest::newRow("body stalls") << "stall" << true;
        // Passes although 720 ms exceeds the 300 ms bound, so the bound limits a pause without
        // data and not the total time.
        QTest::newRow("slow body that keeps coming") << "trickle" << false;
    }
    void boundsTheWholeExchange()
    {
        QFETCH(QString, peer);
        QFETCH(bool, timesOut);
        ScopedTimings timings(quickTimings());
        SilentPeer silent;
        QVERIFY(silent.start());
        // The trickle takes 6 x 120 ms in all, twice the bound, but never pauses for as long.
        TricklePeer trickle(6, std::chrono::milliseconds(120), peer == QLatin1String("stall"));
        // The trickling peer is built for each row but used only when the row is not "silent".
        const QUrl base = peer == QLatin1String("silent") ? silent.baseUrl() : trickle.baseUrl();
        ScopedApiBase api(base);
        NetworkLogger logger;
        // Without an auth object there is no token to add or renew, so the timing of the exchange
        // is all that counts here.
        JwtAuthedClient client(nullptr, &logger);

        const HttpResult result = runTask(client.sendUnder(SessionWork(), requestOf("GET", ApiConfig::uri(kPath))));

        QCOMPARE(!result.ok(), timesOut);
        QCOMPARE(result.timedOut(), timesOut);
        const NetworkEntry entry = logger.entries().value(0);
        QCOMPARE(entry.status(), timesOut ? RequestStatus::networkError : RequestStatus::success);
        // Six chunks of ten bytes: the body must be complete, not cut off at the moment the bound
        // would have struck.
        if (!timesOut)
            QCOMPARE(result.response().body, QByteArray(60, 'x'));
    }

    // Six of a session's requests are on their way and three wait behind them; then the session
    // ends (a sign-out, or the server refuses another client's renewal). Every caller hears at
    // once that the session ended, without waiting for the server, and the three never leave.
    void aSessionsRequestsEndWithIt_data()
    {
        QTest::addColumn<bool>("byServer");
        QTest::newRow("a sign-out") << false;
        QTest::newRow("the server ends it") << true;
    }
    void aSessionsRequestsEndWithIt()
    {
        QFETCH(bool, byServer);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        NetworkLogger logger;
        JwtAuthedClient client(&world.auth, &logger);
        world.backend.setReply("GET", kPath, ScriptedReply::json(200, QByteArray("{}")));
        // Answers are held back for this one path only. The sign-out, the other client's request
        // and the renewal still get theirs, otherwise the session could not end.
        world.backend.holdAnswers([](const sim::Request &request) { return request.path == kPath; });
        const int waiting = 3;
        // Sized in full beforehand because sendInto keeps a pointer to each element; growing the
        // list later could move them. With six on their way and three waiting there are nine.
        QList<std::optional<HttpResult>> results(PlainHttpClient::kOnTheirWay + waiting);
        // The returned task is dropped on purpose: the coroutine goes on by itself and fills its
        // slot when the result comes, so results has to outlive it.
        for (std::optional<HttpResult> &result : results)
            sendInto(client.sendUnder(world.auth.sessionWork(), requestOf("GET", ApiConfig::uri(kPath))), &result);
        // Waits until the backend holds as many requests as the client lets out at once. Ending
        // the session earlier would leave it open which requests had already left.
        QTRY_COMPARE(world.backend.heldAnswers(), PlainHttpClient::kOnTheirWay);

        if (byServer) {
            // A second client on the same auth, so the news of the ended session has to reach the
            // first client through the auth object they share.
            JwtAuthedClient other(&world.auth, &logger);
            const QString refused = QStringLiteral("/api/other");
            world.backend.queueReply("GET", refused, ScriptedReply::json(401, QByteArray("{}")));
            // The refused renewal is what ends the session; the 401 on the resource merely leads
            // to it.
            world.backend.queueReply("POST", QStringLiteral("/auth/refresh"), ScriptedReply::json(401, QByteArray("{}")));
            QVERIFY(sessionEnded(
                runTask(other.sendUnder(world.auth.sessionWork(), requestOf("GET", ApiConfig::uri(refused))))));
            QVERIFY(!world.auth.refreshToken());
        } else {
            runTask(world.auth.logout());
        }
        // The answers are still held at this point, so a filled slot can only come from the end of
        // the session.
        QTRY_VERIFY(std::all_of(results.cbegin(), results.cend(), [](const auto &r) { return r.has_value(); }));
        for (const std::optional<HttpResult> &result : results)
            QVERIFY(sessionEnded(*result));
        // Released only after the results are in. Freed places could now let waiting requests
        // through, and the count below shows that none went.
        world.backend.releaseAnswers();
        QTest::qWait(50); // room for a request wrongly let go to reach the server
        QCOMPARE(world.backend.requestsTo("GET", kPath).size(), PlainHttpClient::kOnTheirWay);
    }

    void unreachableServerIsAFailureNotAnException()
    {
        ScopedTimings timings(quickTimings());
        QTcpServer closed;
        // Takes a free port and gives it up again, so that the connection is refused at once and
        // the timeout plays no part.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        ScopedApiBase api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        NetworkLogger logger;
        JwtAuthedClient client(nullptr, &logger);

        const HttpResult result = runTask(client.sendUnder(SessionWork(), requestOf("GET", ApiConfig::uri(kPath))));

        QVERIFY(!result.ok());
        // A refused connection must be told apart from a timeout, as the two are reported
        // separately.
        QVERIFY(!result.timedOut());
        QVERIFY(!result.error().isEmpty());
        // The log entry carries the same error text as the result, so what a caller shows can be
        // found in the log.
        QCOMPARE(logger.entries().value(0).error, std::optional<QString>(result.error()));
    }
};

QTEST_GUILESS_MAIN(TstJwtAuthedClient)
#include "tst_jwt_authed_client.moc"
