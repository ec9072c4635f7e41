// Member pictures: fetched once over http(s), kept on disk for the next start, refused when the
// address is not http(s) or the picture is too large, and not asked for again after a failure.
#include "services/avatar_loader.h"

#include "stand_in_backend.h"
#include "test_clock.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QByteArray kPicture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'a');

} // namespace

class TstAvatarLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(backend_.start()); }
    void init()
    {
        Timings t;
        t.requestTimeout = std::chrono::milliseconds(2000);
        Timings::set(t);
        backend_.clearRequests();
    }
    void cleanup() { Timings::reset(); }

    void fetchesOnceAndKeepsItOnDisk()
    {
        QTemporaryDir cache;
        backend_.setReply("GET", QStringLiteral("/pics/a.png"), ScriptedReply::text(200, kPicture, "image/png"));
        const QString address = backend_.baseUrl().toString() + QStringLiteral("/pics/a.png");
        {
            AvatarLoader loader(cache.path());
            QSignalSpy loaded(&loader, &AvatarLoader::loaded);
            QVERIFY(!loader.request(address));
            QVERIFY(!loader.request(address)); // one fetch while it is under way
            QVERIFY(loaded.wait(3000));
            QCOMPARE(loaded.first().first().toString(), address);
            QCOMPARE(loader.request(address), std::optional<QByteArray>(kPicture));
        }
        QCOMPARE(backend_.countOf("GET", QStringLiteral("/pics/a.png")), 1);
        // The next start finds it on disk, under a name that is not the address.
        const QStringList files = QDir(cache.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(!files.first().contains(QLatin1String("png")));
        AvatarLoader again(cache.path());
        QCOMPARE(again.request(address), std::optional<QByteArray>(kPicture));
        QCOMPARE(backend_.countOf("GET", QStringLiteral("/pics/a.png")), 1);

        // A picture that turns out not to decode leaves both caches.
        again.reportUnusable(address);
        QVERIFY(QDir(cache.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(again.hasFailed(address));
    }

    void refusesWhatItShouldNotLoad_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path"); // scripted on the backend, or empty
        QTest::newRow("a local file") << "file:///etc/hostname" << "";
        QTest::newRow("a data address") << "data:image/png;base64,iVBORw0KGgo=" << "";
        QTest::newRow("another scheme") << "ftp://127.0.0.1/a.png" << "";
        QTest::newRow("no address") << "" << "";
        QTest::newRow("not found") << "/pics/missing.png" << "/pics/missing.png";
        QTest::newRow("too large") << "/pics/huge.png" << "/pics/huge.png";
    }
    void refusesWhatItShouldNotLoad()
    {
        QFETCH(QString, address);
        QFETCH(QString, path);
        if (path == QLatin1String("/pics/huge.png"))
            backend_.setReply("GET", path, ScriptedReply::text(200, QByteArray(AvatarLoader::maxBytes + 10, 'x')));
        else if (!path.isEmpty())
            backend_.setReply("GET", path, ScriptedReply::detail(404, "none"));
        if (address.startsWith(QLatin1Char('/')))
            address = backend_.baseUrl().toString() + address;
        AvatarLoader loader{QString()};
        QSignalSpy failed(&loader, &AvatarLoader::failed);
        QVERIFY(!loader.request(address));
        if (!path.isEmpty())
            QVERIFY(failed.wait(3000));
        QVERIFY(loader.hasFailed(address));
        // Not asked for again while the program runs.
        QVERIFY(!loader.request(address));
        QCOMPARE(backend_.requests().size(), path.isEmpty() ? 0 : 1);
    }

private:
    StandInBackend backend_;
};

QTEST_GUILESS_MAIN(TstAvatarLoader)
#include "tst_avatar_loader.moc"
