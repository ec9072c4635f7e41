#include "services/network_logger.h"
#include "test_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

namespace {
Timings fastTimings()
{
    Timings t;
    t.networkLogNotify = std::chrono::milliseconds(50);
    return t;
}
} // namespace

class TstNetworkLogger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsNewestHundred()
    {
        NetworkLogger log;
        for (int i = 0; i < 101; ++i)
            log.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://h/r%1").arg(i)), {}, QString());
        const auto entries = log.entries();
        QCOMPARE(entries.size(), 100);
        QCOMPARE(entries.first().url.path(), QStringLiteral("/r100"));
        QCOMPARE(entries.last().url.path(), QStringLiteral("/r1"));
    }

    void sanitisesBodies_data()
    {
        QTest::addColumn<QString>("contentType"); // "-" for no header
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<int>("expectedLength");
        const QString truncated = QStringLiteral("[truncated to 2000 chars of 5000]\n");
        QTest::newRow("long json") << "application/json" << 5000 << truncated << int(truncated.size() + 2000);
        QTest::newRow("image") << "image/png" << 1234 << "[omitted: non-text content-type image/png; 1234 chars]" << 54;
        QTest::newRow("no type is text") << "-" << 2500 << QStringLiteral("[truncated to 2000 chars of 2500]\n")
                                         << 2034;
        QTest::newRow("short text") << "text/html; charset=utf-8" << 10 << "xxxxxxxxxx" << 10;
        QTest::newRow("form") << "application/x-www-form-urlencoded" << 3 << "xxx" << 3;
    }
    void sanitisesBodies()
    {
        QFETCH(QString, contentType);
        QFETCH(int, length);
        QFETCH(QString, expectedStart);
        QFETCH(int, expectedLength);
        NetworkLogger log;
        QMap<QString, QString> headers;
        if (contentType != QLatin1String("-"))
            headers.insert(QStringLiteral("Content-Type"), contentType);
        const QString id =
            log.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://h/a")), {}, std::nullopt);
        log.completeRequest(id, 200, headers, QString(length, QLatin1Char('x')));
        const auto body = log.entries().first().responseBody;
        QVERIFY(body);
        QVERIFY2(body->startsWith(expectedStart), qPrintable(body->left(80)));
        QCOMPARE(body->size(), expectedLength);
        QVERIFY(!log.entries().first().requestBody); // absent stays absent
    }

    // A join code admits anyone to the team: the log keeps only its last two characters, in the
    // request sent and in the team the server answers with.
    void joinCodesMasked()
    {
        NetworkLogger log;
        const QMap<QString, QString> json{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        const QString id = log.beginRequest(QStringLiteral("POST"), QUrl(QStringLiteral("http://h/api/teams/join")),
                                            json, QStringLiteral(R"({"join_code":"K7QX2M","display_name":"Ann"})"));
        log.completeRequest(id, 200, json,
                            QStringLiteral(R"({"team":{"name":"Bolts","team_code" : "K7QX2M"},"joinCode":"AB"})"));
        const NetworkEntry entry = log.entries().first();
        QCOMPARE(*entry.requestBody, QStringLiteral(R"({"join_code":"••••••2M","display_name":"Ann"})"));
        QCOMPARE(*entry.responseBody,
                 QStringLiteral(R"({"team":{"name":"Bolts","team_code" : "••••••2M"},"joinCode":"••••••"})"));
    }

    // A reply is logged from its bytes, decoding only a head of it: the entry must be what the
    // whole text gives, for codes at the cut, masks that lengthen or shorten the text past the
    // limit, characters of several bytes and bytes that are not UTF-8.
    void bytesAreLoggedAsTheirText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("type");
        const QByteArray code = "\"joinCode\":\"";
        const QByteArray x(1983, 'x'); // a code's value from the 1,995th character on
        QTest::newRow("short, with codes") << QByteArray(R"({"team_code" : "K7QX2M","joinCode":"AB"})") << "application/json";
        QTest::newRow("long") << QByteArray(5000, 'x') << "application/json";
        QTest::newRow("a code across the cut") << x + code + "K7QX2M\"" + QByteArray(3000, 'y') << "application/json";
        QTest::newRow("a long code across the cut, shortened by its mask")
            << x + code + QByteArray(3000, 'c') + "\"" + QByteArray(3000, 'y') << "application/json";
        QTest::newRow("shortened below the limit")
            << QByteArray(1950, 'x') + code + QByteArray(60, 'c') + "\"" << "application/json";
        QTest::newRow("lengthened past the limit") << QByteArray(1985, 'x') + code + "A\"" << "application/json";
        QTest::newRow("an unended code") << x + code + QByteArray(9000, 'c') << "application/json";
        // Three bytes a character: the first head ends inside the code.
        QTest::newRow("characters of three bytes, a code cut by the head")
            << QString(1985, QChar(0x20AC)).toUtf8() + code + QByteArray(500, 'c') + "\"" + QString(3000, QChar(0x20AC)).toUtf8()
            << "text/plain";
        QTest::newRow("characters of four bytes")
            << QByteArray("\xF0\x9F\x98\x80").repeated(3000) + code + "K7QX2M\"" << "application/json";
        QTest::newRow("bytes that are not UTF-8") << QByteArray(2500, '\xff') + code + "K7QX2M\"" << "application/json";
        QTest::newRow("not text") << QByteArray(5000, 'x') << "image/png";
    }
    void bytesAreLoggedAsTheirText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, type);
        QCOMPARE(NetworkLogger::sanitizeBody(body, type), NetworkLogger::sanitizeBody(QString::fromUtf8(body), type));
    }

    void statusClasses_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200 << false << int(RequestStatus::success);
        QTest::newRow("302") << 302 << false << int(RequestStatus::serverError);
        QTest::newRow("101") << 101 << false << int(RequestStatus::serverError);
        QTest::newRow("404") << 404 << false << int(RequestStatus::clientError);
        QTest::newRow("503") << 503 << false << int(RequestStatus::serverError);
        QTest::newRow("error wins") << 200 << true << int(RequestStatus::networkError);
        QTest::newRow("pending") << -1 << false << int(RequestStatus::pending);
    }
    void statusClasses()
    {
        QFETCH(int, code);
        QFETCH(bool, failed);
        QFETCH(int, status);
        NetworkEntry entry;
        if (code >= 0)
            entry.statusCode = code;
        if (failed)
            entry.error = QStringLiteral("timed out");
        QCOMPARE(int(entry.status()), status);
    }

    void shortPathAndDuration()
    {
        test::ScopedTestClock clock;
        NetworkLogger log;
        const QString fortyOne = QLatin1Char('/') + QString(40, QLatin1Char('a'));
        const QString forty = QLatin1Char('/') + QString(39, QLatin1Char('b'));
        const QString id =
            log.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://h") + fortyOne), {}, QString());
        log.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://h") + forty), {}, QString());
        QCOMPARE(log.entries().last().shortPath(), QStringLiteral("…") + fortyOne.right(38));
        QCOMPARE(log.entries().first().shortPath(), forty);
        QVERIFY(!log.entries().last().durationMicros());
        clock->advanceMs(120);
        log.failRequest(id, QStringLiteral("Connection refused"));
        QCOMPARE(log.entries().last().durationMicros(), std::optional<qint64>(120000));
        QCOMPARE(requestStatusText(log.entries().last().status()), QStringLiteral("RequestStatus.networkError"));
    }

    void oneNotificationPerBurst()
    {
        test::ScopedTimings timings(fastTimings());
        NetworkLogger log;
        QSignalSpy spy(&log, &NetworkLogger::changed);
        for (int i = 0; i < 10; ++i) {
            const QString id =
                log.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://h/x")), {}, QString());
            log.completeRequest(id, 200, {}, QStringLiteral("{}"));
        }
        QVERIFY(spy.wait(1000));
        QTest::qWait(80);
        QCOMPARE(spy.count(), 1);
    }

    void unknownIdsAreIgnored()
    {
        test::ScopedTimings timings(fastTimings());
        NetworkLogger log;
        QSignalSpy spy(&log, &NetworkLogger::changed);
        log.completeRequest(QStringLiteral("missing"), 200, {}, QString());
        log.failRequest(QStringLiteral("missing"), QStringLiteral("x"));
        QTest::qWait(80);
        QCOMPARE(spy.count(), 0);
        QVERIFY(log.entries().isEmpty());
    }

    void credentialsAreMasked()
    {
        NetworkLogger log;
        const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl");
        const QString id = log.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://h/api")),
                                            {{QStringLiteral("authorization"), QStringLiteral("Bearer ") + token},
                                             {QStringLiteral("Cookie"), QStringLiteral("session=") + token},
                                             {QStringLiteral("Accept"), QStringLiteral("application/json")}},
                                            QString());
        log.completeRequest(id, 200, {{QStringLiteral("Set-Cookie"), QStringLiteral("session=") + token}}, QString());
        const NetworkEntry entry = log.entries().first();
        const QString auth = entry.requestHeaders.value(QStringLiteral("authorization"));
        QVERIFY(auth.startsWith(QStringLiteral("Bearer ")));
        QCOMPARE(entry.requestHeaders.value(QStringLiteral("Accept")), QStringLiteral("application/json"));
        const QStringList logged{auth, entry.requestHeaders.value(QStringLiteral("Cookie")),
                                 entry.responseHeaders->value(QStringLiteral("Set-Cookie"))};
        for (const QString &value : logged) {
            const QString credentialPart = value.startsWith(QStringLiteral("Bearer ")) ? value.mid(7) : value;
            for (const QChar c : credentialPart)
                QVERIFY2(!token.contains(c), qPrintable(value));
        }
    }

    void entriesAreCopies()
    {
        NetworkLogger log;
        const QString id =
            log.beginRequest(QStringLiteral("POST"), QUrl(QStringLiteral("http://h/a")), {}, QStringLiteral("{}"));
        const auto before = log.entries();
        log.completeRequest(id, 201, {}, QStringLiteral("{}"));
        QVERIFY(!before.first().statusCode);
        log.clear();
        QCOMPARE(before.size(), 1);
        QVERIFY(log.entries().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstNetworkLogger)
#include "tst_network_logger.moc"
