// The start-up chain over a stand-in backend and fake platform services: connectivity and the
// reachability probe, the background device registration, the fallback after a failure or a
// time-out, and late work of a chain that lost to the fallback.
#include "app/app_frame.h"
#include "app/bootstrap_app.h"
#include "app/reachability_monitor.h"
#include "core/app_controller.h"
#include "fake_connectivity.h"
#include "fake_link_source.h"
#include "log_capture.h"
#include "memory_preferences_store.h"
#include "run_task.h"
#include "services/chat_service.h"
#include "services/deep_link_service.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"
#include "services/notification_service.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

Timings startTimings()
{
    // The network bounds are far above what an answer takes on a loaded machine: only the silent
    // peers of the time-out tests (which set their own bounds) ever reach them.
    Timings t;
    t.startupBound = 5000ms;
    t.startupNetworkBound = 3000ms;
    t.reachabilityInterval = 1h; // checks run when a test reports a connectivity change
    t.reachabilityProbe = 3000ms;
    t.syncInterval = 1h;
    t.requestTimeout = 2000ms;
    t.chatDisconnectBound = 200ms;
    return t;
}

// A keychain that cannot be reached: every read fails.
class UnreachableKeychain final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        throw std::runtime_error("keychain unreachable");
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString, QString) override { co_return false; }
    QCoro::Task<bool> remove(QString) override { co_return false; }
};

// A keychain that takes its time over every read and holds nothing.
class SlowKeychain final : public SecureStorage {
public:
    explicit SlowKeychain(std::chrono::milliseconds delay)
        : delay_(delay)
    {}
    int started = 0;
    int finished = 0;

    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++started;
        co_await QCoro::sleepFor(delay_);
        ++finished;
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }

private:
    std::chrono::milliseconds delay_;
};

// Connectivity whose report stays as the test set it however often it is asked. (The shared fake
// hands its report out with `co_return state;`, which moves it out under QCoro 0.8, so it reads
// empty from the second check on.)
class SteadyConnectivity final : public Connectivity {
    Q_OBJECT
public:
    QList<ConnectivityKind> state{ConnectivityKind::wifi};
    int checks = 0;

    QCoro::Task<QList<ConnectivityKind>> check() override
    {
        ++checks;
        co_return QList<ConnectivityKind>(state);
    }
};

QByteArray compatibleBody(bool compatible = true)
{
    return QJsonDocument(QJsonObject{{"compatible", compatible}, {"reasons", QJsonArray{}}})
        .toJson(QJsonDocument::Compact);
}

// The controller's compatibility check carries the client headers; the reachability probe carries none.
bool isProbe(const RecordedRequest &request) { return !request.hasHeader("x-client-schema-version"); }

struct StartWorld {
    ScopedTimings timings;
    AuthWorld auth;
    StandInSync standIn{auth.backend};
    MemoryPreferencesStore prefs;
    NetworkLogger networkLogger;
    SyncService sync{auth.auth, networkLogger};
    ChatService chat{auth.auth, &networkLogger};
    NotificationService notifications;
    DeepLinkService deepLinks;
    LoadingTaskController loadingTasks;
    FakeLinkSource links;
    FakeConnectivity connectivity;
    std::unique_ptr<SecureStorage> otherKeychain;
    std::unique_ptr<DeviceKeyService> otherKeys;
    Connectivity *connectivityOverride = nullptr;
    std::unique_ptr<BootstrapApp> app;

    explicit StartWorld(const Timings &t = startTimings())
        : timings(t)
    {
        scriptProbe(ScriptedReply::json(200, compatibleBody()));
    }

    StandInBackend &backend() { return auth.backend; }

    // What the probe gets; the controller's own compatibility check is always answered "compatible".
    void scriptProbe(const ScriptedReply &probe)
    {
        const ScriptedReply check = ScriptedReply::json(200, compatibleBody());
        backend().setHandler("GET", QStringLiteral("/api/compatibility"),
                             [check, probe](const RecordedRequest &r) { return isProbe(r) ? probe : check; });
    }
    int probes() const
    {
        int n = 0;
        for (const auto &r : auth.backend.requestsTo("GET", QStringLiteral("/api/compatibility")))
            n += isProbe(r) ? 1 : 0;
        return n;
    }
    RecordedRequest lastProbe() const
    {
        RecordedRequest last;
        for (const auto &r : auth.backend.requestsTo("GET", QStringLiteral("/api/compatibility")))
            if (isProbe(r))
                last = r;
        return last;
    }
    int compatibilityChecks() const
    {
        return auth.backend.countOf("GET", QStringLiteral("/api/compatibility")) - probes();
    }
    int registrations() const { return auth.backend.countOf("POST", QStringLiteral("/auth/devices/register")); }

