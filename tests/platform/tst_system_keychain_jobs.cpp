// The system keychain's answers as the keychain layer reads them: qtkeychain's errors and their
// texts, and the Secret Service's search (on a private session bus, with a scripted service) that
// tells a locked collection from nothing stored and says whether reads would be answered again.
#include "platform/keychain_jobs.h"

#include "run_task.h"
#include "test_clock.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <qt6keychain/keychain.h>
#include <sys/prctl.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Attributes = QMap<QString, QString>;

// The Secret Service, as far as a read and the search after it go: it holds no item libsecret could
// read, and answers the search as the test scripts it.
class ScriptedSecretService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Secret.Service")
public:
    enum class Step { unlocked, locked, none, error, silent };
    Step search = Step::none;
    int searches = 0;

public Q_SLOTS:
    // libsecret opens a session before it searches: an unencrypted one will do.
    QDBusVariant OpenSession(const QString &algorithm, const QDBusVariant &input, QDBusObjectPath &session)
    {
        Q_UNUSED(input);
        if (algorithm != QLatin1String("plain")) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"), QStringLiteral("plain only"));
            return {};
        }
        session = QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/1"));
        return QDBusVariant(QString());
    }
    // Spelt out: QtDBus matches the slot by its parameters' registered type names.
    QList<QDBusObjectPath> SearchItems(const QMap<QString, QString> &attributes, QList<QDBusObjectPath> &locked)
    {
        // qtkeychain's own look-ups (through libsecret) name the item's type and find nothing; the
        // search asked after them does not.
        if (attributes.contains(QStringLiteral("type")))
            return {};
        ++searches;
        const QList<QDBusObjectPath> item{
            QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login/1"))};
        switch (search) {
        case Step::unlocked: return item;
        case Step::locked: locked = item; break;
        case Step::none: break;
        case Step::error: sendErrorReply(QDBusError::Failed, QStringLiteral("the service failed")); break;
        case Step::silent: setDelayedReply(true); break; // never answered
        }
        return {};
    }
};

using Step = ScriptedSecretService::Step;

// A session bus that listens in `dir`, lets anyone talk and own any name, and starts no services.
QByteArray busConfig(const QString &dir)
{
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                          "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                          "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                          "<allow own=\"*\"/></policy></busconfig>\n")
        .arg(dir)
        .toUtf8();
}

} // namespace

class TstSystemKeychainJobs : public QObject {
    Q_OBJECT
    QTemporaryDir busDir_;
    QProcess bus_;
    ScriptedSecretService service_;
    std::optional<QDBusConnection> serviceSide_;

