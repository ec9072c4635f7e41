/*
 * Checks how loosely typed JSON values are read as integers, reals, text and booleans, and how
 * arguments are escaped into a request path. The number tables hold raw JSON, which parsed() turns
 * into a value for the reader under test, along with the fallback to return when the value does
 * not fit.
 */
#include "base/json_read.h"
#include "base/url_path.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;

namespace {
// The value of "v" in a parsed document, so numbers keep their integer or real kind.
QJsonValue parsed(const char *json)
{
    // Wrapped in an object because QJsonDocument takes only an object or array at the top level.
    // Malformed JSON gives an undefined value and no error, so a mistyped row could pass by
    // reaching the fallback.
    return QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object().value(QStringLiteral("v"));
}
} // namespace

class TstJsonRead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integerRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("12") << 12LL;
        // Cut towards zero; rounding down would give -5.
        QTest::newRow("negative real truncates") << QByteArray("-4.9") << -4LL;
        QTest::newRow("real truncates") << QByteArray("4.9") << 4LL;
        QTest::newRow("text") << QByteArray("\"12\"") << 12LL;
        QTest::newRow("text with spaces and sign") << QByteArray("\" -7 \"") << -7LL;
        QTest::newRow("hex text") << QByteArray("\"0x1F\"") << 31LL;
        QTest::newRow("word") << QByteArray("\"twelve\"") << 0LL;
        // Text must be a whole number to count. Unlike the JSON number 4.9, "4.5" is not truncated
        // to 4 but gives the fallback.
        QTest::newRow("real text") << QByteArray("\"4.5\"") << 0LL;
        QTest::newRow("bool") << QByteArray("true") << 0LL;
        QTest::newRow("null") << QByteArray("null") << 0LL;
        QTest::newRow("beyond 64 bits") << QByteArray("1e300") << 0LL;
        // One above the largest signed 64-bit value: the result is the fallback, not the nearest
        // value that fits.
        QTest::newRow("text beyond 64 bits") << QByteArray("\"9223372036854775808\"") << 0LL;
        QTest::newRow("largest") << QByteArray("\"9223372036854775807\"") << 9223372036854775807LL;
    }
    void integerRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QCOMPARE(readIntRule(parsed(json.constData()), 0), expected);
    }

    void realRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << QByteArray("4") << 4.0;
        QTest::newRow("real") << QByteArray("4.5") << 4.5;
        QTest::newRow("text") << QByteArray("\"4.5\"") << 4.5;
        QTest::newRow("exponent") << QByteArray("\" 2e1 \"") << 20.0;
        QTest::newRow("bool") << QByteArray("false") << 3.0;
        QTest::newRow("nan text") << QByteArray("\"nan\"") << 3.0;
        QTest::newRow("inf text") << QByteArray("\"inf\"") << 3.0;
        QTest::newRow("infinity text") << QByteArray("\"Infinity\"") << 3.0;
        QTest::newRow("word") << QByteArray("\"good\"") << 3.0;
    }
    void realRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, expected);
        // The fallback of 3.0 differs from every value the readable rows expect, and from the 0
        // that false might turn into, so a fallback cannot pass for a real reading.
        QCOMPARE(readRealRule(parsed(json.constData()), 3.0), expected);
    }

    void textReaders()
    {
        QCOMPARE(readAnyAsText(parsed("12")), QStringLiteral("12"));
        QCOMPARE(readAnyAsText(parsed("4.5")), QStringLiteral("4.5"));
        QCOMPARE(readAnyAsText(parsed("true")), QStringLiteral("true"));
        QCOMPARE(readAnyAsText(parsed("null"), QStringLiteral("1.0")), QStringLiteral("1.0"));
        QCOMPARE(readStrictText(QJsonValue(), QStringLiteral("id")), QString());
        // A missing value reads as empty text, but one of the wrong type throws.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readStrictText(parsed("5"), QStringLiteral("id")));
        QVERIFY(!readOptionalText(parsed("null"), QStringLiteral("eventCode")));
        QVERIFY(!readStrictBool(parsed("\"true\"")));
        QVERIFY(readStrictBool(parsed("true")));
    }

    void pathSegmentsAreInert_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "2025txhou"
                               << "/api/events/2025txhou";
        QTest::newRow("slash") << "a/b"
                               << "/api/events/a%2Fb";
        QTest::newRow("query and fragment") << "a?b#c"
                                            << "/api/events/a%3Fb%23c";
        QTest::newRow("percent") << "100%"
                                 << "/api/events/100%25";
        // A bare ".." would be resolved as a step up, turning "/api/events/.." into "/api/", so
        // the dots are escaped although they are ordinary path characters.
        QTest::newRow("dot dot") << ".."
                                 << "/api/events/%2E%2E";
        QTest::newRow("space") << "a b"
                               << "/api/events/a%20b";
    }
    void pathSegmentsAreInert()
    {
        QFETCH(QString, argument);
        QFETCH(QString, path);
        QCOMPARE(apiPath({QStringLiteral("api"), QStringLiteral("events")}, {argument}), path);
    }
};

QTEST_GUILESS_MAIN(TstJsonRead)
#include "tst_json_read.moc"
