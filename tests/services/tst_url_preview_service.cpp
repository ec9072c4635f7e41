// Link previews and guarded fetches against pages on the stand-in (the tests admit 127.0.0.1;
// production admits no address of this machine): what is read, what is remembered, what is
// shared, and what is never sent or followed.
#include "services/url_preview_service.h"

#include "hostile_peer.h"
#include "run_task.h"
#include "services/guarded_fetch.h"
#include "services/remote_image_loader.h"
#include "stand_in_pages.h"
#include "test_clock.h"

#include <QTcpServer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Admits exactly 127.0.0.1. Other loopback addresses stay refused, which
// redirectsAreCheckedHopByHop relies on when it redirects to 127.0.0.2.
AddressPolicy standInOnly() { return AddressPolicy::admittingForTests({QHostAddress(QHostAddress::LocalHost)}); }

struct PageWorld {
    ScopedTestClock clock;
    StandInBackend backend;
    PageWorld()
    {
        // QVERIFY would only return from the constructor and let the test go on without a server,
        // so the program is stopped instead.
        if (!backend.start())
            qFatal("the stand-in did not start");
        installStandInPages(backend);
    }
    int hits(const QString &path) { return backend.countOf("GET", path); }
};

// Runs the service's task to its end and hands back the answer; no value means that there is no
// preview.
std::optional<UrlPreviewData> fetch(UrlPreviewService &service, const QString &address)
{
    return runTask(service.fetch(address));
}

} // namespace