    // A session bus of this test's own, the scripted service on it (under its name when `named`).
    bool startBus(bool named)
    {
        if (!serviceSide_) {
            const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
            if (daemon.isEmpty())
                return false;
            QFile config(busDir_.filePath(QStringLiteral("bus.conf")));
            if (!config.open(QIODevice::WriteOnly) || config.write(busConfig(busDir_.path())) < 0)
                return false;
            config.close();
            // It ends with the test, however the test ends.
            bus_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            bus_.start(daemon,
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
            if (!bus_.waitForReadyRead(5000))
                return false;
            const QByteArray address = bus_.readLine().trimmed();
            // Read by the program's own connection when it first asks for the session bus; with no
            // desktop named, qtkeychain reads through libsecret.
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
            for (const char *desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"})
                qunsetenv(desktop);
            serviceSide_ = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("secret-service"));
            // Output parameters are matched by their type's name: known once registered.
            qDBusRegisterMetaType<Attributes>();
            qRegisterMetaType<QDBusObjectPath>();
            if (!serviceSide_->isConnected()
                || !serviceSide_->registerObject(QStringLiteral("/org/freedesktop/secrets"), &service_,
                                                 QDBusConnection::ExportAllSlots))
                return false;
        }
        const QString name = QStringLiteral("org.freedesktop.secrets");
        return named ? serviceSide_->registerService(name) : (serviceSide_->unregisterService(name), true);
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        if (serviceSide_)
            QDBusConnection::disconnectFromBus(serviceSide_->name());
        if (bus_.state() != QProcess::NotRunning) {
            bus_.kill();
            bus_.waitForFinished();
        }
    }

    // libsecret names a cancelled prompt and its own time-out alike: only a refusal stops the
    // writes, so a time-out must not read as one.
    void errorsAndTheirTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<KeychainAnswer>("answer");
        QTest::newRow("stored") << int(QKeychain::NoError) << QString() << KeychainAnswer::done;
        QTest::newRow("nothing stored") << int(QKeychain::EntryNotFound) << QStringLiteral("Entry not found")
                                        << KeychainAnswer::notFound;
        QTest::newRow("prompt cancelled")
            << int(QKeychain::AccessDeniedByUser) << QStringLiteral("cancelled") << KeychainAnswer::refused;
        QTest::newRow("libsecret's cancelled prompt")
            << int(QKeychain::OtherError)
            << QStringLiteral("Object does not exist at path “/org/freedesktop/secrets/prompt/u1”")
            << KeychainAnswer::refused;
        QTest::newRow("libsecret's time-out")
            << int(QKeychain::OtherError) << QStringLiteral("Timeout was reached") << KeychainAnswer::failed;
        QTest::newRow("denied after a time-out")
            << int(QKeychain::AccessDenied) << QStringLiteral("Timeout was reached") << KeychainAnswer::failed;
        QTest::newRow("no backend") << int(QKeychain::NoBackendAvailable) << QString() << KeychainAnswer::missing;
        QTest::newRow("not implemented") << int(QKeychain::NotImplemented) << QString() << KeychainAnswer::missing;
        QTest::newRow("not deleted") << int(QKeychain::CouldNotDeleteEntry) << QString() << KeychainAnswer::failed;
    }
    void errorsAndTheirTexts()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QFETCH(KeychainAnswer, answer);
        QCOMPARE(keychainAnswerOf(error, text), answer);
    }

    // The probe asks the search alone, which never prompts: an item listed as locked would not be
    // read; a search that failed, got no answer, or found no Secret Service at all says nothing.
    void probeReadsTheSearch_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<Step>("step");
        QTest::addColumn<std::optional<bool>>("answers");
        QTest::newRow("listed locked") << true << Step::locked << std::optional<bool>(false);
        QTest::newRow("listed unlocked") << true << Step::unlocked << std::optional<bool>(true);
        QTest::newRow("not listed") << true << Step::none << std::optional<bool>(true);
        QTest::newRow("search failed") << true << Step::error << std::optional<bool>();
        QTest::newRow("search not answered") << true << Step::silent << std::optional<bool>();
        QTest::newRow("no Secret Service") << false << Step::none << std::optional<bool>();
    }
    void probeReadsTheSearch()
    {
        QFETCH(bool, named);
        QFETCH(Step, step);
        QFETCH(std::optional<bool>, answers);
        if (!startBus(named))
            QSKIP("no private session bus");
        Timings t;
        t.keychainTimeout = std::chrono::milliseconds(200);
        ScopedTimings timings(t);
        service_.search = step;
        service_.searches = 0;
        const auto jobs = systemKeychainJobs(QStringLiteral("Quorvel"));
        QCOMPARE(runTask(jobs->probe(QStringLiteral("auth_refresh_token"))), answers);
        QCOMPARE(service_.searches, named ? 1 : 0);
    }

    // A read that found nothing (libsecret listed nothing) asks the search whether the item is
    // locked; a search that failed or got no answer leaves the read with no answer
    // either, never "nothing stored".
    void aReadThatFoundNothingAsksTheSearch_data()
    {
        QTest::addColumn<Step>("search");
        QTest::addColumn<KeychainAnswer>("answer");
        QTest::newRow("nothing listed") << Step::none << KeychainAnswer::notFound;
        QTest::newRow("listed locked") << Step::locked << KeychainAnswer::locked;
        QTest::newRow("search failed") << Step::error << KeychainAnswer::failed;
        QTest::newRow("search not answered") << Step::silent << KeychainAnswer::failed;
    }
    void aReadThatFoundNothingAsksTheSearch()
    {
        QFETCH(Step, search);
        QFETCH(KeychainAnswer, answer);
        if (!startBus(true))
            QSKIP("no private session bus");
        Timings t;
        t.keychainTimeout = std::chrono::milliseconds(1000);
        ScopedTimings timings(t);
        service_.search = search;
        service_.searches = 0;
        const auto jobs = systemKeychainJobs(QStringLiteral("Quorvel"));
        const auto outcome =
            runTask(jobs->run(KeychainJobs::Kind::read, QStringLiteral("auth_refresh_token"), QString(), {}));
        QVERIFY(outcome);
        QCOMPARE(outcome->answer, answer);
        QCOMPARE(service_.searches, 1);
    }
};

QTEST_GUILESS_MAIN(TstSystemKeychainJobs)
#include "tst_system_keychain_jobs.moc"
