// The manual index and manifests against the stand-in content host: the stored copy answers while
// young and whenever the host fails (status, broken body, silence); a broken reply never replaces
// it; refused addresses read nothing.
#include "memory_preferences_store.h"
#include "run_task.h"
#include "services/content_host.h"
#include "services/document_repository.h"
#include "stand_in_content.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

// Lets a scripted reply travel through a QTest data column. The macro has to stand at global
// scope, ahead of the first use of the type.
Q_DECLARE_METATYPE(quorvel::sim::Reply)

namespace {

constexpr qint64 kHour = 3600;

// Only the document timeout is shortened, so that the row with a silent host fails over after 300
// ms.
Timings quickTimings()
{
    Timings t;
    t.documentTimeout = std::chrono::milliseconds(300);
    return t;
}

// Member order matters: the clock and timings are in force before anything that may read them,
// content refers to backend, and destruction runs in reverse, so the base address is withdrawn
// before the backend goes.
struct World {
    ScopedTestClock clock;
    ScopedTimings timings{quickTimings()};
    StandInBackend backend;
    StandInContent content{backend};
    MemoryPreferencesStore prefs;
    // Optional because the address to install is asked for only after the backend has started in
    // the constructor.
    std::optional<ScopedContentBase> base;

    World()
    {
        // Throws because QVERIFY in a constructor would merely return and let the test go on with
        // a half-built World.
        if (!backend.start())
            throw std::runtime_error("stand-in did not start");
        base.emplace(content.contentBase());
        content.setIndex(QJsonArray{StandInContent::season(2026, "Game", "2026")});
        content.setManifest("2026", StandInContent::manifest(content.pdfUrl(2026), {{"intro", "Intro", 1}}));
    }
    // Each call makes a new repository over the same preferences, so an answer without a request
    // must come from what was stored, not from an object's memory.
    std::unique_ptr<DocumentRepository> repo() { return std::make_unique<DocumentRepository>(prefs); }
    QString manifestKey()
    {
        // The key is built from the full manifest address, not from the short name a caller
        // passes.
        return DocumentRepository::manifestCacheKey(ContentHost::manifestsBase() + QStringLiteral("/2026.json"));
    }
    // Entries lie in the preferences under a "cache_" prefix, which the test has to add itself.
    std::optional<QString> stored(const QString &key) { return prefs.getString(QStringLiteral("cache_") + key); }
    // Moves the test clock without waiting. One hour is 3600 * 1000000 = 3600000000 microseconds,
    // beyond 32 bits, hence qint64.
    void later(qint64 seconds) { clock->advanceMicros(seconds * 1000000); }
};

} // namespace

class TstDocumentRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void indexIsStoredAndAnswersWhileYoung()
    {
        World w;
        auto repo = w.repo();
        const auto first = runTask(repo->fetchIndex());
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(first.value->at(0).year, 2026);
        QCOMPARE(w.content.count(StandInContent::indexPath()), 1);
        QVERIFY(w.stored("manual_index"));
        QVERIFY(w.prefs.getString("cache_manual_index_ts"));

        // One second short of the limit still counts as young. This read must not renew the
        // timestamp: if it did, the copy would be one second old at the next step and no second
        // request would follow.
        w.later(DocumentRepository::indexTtl - 1);
        QVERIFY(runTask(w.repo()->fetchIndex()).ok());
        QCOMPARE(w.content.count(StandInContent::indexPath()), 1);
        w.later(1); // exactly the time to live: stale
        QVERIFY(runTask(w.repo()->fetchIndex()).ok());
        QCOMPARE(w.content.count(StandInContent::indexPath()), 2);
    }

    void manifestAgeDecidesTheRequest_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<int>("requests");
        // The two ages bracket the manifest's time to live, which lies above five hours and at
        // most at seven.
        QTest::newRow("5 hours") << 5 * kHour << 0;
        QTest::newRow("7 hours") << 7 * kHour << 1;
    }
    void manifestAgeDecidesTheRequest()
    {
        QFETCH(qint64, age);
        QFETCH(int, requests);
        World w;
        // " 2026 " is trimmed and completed to 2026.json, while the later "2026.json" gains no
        // second suffix, so both spellings lead to one entry.
        QVERIFY(runTask(w.repo()->fetchManifest(" 2026 ")).ok());
        // Forgets the request that filled the store, so that only those made after the ageing are
        // counted.
        w.backend.clearRequests();
        w.later(age);
        const auto again = runTask(w.repo()->fetchManifest("2026.json")); // the same stored entry
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(again.value->sections.at(0).slug, QStringLiteral("intro"));
        QCOMPARE(w.content.count(StandInContent::manifestPath("2026")), requests);
    }

    // A failing host gives the stored copy of any age; the copy stays as it was.
    void failuresFallBackToTheStoredCopy_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::newRow("503") << ScriptedReply::json(503, QByteArray("{}"));
        QTest::newRow("404") << ScriptedReply::json(404, QByteArray("{}"));
        // A success status is not enough: a page such as a sign-in form also comes with 200, so
        // the body has to parse before it counts.
        QTest::newRow("200 HTML") << ScriptedReply::text(200, "<html><body>Sign in</body></html>", "text/html");
        QTest::newRow("200 broken JSON") << ScriptedReply::json(200, QByteArray("{\"sections\": ["));
        // Well-formed JSON with values of the wrong type. One body serves both addresses: seasons
        // spoils the index and sections the manifest.
        QTest::newRow("200 wrong types") << ScriptedReply::json(200, QByteArray(R"({"seasons":[{"year":"x"}],"sections":[{"startPage":"x"}]})"));
        QTest::newRow("hang") << ScriptedReply::silent();
    }
    void failuresFallBackToTheStoredCopy()
    {
        QFETCH(ScriptedReply, reply);
        World w;
        QVERIFY(runTask(w.repo()->fetchManifest("2026")).ok());
        QVERIFY(runTask(w.repo()->fetchIndex()).ok());
        const auto manifestCopy = w.stored(w.manifestKey());
        const auto indexCopy = w.stored("manual_index");
        QVERIFY(manifestCopy && indexCopy);
        // A manifest is already asked for again after seven hours, so after thirteen the
        // repository has to turn to the host and meets the failure.
        w.later(13 * kHour);
        w.backend.setReply("GET", StandInContent::manifestPath("2026"), reply);
        w.backend.setReply("GET", StandInContent::indexPath(), reply);

        const auto manifest = runTask(w.repo()->fetchManifest("2026"));
        // The fallback is reported as plain success; the caller is not told that the copy is old.
        QVERIFY2(manifest.ok(), qPrintable(manifest.error));
        QCOMPARE(manifest.value->sections.at(0).slug, QStringLiteral("intro"));
        const auto index = runTask(w.repo()->fetchIndex());
        QVERIFY2(index.ok(), qPrintable(index.error));
        QCOMPARE(w.stored(w.manifestKey()), manifestCopy);
        QCOMPARE(w.stored("manual_index"), indexCopy);
    }

    void failuresWithNothingStored()
    {
        World w;
        w.backend.setReply("GET", StandInContent::indexPath(), ScriptedReply::json(503, QByteArray("{}")));
        w.backend.setReply("GET", StandInContent::manifestPath("2026"), ScriptedReply::json(404, QByteArray("{}")));
        QCOMPARE(runTask(w.repo()->fetchIndex()).error, QStringLiteral("Failed to load manual index"));
        QCOMPARE(runTask(w.repo()->fetchManifest("2026")).error, QStringLiteral("Failed to load manifest"));
        // A blank name gets a message of its own, separate from a manifest that could not be
        // loaded.
        QCOMPARE(runTask(w.repo()->fetchManifest("  ")).error, QStringLiteral("Missing manifest URL"));

        w.backend.setReply("GET", StandInContent::indexPath(), ScriptedReply::json(200, QByteArray("[1")));
        const auto broken = runTask(w.repo()->fetchIndex());
        QVERIFY(!broken.ok());
        QVERIFY(!w.stored("manual_index")); // read before stored: nothing broken is kept
        QVERIFY(!w.prefs.getString("cache_manual_index_ts"));
    }

    // Only https, or http on loopback: a file address reads nothing and stores nothing.
    void otherSchemesAreRefused()
    {
        World w;
        // A refusal gives the same message as a failed load, so callers cannot tell the two apart
        // by the text.
        const auto local = runTask(w.repo()->fetchManifest("file:///etc/hostname"));
        QCOMPARE(local.error, QStringLiteral("Failed to load manifest"));
        const auto remoteHttp = runTask(w.repo()->fetchManifest("http://content.example/2026.json"));
        QCOMPARE(remoteHttp.error, QStringLiteral("Failed to load manifest"));
        // Building the World writes no preferences, so an empty key list shows that neither
        // refused call left an entry or a timestamp.
        QVERIFY(w.prefs.keys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDocumentRepository)
#include "tst_document_repository.moc"