class TstUrlPreviewService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPageGivesItsDecodedPreview()
    {
        PageWorld w;
        UrlPreviewService service(standInOnly());
        // The blanks around the address have to be trimmed before it is read as a URL.
        const std::optional<UrlPreviewData> preview = fetch(service, "  " + pageUrl(w.backend, "article") + " ");
        QVERIFY(preview);
        QCOMPARE(preview->title, std::optional<QString>("Tom & Jerry"));
        // The b tags are expected as plain characters, so whoever shows the description must treat
        // it as text and not as HTML.
        QCOMPARE(preview->description, std::optional<QString>("<b>Cat</b> and mouse"));
        QCOMPARE(preview->imageUrl, std::optional<QString>(imageUrl(w.backend, "a.png")));
        QCOMPARE(preview->siteName, std::optional<QString>("Cartoons"));
        QCOMPARE(preview->host, QString("127.0.0.1"));
        const RecordedRequest request = w.backend.requestsTo("GET", "/pages/article").constFirst();
        QCOMPARE(request.header("user-agent"), QByteArray("Quorvel-ChatPreview/1.0"));
        QVERIFY(request.header("accept").startsWith("text/html,application/xhtml+xml"));
        // A foreign page must not be shown the user's sign-in.
        QVERIFY(!request.hasHeader("authorization"));

        // Remembered for 30 minutes.
        QVERIFY(fetch(service, pageUrl(w.backend, "article")));
        // At 29 minutes the stored answer still serves, so the count stays at 1. One more minute
        // makes exactly 30, which already counts as expired. The read at 29 minutes did not
        // prolong the entry, or the last fetch would not have reached the page.
        w.clock->advanceMs(29 * 60 * 1000);
        QVERIFY(fetch(service, pageUrl(w.backend, "article")));
        QCOMPARE(w.hits("/pages/article"), 1);
        w.clock->advanceMs(60 * 1000);
        QVERIFY(fetch(service, pageUrl(w.backend, "article")));
        QCOMPARE(w.hits("/pages/article"), 2);
    }

    void missesAreRememberedForTenMinutes_data()
    {
        // Three ways to end without a preview: an error status, a page that offers no more than a
        // site name, and a reply that is not HTML. They are remembered alike.
        QTest::addColumn<QString>("page");
        QTest::newRow("404") << "missing";
        QTest::newRow("site name only") << "site-only";
        QTest::newRow("not HTML") << "plain";
    }
    void missesAreRememberedForTenMinutes()
    {
        QFETCH(QString, page);
        PageWorld w;
        UrlPreviewService service(standInOnly());
        QVERIFY(!fetch(service, pageUrl(w.backend, page)));
        // Still remembered at 9 minutes; the further minute reaches exactly 10 and the page is
        // asked again.
        w.clock->advanceMs(9 * 60 * 1000);
        QVERIFY(!fetch(service, pageUrl(w.backend, page)));
        QCOMPARE(w.hits("/pages/" + page), 1);
        w.clock->advanceMs(60 * 1000);
        QVERIFY(!fetch(service, pageUrl(w.backend, page)));
        QCOMPARE(w.hits("/pages/" + page), 2);
    }

    void askersOfOneAddressShareOneRequest()
    {
        PageWorld w;
        // The delay keeps the first request open while the second asker arrives; a quick reply
        // could be served from memory and hide a missing share.
        w.backend.setHandler("GET", "/pages/slow", [](const RecordedRequest &) {
            ScriptedReply r = ScriptedReply::text(200, "<title>Slow</title>", "text/html");
            r.delay = std::chrono::milliseconds(150);
            return r;
        });
        UrlPreviewService service(standInOnly());
        QList<std::optional<UrlPreviewData>> answers;
        // Both fetches are started without waiting in between. With runTask the first would be
        // over before the second began, and the test would check the memory instead.
        for (int i = 0; i < 2; ++i)
            QCoro::connect(service.fetch(pageUrl(w.backend, "slow")), &service,
                           [&answers](std::optional<UrlPreviewData> answer) { answers.append(answer); });
        QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }, 5000));
        QCOMPARE(answers.at(0)->title, std::optional<QString>("Slow"));
        QCOMPARE(answers.at(1)->title, std::optional<QString>("Slow"));
        QCOMPARE(w.hits("/pages/slow"), 1);
        // The service's own count agrees with the server's, so no second fetch was begun and then
        // dropped.
        QCOMPARE(service.fetchesStarted(), 1);
    }

    void addressesThatAreNotWebPagesAskNothing()
    {
        PageWorld w;
        UrlPreviewService service(standInOnly());
        // Two other schemes, an empty string and a host without a scheme. The last is not
        // completed to a web address.
        for (const char *address : {"ftp://127.0.0.1/f", "mailto:a@example.org", "", "WWW.example.org"})
            QVERIFY(!fetch(service, QLatin1String(address)));
        QCOMPARE(service.fetchesStarted(), 0);
        QVERIFY(w.backend.requests().isEmpty());
    }

    void productionRefusesThisMachineWithoutAsking()
    {
        PageWorld w;
        UrlPreviewService service; // the production policy
        QVERIFY(!fetch(service, pageUrl(w.backend, "article")));
        // The name is refused as well as the literal address, so the check cannot rest on how the
        // address is spelt.
        QVERIFY(!fetch(service, "http://localhost:" + QString::number(w.backend.baseUrl().port()) + "/pages/article"));
        QVERIFY(w.backend.requests().isEmpty());
        // Pictures go through a loader of their own, so its default policy is checked separately.
        RemoteImageLoader images;
        QVERIFY(!runTask(images.load(imageUrl(w.backend, "a.png"), MediaOrigin::web)));
        QVERIFY(w.backend.requests().isEmpty());
    }

    void readingStopsAtTheCap()
    {
        PageWorld w;
        GuardedFetcher fetcher(standInOnly());
        GuardedFetchOptions options;
        const GuardedFetchResult page = runTask(fetcher.get(QUrl(pageUrl(w.backend, "big")), options));
        QVERIFY2(page.ok, qPrintable(page.error));
        QVERIFY(page.truncated);
        // 256 * 1024 is 262144 bytes. The body ends exactly at the cap and the result is still ok,
        // with truncated telling the caller that the rest is missing.
        QCOMPARE(page.body.size(), 256 * 1024);
        // The head still makes a preview.
        UrlPreviewService service(standInOnly());
        // The title stands within the part that was read, so a cut page is still good for a
        // preview.
        QCOMPARE(fetch(service, pageUrl(w.backend, "big"))->title, std::optional<QString>("Big page"));

        // A picture over 20 MB is refused outright.
        RemoteImageLoader images(standInOnly());
        QVERIFY(!runTask(images.load(imageUrl(w.backend, "huge.png"), MediaOrigin::web)));
        // The same loader and host deliver a small picture, so the refusal above is due to the
        // size and not to the address.
        QCOMPARE(runTask(images.load(imageUrl(w.backend, "a.png"), MediaOrigin::web)), std::optional<QByteArray>(samplePng()));
    }

    // A page or picture whose body never ends, from a peer as fast as loopback goes: the fetch
    // stops at its cap, the head of a page kept, a picture refused, and the memory barely grows.
    void endlessBodiesHoldTheCap_data()
    {
        // The second column sets the option and is also the expected outcome: a cut body is a
        // success when it may be kept and an error when it may not.
        QTest::addColumn<HostilePeer::Behaviour>("behaviour");
        QTest::addColumn<bool>("keepTruncated");
        QTest::newRow("page, chunked") << HostilePeer::Behaviour::chunkedEndless << true;
        QTest::newRow("picture, until close") << HostilePeer::Behaviour::untilCloseEndless << false;
    }
    void endlessBodiesHoldTheCap()
    {
        QFETCH(HostilePeer::Behaviour, behaviour);
        QFETCH(bool, keepTruncated);
        HostilePeer peer({behaviour});
        QVERIFY(peer.start());
        PeerThread apart(peer);
        GuardedFetcher fetcher(standInOnly());
        GuardedFetchOptions options;
        options.keepTruncated = keepTruncated;
        GuardedFetchResult result;
        // The fetch runs inside this call, because the growth can only be measured around it; its
        // result comes out through the captured variable.
        const qint64 grown =
            peakGrowthWithStall(peer, [&] { result = runTask(fetcher.get(peer.baseUrl().resolved(QUrl("/p")), options)); });
        QCOMPARE(result.ok, keepTruncated);
        if (keepTruncated)
            QCOMPARE(result.body.size(), options.maxBytes);
        else
            QCOMPARE(result.error, QStringLiteral("reply too large"));
        // The bound is skipped where the measured size says nothing. 16 MiB is 64 times the 256
        // KiB page cap, which leaves room for buffers but not for a body that keeps piling up.
        if (residentSizeIsMeaningful())
            QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
    }

    void cookiesAreNeitherKeptNorSent()
    {
        PageWorld w;
        UrlPreviewService service(standInOnly());
        // The cookie page has to come first and through the same service, or there would be
        // nothing to send along with the second request.
        QVERIFY(fetch(service, pageUrl(w.backend, "cookie")));
        QVERIFY(fetch(service, pageUrl(w.backend, "article")));
        QVERIFY(!w.backend.requestsTo("GET", "/pages/article").constFirst().hasHeader("cookie"));
    }

    void redirectsAreCheckedHopByHop()
    {
        PageWorld w;
        // Something listens on 127.0.0.2: a followed redirect would reach it.
        QTcpServer other;
        // Port 0 lets the system pick a free port, which is then written into the redirect.
        QVERIFY(other.listen(QHostAddress("127.0.0.2"), 0));
        int connections = 0;
        connect(&other, &QTcpServer::newConnection, &other, [&] { ++connections; });

        GuardedFetcher fetcher(standInOnly());
        setRedirect(w.backend, QStringLiteral("http://127.0.0.2:%1/pages/article").arg(other.serverPort()));
        // The first hop is admitted and answers; it is the target of its redirect that gets
        // refused, so the policy has to be applied again for each new address.
        GuardedFetchResult refused = runTask(fetcher.get(QUrl(pageUrl(w.backend, "redirect")), GuardedFetchOptions()));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.error, QString("address refused"));
        // Runs the event loop for a moment, since a connection is reported only from there.
        // Without it the count would be 0 whatever happened.
        QTest::qWait(20);
        QCOMPARE(connections, 0);

        // A relative redirect to an admitted address is followed.
        setRedirect(w.backend, QStringLiteral("/pages/titled"));
        const GuardedFetchResult followed =
            runTask(fetcher.get(QUrl(pageUrl(w.backend, "redirect")), GuardedFetchOptions()));
        QVERIFY(followed.ok);
        QCOMPARE(followed.status, 200);
        // The result names the address the reply really came from, not the one asked for.
        QCOMPARE(followed.finalUrl.path(), QString("/pages/titled"));

        // A loop ends after five redirects.
        setRedirect(w.backend, QStringLiteral("/pages/redirect"));
        const GuardedFetchResult loop = runTask(fetcher.get(QUrl(pageUrl(w.backend, "redirect")), GuardedFetchOptions()));
        QCOMPARE(loop.error, QString("too many redirects"));
        // One hit from the refused redirect, one from the followed one, and six from the loop: the
        // first request plus the five redirects allowed. That makes 8.
        QCOMPARE(w.hits("/pages/redirect"), 1 + 1 + 6);
    }

    void aSilentPageIsAMissWithinTheBound()
    {
        PageWorld w;
        w.backend.setReply("GET", "/pages/silent", ScriptedReply::silent());
        GuardedFetcher fetcher(standInOnly());
        GuardedFetchOptions options;
        // The page never answers, so this limit is what ends the fetch; a short one keeps the test
        // quick.
        options.total = std::chrono::milliseconds(200);
        const GuardedFetchResult silent = runTask(fetcher.get(QUrl(pageUrl(w.backend, "silent")), options));
        QVERIFY(!silent.ok);
        QCOMPARE(silent.error, QString("timed out"));
    }
};

QTEST_GUILESS_MAIN(TstUrlPreviewService)
#include "tst_url_preview_service.moc"
