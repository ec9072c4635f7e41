// Every exchange is bounded: no progress for the bound, four times the bound in all, or a reply
// over the cap ends it, against peers that trickle or stream without end.
#include "services/plain_http_client.h"

#include "platform/timings.h"
#include "run_task.h"
#include "stand_in_backend.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using std::chrono::milliseconds;

namespace {

const QString kPath = QStringLiteral("/api/reports/match");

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
};

QTEST_MAIN(TstPlainHttpClient)
#include "tst_plain_http_client.moc"
