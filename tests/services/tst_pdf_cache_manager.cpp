// The manual PDF cache against the stand-in: what replaces a cached copy (a whole PDF only), what
// a failed download leaves (the older copy, no ".tmp"), one download per year, freshness.
#include "hostile_peer.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/pdf_cache_manager.h"
#include "stand_in_content.h"
#include "test_clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

Q_DECLARE_METATYPE(quorvel::sim::Reply)

namespace {

Timings quickTimings()
{
    Timings t;
    // Long enough for a busy machine; the test of the bound sets its own.
    t.pdfTimeout = std::chrono::milliseconds(3000);
    return t;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct World {
    ScopedTimings timings{quickTimings()};
    QTemporaryDir dir;
    TestClock clock{DateTime::fromQDateTime(QDateTime::currentDateTime())};
    StandInBackend backend;
    StandInContent content{backend};
    PdfCacheManager cache{dir.path() + QStringLiteral("/manuals"), &clock};
    QByteArray pdf = numberedPdf(3);

    World()
    {
        if (!backend.start() || !dir.isValid())
            throw std::runtime_error("world did not start");
        content.setPdf(2026, pdf);
    }
    QString cached() const { return cache.cachedPath(2026); }
    QString tmp() const { return cached() + QStringLiteral(".tmp"); }
    int requests() const { return content.count(StandInContent::pdfPath(2026)); }
    // An older copy on disk, stale by a day.
    void olderCopy(const QByteArray &bytes)
    {
        QDir().mkpath(cache.folder());
        writeFile(cached(), bytes);
        QFile f(cached());
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addDays(-8), QFileDevice::FileModificationTime);
    }
};

} // namespace

class TstPdfCacheManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void downloadsIntoTheAppFolder()
    {
        World w;
        QVERIFY(!w.cache.getCached(2026));
        runTask(w.cache.cachePdf(2026, w.content.pdfUrl(2026)));
        QCOMPARE(readAll(w.cached()), w.pdf);
        QVERIFY(!QFile::exists(w.tmp()));
        QCOMPARE(w.cache.getCached(2026), std::optional<QString>(w.cached()));
        runTask(w.cache.cachePdf(2026, w.content.pdfUrl(2026))); // fresh: no request
        QCOMPARE(w.requests(), 1);
        QVERIFY(PdfCacheManager::defaultFolder().endsWith(QStringLiteral("/manuals")));
        QVERIFY(!PdfCacheManager::defaultFolder().contains(QStringLiteral("Documents")));
    }

    // Anything but a whole PDF leaves the older copy byte for byte, and no ".tmp".
    void rejectedReplies_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::newRow("200 HTML") << ScriptedReply::text(200, "<html><body>Sign in first</body></html>", "text/html");
        QTest::newRow("200 empty") << ScriptedReply::text(200, QByteArray(), "application/pdf");
        QTest::newRow("404") << ScriptedReply::text(404, "%PDF-1.4 not found page", "application/pdf");
        QTest::newRow("503") << ScriptedReply::json(503, QByteArray("{}"));
        QTest::newRow("stall") << ScriptedReply::silent();
    }
    void rejectedReplies()
    {
        QFETCH(ScriptedReply, reply);
        World w;
        const QByteArray older = numberedPdf(1);
        w.olderCopy(older);
        w.backend.setReply("GET", StandInContent::pdfPath(2026), reply);
        runTask(w.cache.cachePdf(2026, w.content.pdfUrl(2026)));
        QCOMPARE(readAll(w.cached()), older);
        QVERIFY(!QFile::exists(w.tmp()));
        QVERIFY(!w.cache.isDownloading(2026));
        QVERIFY(!w.cache.getCached(2026)); // still stale

        // The next call asks again, and a good reply replaces the copy.
        w.backend.clearReply("GET", StandInContent::pdfPath(2026));
        runTask(w.cache.cachePdf(2026, w.content.pdfUrl(2026)));
        QCOMPARE(w.requests(), 2);
        QCOMPARE(readAll(w.cached()), w.pdf);
    }

    // Bodies that end early: closed before Content-Length, or stopped half-way.
    void cutTransfers_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("closed early") << false;
        QTest::newRow("stalls half-way") << true;
    }
    void cutTransfers()
    {
        QFETCH(bool, stall);
        World w;
        const QByteArray older = numberedPdf(1);
        w.olderCopy(older);
        RawResponder peer;
        QVERIFY(peer.start());
        const QByteArray body = w.pdf.left(w.pdf.size() / 2);
        peer.setResponse("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
                             + QByteArray::number(w.pdf.size()) + "\r\nConnection: close\r\n\r\n" + body,
                         stall);
        runTask(w.cache.cachePdf(2026, peer.url(QStringLiteral("/2026.pdf"))));
        QCOMPARE(readAll(w.cached()), older);
        QVERIFY(!QFile::exists(w.tmp()));
        QVERIFY(!w.cache.isDownloading(2026));
        runTask(w.cache.cachePdf(2026, peer.url(QStringLiteral("/2026.pdf"))));
        QCOMPARE(peer.connectionCount(), 2);
    }

    // A download is bounded in size and in time: a body that never ends (with no length or one
    // announced over the cap) stops at the cap, one that trickles stops at four times the
    // bound; each fails as any failed download does (older copy kept, no ".tmp"), reason logged.
    void boundedDownloads_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("endless, no length") << "endless" << "reply too large";
        QTest::newRow("announced over the cap") << "announced" << "reply too large";
        // Refused on its head: a body read at all would fail as "not a PDF".
        QTest::newRow("announced over the cap, never read") << "unread" << "reply too large";
        QTest::newRow("trickling") << "trickle" << "timed out after 800 ms in all";
    }
    void boundedDownloads()
    {
        QFETCH(QString, peer);
        QFETCH(QString, reason);
        World w;
        Timings t = quickTimings();
        // Only the trickle is timed; the others must reach the cap first, however busy the machine.
        t.pdfTimeout = std::chrono::milliseconds(peer == "trickle" ? 200 : 5000);
        t.pdfCapBytes = 4 * 1024 * 1024;
        ScopedTimings timings(t);
        const QByteArray older = numberedPdf(1);
        w.olderCopy(older);
        HostilePeer endless({HostilePeer::Behaviour::pdfEndless});
        QVERIFY(endless.start());
        std::optional<PeerThread> apart;
        QUrl url = w.content.pdfUrl(2026);
        if (peer == "endless") {
            apart.emplace(endless);
            url = endless.baseUrl().resolved(QUrl(QStringLiteral("/2026.pdf")));
        } else {
            const bool unread = peer == "unread";
            sim::Reply reply =
                sim::Reply::text(200, unread ? "<html>no manual</html>" : "%PDF-1.4 ", "application/pdf");
            reply.trickle = std::chrono::milliseconds(peer == "trickle" ? 50 : 5);
            reply.trickleBytes = peer == "trickle" ? 1 : 32768;
            reply.declaredLength = peer == "trickle" ? 100000 : unread ? t.pdfCapBytes + 1 : qint64(1) << 40;
            w.backend.setReply("GET", StandInContent::pdfPath(2026), reply);
        }
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        runTask(w.cache.cachePdf(2026, url), std::chrono::milliseconds(20000));
        QVERIFY2(log.contains("[PdfCacheManager] download of 2026.pdf failed: " + reason),
                 qPrintable(log.lines().join('\n')));
        QCOMPARE(readAll(w.cached()), older);
        QVERIFY(!QFile::exists(w.tmp()));
        QVERIFY(!w.cache.isDownloading(2026));
        if (peer == "endless")
            QVERIFY2(endless.bytesStreamed() < t.pdfCapBytes + 48 * 1024 * 1024,
                     qPrintable(QString::number(endless.bytesStreamed())));
        if (peer == "trickle")
            QVERIFY2(clock.elapsed() >= 750, qPrintable(QString::number(clock.elapsed())));
    }

    void oneDownloadPerYear()
    {
        World w;
        ScriptedReply slow = ScriptedReply::text(200, w.pdf, "application/pdf");
        slow.delay = std::chrono::milliseconds(100);
        w.backend.setReply("GET", StandInContent::pdfPath(2026), slow);
        auto first = w.cache.cachePdf(2026, w.content.pdfUrl(2026));
        auto second = w.cache.cachePdf(2026, w.content.pdfUrl(2026));
        QVERIFY(w.cache.isDownloading(2026));
        runTask(std::move(second));
        runTask(std::move(first));
        QCOMPARE(w.requests(), 1);
        QVERIFY(!w.cache.isDownloading(2026));
        QCOMPARE(readAll(w.cached()), w.pdf);
    }

    void freshnessBoundary()
    {
        World w;
        runTask(w.cache.cachePdf(2026, w.content.pdfUrl(2026)));
        const QDateTime written = QFileInfo(w.cached()).lastModified();
        w.clock.set(DateTime::fromQDateTime(written.addSecs(PdfCacheManager::freshSeconds)));
        QVERIFY(w.cache.getCached(2026));
        w.clock.set(DateTime::fromQDateTime(written.addSecs(PdfCacheManager::freshSeconds + 1)));
        QVERIFY(!w.cache.getCached(2026));
        QVERIFY(QFile::exists(w.cached())); // stale, not deleted
    }

    // Year 0 or below is never a file name; other schemes than http(s) are never fetched.
    void refusedNamesAndAddresses()
    {
        World w;
        runTask(w.cache.cachePdf(0, w.content.pdfUrl(2026)));
        runTask(w.cache.cachePdf(-1, w.content.pdfUrl(2026)));
        QVERIFY(w.cache.cachedPath(0).isEmpty());
        QVERIFY(!w.cache.getCached(0));
        QCOMPARE(w.requests(), 0);

        const QString secret = w.dir.filePath(QStringLiteral("secret.pdf"));
        QVERIFY(writeFile(secret, w.pdf));
        runTask(w.cache.cachePdf(2026, QUrl::fromLocalFile(secret)));
        QVERIFY(!QFile::exists(w.cached()));
        QVERIFY(!QFile::exists(w.tmp()));
        QDir folder(w.cache.folder());
        QVERIFY(!folder.exists() || folder.entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TstPdfCacheManager)
#include "tst_pdf_cache_manager.moc"
