/*
 * Tests how a second start of the program passes its link, or a plain request for activation, to
 * the instance already running, over a local socket named by a path. Both ends live in one process
 * and mostly share one pattern: one source listens, a second one hands over, and a signal spy's
 * wait then turns the event loop until the listening side reports what arrived. Other cases cover
 * picking the link from the arguments, a socket file left by a crash, and peers that send
 * something other than a link. Each run gets its own directory, so no socket carries over from one
 * to the next.
 */
#include "platform/link_source.h"
#include "services/deep_link_service.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#if defined(Q_OS_UNIX)
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace quorvel;

namespace {

// Fills argument zero, which the search for a link must skip.
const QString program = QStringLiteral("quorvel");

// Takes the host from the build's own macro, so the web link rows stay valid whichever host is
// configured.
QString webJoin(const QString &code)
{
    return QStringLiteral("https://") + QStringLiteral(QUORVEL_WEB_HOST) + QStringLiteral("/join/") + code;
}

} // namespace

class TstLinkSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void takesTheStartLinkFromArguments_data();
    void takesTheStartLinkFromArguments();
    void laterStartHandsItsLinkToTheRunningOne_data();
    void laterStartHandsItsLinkToTheRunningOne();
    void laterStartWithoutLinkAsksForActivation();
    void withoutRunningInstanceNothingIsHandedOver();
    void recoversTheSocketOfAnEndedInstance();
    void dropsPeersThatSendNoLink_data();
    void dropsPeersThatSendNoLink();

private:
    // Owns the directory that holds the socket; made anew for each data row, because Qt Test runs
    // init() and cleanup() around every row.
    std::unique_ptr<QTemporaryDir> dir_;
    QString name_; // a socket name of this test only
};

void TstLinkSource::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // An absolute path makes the socket a file at exactly this place on Unix, which the crash test
    // relies on when it binds the same path by hand.
    name_ = dir_->filePath(QStringLiteral("links"));
}

void TstLinkSource::cleanup() { dir_.reset(); }

void TstLinkSource::takesTheStartLinkFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("link"); // empty: none

    QTest::newRow("no arguments") << QStringList{program} << QString();
    QTest::newRow("application link") << QStringList{program, "quorvel://join/ab12"} << "quorvel://join/ab12";
    QTest::newRow("web link after an option") << QStringList{program, "--verbose", webJoin("ab12")} << webJoin("ab12");
    QTest::newRow("first of two links") << QStringList{program, "quorvel://join/a", "quorvel://join/b"}
                                        << "quorvel://join/a";
    QTest::newRow("program name is not a link") << QStringList{"quorvel://join/x"} << QString();
    // A drive letter has the form of a one-letter URL scheme, so having a scheme is not enough to
    // count as a link.
    QTest::newRow("windows path") << QStringList{program, "C:\\Users\\me\\report.json"} << QString();
    QTest::newRow("relative path") << QStringList{program, "reports/export.json"} << QString();
    QTest::newRow("plain words") << QStringList{program, "hello world"} << QString();
}

void TstLinkSource::takesTheStartLinkFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, link);

    const SingleInstanceLinkSource source(arguments, name_);
    const std::optional<QUrl> initial = source.initialLink();
    // value_or keeps a row that yields no link a readable failure, instead of reading an empty
    // optional.
    if (link.isEmpty())
        QVERIFY2(!initial, qPrintable(initial.value_or(QUrl()).toString()));
    else
        QCOMPARE(initial.value_or(QUrl()).toString(), link);
}

void TstLinkSource::laterStartHandsItsLinkToTheRunningOne_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("codes");

    // The service hands out codes in upper case: ab12cd arrives as AB12CD.
    QTest::newRow("web join link") << webJoin("ab12cd") << QStringList{"AB12CD"};
    QTest::newRow("application link with a space") << "quorvel://join/ab%20cd" << QStringList{"AB CD"};
    // The source still delivers this link; it is the service that yields no code for it.
    QTest::newRow("link that is not a join link") << "https://example.com/join/ab12" << QStringList{};
}

void TstLinkSource::laterStartHandsItsLinkToTheRunningOne()
{
    QFETCH(QString, link);
    QFETCH(QStringList, codes);

    SingleInstanceLinkSource running({program}, name_);
    QVERIFY(running.listen());
    QStringList received;
    QObject receiver;
    DeepLinkService service;
    service.init(running, &receiver, [&received](const QString &code) { received << code; });
    QSignalSpy links(&running, &LinkSource::linkReceived);

    SingleInstanceLinkSource later({program, link}, name_);
    QVERIFY(later.handOverToRunningInstance());
    // wait() counts only signals emitted while it runs, so the hand-over has to return before the
    // running side reports the link.
    QVERIFY(links.wait(5000));

    QCOMPARE(links.first().first().toUrl(), QUrl(link));
    QCOMPARE(received, codes);
    // The running instance keeps the name; the later start does not take it over.
    QVERIFY(!later.listen());
    QVERIFY(running.isListening());
}

