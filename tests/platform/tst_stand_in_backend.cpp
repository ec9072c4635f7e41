// The test peers themselves: later network tests rely on their scripting and recording, and on
// the simulation answering whatever is not scripted.
#include "backend_sim/accounts.h"
#include "run_task.h"
#include "stand_in_backend.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace quorvel::test;

namespace {
// What is kept of a reply once the reply itself is gone. The status stays 0 when no HTTP status
// line arrived, so 0 together with an error means the request ended without an answer.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Sends one request and ends when the reply finishes, well or not. The arguments are taken by
// value because the coroutine outlives the call's temporaries while it is suspended; `nam` is only
// pointed to and must outlive the task.
QCoro::Task<Answer> send(QNetworkAccessManager *nam, QByteArray method, QUrl url, QByteArray body, int timeoutMs,
                         QByteArray bearer = QByteArray())
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Test", "yes");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    // Ends a request on which no bytes move for this long; without it, awaiting a peer that never
    // answers would not return.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = nam->sendCustomRequest(request, method, body);
    co_await reply;
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->error()};
    // Deferred, since the coroutine may be resumed from within the reply's own signal; the answer
    // above already holds its own copies.
    reply->deleteLater();
    co_return a;
}
} // namespace

class TstStandInBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scriptsAndRecords()
    {
        StandInBackend backend;
        QVERIFY(backend.start());
        QNetworkAccessManager nam;
        backend.setReply("GET", QStringLiteral("/api/events"), ScriptedReply::json(200, QByteArray("[1]")));
        // Queued after the lasting reply is set, yet served before it and only once: the two GETs
        // below get 503, then 200.
        backend.queueReply("GET", QStringLiteral("/api/events"), ScriptedReply::json(503, QByteArray("{}")));
        backend.setHandler("POST", QStringLiteral("/api/reports/*"),
                           [](const RecordedRequest &r) { return ScriptedReply::json(201, r.body); });

        QUrl events = backend.baseUrl();
        events.setPath(QStringLiteral("/api/events"));
        // The routes above name no query, so this also checks that a query does not keep a request
        // from matching.
        events.setQuery(QStringLiteral("season=2026"));
        QCOMPARE(runTask(send(&nam, "GET", events, {}, 5000)).status, 503);
        QCOMPARE(runTask(send(&nam, "GET", events, {}, 5000)).status, 200);

        QUrl report = backend.baseUrl();
        // Strict mode keeps %2F as an escaped slash; the default mode would take the percent sign
        // literally and send %252F.
        report.setPath(QStringLiteral("/api/reports/match%2Fx"), QUrl::StrictMode);
        const Answer echoed = runTask(send(&nam, "POST", report, "{\"a\":1}", 5000));
        QCOMPARE(echoed.status, 201);
        QCOMPARE(echoed.body, QByteArray("{\"a\":1}"));

        QUrl missing = backend.baseUrl();
        missing.setPath(QStringLiteral("/nothing"));
        QCOMPARE(runTask(send(&nam, "GET", missing, {}, 5000)).status, 404);

        // Two GETs of the events, the report at index 2 and the unscripted path: a request
        // answered 404 is recorded too.
        QCOMPARE(backend.requests().size(), 4);
        const RecordedRequest first = backend.requests().first();
        QCOMPARE(first.query.queryItemValue(QStringLiteral("season")), QStringLiteral("2026"));
        QCOMPARE(first.header("x-test"), QByteArray("yes"));
        QCOMPARE(backend.requests().at(2).path, QStringLiteral("/api/reports/match%2Fx"));
        QCOMPARE(backend.requests().at(2).body, QByteArray("{\"a\":1}"));
    }

    // The simulation answers what no script covers; a script takes a route over and gives it back.
    void scriptsSitInFrontOfTheSimulation()
    {
        StandInBackend backend;
        QVERIFY(backend.start());
        QNetworkAccessManager nam;
        backend.sim().accounts().addAccount(QStringLiteral("u1"), QStringLiteral("ann"), QString(),
                                            QStringLiteral("pw"), QStringLiteral("Ann"));
        const QByteArray token = backend.sim().accounts().openSession(QStringLiteral("u1")).first.toLatin1();
        QUrl sync = backend.baseUrl();
        sync.setPath(QStringLiteral("/api/auth/sync"));
        // With no bearer given, no Authorization header is sent at all.
        const auto status = [&](const QByteArray &bearer = QByteArray()) {
            return runTask(send(&nam, "GET", sync, {}, 5000, bearer));
        };

        const Answer fromState = status(token);
        QCOMPARE(fromState.status, 200);
        QCOMPARE(QJsonDocument::fromJson(fromState.body).object().value("role").toString(), QStringLiteral("viewer"));
        QCOMPARE(status().body, QByteArray("{\"detail\":\"Not authenticated\"}"));

        backend.setReply("GET", QStringLiteral("/api/auth/sync"), ScriptedReply::json(503, QByteArray("{}")));
        // Used up by one request, and not by the one the exact route answers: hence 503, 502 once
        // that route is cleared, then 200.
        backend.queueReply("GET", QStringLiteral("/api/auth/*"), ScriptedReply::json(502, QByteArray("{}")));
        QCOMPARE(status(token).status, 503); // the exact route first
        backend.clearReply("GET", QStringLiteral("/api/auth/sync"));
        QCOMPARE(status(token).status, 502); // then the one above it
        QCOMPARE(status(token).status, 200); // then the state again
        // Two requests before the scripts and three after: those the simulation answered count as
        // well.
        QCOMPARE(backend.countOf("GET", QStringLiteral("/api/auth/sync")), 5);
    }

    // The peer takes the connection but sends nothing, so the 200 ms limit ends the request. The
    // connection count tells this from a connection that was never made, which would also give
    // status 0 and an error.
    void silentPeersTimeOut()
    {
        SilentPeer peer;
        QVERIFY(peer.start());
        QNetworkAccessManager nam;
        const Answer a = runTask(send(&nam, "GET", peer.baseUrl(), {}, 200));
        QCOMPARE(a.status, 0);
        QVERIFY(a.error != QNetworkReply::NoError);
        QCOMPARE(peer.connectionCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TstStandInBackend)
#include "tst_stand_in_backend.moc"
