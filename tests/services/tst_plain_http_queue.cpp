// A client hands at most six exchanges to one server to Qt at once and the rest wait their turn,
// each one's bounds counted from when it leaves: a slow server answers them all; when those on
// their way to a server that answers nothing time out, the ones waiting for it end with them. The
// sender's leash holds a request back or calls it off wherever it is.
#include "services/plain_http_client.h"

#include "platform/timings.h"
#include "run_task.h"
#include "stand_in_backend.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;
using std::chrono::milliseconds;

namespace {

constexpr int kAtOnce = PlainHttpClient::kOnTheirWay;
const QString kSlow = QStringLiteral("/slow");
const QString kHang = QStringLiteral("/hang");
const QString kQuick = QStringLiteral("/quick");

HttpRequest requestTo(const QUrl &base, const QString &path, const QByteArray &method = "GET")
{
    HttpRequest request;
    request.method = method;
    request.url = base.resolved(QUrl(path));
    return request;
}

// Two stand-ins on their own ports: Qt keeps six connections to each, and so does the client's
// own limit, which lets the requests to one wait for nothing the other holds. Counts the most
// answered at once by each.
struct TwoServers {
    StandInBackend a;
    StandInBackend b;
    int mostA = 0;
    int mostB = 0;

    bool start()
    {
        QObject::connect(&a, &sim::Server::requestReceived, &a, [this] { mostA = std::max(mostA, a.inFlight() + 1); });
        QObject::connect(&b, &sim::Server::requestReceived, &b, [this] { mostB = std::max(mostB, b.inFlight() + 1); });
        return a.start() && b.start();
    }
    void setReply(const QByteArray &method, const QString &path, const sim::Reply &reply)
    {
        a.setReply(method, path, reply);
        b.setReply(method, path, reply);
    }
    int countOf(const QByteArray &method, const QString &path) const
    {
        return a.countOf(method, path) + b.countOf(method, path);
    }
};

// When each of several exchanges ended, by the order they were asked.
struct Endings {
    QElapsedTimer clock;
    std::vector<std::optional<HttpResult>> results;
    std::vector<qint64> at;
    int done = 0;
};

QCoro::Task<void> record(QCoro::Task<HttpResult> task, std::shared_ptr<Endings> endings, int index)
{
    const HttpResult result = co_await std::move(task);
    endings->results[index] = result;
    endings->at[index] = endings->clock.elapsed();
    ++endings->done;
}

// A sink that only counts the pieces it is handed.
PlainHttpClient::BodySink counting(std::shared_ptr<int> pieces)
{
    return [pieces](const HttpResponse &, const QByteArray &) {
        ++*pieces;
        return true;
    };
}

std::shared_ptr<Endings> watchAll(std::vector<QCoro::Task<HttpResult>> tasks)
{
    auto endings = std::make_shared<Endings>();
    endings->clock.start();
    endings->results.resize(tasks.size());
    endings->at.resize(tasks.size());
    for (int i = 0; i < int(tasks.size()); ++i)
        record(std::move(tasks[i]), endings, i);
    return endings;
}

} // namespace

class TstPlainHttpQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each reply comes after 100 ms, well within the bound of 400 ms; the whole lot through six
    // connections to each server takes longer than one bound (60: five rounds each). Every one is
    // answered, and never more than six are on their way to one server at once.
    void aSlowServerAnswersEveryRequest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("25 deletions") << 25 << false;
        QTest::newRow("60 deletions") << 60 << false;
        QTest::newRow("25, every other one streamed") << 25 << true;
    }
    void aSlowServerAnswersEveryRequest()
    {
        QFETCH(int, count);
        QFETCH(bool, streamed);
        Timings t;
        t.requestTimeout = milliseconds(400);
        ScopedTimings timings(t);
        TwoServers servers;
        QVERIFY(servers.start());
        sim::Reply slow = sim::Reply::json(200, QByteArray(R"({"ok":true})"));
        slow.delay = milliseconds(100);
        servers.setReply("DELETE", kSlow, slow);
        servers.setReply("GET", kSlow, slow);

        PlainHttpClient client;
        auto pieces = std::make_shared<int>(0);
        std::vector<QCoro::Task<HttpResult>> tasks;
        for (int i = 0; i < count; ++i) {
            const QUrl base = (i % 2 ? servers.b : servers.a).baseUrl();
            if (streamed && i % 2)
                tasks.push_back(client.stream(
                    requestTo(base, kSlow), counting(pieces),
                    t.requestTimeout, 1024));
            else
                tasks.push_back(client.send(requestTo(base, kSlow, "DELETE")));
        }
        const auto endings = watchAll(std::move(tasks));
        QTRY_COMPARE_WITH_TIMEOUT(endings->done, count, 10000);

        int ok = 0;
        for (const std::optional<HttpResult> &result : endings->results)
            ok += result->ok() && result->statusCode() == 200;
        QCOMPARE(ok, count);
        QCOMPARE(servers.countOf("DELETE", kSlow) + servers.countOf("GET", kSlow), count);
        QCOMPARE(servers.mostA, kAtOnce);
        QCOMPARE(servers.mostB, kAtOnce);
        if (streamed)
            QVERIFY(*pieces >= count / 2);
    }

    // Against a server that accepts and never answers, the six on their way time out one bound
    // after they left, and those waiting behind them end with them, as not sent (they never
    // left): the member hears after one bound, not one bound per six. A wait of a longer bound
    // than the one that ran out keeps its place and gets its own bound once it leaves.
    void aServerThatNeverAnswersEndsTheWaitingOnesWithItsFirst_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("longerBoundLast");
        QTest::newRow("13") << 2 * kAtOnce + 1 << false << false;
        QTest::newRow("60, every other one streamed") << 60 << true << false;
        QTest::newRow("13, the last with a longer bound") << 2 * kAtOnce + 1 << false << true;
    }
    void aServerThatNeverAnswersEndsTheWaitingOnesWithItsFirst()
    {
        QFETCH(int, count);
        QFETCH(bool, streamed);
        QFETCH(bool, longerBoundLast);
        Timings t;
        t.requestTimeout = milliseconds(200);
        ScopedTimings timings(t);
        SilentPeer peer;
        QVERIFY(peer.start());
        PlainHttpClient client;
        auto pieces = std::make_shared<int>(0);
        std::vector<QCoro::Task<HttpResult>> tasks;
        for (int i = 0; i < count; ++i) {
            const HttpRequest request = requestTo(peer.baseUrl(), kHang);
            if (longerBoundLast && i == count - 1)
                tasks.push_back(client.send(request, milliseconds(400)));
            else if (streamed && i % 2)
                tasks.push_back(client.stream(request, counting(pieces), t.requestTimeout, 1024));
            else
                tasks.push_back(client.send(request));
        }
        const auto endings = watchAll(std::move(tasks));
        QTRY_COMPARE_WITH_TIMEOUT(endings->done, count, 10000);

        const int sameBound = longerBoundLast ? count - 1 : count;
        const qint64 lastOnItsWay = *std::max_element(endings->at.begin(), endings->at.begin() + kAtOnce);
        for (int i = 0; i < sameBound; ++i) {
            const HttpResult &result = *endings->results[i];
            const bool left = i < kAtOnce;
            QCOMPARE(result.timedOut(), left);
            QCOMPARE(result.notSent(), !left);
            QCOMPARE(result.error(),
                     left ? QStringLiteral("timed out after 200 ms without progress")
                          : QStringLiteral("not sent: the server answered none of the requests "
                                           "before it within 200 ms"));
            // Qt's coarse timers may fire 5% early; a wait of its own would end a bound later.
            QVERIFY2(endings->at[i] >= 200 - 60 && endings->at[i] < lastOnItsWay + 150,
                     qPrintable(QStringLiteral("#%1 ended after %2 ms").arg(i).arg(endings->at[i])));
        }
        // The waiting ones never left.
        QCOMPARE(peer.connectionCount(), longerBoundLast ? kAtOnce + 1 : kAtOnce);
        if (longerBoundLast) {
            const HttpResult &last = *endings->results[count - 1];
            QCOMPARE(last.error(), QStringLiteral("timed out after 400 ms without progress"));
            QVERIFY2(endings->at[count - 1] >= 200 + 400 - 60,
                     qPrintable(QStringLiteral("ended after %1 ms").arg(endings->at[count - 1])));
        }
    }

    // Five requests hang on a server that trickles a sixth one's body: the server is heard from,
    // so when the five time out, the request waiting behind them still leaves and is answered.
    // Six requests held by a server that answers nothing meanwhile keep none of these waiting.
    void onlyAServerHeardFromNothingEndsTheWaitingOnes()
    {
        Timings t;
        t.requestTimeout = milliseconds(300);
        ScopedTimings timings(t);
        SilentPeer silent;
        QVERIFY(silent.start());
        StandInBackend server;
        QVERIFY(server.start());
        sim::Reply trickle = sim::Reply::json(200, QByteArray("x"));
        trickle.declaredLength = 1024 * 1024;
        trickle.trickle = milliseconds(20);
        server.setReply("GET", kSlow, trickle);
        server.setReply("GET", kHang, sim::Reply::silent());
        server.setReply("GET", kQuick, sim::Reply::json(200, QByteArray("{}")));

        PlainHttpClient client;
        std::vector<QCoro::Task<HttpResult>> tasks;
        for (int i = 0; i < kAtOnce; ++i)
            tasks.push_back(client.send(requestTo(silent.baseUrl(), kHang)));
        tasks.push_back(client.send(requestTo(server.baseUrl(), kSlow), std::nullopt, 2 * 1024 * 1024));
        for (int i = 1; i < kAtOnce; ++i)
            tasks.push_back(client.send(requestTo(server.baseUrl(), kHang)));
        tasks.push_back(client.send(requestTo(server.baseUrl(), kQuick)));
        const auto endings = watchAll(std::move(tasks));
        QTRY_COMPARE(server.countOf("GET", kHang), kAtOnce - 1);
        QCOMPARE(endings->done, 0); // they left while the other server held six

        const std::optional<HttpResult> &behind = endings->results.back();
        QTRY_VERIFY_WITH_TIMEOUT(behind.has_value(), 5000);
        QVERIFY2(behind->ok() && behind->statusCode() == 200, qPrintable(behind->error()));
        for (int i = kAtOnce + 1; i < 2 * kAtOnce; ++i)
            QVERIFY(endings->results[i]->timedOut());
        QCOMPARE(server.countOf("GET", kQuick), 1);
        QTRY_COMPARE_WITH_TIMEOUT(endings->done, int(endings->results.size()), 5000);
        QCOMPARE(silent.connectionCount(), kAtOnce);
    }

    // A queued request is asked whether it may leave once a connection is free, and only then:
    // told no, it fails as dropped and the server never sees it.
    void aQueuedRequestLeavesOnlyIfItMay_data()
    {
        QTest::addColumn<bool>("mayLeave");
        QTest::newRow("may leave") << true;
        QTest::newRow("held back") << false;
    }
    void aQueuedRequestLeavesOnlyIfItMay()
    {
        QFETCH(bool, mayLeave);
        StandInBackend server;
        QVERIFY(server.start());
        sim::Reply slow = sim::Reply::json(200, QByteArray("{}"));
        slow.delay = milliseconds(100);
        server.setReply("GET", kSlow, slow);
        server.setReply("GET", kQuick, sim::Reply::json(200, QByteArray("{}")));

        PlainHttpClient client;
        std::vector<QCoro::Task<HttpResult>> tasks;
        for (int i = 0; i < kAtOnce; ++i)
            tasks.push_back(client.send(requestTo(server.baseUrl(), kSlow)));
        auto leash = std::make_shared<RequestLeash>();
        std::vector<int> inFlightWhenAsked;
        leash->mayLeave = [&] {
            inFlightWhenAsked.push_back(server.inFlight());
            return mayLeave;
        };
        const HttpResult queued =
            runTask(client.send(requestTo(server.baseUrl(), kQuick), std::nullopt, std::nullopt, PastTheCap::fails, leash));
        QCOMPARE(inFlightWhenAsked.size(), size_t(1));
        QVERIFY(inFlightWhenAsked.front() < kAtOnce);
        QCOMPARE(queued.ok(), mayLeave);
        QCOMPARE(queued.dropped(), !mayLeave);
        QVERIFY(!queued.timedOut());
        QCOMPARE(queued.cut(), HttpResult::Cut::none);
        QCOMPARE(server.countOf("GET", kQuick), mayLeave ? 1 : 0);
        for (QCoro::Task<HttpResult> &task : tasks)
            QVERIFY(runTask(std::move(task)).ok());
    }

    // Six requests hold every connection to a server that does not answer (or trickles a body
    // without end); a seventh and an eighth wait. A drop ends the one dropped at once, wherever
    // it is, and frees its place: the next in line leaves and is answered.
    void aDropEndsTheRequestAndFreesItsPlace_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("waiting") << "waiting" << false << false;
        QTest::newRow("on its way") << "on its way" << false << false;
        QTest::newRow("on its way, streamed") << "on its way" << false << true;
        QTest::newRow("reading its reply") << "on its way" << true << false;
        QTest::newRow("reading its reply, streamed") << "on its way" << true << true;
    }
    void aDropEndsTheRequestAndFreesItsPlace()
    {
        QFETCH(QString, where);
        QFETCH(bool, trickle);
        QFETCH(bool, streamed);
        Timings t;
        t.requestTimeout = milliseconds(5000); // only a drop ends anything here
        ScopedTimings timings(t);
        StandInBackend server;
        QVERIFY(server.start());
        sim::Reply blocking = sim::Reply::silent();
        if (trickle) {
            blocking = sim::Reply::json(200, QByteArray("x"));
            blocking.declaredLength = 1024 * 1024;
            blocking.trickle = milliseconds(20);
        }
        server.setReply("GET", kHang, blocking);
        server.setReply("GET", kQuick, sim::Reply::json(200, QByteArray("{}")));

        PlainHttpClient client;
        std::vector<std::shared_ptr<RequestLeash>> leashes;
        std::vector<QCoro::Task<HttpResult>> blockers;
        auto pieces = std::make_shared<int>(0);
        for (int i = 0; i < kAtOnce; ++i) {
            leashes.push_back(std::make_shared<RequestLeash>());
            const HttpRequest request = requestTo(server.baseUrl(), kHang);
            if (streamed && i == 0)
                blockers.push_back(client.stream(
                    request, counting(pieces),
                    t.requestTimeout, 2 * 1024 * 1024, leashes.back()));
            else
                blockers.push_back(client.send(request, std::nullopt, std::nullopt, PastTheCap::fails, leashes.back()));
        }
        auto seventhLeash = std::make_shared<RequestLeash>();
        QCoro::Task<HttpResult> seventh =
            client.send(requestTo(server.baseUrl(), kQuick), std::nullopt, std::nullopt, PastTheCap::fails, seventhLeash);
        QCoro::Task<HttpResult> eighth = client.send(requestTo(server.baseUrl(), kQuick));
        QTRY_COMPARE(server.countOf("GET", kHang), kAtOnce);
        if (trickle) {
            QTest::qWait(100); // bodies under way
            QVERIFY(!streamed || *pieces > 0);
        }

        QElapsedTimer clock;
        clock.start();
        if (where == "waiting") {
            seventhLeash->drop();
            const HttpResult dropped = runTask(std::move(seventh), milliseconds(2000));
            QVERIFY(dropped.dropped());
            QVERIFY(!dropped.ok() && !dropped.timedOut());
            QCOMPARE(server.countOf("GET", kQuick), 0); // it never left
            leashes.front()->drop(); // a place for the eighth
        } else {
            leashes.front()->drop();
            leashes.front()->drop(); // twice is once
            QVERIFY(runTask(std::move(seventh), milliseconds(2000)).ok());
        }
        QVERIFY(runTask(std::move(eighth), milliseconds(2000)).ok());
        const HttpResult first = runTask(std::move(blockers.front()), milliseconds(2000));
        QVERIFY2(first.dropped(), qPrintable(first.error()));
        QVERIFY(!first.timedOut());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        const int piecesAtDrop = *pieces;
        leashes.front()->drop(); // after its end: nothing happens
        QTest::qWait(100);
        QCOMPARE(*pieces, piecesAtDrop); // the sink heard nothing more
        QVERIFY(leashes.front()->isDropped());
        QCOMPARE(server.countOf("GET", kQuick), where == "waiting" ? 1 : 2);
    }

    // A leash dropped before the request is asked for sends nothing.
    void aDroppedLeashSendsNothing()
    {
        StandInBackend server;
        QVERIFY(server.start());
        PlainHttpClient client;
        auto leash = std::make_shared<RequestLeash>();
        leash->drop();
        const HttpResult result =
            runTask(client.send(requestTo(server.baseUrl(), kQuick), std::nullopt, std::nullopt, PastTheCap::fails, leash));
        QVERIFY(result.dropped());
        QCOMPARE(server.requests().size(), 0);
    }

    // The client going away ends every exchange, those on their way and those waiting alike,
    // and the waiting ones resume from the event loop, after the client is gone.
    void closingTheClientEndsTheWaitingOnes()
    {
        SilentPeer peer;
        QVERIFY(peer.start());
        auto client = std::make_unique<PlainHttpClient>();
        constexpr int kCount = kAtOnce + 2;
        std::vector<QCoro::Task<HttpResult>> tasks;
        for (int i = 0; i < kCount; ++i)
            tasks.push_back(client->send(requestTo(peer.baseUrl(), kHang)));
        const auto endings = watchAll(std::move(tasks));
        QTRY_COMPARE(peer.connectionCount(), kAtOnce);
        client.reset();
        QCOMPARE(endings->done, 0);
        QTRY_COMPARE_WITH_TIMEOUT(endings->done, kCount, 2000);
        for (const std::optional<HttpResult> &result : endings->results)
            QCOMPARE(result->error(), QStringLiteral("HTTP client closed"));
    }
};

QTEST_MAIN(TstPlainHttpQueue)
#include "tst_plain_http_queue.moc"