void TstLinkSource::laterStartWithoutLinkAsksForActivation()
{
    SingleInstanceLinkSource running({program}, name_);
    QVERIFY(running.listen());
    QSignalSpy activations(&running, &SingleInstanceLinkSource::activationRequested);
    QSignalSpy links(&running, &LinkSource::linkReceived);

    SingleInstanceLinkSource later({program}, name_);
    QVERIFY(later.handOverToRunningInstance());
    QVERIFY(activations.wait(5000));
    QCOMPARE(links.count(), 0);
}

void TstLinkSource::withoutRunningInstanceNothingIsHandedOver()
{
    {
        SingleInstanceLinkSource first({program, "quorvel://join/ab12"}, name_);
        // False means nobody answered and this start should listen itself, hence the order of
        // asking first and listening second.
        QVERIFY(!first.handOverToRunningInstance());
        QVERIFY(first.listen());
        QVERIFY(first.isListening());
    }
    // An instance that ends frees the name for the next start.
    SingleInstanceLinkSource next({program, "quorvel://join/cd34"}, name_);
    QVERIFY(!next.handOverToRunningInstance());
    QVERIFY(next.listen());
}

void TstLinkSource::recoversTheSocketOfAnEndedInstance()
{
#if defined(Q_OS_UNIX)
    // What a crashed instance leaves: a socket file that nobody listens on.
    const QByteArray path = QFile::encodeName(name_);
    // A raw socket is used because QLocalServer removes its file on closing, while ::close()
    // leaves it in place.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero, which the zero-initialised address
    // already holds.
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    // Without the leftover file the rest would pass with nothing to recover from.
    QVERIFY(QFileInfo::exists(name_));

    SingleInstanceLinkSource start({program}, name_);
    QVERIFY(!start.handOverToRunningInstance());
    // Binding to a path that already exists fails, so this succeeds only if the dead file is
    // cleared first.
    QVERIFY(start.listen());

    QSignalSpy links(&start, &LinkSource::linkReceived);
    SingleInstanceLinkSource later({program, "quorvel://join/ab12"}, name_);
    QVERIFY(later.handOverToRunningInstance());
    QVERIFY(links.wait(5000));
#else
    QSKIP("Named pipes leave nothing behind.");
#endif
}

void TstLinkSource::dropsPeersThatSendNoLink_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("timeoutMs"); // the running instance's bound on one exchange

    // Rows that the running instance must end by itself get a bound far beyond the test's wait.
    const int long_ = 60000;
    QTest::newRow("words") << QByteArray("hello world\n") << long_;
    QTest::newRow("relative address") << QByteArray("join/ab12\n") << long_;
    QTest::newRow("drive path") << QByteArray("C:\\join\\ab12\n") << long_;
    // With no line end to wait for, the running instance has to give up on the byte count alone.
    QTest::newRow("over-long, no line end")
        << QByteArray(SingleInstanceLinkSource::maxMessageBytes + 100, 'a') << long_;
    // Starts like a valid link and ends its line, but the 15-byte prefix takes it past the limit,
    // so only its length rules it out.
    QTest::newRow("over-long line") << QByteArray("quorvel://join/"
                                                  + QByteArray(SingleInstanceLinkSource::maxMessageBytes, 'a') + "\n")
                                    << long_;
    // Nothing is sent, so only the 100 ms bound can end this exchange, well within the test's 5 s
    // wait.
    QTest::newRow("silent") << QByteArray() << 100;
}

void TstLinkSource::dropsPeersThatSendNoLink()
{
    QFETCH(QByteArray, message);
    QFETCH(int, timeoutMs);

    SingleInstanceLinkSource running({program}, name_);
    running.setTimeout(std::chrono::milliseconds(timeoutMs));
    QVERIFY(running.listen());
    QSignalSpy links(&running, &LinkSource::linkReceived);
    QSignalSpy activations(&running, &SingleInstanceLinkSource::activationRequested);

    QLocalSocket peer;
    QSignalSpy closed(&peer, &QLocalSocket::disconnected);
    peer.connectToServer(name_);
    QVERIFY(peer.waitForConnected(1000));
    peer.write(message);
    // The running instance ends the exchange itself, also with a peer that never finishes.
    QVERIFY(closed.wait(5000));
    // Checked before the next start, whose own link would raise the count.
    QCOMPARE(links.count(), 0);
    QCOMPARE(activations.count(), 0);

    // It still takes the link of a well-behaved start afterwards.
    SingleInstanceLinkSource later({program, "quorvel://join/ab12"}, name_);
    QVERIFY(later.handOverToRunningInstance());
    QVERIFY(links.wait(5000));
}

// The sockets and spies need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TstLinkSource)
#include "tst_link_source.moc"
