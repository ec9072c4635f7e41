#include "base/jwt.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;

namespace {
QString tokenWith(const QByteArray &payloadJson)
{
    return QStringLiteral("e30.") + QString::fromLatin1(jwt::base64UrlEncode(payloadJson)) + QStringLiteral(".sig");
}

constexpr qint64 kSecond = 1'000'000;
} // namespace

// The expiry is judged against the time the caller gives, never a clock of its own.
class TstJwt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isExpired_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("nowSeconds");
        QTest::addColumn<bool>("expired");
        const QString hour = tokenWith(R"({"exp": 10000})");
        QTest::newRow("well before the leeway") << hour << 9000LL << false;
        QTest::newRow("at exp minus 60 s") << hour << 9940LL << false;
        QTest::newRow("inside the 60 s leeway") << hour << 9941LL << true;
        // A 20 s token has a 10 s leeway, so it is not expiring the moment it is issued.
        const QString shortLived = tokenWith(R"({"iat": 1000, "exp": 1020})");
        QTest::newRow("short-lived, just issued") << shortLived << 1000LL << false;
        QTest::newRow("short-lived, past half") << shortLived << 1011LL << true;
        QTest::newRow("no exp never expires") << tokenWith(R"({"sub": "u"})") << 99999999LL << false;
        QTest::newRow("exp as text is not trusted") << tokenWith(R"({"exp": "10000"})") << 0LL << true;
        QTest::newRow("not a token") << QStringLiteral("abc") << 0LL << true;
    }
    void isExpired()
    {
        QFETCH(QString, token);
        QFETCH(qint64, nowSeconds);
        QFETCH(bool, expired);
        QCOMPARE(jwt::isExpired(token, nowSeconds * kSecond), expired);
    }
};

QTEST_GUILESS_MAIN(TstJwt)
#include "tst_jwt.moc"
