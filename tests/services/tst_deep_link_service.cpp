/*
 * Checks DeepLinkService in two steps: a table of addresses goes through the static parseJoinCode,
 * then whole services run with a FakeLinkSource in place of the platform. In those runs the link
 * present at start is set as source.initial before init, later links and failures are pushed in
 * through the source, and the handler appends each code it gets to a QStringList that the test
 * compares. The comparisons follow init and deliver directly, with no waiting in the test, so
 * codes have to reach the handler before those calls return.
 */
#include "services/deep_link_service.h"

#include "fake_link_source.h"
#include "log_capture.h"

#include <QtTest>
#include <memory>

using namespace quorvel;
using quorvel::test::FakeLinkSource;
using quorvel::test::LogCapture;

namespace {

// The macro has to expand to a string literal, because QStringLiteral accepts nothing else. Rows
// are built from this constant so that they hold for whichever web host the build configures.
const QString host = QStringLiteral(QUORVEL_WEB_HOST);

// The path is appended as it stands, so it must bring its own leading slash and percent-encoding:
// web("/join/ab12", "ftp") gives ftp, the host and /join/ab12.
QString web(const QString &path, const QString &scheme = QStringLiteral("https"))
{
    return scheme + QStringLiteral("://") + host + path;
}

} // namespace

class TstDeepLinkService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesJoinCodes_data();
    void parsesJoinCodes();
    void handsTheFirstAndLaterCodesToTheHandler();
    void passesNoOtherLinksAndNoEmptyCodes();
    void logsSourceFailuresAndKeepsListening();
    void stopsAfterDisposeAndWhenTheReceiverIsGone();
    void secondInitNeitherRepeatsNorDoubles();
};

void TstDeepLinkService::parsesJoinCodes_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("code"); // null: no code

    // Must stay a null string: parsesJoinCodes asks isNull(), and a row holding "" would instead
    // expect an empty code to be returned.
    const QString none;
    QTest::newRow("https on the web host") << web("/join/ab12cd") << "AB12CD";
    QTest::newRow("http on the web host") << web("/join/ab12cd", "http") << "AB12CD";
    // Host names are case-insensitive and QUrl lowers them, so this row has to match although the
    // path is compared with its case.
    QTest::newRow("host in capitals") << "https://" + host.toUpper() + "/join/ab12cd"
                                      << "AB12CD";
    QTest::newRow("with a port") << "https://" + host + ":8443/join/ab12"
                                 << "AB12";
    QTest::newRow("query and fragment ignored") << web("/join/ab12?ref=chat#top") << "AB12";
    QTest::newRow("extra segments ignored") << web("/join/ab12/extra") << "AB12";
    // Decoding gives " ab12cd ", trimming removes both spaces, and upper-casing gives AB12CD.
    QTest::newRow("spaces around a lower-case code") << web("/join/%20ab12cd%20") << "AB12CD";
    // %31 and %32 are the digits 1 and 2, so the segment reads ab12 once decoded.
    QTest::newRow("percent-encoded code") << web("/join/ab%31%32") << "AB12";
    // The path has to be split before %2F is decoded. The other order would see two segments and
    // return only AB.
    QTest::newRow("encoded slash stays in the code") << web("/join/ab%2Fcd") << "AB/CD";
    QTest::newRow("user name on the web host") << "https://someone@" + host + "/join/ab12"
                                               << "AB12";
    QTest::newRow("join without a code") << web("/join") << none;
    QTest::newRow("join with an empty code") << web("/join/") << none;
    QTest::newRow("code of spaces only") << web("/join/%20%20") << none;
    QTest::newRow("other first segment") << web("/team/ab12") << none;
    QTest::newRow("join not first") << web("/x/join/ab12") << none;
    // The doubled slash makes an empty first segment, which counts as a segment. Skipping empty
    // parts would wrongly find join here.
    QTest::newRow("empty first segment") << web("//join/ab12") << none;
    QTest::newRow("first segment in capitals") << web("/JOIN/ab12") << none;
    QTest::newRow("root only") << web("/") << none;
    QTest::newRow("other host") << "https://example.com/join/ab12" << none;
    // This row and the next need the host compared as a whole; a prefix test would accept this one
    // and a suffix test the sub-domain.
    QTest::newRow("look-alike host") << "https://" + host + ".evil.com/join/ab12" << none;
    QTest::newRow("sub-domain of the web host") << "https://www." + host + "/join/ab12" << none;
    // Text before the @ is user info, so the host that counts is the one after it. A search for
    // the web host anywhere in the address would accept this link.
    QTest::newRow("web host as user info") << "https://" + host + "@evil.com/join/ab12" << none;
    QTest::newRow("other scheme on the web host") << web("/join/ab12", "ftp") << none;
    QTest::newRow("file address") << "file:///join/ab12" << none;
    // In the application's own scheme join stands where the host is, so the code is the first path
    // segment rather than the second.
    QTest::newRow("application link") << "quorvel://join/xy9"
                                      << "XY9";
    QTest::newRow("application host in capitals") << "quorvel://JOIN/xy9"
                                                  << "XY9";
    QTest::newRow("application link, extra segments") << "quorvel://join/xy9/more"
                                                      << "XY9";
    QTest::newRow("application link, spaces around") << "quorvel://join/%20xy9%20"
                                                     << "XY9";
    // Trimming touches the ends only; a space within the code is part of it.
    QTest::newRow("application link, inner space kept") << "quorvel://join/ab%20cd"
                                                        << "AB CD";
    QTest::newRow("application link without path") << "quorvel://join" << none;
    QTest::newRow("application link with a bare slash") << "quorvel://join/" << none;
    QTest::newRow("application link, other host") << "quorvel://team/xy9" << none;
    // Three slashes leave the host empty and move join into the path, which is the web form and
    // does not count for this scheme.
    QTest::newRow("application scheme without host") << "quorvel:///join/xy9" << none;
    QTest::newRow("application scheme on the web host") << "quorvel://" + host + "/join/xy9" << none;
    // The two forms do not mix: under https the host must be the web host, even if it reads join.
    QTest::newRow("web scheme with host join") << "https://join/xy9" << none;
    QTest::newRow("empty") << "" << none;
}

