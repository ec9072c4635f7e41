/*
 * Checks how request addresses are built from a base address, a path prefix, a path and query
 * values, and which base addresses are accepted. The base and prefix are static state: setBase()
 * stores them, and uri(), rootUri(), apiPrefix() and baseUri() read them back, so a test sets the
 * base before it asks for an address. Functions ending in _data fill the table from which Qt Test
 * runs the function of the same name, once per row.
 */
#include "base/api_config.h"
#include "base/url_path.h"

#include <QTest>
#include <QUrlQuery>

using namespace quorvel;

class TstApiConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after every test function and data row, failed ones included, so no row
    // starts from a base that an earlier one left behind.
    void cleanup() { ApiConfig::resetBase(); }

    void joinsPaths_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString plain = QStringLiteral("https://api.example.org");
        QTest::newRow("plain path") << plain << "/"
                                    << "/api/reports/match"
                                    << "https://api.example.org/api/reports/match";
        QTest::newRow("root") << plain << "/"
                              << "/"
                              << "https://api.example.org/";
        QTest::newRow("no leading slash") << plain << "/"
                                          << "api/events"
                                          << "https://api.example.org/api/events";
        QTest::newRow("leading slash") << plain << "/"
                                       << "/api/events"
                                       << "https://api.example.org/api/events";
        QTest::newRow("prefix added") << plain << "/api"
                                      << "/teams"
                                      << "https://api.example.org/api/teams";
        // The path already starts with the prefix, so it is not added again: the result has
        // "/svc/api/x", not "/svc/api/api/x". The base's own path stays in front, and its final
        // slash is not doubled.
        QTest::newRow("prefix already there") << "http://127.0.0.1:8080/svc/"
                                              << "/api"
                                              << "/api/x"
                                              << "http://127.0.0.1:8080/svc/api/x";
        QTest::newRow("path equals prefix") << plain << "/api"
                                            << "/api"
                                            << "https://api.example.org/api";
        QTest::newRow("prefix normalised") << plain << " api/ "
                                           << "teams"
                                           << "https://api.example.org/api/teams";
        // The prefix counts as present only when a whole segment matches. "/apiary" merely begins
        // with the same letters, so it still gets "/api" in front.
        QTest::newRow("prefix is a word start only") << plain << "/api"
                                                     << "/apiary"
                                                     << "https://api.example.org/api/apiary";
        QTest::newRow("edge slashes") << plain << "/"
                                      << "//api/events//"
                                      << "https://api.example.org/api/events";
    }
    void joinsPaths()
    {
        QFETCH(QString, base);
        QFETCH(QString, prefix);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QVERIFY(ApiConfig::setBase(QUrl(base), prefix));
        const QUrl url = ApiConfig::uri(path);
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        QVERIFY(!url.hasQuery());
    }

    void normalisesPrefix_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash") << "/"
                               << "";
        QTest::newRow("trailing slash") << "api/"
                                        << "/api";
        QTest::newRow("spaces") << "  /v2  "
                                << "/v2";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalisesPrefix()
    {
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        QVERIFY(ApiConfig::setBase(QUrl(QStringLiteral("https://api.example.org")), configured));
        // Compares the stored prefix rather than a built address, which fixes its form: one
        // leading slash, no trailing slash, no outer spaces.
        QCOMPARE(ApiConfig::apiPrefix(), expected);
    }

    void encodesQueryAndKeepsEncodedPathArguments()
    {
        QVERIFY(ApiConfig::setBase(QUrl(QStringLiteral("https://api.example.org"))));
        const QString awkward = QStringLiteral("a b&c=d+e/f#g%h?é");
        // apiPath() has already turned the slash in "2026/x" into %2F, and uri() has to leave that
        // escape alone. Decoding it would make two segments; escaping it again would give "%252F".
        const QUrl url =
            ApiConfig::uri(apiPath({"api", "events"}, {QStringLiteral("2026/x")}),
                           {{QStringLiteral("q"), awkward}, {QStringLiteral("season"), QStringLiteral("2026")}});
        QCOMPARE(url.path(QUrl::FullyEncoded), QStringLiteral("/api/events/2026%2Fx"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), awkward);
        QCOMPARE(query.queryItemValue(QStringLiteral("season")), QStringLiteral("2026"));
        const QString encoded = url.query(QUrl::FullyEncoded);
        // The decoded comparison above is not enough: QUrlQuery keeps a bare "+" as it is, while
        // many servers read it as a space. So the raw query is searched for the escapes
        // themselves.
        for (const char *escape : {"%26", "%3D", "%2B", "%23"})
            QVERIFY2(encoded.contains(QLatin1String(escape)), qPrintable(encoded));
        QVERIFY(!ApiConfig::uri(QStringLiteral("/api/events"), {}).hasQuery());
    }

    void rootUriIsTheSocketPath()
    {
        QVERIFY(ApiConfig::setBase(QUrl(QStringLiteral("https://api.example.org"))));
        QCOMPARE(ApiConfig::rootUri().toString(), QStringLiteral("https://api.example.org/ws"));
        // The socket path follows the base's own path but leaves out the prefix, hence "/svc/ws"
        // and not "/svc/api/ws".
        QVERIFY(ApiConfig::setBase(QUrl(QStringLiteral("https://api.example.org/svc")), QStringLiteral("/api")));
        QCOMPARE(ApiConfig::rootUri().toString(), QStringLiteral("https://api.example.org/svc/ws"));
    }

    void acceptsOnlyHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.org" << true;
        QTest::newRow("loopback v4") << "http://127.0.0.1:8787" << true;
        QTest::newRow("loopback v6") << "http://[::1]:8787" << true;
        QTest::newRow("localhost") << "http://localhost:8787" << true;
        QTest::newRow("plain http") << "http://api.example.org" << false;
        // This host begins like the loopback address but is an ordinary name under example.org, so
        // comparing only the leading text would let plain http through.
        QTest::newRow("lookalike host") << "http://127.0.0.1.example.org" << false;
        QTest::newRow("other scheme") << "ftp://api.example.org" << false;
        QTest::newRow("user info") << "https://user:pw@api.example.org" << false;
        QTest::newRow("relative") << "/api" << false;
    }
    void acceptsOnlyHttpsOrLoopback()
    {
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        // Read before setBase(), because a refused base must leave the earlier one in force.
        const QUrl before = ApiConfig::baseUri();
        QCOMPARE(ApiConfig::setBase(QUrl(base)), allowed);
        QCOMPARE(ApiConfig::baseUri(), allowed ? QUrl(base) : before);
    }
};

QTEST_GUILESS_MAIN(TstApiConfig)
#include "tst_api_config.moc"