    // Device keys over a keychain of the test's choosing (the rest of the chain stays as it is).
    template<typename Keychain, typename... Args>
    Keychain &useKeychain(Args &&...args)
    {
        auto keychain = std::make_unique<Keychain>(std::forward<Args>(args)...);
        Keychain &ref = *keychain;
        otherKeychain = std::move(keychain);
        otherKeys = std::make_unique<DeviceKeyService>(*otherKeychain);
        return ref;
    }

    BootstrapApp &start()
    {
        const AppServices services{.preferences = prefs,
                                   .deviceKeys = otherKeys ? *otherKeys : auth.keys,
                                   .oac = auth.oac,
                                   .auth = auth.auth,
                                   .networkLogger = networkLogger,
                                   .sync = sync,
                                   .chat = chat,
                                   .notifications = notifications,
                                   .deepLinks = deepLinks,
                                   .loadingTasks = loadingTasks,
                                   .connectivity = connectivityOverride ? *connectivityOverride : connectivity,
                                   .links = &links};
        app = std::make_unique<BootstrapApp>(services);
        return *app;
    }
    AppController &installed(int timeoutMs = 5000)
    {
        if (!QTest::qWaitFor([this] { return app->controller() != nullptr; }, timeoutMs))
            throw std::runtime_error("no controller was installed");
        return *app->controller();
    }
    void waitCheckEnded()
    {
        if (!QTest::qWaitFor([this] { return !app->reachability().isCheckRunning(); }, 5000))
            throw std::runtime_error("the reachability check did not end");
    }
};

} // namespace

class TestBootstrapApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chainBuildsBootstrappedController()
    {
        StartWorld world;
        world.links.initial = QUrl(QStringLiteral("quorvel://join/abc123"));
        BootstrapApp &app = world.start();
        QVERIFY(app.isLoading());
        AppController &controller = world.installed();

        QVERIFY(!app.isLoading());
        QCOMPARE(app.frame()->page(), AppFrame::Page::onboarding);
        QCOMPARE(app.windowTitle(), QStringLiteral("Quorvel"));
        QCOMPARE(world.compatibilityChecks(), 1); // bootstrap ran
        QVERIFY(world.notifications.isInitialized());
        // The start link's code reached this controller (a guest keeps it for the next sign-in).
        QCOMPARE(controller.pendingJoinCode().value_or(QString()), QStringLiteral("ABC123"));
        QCOMPARE(world.probes(), 1);
        QVERIFY(controller.isOnline());
        QVERIFY(app.reachability().isWired());
    }

    void noInterfaceGoesOfflineWithoutRequest()
    {
        StartWorld world;
        world.connectivity.state = {ConnectivityKind::none};
        world.start();
        AppController &controller = world.installed();

        QVERIFY(!controller.isOnline());
        QCOMPARE(world.probes(), 0);
        QCOMPARE(world.connectivity.checks, 1);
    }

    void loadingStaysUntilFirstProbeEnded()
    {
        StartWorld world;
        ScriptedReply slow = ScriptedReply::json(404, QByteArray("{}"));
        slow.delay = 300ms;
        world.scriptProbe(slow);
        BootstrapApp &app = world.start();
        QVERIFY(QTest::qWaitFor([&] { return world.notifications.isInitialized(); }, 5000));
        QVERIFY(app.isLoading());
        QVERIFY(app.reachability().isCheckRunning());
        world.installed();
        QVERIFY(!app.reachability().isCheckRunning());
        QCOMPARE(world.probes(), 1);
    }

    void probeStatusDecidesOnline_data()
    {
        QTest::addColumn<int>("status"); // 0: a peer that never answers
        QTest::addColumn<bool>("online");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("401") << 401 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("499") << 499 << true;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("503") << 503 << false;
        QTest::newRow("silent peer") << 0 << false;
    }
    void probeStatusDecidesOnline()
    {
        QFETCH(int, status);
        QFETCH(bool, online);
        StartWorld world;
        // Start in the opposite state, so that the probe has to change it.
        world.connectivity.state =
            online ? QList<ConnectivityKind>{ConnectivityKind::none} : QList<ConnectivityKind>{ConnectivityKind::wifi};
        world.start();
        AppController &controller = world.installed();
        QCOMPARE(controller.isOnline(), !online);
        const int before = world.probes();

        SilentPeer silent;
        if (status == 0) {
            QVERIFY(silent.start());
            ApiConfig::setBase(silent.baseUrl());
            Timings shortProbe = Timings::current(); // the silent peer's probe ends by its bound
            shortProbe.reachabilityProbe = 300ms;
            Timings::set(shortProbe);
        } else {
            world.scriptProbe(ScriptedReply::json(status, QByteArray("{}")));
        }
        world.connectivity.report({ConnectivityKind::wifi});
        QVERIFY(world.app->reachability().isCheckRunning());
        world.waitCheckEnded();

        QCOMPARE(controller.isOnline(), online);
        if (status == 0) {
            QCOMPARE(silent.connectionCount(), 1);
            return;
        }
        QCOMPARE(world.probes(), before + 1);
        const RecordedRequest probe = world.lastProbe();
        QVERIFY(!probe.hasHeader("authorization"));
        QVERIFY(!probe.hasHeader("x-client-version"));
    }

    void changeDuringCheckIsDropped()
    {
        StartWorld world;
        world.start();
        AppController &controller = world.installed();
        QVERIFY(controller.isOnline());

        ScriptedReply slow = ScriptedReply::json(200, compatibleBody());
        slow.delay = 250ms;
        world.scriptProbe(slow);
        world.connectivity.report({ConnectivityKind::wifi});
        QVERIFY(world.app->reachability().isCheckRunning());
        // Dropped, not queued: had it run after the first, the controller would be offline.
        world.connectivity.report({ConnectivityKind::none});
        world.waitCheckEnded();
        QTest::qWait(50);
        QCOMPARE(world.probes(), 2);
        QVERIFY(controller.isOnline());

        // The next change is checked again.
        world.connectivity.report({ConnectivityKind::none});
        world.waitCheckEnded();
        QVERIFY(!controller.isOnline());
    }

    void timerChecksPeriodically()
    {
        Timings t = startTimings();
        t.reachabilityInterval = 100ms;
        StartWorld world(t);
        SteadyConnectivity steady;
        world.connectivityOverride = &steady;
        world.start();
        world.installed();
        QVERIFY(QTest::qWaitFor([&] { return world.probes() >= 3; }, 3000));
        QVERIFY(steady.checks >= 3); // each tick asks the platform afresh
        // A tick that finds no interface goes offline without a probe.
        steady.state = {ConnectivityKind::none};
        QVERIFY(QTest::qWaitFor([&] { return !world.app->controller()->isOnline(); }, 3000));
        world.app.reset(); // before the connectivity it watches
    }

    void deviceRegistrationNeedsRefreshToken_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("expected");
        QTest::newRow("guest") << false << 0;
        QTest::newRow("signed in") << true << 1;
    }
    void deviceRegistrationNeedsRefreshToken()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, expected);
        StartWorld world;
        if (signedIn) {
            world.prefs.setString(QStringLiteral("accountId"), QStringLiteral("u1"));
            world.auth.seedTokens(QStringLiteral("u1"));
        }
        world.start();
        world.installed();
        QVERIFY(QTest::qWaitFor(
            [&] { return world.registrations() >= expected && !world.auth.oac.registrationInFlight(); }, 3000));
        QTest::qWait(100);
        QCOMPARE(world.registrations(), expected);
        if (signedIn)
            QVERIFY(world.auth.keys.isRegistered());
    }

    void failingChainFallsBackToLocalState()
    {
        StartWorld world;
        world.useKeychain<UnreachableKeychain>();
        // What the member left on this machine (settled: the fallback restores it).
        world.prefs.setInt(QStringLiteral("themeColorIndex"), 53);
        world.prefs.setString(QStringLiteral("scoutingReports"),
                              QStringLiteral("[{\"id\":\"r1\",\"teamNumber\":\"254\",\"matchNumber\":\"3\"}]"));
        LogCapture log;
        world.links.initial = QUrl(QStringLiteral("quorvel://join/abc123"));
        BootstrapApp &app = world.start();
        AppController &controller = world.installed();

        QVERIFY(log.contains(QStringLiteral("Bootstrap error: keychain unreachable")));
        QCOMPARE(app.frame()->page(), AppFrame::Page::onboarding);
        QCOMPARE(controller.themeColorIndex(), 53);
        QCOMPARE(controller.scoutingReports().size(), 1);
        QCOMPARE(controller.themeMode(), ThemeMode::system);
        QVERIFY(!controller.compactMode());
        QVERIFY(controller.isCompatible());
        // No server steps.
        QTest::qWait(50);
        QCOMPARE(world.compatibilityChecks(), 0);
        QVERIFY(!world.notifications.isInitialized());
        QCOMPARE(world.links.initialAsks, 0);

        // Connectivity is still followed.
        world.waitCheckEnded();
        QVERIFY(controller.isOnline());
        world.connectivity.report({ConnectivityKind::none});
        world.waitCheckEnded();
        QVERIFY(!controller.isOnline());
        QVERIFY(app.reachability().isWired());
    }

    void slowChainTimesOut_data()
    {
        QTest::addColumn<bool>("slowBootstrap"); // else the keychain is slow
        QTest::newRow("slow keychain") << false;
        QTest::newRow("slow bootstrap") << true;
    }
    void slowChainTimesOut()
    {
        QFETCH(bool, slowBootstrap);
        Timings t = startTimings();
        t.startupBound = 300ms;
        t.startupNetworkBound = 900ms;
        StartWorld world(t);
        world.auth.seedTokens(QStringLiteral("u1")); // a late chain would register the device
        world.links.initial = QUrl(QStringLiteral("quorvel://join/abc123"));
        SlowKeychain *keychain = nullptr;
        if (slowBootstrap) {
            ScriptedReply slowCheck = ScriptedReply::json(200, compatibleBody());
            slowCheck.delay = 600ms;
            world.backend().setHandler("GET", QStringLiteral("/api/compatibility"),
                                       [slowCheck](const RecordedRequest &r) {
                                           return isProbe(r) ? ScriptedReply::json(200, compatibleBody()) : slowCheck;
                                       });
        } else {
            keychain = &world.useKeychain<SlowKeychain>(250ms);
        }
        LogCapture log;
        BootstrapApp &app = world.start();
        AppController *fallback = &world.installed(3000);
        QVERIFY(log.contains(QStringLiteral("Bootstrap timed out after 15 seconds.")));
        QVERIFY(!log.contains(QStringLiteral("Bootstrap error")));
        QCOMPARE(app.frame()->page(), AppFrame::Page::onboarding);

        // Let the late chain run to its end.
        if (keychain)
            QVERIFY(QTest::qWaitFor([&] { return keychain->finished == 3; }, 3000));
        else
            QVERIFY(QTest::qWaitFor([&] { return world.compatibilityChecks() == 1; }, 3000));
        QTest::qWait(800);

        QCOMPARE(app.controller(), fallback);
        QCOMPARE(app.frame()->page(), AppFrame::Page::onboarding);
        QVERIFY(!world.notifications.isInitialized());
        QCOMPARE(world.links.initialAsks, 0);
        QCOMPARE(world.registrations(), 0);
        QVERIFY(!fallback->incomingJoinCode());
        // The fallback's own sync run only talks to the server; nothing of the late chain is left.
        runTask(fallback->syncRun().kick());
        QVERIFY(!fallback->isSyncing());
    }

    void removedRootInstallsNothing()
    {
        Timings t = startTimings();
        StartWorld world(t);
        SlowKeychain &keychain = world.useKeychain<SlowKeychain>(100ms);
        world.start();
        QVERIFY(QTest::qWaitFor([&] { return keychain.started > 0; }, 2000));
        world.app.reset();
        QVERIFY(QTest::qWaitFor([&] { return keychain.finished == 3; }, 2000));
        QTest::qWait(200);
        QCOMPARE(world.connectivity.checks, 0);
        QCOMPARE(world.probes(), 0);
        QCOMPARE(world.compatibilityChecks(), 0);
        QVERIFY(!world.notifications.isInitialized());
    }
};

QTEST_MAIN(TestBootstrapApp)
#include "tst_bootstrap_app.moc"
