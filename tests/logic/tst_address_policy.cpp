// Which machines the chat may reach by itself for what members wrote: public addresses only.
#include "logic/address_policy.h"

#include <QTest>

using namespace quorvel;

class TstAddressPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the slot of the same name without _data once for each row, and a failure is
    // reported under the row's label.
    void productionRefusesEverythingButPublicAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("public v4") << "8.8.8.8" << true;
        QTest::newRow("public v6") << "2001:4860:4860::8888" << true;
        QTest::newRow("CGNAT") << "100.64.0.1" << false;
        QTest::newRow("CGNAT top") << "100.127.255.254" << false;
        QTest::newRow("just past CGNAT") << "100.128.0.1" << true;
        QTest::newRow("unspecified") << "0.0.0.0" << false;
        QTest::newRow("multicast") << "224.0.0.1" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("loopback range") << "127.8.9.10" << false;
        QTest::newRow("private 10") << "10.1.2.3" << false;
        QTest::newRow("private 172.16") << "172.31.0.1" << false;
        QTest::newRow("just past 172.16/12") << "172.32.0.1" << true;
        QTest::newRow("private 192.168") << "192.168.1.1" << false;
        QTest::newRow("link-local") << "169.254.169.254" << false;
        QTest::newRow("unique-local") << "fd12::1" << false;
        QTest::newRow("v6 loopback") << "::1" << false;
        QTest::newRow("v6 unspecified") << "::" << false;
        QTest::newRow("v6 link-local") << "fe80::1" << false;
        QTest::newRow("v6 multicast") << "ff02::1" << false;
        QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << false;
        QTest::newRow("mapped private") << "::ffff:10.0.0.1" << false;
        QTest::newRow("mapped public") << "::ffff:8.8.8.8" << true;
    }
    void productionRefusesEverythingButPublicAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(AddressPolicy::production().allowsAddress(QHostAddress(address)), allowed);
    }

    void namesAndListsOfAddresses()
    {
        const AddressPolicy policy = AddressPolicy::production();
        // Case, a trailing root dot and subdomains make no difference to localhost, and an empty
        // name is refused too. The name doubles as the failure message, as a loop has no row
        // labels.
        for (const char *name : {"localhost", "LOCALHOST", "localhost.", "api.localhost", ""})
            QVERIFY2(!policy.allowsHostName(QLatin1String(name)), name);
        QVERIFY(policy.allowsHostName("example.org"));
        // What counts is how the name ends; a prefix or substring match on localhost would refuse
        // this ordinary subdomain.
        QVERIFY(policy.allowsHostName("localhost.example.org"));
        // A name resolving to one bad address among good ones is refused; so is no address at all.
        QVERIFY(policy.allowsAll({QHostAddress("8.8.8.8"), QHostAddress("1.1.1.1")}));
        QVERIFY(!policy.allowsAll({QHostAddress("8.8.8.8"), QHostAddress("10.0.0.1")}));
        // A plain "every address passes" test is true for an empty list, so this case needs its
        // own refusal.
        QVERIFY(!policy.allowsAll({}));
    }

    void aTestPolicyAdmitsOnlyItsOwnAddresses()
    {
        const AddressPolicy policy = AddressPolicy::admittingForTests({QHostAddress("127.0.0.1")});
        QVERIFY(policy.allowsAddress(QHostAddress("127.0.0.1")));
        QVERIFY(policy.allowsAddress(QHostAddress("::ffff:127.0.0.1")));
        QVERIFY(!policy.allowsAddress(QHostAddress("127.0.0.2")));
        QVERIFY(!policy.allowsAddress(QHostAddress("::1")));
        QVERIFY(!policy.allowsHostName("localhost"));
    }

    void webAddressesAndOrigins()
    {
        QVERIFY(AddressPolicy::isWebAddress(QUrl("https://example.org/a")));
        QVERIFY(AddressPolicy::isWebAddress(QUrl("HTTP://example.org")));
        for (const char *address : {"ftp://example.org/f", "mailto:a@example.org", "file:///etc/passwd", "/relative",
                                    "javascript:alert(1)"})
            QVERIFY2(!AddressPolicy::isWebAddress(QUrl(QLatin1String(address))), address);
        QVERIFY(sameOrigin(QUrl("http://127.0.0.1:8787/chat-media/x"), QUrl("http://127.0.0.1:8787")));
        // An origin is scheme, host and port. Host case is ignored, and a missing port means the
        // scheme's default, here 443.
        QVERIFY(sameOrigin(QUrl("https://api.example.org/x"), QUrl("https://API.example.org:443/")));
        QVERIFY(!sameOrigin(QUrl("http://127.0.0.1:8788/x"), QUrl("http://127.0.0.1:8787")));
        QVERIFY(!sameOrigin(QUrl("http://api.example.org/x"), QUrl("https://api.example.org")));
    }
};

QTEST_APPLESS_MAIN(TstAddressPolicy)
#include "tst_address_policy.moc"
