// Map tiles: fetched with the User-Agent, kept on disk and served from there, a server that is
// down or answers with something other than a picture fails the tile.
#include "services/tile_loader.h"
#include "stand_in_backend.h"
#include "test_clock.h"

#include "backend_sim/maker_site.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TstTileLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchedOnceThenFromDisk()
    {
        StandInBackend backend;
        QVERIFY(backend.start());
        QTemporaryDir cache;
        const QUrl base = QUrl(backend.baseUrl().toString() + "/tiles");
        const TileKey key{15, 2015, 14398};
        {
            TileLoader loader(base, cache.path());
            QSignalSpy ready(&loader, &TileLoader::tileReady);
            loader.request(key);
            loader.request(key); // asked twice while on its way: fetched once
            QVERIFY(ready.wait(3000));
            QCOMPARE(ready.size(), 1);
            QCOMPARE(ready.first().at(1).toByteArray(), sim::generatedTilePng(15, 2015, 14398));
            const auto got = backend.requestsTo("GET", "/tiles/15/2015/14398.png");
            QCOMPARE(got.size(), 1);
            QVERIFY(got.first().header("User-Agent").startsWith("QuorvelTileMap/"));
            QVERIFY(QFile::exists(loader.cachePath(key)));
        }
        TileLoader again(base, cache.path());
        QSignalSpy ready(&again, &TileLoader::tileReady);
        again.request(key);
        QVERIFY(ready.wait(1000));
        QCOMPARE(backend.countOf("GET", "/tiles/15/2015/14398.png"), 1);
    }

    void failures()
    {
        ScopedTimings timings([] {
            Timings t;
            t.tileRequest = std::chrono::milliseconds(300);
            return t;
        }());
        StandInBackend backend;
        QVERIFY(backend.start());
        QTemporaryDir cache;
        TileLoader loader(QUrl(backend.baseUrl().toString() + "/tiles"), cache.path());
        QSignalSpy failed(&loader, &TileLoader::tileFailed);
        backend.setReply("GET", "/tiles/3/1/1.png", sim::Reply::text(200, "<html>not a tile</html>", "text/html"));
        loader.request(TileKey{3, 1, 1});
        QVERIFY(failed.wait(2000));
        QVERIFY(!QFile::exists(loader.cachePath(TileKey{3, 1, 1})));
        // Out of the tiling: failed without a request.
        loader.request(TileKey{3, 8, 0});
        QVERIFY(failed.wait(1000));
        QCOMPARE(backend.requests().size(), 1);
        // A failed tile is not asked for again at once.
        loader.request(TileKey{3, 1, 1});
        QVERIFY(failed.wait(1000));
        QCOMPARE(backend.requests().size(), 1);

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        TileLoader down(QUrl(QStringLiteral("http://127.0.0.1:%1/tiles").arg(closed.serverPort())), cache.path());
        closed.close();
        QSignalSpy downFailed(&down, &TileLoader::tileFailed);
        down.request(TileKey{4, 2, 2});
        QVERIFY(downFailed.wait(2000));
    }

    void waitingRequestsCanBeDropped()
    {
        StandInBackend backend;
        QVERIFY(backend.start());
        TileLoader loader(QUrl(backend.baseUrl().toString() + "/tiles"), QString());
        loader.setMaxParallel(1);
        QSignalSpy ready(&loader, &TileLoader::tileReady);
        for (int x = 0; x < 4; ++x)
            loader.request(TileKey{5, x, 0});
        loader.keepOnly({TileKey{5, 3, 0}});
        // The first went out at once; of the waiting three only the one still wanted follows.
        QVERIFY(QTest::qWaitFor([&] { return ready.size() == 2; }, 5000));
        QTest::qWait(100);
        QCOMPARE(ready.size(), 2);
        QCOMPARE(backend.requests().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstTileLoader)
#include "tst_tile_loader.moc"
