/*
 * Takes the program from a loading page to a working frame, by one of two ways that both end in
 * install(). startBootstrap() restores the services, builds a controller and awaits its steps;
 * when it throws or startupBound_ fires first, fallbackStartup() builds another controller from
 * local state. The two are kept apart by generation_: giving up on a chain raises the number, and
 * a chain that wakes with an older one returns without installing anything. Work in progress sits
 * in chainEngine_ and chainController_ until install() moves it into engine_ and controller_,
 * which are set once.
 */
#include "app/bootstrap_app.h"

#include "app/app_frame.h"
#include "app/close_guard.h"
#include "app/loading_page.h"
#include "app/reachability_monitor.h"
#include "core/app_controller.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "modules/module_engine.h"
#include "platform/connectivity.h"
#include "platform/link_source.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/deep_link_service.h"
#include "services/device_key_service.h"
#include "services/local_store.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"

#include <QStackedLayout>
#include <exception>
#include <stdexcept>

namespace quorvel {

namespace {

// Branch A: the device keys, then the offline credential, then the sign-in tokens, each of which
// reads what the one before restored.
QCoro::Task<void> restoreSecrets(QPointer<DeviceKeyService> keys, QPointer<OacService> oac, QPointer<AuthService> auth)
{
    // Each service is tested just before its use, because it may have been destroyed while the
    // step before was suspended; the throw then ends the chain like a failed restore.
    if (!keys)
        throw std::runtime_error("DeviceKeyService is not available");
    co_await keys->init();
    if (!oac)
        throw std::runtime_error("OacService is not available");
    co_await oac->init();
    if (!auth)
        throw std::runtime_error("AuthService is not available");
    co_await auth->init();
}

// Branch B.
QCoro::Task<void> openStore(std::shared_ptr<LocalStore> store) { co_await store->init(); }

// Both branches under way at once; the first failure is raised only after both have ended.
QCoro::Task<void> restoreInParallel(QPointer<DeviceKeyService> keys, QPointer<OacService> oac,
                                    QPointer<AuthService> auth, std::shared_ptr<LocalStore> store)
{
    // QCoro tasks start when called, so the store is already opening while the secrets are awaited
    // below.
    QCoro::Task<void> secrets = restoreSecrets(keys, oac, auth);
    QCoro::Task<void> local = openStore(store);
    std::exception_ptr failure;
    try {
        co_await std::move(secrets);
    } catch (...) {
        // Held rather than raised, so that the store is still awaited. If both branches fail, this
        // error is the one reported, even when the store failed sooner.
        failure = std::current_exception();
    }
    try {
        co_await std::move(local);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Does nothing without a refresh token. A failure ends as a log line, since nobody awaits this
// task.
QCoro::Task<void> registerInBackground(QPointer<AuthService> auth, QPointer<OacService> oac)
{
    if (!auth || !oac || !auth->refreshToken())
        co_return;
    try {
        co_await oac->ensureRegistered();
    } catch (...) {
        qCWarning(lcApp).noquote() << QStringLiteral("OAC background registration failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
}

} // namespace

BootstrapApp::BootstrapApp(const AppServices &services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("bootstrapApp"));
    setWindowTitle(AppFrame::title());
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    loading_ = new LoadingPage(this);
    stack_->addWidget(loading_);

    reachability_ = new ReachabilityMonitor(services_.connectivity, this);
    // The scope is looked up at the time of asking, as no frame exists yet; while the loading page
    // shows, the guard gets null.
    new CloseGuard(this, [this] { return frame_ ? frame_->scope() : nullptr; });
    startupBound_.setSingleShot(true);
    connect(&startupBound_, &QTimer::timeout, this, &BootstrapApp::startupTimedOut);

    // After construction, so that whoever made the root can connect to it first.
    QTimer::singleShot(0, this, [this] { startBootstrap(); });
}

BootstrapApp::~BootstrapApp()
{
    // The timer, the monitor and the deep links are stopped first, while the controllers they work
    // with still exist.
    startupBound_.stop();
    reachability_->stop();
    services_.deepLinks.dispose();
    // Pages first: they may still use the controller while they are taken down.
    delete frame_.data();
    abandonChain();
}

QCoro::Task<void> BootstrapApp::startBootstrap()
{
    QPointer<BootstrapApp> self(this);
    // The first run gets 1. If the bound fires, the number becomes 2, so isCurrent(1) fails at
    // this chain's next check. self is tested before it each time, because isCurrent() reads
    // members of a widget that may be gone.
    const quint64 generation = ++generation_;
    auto store = std::make_shared<LocalStore>(services_.preferences);
    startupBound_.start(Timings::current().startupBound);
    try {
        co_await restoreInParallel(&services_.deviceKeys, &services_.oac, &services_.auth, store);
        if (!self || !isCurrent(generation))
            co_return;

        // Kept in members rather than locals so that abandonChain() can destroy them while this
        // coroutine is suspended; hence the weak pointer tested after each later wait.
        chainEngine_ = std::make_unique<ModuleEngine>(services_.sync);
        chainController_ = makeController(*chainEngine_, *store);
        QPointer<AppController> controller = chainController_.get();
        co_await controller->bootstrap();
        if (!self || !isCurrent(generation) || !controller)
            co_return;

        if (QPointer<NotificationService> notifications = &services_.notifications) {
            co_await notifications->init();
            if (!self || !isCurrent(generation) || !controller)
                co_return;
        }
        if (services_.links) {
            services_.deepLinks.init(*services_.links, controller, [controller](const QString &code) {
                if (controller)
                    controller->handleIncomingJoinCode(code);
            });
        }
        ensureOacRegistered();
        // The bound covers the work up to here; the connectivity wait below no longer counts
        // against it, so a slow probe does not bring in the fallback.
        startupBound_.stop();

        // The loading page stays until the first connectivity check and probe have ended.
        co_await reachability_->wireConnectivity(controller);
        if (!self || !isCurrent(generation) || !controller)
            co_return;
        install(std::move(chainEngine_), std::move(chainController_));
    } catch (...) {
        const QString error = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        // A late chain's failure changes nothing: the fallback is already in place.
        if (!self || !isCurrent(generation))
            co_return;
        startupBound_.stop();
        qCWarning(lcApp).noquote() << QStringLiteral("Bootstrap error: ") + error;
        ++generation_;
        abandonChain();
        fallbackStartup();
    }
}

void BootstrapApp::startupTimedOut()
{
    if (controller_)
        return;
    qCWarning(lcApp).noquote() << QStringLiteral("Bootstrap timed out after 15 seconds.");
    // Raised first, so that the suspended chain is late from now on and its failure is not
    // answered with a second fallback.
    ++generation_;
    abandonChain();
    fallbackStartup();
}

void BootstrapApp::abandonChain()
{
    chainEngine_.reset();
    chainController_.reset();
}

void BootstrapApp::fallbackStartup()
{
    if (controller_)
        return;
    auto engine = std::make_unique<ModuleEngine>(services_.sync);
    auto controller = makeController(*engine, LocalStore(services_.preferences));
    // The member's settings and lists are on this machine; only the server steps are skipped.
    try {
        // A standard exception here is only logged: the controller is installed anyway, with
        // whatever was restored, so the loading page still gives way to the frame.
        controller->restoreLocalState();
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("[BootstrapApp] Failed to restore the local state: ")
                + QString::fromUtf8(e.what());
    }
    QPointer<AppController> target = controller.get();
    reachability_->wireInBackground(target);
    install(std::move(engine), std::move(controller));
}

void BootstrapApp::ensureOacRegistered()
{
    QPointer<AuthService> auth = &services_.auth;
    QPointer<OacService> oac = &services_.oac;
    // After the current work; start-up never waits for it.
    QTimer::singleShot(0, oac, [auth, oac] { registerInBackground(auth, oac); });
}

std::unique_ptr<AppController> BootstrapApp::makeController(ModuleEngine &engine, const LocalStore &store) const
{
    const AppServices &s = services_;
    return std::make_unique<AppController>(engine, store, s.sync, s.auth, s.chat, s.notifications, s.preferences);
}

void BootstrapApp::install(std::unique_ptr<ModuleEngine> engine, std::unique_ptr<AppController> controller)
{
    if (controller_ || !controller)
        return;
    engine_ = std::move(engine);
    controller_ = std::move(controller);
    frame_ = new AppFrame(*controller_, services_, this);
    stack_->addWidget(frame_);
    stack_->setCurrentWidget(frame_);
    delete loading_.data();
    // Announced last, so that listeners find controller() and frame() both set and the loading
    // page gone.
    Q_EMIT controllerInstalled(controller_.get());
}

} // namespace quorvel
