// The manual documents as the repository reads them: index shapes, season and section defaults,
// type errors that make a whole document unreadable; and the manifest address rule.
#include "services/document_repository.h"
#include <QRegularExpression>

#include <QTest>

using namespace quorvel;

// Qt Test runs the private slots in turn. A slot ending in _data only fills a table; the slot with
// the same name then runs once per row and fetches the columns by name, so QFETCH and addColumn
// must agree.
class TstManualModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void indexShapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seasons"); // -1: unreadable
        QTest::addColumn<QString>("error");
        QTest::newRow("array of one") << R"([{"year":2026,"title":"T"}])" << 1 << QString();
        // An object without a seasons list is a readable index with zero seasons, so the result is
        // an empty list and not an error.
        QTest::newRow("object without seasons") << R"({"competition":"frc"})" << 0 << QString();
        QTest::newRow("object with seasons") << R"({"seasons":[{"year":2025},{"year":2026}]})" << 2 << QString();
        QTest::newRow("bare number") << "42" << -1 << "Unexpected manual index format";
        // A year is not converted: the text "2026" and the fraction 2026.5 both fail, and one bad
        // season takes the whole document with it.
        QTest::newRow("year as text") << R"([{"year":"2026"}])" << -1 << QString();
        QTest::newRow("year with a fraction") << R"([{"year":2026.5}])" << -1 << QString();
        QTest::newRow("non-object season") << R"({"seasons":[1]})" << -1 << QString();
        QTest::newRow("seasons not a list") << R"({"seasons":{}})" << -1 << QString();
        QTest::newRow("broken JSON") << R"([{"year":)" << -1 << QString();
    }
    void indexShapes()
    {
        QFETCH(QString, text);
        QFETCH(int, seasons);
        QFETCH(QString, error);
        const auto parsed = DocumentRepository::parseIndex(text);
        if (seasons < 0) {
            QVERIFY(!parsed.ok());
            QVERIFY(!parsed.error.isEmpty());
            if (!error.isEmpty())
                QCOMPARE(parsed.error, error);
        } else {
            QVERIFY2(parsed.ok(), qPrintable(parsed.error));
            QCOMPARE(parsed.value->size(), seasons);
        }
    }

    void seasonDefaults()
    {
        // The two literals join into one array of three seasons. The first has only year and
        // title, the second gives both addresses, and the third has a null year.
        const auto parsed = DocumentRepository::parseIndex(
            R"([{"year":2026,"title":"T"},)"
            R"({"status":"Archived","sectionsUrl":"s.json","manifestUrl":"m.json"},{"status":"archived","year":null}])");
        QVERIFY(parsed.ok());
        const Season &first = parsed.value->at(0);
        QCOMPARE(first.year, 2026);
        QCOMPARE(first.title, QStringLiteral("T"));
        QCOMPARE(first.status, SeasonStatus::published);
        QCOMPARE(first.manifestUrl, QString());
        QCOMPARE(parsed.value->at(1).status, SeasonStatus::published); // names are case-sensitive
        // With both addresses present, sectionsUrl wins over manifestUrl: s.json is kept and
        // m.json is dropped.
        QCOMPARE(parsed.value->at(1).manifestUrl, QStringLiteral("s.json"));
        QCOMPARE(parsed.value->at(2).status, SeasonStatus::archived);
        // A null year reads as 0, whereas a year of the wrong type makes the index unreadable.
        QCOMPARE(parsed.value->at(2).year, 0);
    }

    void manifestReading()
    {
        // The unreadable publishedAt becomes an unset time without failing the manifest, and
        // section a, which has no startPage, starts at page 1.
        const auto parsed = DocumentRepository::parseManifest(
            R"({"pdfUrl":"https://c.example/m.pdf","publishedAt":"not a date","updatedAt":"2026-01-02T03:04:05Z",)"
            R"("sections":[{"slug":"a","title":"A"},{"slug":"b","title":"B","startPage":9,"endPage":12}]})");
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        QCOMPARE(parsed.value->sections.size(), 2);
        QCOMPARE(parsed.value->sections[0].startPage, 1);
        QCOMPARE(parsed.value->sections[1].startPage, 9);
        QCOMPARE(parsed.value->sections[1].endPage, std::optional<int>(12));
        QVERIFY(!parsed.value->publishedAt);
        QVERIFY(parsed.value->updatedAt);

        // Wrong types are not softened like the bad date: a list at the top, a text startPage and
        // a numeric pdfUrl each refuse the document.
        QVERIFY(!DocumentRepository::parseManifest(R"([1,2])").ok());
        QVERIFY(!DocumentRepository::parseManifest(R"({"sections":[{"startPage":"3"}]})").ok());
        QVERIFY(!DocumentRepository::parseManifest(R"({"pdfUrl":7})").ok());
    }

    void manifestAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        // The base has no closing slash, yet its last segment stays: 2026 is placed under frc as
        // frc/2026.json. Plain URL resolution would replace frc.
        const QString base = QStringLiteral("https://content.example/files/manifests/frc");
        QTest::newRow("bare year, spaces") << " 2026 " << base + "/2026.json";
        QTest::newRow("with .json") << "2026.json" << base + "/2026.json";
        QTest::newRow("sub-path") << "seasons/2025.json" << base + "/seasons/2025.json";
        // A query keeps the suffix away, so 2026?v=3 keeps its path and its query as written.
        QTest::newRow("query: no .json") << "2026?v=3" << base + "/2026?v=3";
        QTest::newRow("host root") << "/x.json" << "https://content.example/x.json";
        QTest::newRow("absolute") << "https://other.example/m/2026.json" << "https://other.example/m/2026.json";
        QTest::newRow("file scheme stays (and is refused when fetched)") << "file:///etc/hostname"
                                                                         << "file:///etc/hostname.json";
    }
    void manifestAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        const auto resolved =
            DocumentRepository::resolveManifestUri(text, QStringLiteral("https://content.example/files/manifests/frc"));
        QVERIFY(resolved);
        QCOMPARE(resolved->toString(), address);
    }

    void emptyAddressAndSharedKey()
    {
        // Text made only of spaces gives no address at all, not the base itself.
        QVERIFY(!DocumentRepository::resolveManifestUri(QStringLiteral("   "), QStringLiteral("https://c.example")));
        const QString base = QStringLiteral("https://c.example/files/manifests/frc");
        const QString a = DocumentRepository::resolveManifestUri(QStringLiteral("2026"), base)->toString();
        const QString b = DocumentRepository::resolveManifestUri(QStringLiteral("2026.json"), base)->toString();
        // 2026 and 2026.json resolve to one address, so both spellings share a cache key. The
        // pattern is anchored at both ends: the prefix and 64 lower-case hex digits, nothing else.
        const QString key = DocumentRepository::manifestCacheKey(a);
        QCOMPARE(key, DocumentRepository::manifestCacheKey(b));
        QVERIFY(QRegularExpression(QStringLiteral("^manual_manifest_[0-9a-f]{64}$")).match(key).hasMatch());
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstManualModels)
#include "tst_manual_models.moc"
