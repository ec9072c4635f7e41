// Reading a page's preview from its head, and remembering outcomes.
#include "logic/url_preview_cache.h"
#include "logic/url_preview_meta.h"

#include <QTest>

using namespace quorvel;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Base address for resolving pictures; a path such as /img/a.png replaces its /post and keeps
// scheme and host.
const QUrl kPage(QStringLiteral("https://news.example.org/post"));

// The text is read as Latin-1, so expected values must stay ASCII; a null pointer stands for no
// value.
std::optional<QString> opt(const char *text) { return text ? std::optional<QString>(QLatin1String(text)) : std::nullopt; }

} // namespace

// The tests follow a preview from its address, through single meta values, the title element and
// the picture, to parseUrlPreview() on whole pages, and end with the cache that remembers
// outcomes. Qt Test runs a slot ending in _data first and then its namesake once per row.
class TstUrlPreviewMeta : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalization_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("normalized"); // empty: no address
        QTest::newRow("www gets https") << "  www.example.org/a?b=1 " << "https://www.example.org/a?b=1";
        QTest::newRow("spaces are no address") << "https://example.org/a b" << "";
        QTest::newRow("capital WWW stays without scheme") << "WWW.example.org/a" << "";
        QTest::newRow("host lower-cased") << "https://Example.ORG/Path" << "https://example.org/Path";
        QTest::newRow("ftp") << "ftp://example.org/f" << "";
        QTest::newRow("mailto") << "mailto:a@example.org" << "";
        QTest::newRow("no host") << "https:///path" << "";
        QTest::newRow("empty") << "   " << "";
    }
    void normalization()
    {
        QFETCH(QString, address);
        QFETCH(QString, normalized);
        const std::optional<QUrl> url = normalizePreviewUrl(address);
        // A null QString stands for no address and matches the empty text in the row, since
        // QString treats null and empty as equal.
        QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), normalized);
    }

    void metaValues_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::newRow("property first") << R"(<meta property="og:title" content="Tom &amp; Jerry">)" << "og:title"
                                        << opt("Tom & Jerry");
        QTest::newRow("content first, single quotes") << "<META content=\'Hi\' name=\'description\'/>" << "description"
                                                      << opt("Hi");
        // Decoding goes two steps here: &amp;lt; becomes &lt;, which in turn becomes a less-than
        // sign.
        QTest::newRow("doubly encoded less-than") << R"(<meta name="x" content="a &amp;lt; b">)" << "x" << opt("a < b");
        QTest::newRow("no other references") << R"(<meta name="x" content="&eacute;&#38;">)" << "x"
                                             << opt("&eacute;&#38;");
        // If the dot acted as a regular-expression wildcard, og.title would match ogXtitle.
        QTest::newRow("key taken literally") << R"(<meta name="ogXtitle" content="no">)" << "og.title"
                                             << std::optional<QString>();
        QTest::newRow("value ends at a quote") << "<meta name=\"x\" content=\"it\'s\">" << "x" << opt("it");
        // The decoded &nbsp; counts as blank, so the name-first match yields nothing and the
        // content-first form is tried next.
        QTest::newRow("empty after decoding falls to the other order")
            << R"(<meta name="x" content="&nbsp;"><meta content="second" name="x">)" << "x" << opt("second");
        QTest::newRow("first match wins") << R"(<meta name="x" content="one"><meta name="x" content="two">)" << "x"
                                          << opt("one");
        QTest::newRow("missing") << R"(<meta name="y" content="one">)" << "x" << std::optional<QString>();
    }
    void metaValues()
    {
        QFETCH(QString, head);
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, value);
        QCOMPARE(extractMetaContent(head, key), value);
    }

    void titleElementAndPictures()
    {
        // Tag case and attributes do not matter, the text is decoded and trimmed, and the first
        // title element wins.
        QCOMPARE(extractTitleTag("<TITLE lang=en>\n  Line &quot;one&quot;\n</title><title>b</title>"),
                 opt("Line \"one\""));
        QCOMPARE(extractTitleTag("<title>  </title>"), std::optional<QString>());
        QCOMPARE(resolvePreviewImageUrl(QStringLiteral("/img/a.png"), kPage),
                 opt("https://news.example.org/img/a.png"));
        // An address that starts with two slashes takes its scheme from the page; the http page
        // here tells that apart from a fixed https.
        QCOMPARE(resolvePreviewImageUrl(QStringLiteral("//cdn.example.org/a.png"), QUrl("http://news.example.org/p")),
                 opt("http://cdn.example.org/a.png"));
        QCOMPARE(resolvePreviewImageUrl(QStringLiteral("https://x.example.org/b.png"), kPage),
                 opt("https://x.example.org/b.png"));
        QCOMPARE(resolvePreviewImageUrl(QString(), kPage), std::optional<QString>());
    }

    void previewsOfWholePages()
    {
        // og:title beats the title element and is trimmed; as there is no og:description,
        // twitter:description fills in.
        const std::optional<UrlPreviewData> full = parseUrlPreview(
            R"(<html><head><title>Fallback</title><meta property="og:title" content=" Robots ">)"
            R"(<meta name="twitter:description" content="Build season"><meta property="og:image" content="/img/a.png">)"
            R"(<meta property="og:site_name" content="News"></head>)",
            kPage);
        QVERIFY(full);
        QCOMPARE(full->title, opt("Robots"));
        QCOMPARE(full->description, opt("Build season"));
        QCOMPARE(full->imageUrl, opt("https://news.example.org/img/a.png"));
        QCOMPARE(full->siteName, opt("News"));
        QCOMPARE(full->host, QString("news.example.org"));
        QCOMPARE(full->url, kPage.toString());

        // A site name alone is no preview.
        QVERIFY(!parseUrlPreview(R"(<meta property="og:site_name" content="News">)", kPage));

        // Only the head is searched: an og:title past it loses to an earlier twitter:title.
        const QString late = R"(<meta name="twitter:title" content="Early">)" + QString(previewHeadChars, QLatin1Char(' '))
            + R"(<meta property="og:title" content="Late">)";
        // The padding alone is previewHeadChars long, so og:title lies past the limit whatever the
        // length of the first tag.
        QCOMPARE(parseUrlPreview(late, kPage)->title, opt("Early"));
    }

    void cacheExpiresAndDropsTheLeastRecentlyUsed()
    {
        // The cache counts in microseconds and is handed the current time, so expiry is tested
        // without waiting.
        const qint64 second = 1000000;
        UrlPreviewCache cache(2);
        UrlPreviewData hit;
        hit.url = QStringLiteral("https://a/");
        cache.remember("a", hit, 0);
        cache.remember("miss", std::nullopt, 0);
        // A miss is remembered (as an entry without data) for 10 minutes, a hit for 30.
        QVERIFY(cache.lookup("miss", 599 * second));
        QVERIFY(!cache.lookup("miss", 599 * second)->data);
        // The limit is exclusive: at 599 s the entry is still returned, at exactly 600 s it is
        // not.
        QVERIFY(!cache.lookup("miss", 600 * second));
        QCOMPARE(cache.lookup("a", 1799 * second)->data, std::optional<UrlPreviewData>(hit));
        QVERIFY(!cache.lookup("a", 1800 * second));

        // "a" was used last, so a third entry pushes out "miss".
        cache.remember("b", std::nullopt, 0);
        QCOMPARE(cache.size(), 2);
        // "a" went in before "miss", so insertion order alone would have dropped it; the lookups
        // above made it the more recent one. Finding it at time 0 also shows that the expired
        // lookup did not remove it.
        QVERIFY(cache.lookup("a", 0));
        QVERIFY(!cache.lookup("miss", 0));
        // Remembering an address again replaces its entry.
        cache.remember("a", std::nullopt, 0);
        QVERIFY(!cache.lookup("a", 0)->data);
        QCOMPARE(cache.size(), 2);
    }
};

QTEST_APPLESS_MAIN(TstUrlPreviewMeta)
#include "tst_url_preview_meta.moc"
