/*
 * Brings three triggers, the wiring, connectivity changes and timer ticks, into
 * runReachabilityCheck, which hands its result to the controller's setOnline. The checks are
 * coroutines and may resume after the monitor, the connectivity object or the controller is gone,
 * so each is held by a QPointer and tested after a wait. The quiet wrappers end exceptions in the
 * log for callers that await nothing.
 */
#include "app/reachability_monitor.h"

#include "base/api_config.h"
#include "core/app_controller.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "platform/timings.h"
#include "services/plain_http_client.h"

#include <exception>

namespace quorvel {

ReachabilityMonitor::ReachabilityMonitor(Connectivity &connectivity, QObject *parent)
    : QObject(parent)
    , connectivity_(&connectivity)
{
    // A tick knows no interfaces, so it passes nothing and the check asks the platform itself.
    connect(&timer_, &QTimer::timeout, this, [this] { checkQuietly(std::nullopt); });
}

ReachabilityMonitor::~ReachabilityMonitor() { stop(); }

AppController *ReachabilityMonitor::controller() const { return controller_.data(); }

// A check already under way is not cancelled and still reports to its controller.
void ReachabilityMonitor::stop()
{
    disconnect(subscription_);
    subscription_ = {};
    timer_.stop();
}

QCoro::Task<void> ReachabilityMonitor::wireConnectivity(QPointer<AppController> controller)
{
    // Taken before the first wait: after resuming, members may be touched only once this pointer
    // is found non-null.
    QPointer<ReachabilityMonitor> self(this);
    QPointer<Connectivity> connectivity = connectivity_;
    if (!connectivity)
        co_return;
    // Set before waiting, so ticks and changes of an earlier wiring already serve the new
    // controller.
    controller_ = controller;
    const QList<ConnectivityKind> report = co_await connectivity->check();
    if (!self)
        co_return;
    co_await runReachabilityCheck(controller, report);
    if (!self || !connectivity_)
        co_return;

    // Without this, wiring twice would start two checks for each change.
    disconnect(subscription_);
    subscription_ = connect(connectivity_.data(), &Connectivity::changed, this,
                            [this](const QList<ConnectivityKind> &changed) { checkQuietly(changed); });
    timer_.stop();
    timer_.setInterval(Timings::current().reachabilityInterval);
    timer_.start();
}

// The returned task is dropped on purpose; a QCoro task starts at once and runs on without its
// handle.
void ReachabilityMonitor::wireInBackground(QPointer<AppController> controller) { wireQuietly(controller); }

QCoro::Task<void> ReachabilityMonitor::wireQuietly(QPointer<AppController> controller)
{
    try {
        co_await wireConnectivity(controller);
    } catch (...) {
        qCWarning(lcApp).noquote() << QStringLiteral("[BootstrapApp] Connectivity wiring failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
}

QCoro::Task<void> ReachabilityMonitor::checkQuietly(std::optional<QList<ConnectivityKind>> knownConnectivity)
{
    // Events and timer ticks have nobody to hand a failure to: it ends here.
    try {
        co_await runReachabilityCheck(controller_, std::move(knownConnectivity));
    } catch (...) {
        qCWarning(lcApp).noquote() << QStringLiteral("[BootstrapApp] Reachability check failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
}

QCoro::Task<void> ReachabilityMonitor::runReachabilityCheck(QPointer<AppController> controller,
                                                            std::optional<QList<ConnectivityKind>> knownConnectivity)
{
    // No wait lies between the test and the set, so two checks on one thread cannot both pass.
    if (checkRunning_)
        co_return;
    checkRunning_ = true;
    QPointer<ReachabilityMonitor> self(this);
    try {
        QList<ConnectivityKind> report;
        // A known but empty list counts as an answer: the result is offline, without asking the
        // platform.
        if (knownConnectivity) {
            report = std::move(*knownConnectivity);
        } else {
            QPointer<Connectivity> connectivity = connectivity_;
            if (connectivity)
                report = co_await connectivity->check();
        }
        bool online = false;
        // The probe is static, so it needs no living monitor after the wait above.
        if (hasNetworkInterface(report))
            online = co_await isServerReachable();
        if (controller)
            controller->setOnline(online);
    } catch (...) {
        // The flag is cleared on failure as well as on success; left set, it would make every
        // later check return at once.
        if (self)
            checkRunning_ = false;
        throw;
    }
    if (self)
        checkRunning_ = false;
}

QCoro::Task<bool> ReachabilityMonitor::isServerReachable()
{
    try {
        PlainHttpClient client;
        HttpRequest request;
        request.method = "GET";
        request.url = ApiConfig::uri(QStringLiteral("/api/compatibility"));
        const HttpResult result = co_await client.send(request, Timings::current().reachabilityProbe);
        // A 401 or 404 still proves that the server answers, while a 503 counts as unreachable.
        co_return result.ok() && result.statusCode() >= 200 && result.statusCode() <= 499;
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("[BootstrapApp] Reachability probe failed: ")
                + QString::fromUtf8(e.what());
        co_return false;
    }
}

} // namespace quorvel