void TstDeepLinkService::parsesJoinCodes()
{
    QFETCH(QString, link);
    QFETCH(QString, code);

    const std::optional<QString> parsed = DeepLinkService::parseJoinCode(QUrl(link));
    // value_or keeps the failure message valid in the passing case too, where parsed is empty and
    // the message may still be evaluated.
    if (code.isNull())
        QVERIFY2(!parsed, qPrintable(parsed.value_or(QString())));
    else
        QCOMPARE(parsed.value_or(QStringLiteral("<none>")), code);
}

void TstDeepLinkService::handsTheFirstAndLaterCodesToTheHandler()
{
    LogCapture log;
    FakeLinkSource source;
    source.initial = QUrl(QStringLiteral("quorvel://join/first"));
    QObject receiver;
    QStringList codes;
    DeepLinkService service;

    // The initial link takes the same route as later ones, so first arrives parsed and upper-cased
    // as FIRST.
    service.init(source, &receiver, [&codes](const QString &code) { codes << code; });
    QCOMPARE(codes, QStringList{QStringLiteral("FIRST")});
    QVERIFY(service.isListening());

    source.deliver(QUrl(web("/join/later")));
    QCOMPARE(codes, (QStringList{QStringLiteral("FIRST"), QStringLiteral("LATER")}));
    // The debug line keeps the code's last two characters only.
    QVERIFY(log.contains(QStringLiteral("DeepLinkService: incoming join code ••••••ER")));
    QVERIFY(!log.contains(QStringLiteral("LATER")));
}

void TstDeepLinkService::passesNoOtherLinksAndNoEmptyCodes()
{
    LogCapture log;
    FakeLinkSource source;
    source.initial = QUrl(QStringLiteral("https://example.com/join/ab12"));
    QStringList codes;
    DeepLinkService service;

    // A null receiver is allowed and ties the handler to no object's lifetime; the failure test
    // below gets its code through such a call.
    service.init(source, nullptr, [&codes](const QString &code) { codes << code; });
    // The spaces are trimmed away, and an empty remainder counts as no code, so the handler is not
    // called with an empty string.
    source.deliver(QUrl(QStringLiteral("quorvel://join/%20%20")));
    source.deliver(QUrl(web("/join/")));
    source.deliver(QUrl(QStringLiteral("mailto:someone@example.com")));

    QVERIFY(codes.isEmpty());
    QVERIFY(!log.contains(QStringLiteral("incoming join code")));
}

void TstDeepLinkService::logsSourceFailuresAndKeepsListening()
{
    LogCapture log;
    FakeLinkSource source;
    // Reading the initial link fails here. init has to log that and still subscribe, or the later
    // delivery would be lost.
    source.initialError = QStringLiteral("no link service");
    QStringList codes;
    DeepLinkService service;

    service.init(source, nullptr, [&codes](const QString &code) { codes << code; });
    QVERIFY(log.contains(QStringLiteral("DeepLinkService: initial link error: no link service")));

    // An error on the stream is a report, not its end: the subscription has to survive for the
    // next link.
    source.fail(QStringLiteral("socket closed"));
    QVERIFY(log.contains(QStringLiteral("DeepLinkService: stream error: socket closed")));

    source.deliver(QUrl(QStringLiteral("quorvel://join/after")));
    QCOMPARE(codes, QStringList{QStringLiteral("AFTER")});
}

void TstDeepLinkService::stopsAfterDisposeAndWhenTheReceiverIsGone()
{
    FakeLinkSource source;
    QStringList codes;
    DeepLinkService service;
    const auto handler = [&codes](const QString &code) { codes << code; };

    // One service object serves both halves, so this also shows that init works again after
    // dispose.
    service.init(source, nullptr, handler);
    service.dispose();
    QVERIFY(!service.isListening());
    source.deliver(QUrl(QStringLiteral("quorvel://join/disposed")));

    // Held by pointer so that the receiver can be destroyed while the source and the service live
    // on. No dispose follows: the receiver's end alone must stop the delivery.
    auto receiver = std::make_unique<QObject>();
    service.init(source, receiver.get(), handler);
    receiver.reset();
    source.deliver(QUrl(QStringLiteral("quorvel://join/gone")));

    // On failure the message lists the codes that got through, DISPOSED or GONE, and so tells
    // which half broke.
    QVERIFY2(codes.isEmpty(), qPrintable(codes.join(u',')));
}

void TstDeepLinkService::secondInitNeitherRepeatsNorDoubles()
{
    FakeLinkSource source;
    source.initial = QUrl(QStringLiteral("quorvel://join/first"));
    QStringList codes;
    DeepLinkService service;
    const auto handler = [&codes](const QString &code) { codes << code; };

    service.init(source, nullptr, handler);
    // source.initial still holds the first link. Reading it again would give FIRST twice, and a
    // second subscription would give LATER twice.
    service.init(source, nullptr, handler);
    source.deliver(QUrl(QStringLiteral("quorvel://join/later")));

    QCOMPARE(codes, (QStringList{QStringLiteral("FIRST"), QStringLiteral("LATER")}));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstDeepLinkService)
#include "tst_deep_link_service.moc"
