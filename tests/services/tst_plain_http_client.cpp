// Every exchange is bounded: no progress for the bound, four times the bound in all, or a reply
// over the cap ends it, against peers that trickle or stream without end. The cap counts what is
// really held, however the body comes, so the memory stays bounded too.
#include "services/plain_http_client.h"

#include "hostile_peer.h"
#include "log_capture.h"
#include "platform/timings.h"
#include "run_task.h"
#include "services/auth_service.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_backend.h"
#include "stand_in_content.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;
using std::chrono::milliseconds;

namespace {

const QString kPath = QStringLiteral("/api/reports/match");
constexpr qint64 kMiB = 1024 * 1024;
// What an exchange cut at the cap of 64 MiB may add to the peak memory, all told.
constexpr qint64 kMostGrowth = 100'000'000;
// What a peer may stream past the cap before the exchange stops it: Qt's small read-ahead, the
// kernel's socket buffers of both ends (the receiving one grows up to tcp_rmem's largest size, 32
// MiB on common systems), what it writes before it sees the connection close.
constexpr qint64 kMostPastTheCap = 48 * kMiB;

// Both bounds of an exchange cut at the cap: the memory, and what the peer got to send.
void checkHeldTheCap(const HostilePeer &peer, qint64 grown)
{
    const qint64 cap = Timings::current().replyCapBytes;
    QVERIFY2(peer.bytesStreamed() < cap + kMostPastTheCap,
             qPrintable(QStringLiteral("%1 MiB streamed").arg(peer.bytesStreamed() / kMiB)));
    if (residentSizeIsMeaningful())
        QVERIFY2(grown < kMostGrowth, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown / kMiB)));
}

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

    // Peers that stream a body without end, each way a body can come, from a thread of their own
    // (as fast as loopback takes it, whatever this thread is doing): the exchange fails as
    // "reply too large" (not by a time-out), the memory grows by about the cap and no more, and
    // the next exchange with the same peer works. A peer on this thread can write only while the
    // client reads, so it never gets ahead of it and hides how much Qt buffers meanwhile.
    void endlessBodiesStopAtTheCap_data()
    {
        using B = HostilePeer::Behaviour;
        QTest::addColumn<QList<B>>("behaviours");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("announced length") << QList{B::announcedHuge, B::json} << QByteArray("GET");
        QTest::newRow("chunked") << QList{B::chunkedEndless, B::json} << QByteArray("GET");
        QTest::newRow("until close") << QList{B::untilCloseEndless, B::json} << QByteArray("GET");
        // With a body, as sign-in, renewal and the posts send: Qt starts those a turn later.
        QTest::newRow("chunked, posted") << QList{B::chunkedEndless, B::json} << QByteArray("POST");
        QTest::newRow("until close, posted") << QList{B::untilCloseEndless, B::json} << QByteArray("POST");
        // Qt starts the request afresh at the new address.
        QTest::newRow("chunked after a redirect") << QList{B::redirect, B::chunkedEndless, B::json} << QByteArray("GET");
    }
    void endlessBodiesStopAtTheCap()
    {
        QFETCH(QList<HostilePeer::Behaviour>, behaviours);
        QFETCH(QByteArray, method);
        ScopedTimings timings(Timings{}); // the production bounds and cap
        HostilePeer peer(behaviours);
        QVERIFY(peer.start());
        PeerThread apart(peer);
        HttpRequest request;
        request.method = method;
        request.url = peer.baseUrl().resolved(QUrl(kPath));
        if (method == "POST") {
            request.body = R"({"report":1})";
            request.setHeader("Content-Type", "application/json");
        }

        PlainHttpClient client;
        const qint64 grown = peakGrowthWithStall(peer, [&] {
            const HttpResult cut = runTask(client.send(request), milliseconds(60000));
            QVERIFY(!cut.ok());
            QCOMPARE(cut.error(), QStringLiteral("reply too large"));
            QVERIFY(!cut.timedOut());
        });
        // Before the limit reached Qt's network thread in time, it held gigabytes first.
        checkHeldTheCap(peer, grown);
        if (QTest::currentTestFailed())
            return;

        const HttpResult next = runTask(client.send(request), milliseconds(10000));
        QVERIFY2(next.ok(), qPrintable(next.error()));
        QCOMPARE(next.response().body, QByteArray(R"({"ok":true})"));
    }

    // The callers over the client, each as it sends (sign-in and renewal by the sign-in service's
    // own client; the report pull, the account sync with a name and a report's post through the
    // authenticated client), against both endless bodies: each fails, and none holds more than
    // the cap.
    void everyCallerHoldsTheCap_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<HostilePeer::Behaviour>("behaviour");
        for (const char *call : {"sign-in", "renewal", "report pull", "account sync with a name", "report post"}) {
            QTest::addRow("%s, chunked", call) << QString::fromLatin1(call) << HostilePeer::Behaviour::chunkedEndless;
            QTest::addRow("%s, until close", call)
                << QString::fromLatin1(call) << HostilePeer::Behaviour::untilCloseEndless;
        }
    }
    void everyCallerHoldsTheCap()
    {
        QFETCH(QString, call);
        QFETCH(HostilePeer::Behaviour, behaviour);
        ScopedTimings timings(Timings{});
        AuthWorld w;
        w.seedTokens(QStringLiteral("u1"));
        SyncService sync(w.auth);
        HostilePeer peer({behaviour});
        QVERIFY(peer.start());
        PeerThread apart(peer);
        ScopedApiBase base(peer.baseUrl());
        LogCapture log;
        const milliseconds bound(60000);

        const qint64 grown = peakGrowthWithStall(peer, [&] {
            if (call == "sign-in")
                QCOMPARE(runTask(w.auth.login("ann", "secret-password"), bound).type, AuthResultType::networkError);
            else if (call == "renewal")
                QVERIFY(!runTask(w.auth.renewFor(w.auth.sessionWork()), bound));
            else if (call == "report pull")
                QVERIFY(!runTask(sync.fetchMatchReports(w.auth.sessionWork(), QStringLiteral("2026casj")), bound));
            else if (call == "account sync with a name")
                QVERIFY(!runTask(sync.authSync(w.auth.sessionWork(), QStringLiteral("ann")), bound));
            else
                QVERIFY(!runTask(sync.submitMatchReport(w.auth.sessionWork(), QJsonObject{{"id", "r1"}}), bound));
        });
        if (call == "sign-in" || call == "renewal")
            QVERIFY2(log.contains("network error: reply too large"), qPrintable(log.lines().join('\n')));
        else
            QCOMPARE(sync.lastCut(), HttpResult::Cut::tooLarge);
        checkHeldTheCap(peer, grown);
    }

    // A sync run's two report pulls against a peer that streams both without end: they do not
    // hold a capped body each at once, so the run as a whole stays within the bound of one.
    void bothPullsTogetherHoldOneCap_data()
    {
        QTest::addColumn<HostilePeer::Behaviour>("behaviour");
        QTest::newRow("chunked") << HostilePeer::Behaviour::chunkedEndless;
        QTest::newRow("until close") << HostilePeer::Behaviour::untilCloseEndless;
    }
    void bothPullsTogetherHoldOneCap()
    {
        QFETCH(HostilePeer::Behaviour, behaviour);
        ScopedTimings timings(Timings{});
        AuthWorld w;
        w.seedTokens(QStringLiteral("u1"));
        SyncService sync(w.auth);
        HostilePeer peer({behaviour});
        QVERIFY(peer.start());
        PeerThread apart(peer);
        ScopedApiBase base(peer.baseUrl());
        const qint64 grown = peakGrowthWithStall(peer, [&] {
            const ReportSyncResult result =
                runTask(sync.pullReports(w.auth.sessionWork(), QStringLiteral("2026casj")), milliseconds(120000));
            QVERIFY(!result.matchReports && !result.pitReports);
        });
        QCOMPARE(peer.connections(), 2);
        QCOMPARE(sync.lastCut(), HttpResult::Cut::tooLarge);
        QVERIFY2(peer.bytesStreamed() < 2 * (Timings{}.replyCapBytes + kMostPastTheCap),
                 qPrintable(QStringLiteral("%1 MiB streamed").arg(peer.bytesStreamed() / kMiB)));
        if (residentSizeIsMeaningful())
            QVERIFY2(grown < kMostGrowth, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown / kMiB)));
    }

    // Several exchanges of one client at once (a delete-all's slice, a page of pictures) against
    // a peer that streams every body without end: together they hold about one capped body, not
    // one each, and each still ends as "reply too large", not by a time-out.
    void exchangesAtOnceHoldOneCap()
    {
        constexpr int kAtOnce = 4;
        ScopedTimings timings(Timings{});
        HostilePeer peer({HostilePeer::Behaviour::chunkedEndless});
        QVERIFY(peer.start());
        PeerThread apart(peer);
        HttpRequest request;
        request.url = peer.baseUrl().resolved(QUrl(kPath));
        PlainHttpClient client;
        const qint64 grown = peakGrowthWithStall(
            peer,
            [&] {
                std::vector<QCoro::Task<HttpResult>> sends;
                for (int i = 0; i < kAtOnce; ++i)
                    sends.push_back(client.send(request));
                for (QCoro::Task<HttpResult> &send : sends)
                    QCOMPARE(runTask(std::move(send), milliseconds(60000)).error(), QStringLiteral("reply too large"));
            },
            2);
        QCOMPARE(peer.connections(), kAtOnce);
        if (residentSizeIsMeaningful())
            QVERIFY2(grown < kMostGrowth, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown / kMiB)));
    }

    // A deletion's reply body is never read but for a refusal's detail: past a small cap it is
    // dropped and the deletion counts by its status (as a delete-all and the outbox read it),
    // however the body comes, and no reply counts as cut against a sync run.
    void aDeletionPastItsSmallCapCountsByItsStatus_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("announced, 200") << "announced" << 200;
        QTest::newRow("announced, 404") << "announced" << 404;
        QTest::newRow("chunked without end") << "chunked" << 200;
        QTest::newRow("until close without end") << "until close" << 200;
    }
    void aDeletionPastItsSmallCapCountsByItsStatus()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        ScopedTimings timings(Timings{});
        AuthWorld w;
        w.seedTokens(QStringLiteral("u1"));
        SyncService sync(w.auth);
        std::optional<HostilePeer> peer;
        std::optional<PeerThread> apart;
        std::optional<ScopedApiBase> base;
        if (body == "announced") {
            for (const char *kind : {"match", "pit"})
                w.backend.setReply("DELETE", QStringLiteral("/api/reports/%1/r1").arg(kind),
                                   sim::Reply::json(status, QByteArray(256 * 1024, ' ') + "{}"));
        } else {
            peer.emplace(QList{body == "chunked" ? HostilePeer::Behaviour::chunkedEndless
                                                 : HostilePeer::Behaviour::untilCloseEndless});
            QVERIFY(peer->start());
            apart.emplace(*peer);
            base.emplace(peer->baseUrl());
        }

        QCOMPARE(runTask(sync.deleteMatchReport(w.auth.sessionWork(), QStringLiteral("r1")), milliseconds(20000)),
                 std::optional<int>(status));
        const ReportOpResult op =
            runTask(sync.sendReportOp(w.auth.sessionWork(),
                                      PendingReportOp{ReportKind::pit, ReportChange::remove, QStringLiteral("r1"), {}}),
                    milliseconds(20000));
        QCOMPARE(op.statusCode, std::optional<int>(status));
        QCOMPARE(op.accepted, status == 200);
        QCOMPARE(sync.repliesReceived(), quint64(2));
        QCOMPARE(sync.repliesCut(), quint64(0));
    }

    // A sound server that announces no length, with bodies past the allowance: the pull that
    // waits its turn reads its whole body once the other is done, however much waited meanwhile.
    void pullsWithoutALengthBothArrive()
    {
        Timings t;
        t.replyCapBytes = 4 * kMiB; // an allowance of 512 KiB
        ScopedTimings timings(t);
        AuthWorld w;
        w.seedTokens(QStringLiteral("u1"));
        SyncService sync(w.auth);
        QJsonArray reports;
        for (int i = 0; i < 6000; ++i)
            reports.append(QJsonObject{{"report_id", QStringLiteral("r-%1").arg(i)},
                                       {"data", QJsonObject{{"notes", QString(200, QLatin1Char('n'))}}}});
        const QByteArray body = QJsonDocument(QJsonObject{{"reports", reports}}).toJson(QJsonDocument::Compact);
        QByteArray chunked;
        for (qsizetype at = 0; at < body.size(); at += 65536) {
            const QByteArray piece = body.mid(at, 65536);
            chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        RawResponder peer;
        QVERIFY(peer.start());
        peer.setResponse("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                         "Connection: close\r\n\r\n" + chunked + "0\r\n\r\n",
                         false);
        QVERIFY(body.size() > 1024 * 1024);
        ScopedApiBase base(QUrl(peer.url(QString())));
        const ReportSyncResult result =
            runTask(sync.pullReports(w.auth.sessionWork(), QStringLiteral("2026casj")), milliseconds(20000));
        QCOMPARE(peer.connectionCount(), 2);
        QVERIFY(result.matchReports && result.pitReports);
        QCOMPARE(result.matchReports->size(), 6000);
        QCOMPARE(result.pitReports->size(), 6000);
        QCOMPARE(result.pitReports->last().value("report_id").toString(), QStringLiteral("r-5999"));
    }

    // The wait for a share of the budget is part of a pull's time in all: against a server that
    // trickles both lists, each announced at the cap, once both have read a few allowances only
    // one may go on (both could not still grow to the cap), so one pull reads until its deadline
    // while the other waits, and the waiting one still ends at four times the bound from its
    // start, not four times more after its wait.
    void aWaitForTheBudgetCountsInTheDeadline()
    {
        Timings t;
        t.requestTimeout = milliseconds(250);
        t.replyCapBytes = 64 * 1024; // an allowance of 8 KiB
        ScopedTimings timings(t);
        AuthWorld w;
        w.seedTokens(QStringLiteral("u1"));
        SyncService sync(w.auth);
        sim::Reply slow = sim::Reply::json(200, QByteArray(R"({"reports":[)"));
        slow.declaredLength = t.replyCapBytes;
        slow.trickle = milliseconds(50);
        slow.trickleBytes = 2048; // progress well within the bound, the body far from whole by the deadline
        for (const QString &path : {QStringLiteral("/api/reports/match"), QStringLiteral("/api/reports/pit")})
            w.backend.setReply("GET", path, slow);

        QElapsedTimer clock;
        clock.start();
        const ReportSyncResult result =
            runTask(sync.pullReports(w.auth.sessionWork(), QStringLiteral("2026casj")), milliseconds(10000));
        const qint64 took = clock.elapsed();
        QVERIFY(!result.matchReports && !result.pitReports);
        QCOMPARE(sync.repliesCut(), quint64(2));
        QCOMPARE(sync.lastCut(), HttpResult::Cut::tooLong);
        // 1,000 ms in all for both; a wait outside the deadline makes it about 2,000.
        QVERIFY2(took >= 900 && took < 1500, qPrintable(QString::number(took)));
    }

    // A share grows with what has arrived, not with what a head announces: a pull whose server
    // announces most of the cap and trickles it holds an allowance or so, and a list larger than
    // what Qt reads ahead, answered at once, is read whole beside it, long before the trickle's
    // deadline (the list asked first, so its own deadline would come before that one's).
    void aListBesideATrickleWithALargeLengthArrivesWhole()
    {
        Timings t;
        // Room under load for the list's late head (below) within the idle bound.
        t.requestTimeout = milliseconds(700);
        t.replyCapBytes = 4 * kMiB; // an allowance of 512 KiB, a budget of 4.5 MiB
        ScopedTimings timings(t);
        AuthWorld w;
        w.seedTokens(QStringLiteral("u1"));
        SyncService sync(w.auth);
        sim::Reply trickle = sim::Reply::json(200, QByteArray(R"({"reports":[)"));
        trickle.declaredLength = t.replyCapBytes / 64 * 60;
        trickle.trickle = milliseconds(40);
        trickle.trickleBytes = 64;
        w.backend.setReply("GET", QStringLiteral("/api/reports/match"), trickle);
        QJsonArray reports;
        for (int i = 0; i < 6000; ++i)
            reports.append(QJsonObject{{"report_id", QStringLiteral("p-%1").arg(i)},
                                       {"data", QJsonObject{{"notes", QString(180, QLatin1Char('n'))}}}});
        sim::Reply list = sim::Reply::json(200, QJsonObject{{"reports", reports}});
        QVERIFY(list.body.size() > kMiB && list.body.size() < 2 * kMiB);
        list.delay = milliseconds(250); // its head comes after the trickle's, within the idle bound
        w.backend.setReply("GET", QStringLiteral("/api/reports/pit"), list);

        QCoro::Task<std::optional<QList<QJsonObject>>> pitPull =
            sync.fetchPitReports(w.auth.sessionWork(), QStringLiteral("2026casj"));
        QTRY_COMPARE(w.backend.countOf("GET", QStringLiteral("/api/reports/pit")), 1);
        QCoro::Task<std::optional<QList<QJsonObject>>> matchPull =
            sync.fetchMatchReports(w.auth.sessionWork(), QStringLiteral("2026casj"));
        QTRY_COMPARE(w.backend.countOf("GET", QStringLiteral("/api/reports/match")), 1);
        const std::optional<QList<QJsonObject>> pits = runTask(std::move(pitPull), milliseconds(10000));
        QVERIFY(pits);
        QCOMPARE(pits->size(), 6000);
        QCOMPARE(pits->last().value("report_id").toString(), QStringLiteral("p-5999"));
        QVERIFY(!runTask(std::move(matchPull), milliseconds(10000)));
        QCOMPARE(sync.repliesCut(), quint64(1));
        QCOMPARE(sync.lastCut(), HttpResult::Cut::tooLong);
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
