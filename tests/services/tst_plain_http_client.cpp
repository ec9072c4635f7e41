// Every exchange is bounded: no progress for the bound, four times the bound in all, or a reply
// over the cap ends it, against peers that trickle or stream without end. The cap counts what is
// really held, however the body comes, so the memory stays bounded too.
#include "services/plain_http_client.h"

#include "hostile_peer.h"
#include "log_capture.h"
#include "platform/timings.h"
#include "run_task.h"
#include "services/auth_service.h"
#include "stand_in_auth.h"
#include "stand_in_backend.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using std::chrono::milliseconds;

namespace {

const QString kPath = QStringLiteral("/api/reports/match");
constexpr qint64 kMiB = 1024 * 1024;

HttpRequest get(StandInBackend &backend)
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(backend.port()).arg(kPath));
    return request;
}

} // namespace

class TstPlainHttpClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchangesAreBounded_data()
    {
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("atLeastMs");
        // Bound 200 ms: a piece every 50 ms is progress, yet the exchange ends at 800 ms.
        QTest::newRow("trickling peer") << 50 << 1 << qint64(10000) << false << "timed out after 800 ms in all" << 750;
        // Cap 64 KiB: a peer streaming 32 KiB pieces of an endless body.
        QTest::newRow("endless stream") << 5 << 32768 << qint64(1) << false << "reply too large" << 0;
        QTest::newRow("announced too large") << 0 << 0 << qint64(-2) << false << "reply too large" << 0;
        QTest::newRow("under the cap and quick") << 0 << 0 << qint64(-1) << true << "" << 0;
    }
    void exchangesAreBounded()
    {
        QFETCH(int, trickleMs);
        QFETCH(int, pieceBytes);
        QFETCH(qint64, declared);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(int, atLeastMs);
        Timings t;
        t.requestTimeout = milliseconds(200);
        t.replyCapBytes = 64 * 1024;
        ScopedTimings timings(t);
        StandInBackend backend;
        QVERIFY(backend.start());
        sim::Reply reply = sim::Reply::json(200, QByteArray(1000, ' ') + "{}");
        reply.trickle = milliseconds(trickleMs);
        reply.trickleBytes = pieceBytes;
        if (declared == 1)
            reply.declaredLength = qint64(1) << 40; // never ends
        else if (declared == -2)
            reply.body = QByteArray(100 * 1024, ' ') + "{}"; // Content-Length over the cap
        else if (declared > 0)
            reply.declaredLength = declared;
        backend.setReply("GET", kPath, reply);

        PlainHttpClient client;
        QElapsedTimer clock;
        clock.start();
        const HttpResult result = runTask(client.send(get(backend)), milliseconds(5000));
        QCOMPARE(result.ok(), ok);
        QCOMPARE(result.error(), error);
        QVERIFY2(clock.elapsed() >= atLeastMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() < 3000);
        if (ok)
            QCOMPARE(result.statusCode(), 200);
    }

    // Peers that stream a body without end, each way a body can come: the exchange fails as
    // "reply too large" (not by a time-out), the memory grows by about the cap and no more, and
    // the next exchange with the same peer works.
    void endlessBodiesStopAtTheCap_data()
    {
        QTest::addColumn<HostilePeer::Behaviour>("behaviour");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<qint64>("cap");
        QTest::newRow("announced length") << HostilePeer::Behaviour::announcedHuge << QByteArray("GET") << 4 * kMiB;
        QTest::newRow("chunked") << HostilePeer::Behaviour::chunkedEndless << QByteArray("GET") << 4 * kMiB;
        QTest::newRow("until close") << HostilePeer::Behaviour::untilCloseEndless << QByteArray("GET") << 4 * kMiB;
        // With a body, as sign-in, renewal and sync send.
        QTest::newRow("chunked, posted") << HostilePeer::Behaviour::chunkedEndless << QByteArray("POST") << 4 * kMiB;
        QTest::newRow("chunked, production cap")
            << HostilePeer::Behaviour::chunkedEndless << QByteArray("POST") << 64 * kMiB;
    }
    void endlessBodiesStopAtTheCap()
    {
        QFETCH(HostilePeer::Behaviour, behaviour);
        QFETCH(QByteArray, method);
        QFETCH(qint64, cap);
        Timings t; // the production bounds
        t.replyCapBytes = cap;
        ScopedTimings timings(t);
        HostilePeer peer({behaviour, HostilePeer::Behaviour::json});
        QVERIFY(peer.start());
        HttpRequest request;
        request.method = method;
        request.url = peer.baseUrl().resolved(QUrl(kPath));
        if (method == "POST") {
            request.body = R"({"report":1})";
            request.setHeader("Content-Type", "application/json");
        }

        PlainHttpClient client;
        resetPeakResident();
        const qint64 before = peakResidentBytes();
        const HttpResult cut = runTask(client.send(request), milliseconds(60000));
        const qint64 grown = peakResidentBytes() - before;
        QVERIFY(!cut.ok());
        QCOMPARE(cut.error(), QStringLiteral("reply too large"));
        QVERIFY(!cut.timedOut());
        // Before the body was counted as it arrived, Qt held hundreds of megabytes first.
        if (residentSizeIsMeaningful())
            QVERIFY2(grown < cap + 32 * kMiB, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown / kMiB)));

        const HttpResult next = runTask(client.send(request), milliseconds(10000));
        QVERIFY2(next.ok(), qPrintable(next.error()));
        QCOMPARE(next.response().body, QByteArray(R"({"ok":true})"));
    }

    // What the member's sign-in makes of it: a failure with the reason in the log.
    void signInAgainstAnEndlessBodyFailsWithTheReason()
    {
        Timings t;
        t.replyCapBytes = 4 * kMiB;
        ScopedTimings timings(t);
        AuthWorld w;
        HostilePeer peer({HostilePeer::Behaviour::chunkedEndless});
        QVERIFY(peer.start());
        ScopedApiBase base(peer.baseUrl());
        LogCapture log;
        const AuthResult result = runTask(w.auth.login("ann", "secret-password"), milliseconds(60000));
        QCOMPARE(result.type, AuthResultType::networkError);
        QVERIFY2(log.contains("AuthService.login: network error: reply too large"), qPrintable(log.lines().join('\n')));
    }
};

QTEST_MAIN(TstPlainHttpClient)
#include "tst_plain_http_client.moc"
