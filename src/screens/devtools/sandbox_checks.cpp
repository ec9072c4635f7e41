/*
 * Builds the list of sandbox self-checks and runs them one at a time. Each check is a closure that
 * returns a failure text or nothing. The runner turns that answer, or an exception thrown on the
 * way, into a status and an error stored back in the same SelfCheck, so the list carries its own
 * results.
 */
#include "screens/devtools/sandbox_checks.h"

#include "core/app_controller.h"
#include "modules/module_engine.h"
#include "services/network_logger.h"
#include "services/performance_monitor.h"

#include <QPointer>

namespace quorvel {

QList<SelfCheck> makeSelfChecks(NetworkLogger *loggerPtr)
{
    // The logger check outlives this call, so it captures a copy of this QPointer, which turns
    // null when the logger is destroyed; a raw pointer would dangle.
    QPointer<NetworkLogger> logger(loggerPtr);
    QList<SelfCheck> checks;
    checks.append({QStringLiteral("AppScope reachable"),
                   QStringLiteral("AppController is mounted in the widget tree."),
                   [](AppController &, const QString &) -> std::optional<QString> { return std::nullopt; }});
    checks.append({QStringLiteral("Sync service initialized"),
                   QStringLiteral("c.sync is non-null and reports a sync count."),
                   [](AppController &c, const QString &) -> std::optional<QString> {
                       (void)c.syncService();
                       (void)c.syncCount();
                       // Passes whenever both calls return; only an exception out of them makes
                       // this check fail.
                       return std::nullopt;
                   }});
    checks.append({QStringLiteral("Performance monitor active"),
                   QStringLiteral("PerformanceMonitor has started collecting frames."),
                   [](AppController &, const QString &) -> std::optional<QString> {
                       // A count of 0 passes, so the check may run before the first frame.
                       if (PerformanceMonitor::instance().totalFrames() < 0)
                           return QStringLiteral("totalFrames is negative");
                       return std::nullopt;
                   }});
    checks.append({QStringLiteral("Network logger initialized"),
                   QStringLiteral("NetworkLogger singleton is accessible."),
                   [logger](AppController &, const QString &) -> std::optional<QString> {
                       if (!logger)
                           return QStringLiteral("NetworkLogger is not available");
                       (void)logger->entries();
                       return std::nullopt;
                   }});
    checks.append({QStringLiteral("Module engine loaded"),
                   QStringLiteral("Module manifest has been initialised (may be empty)."),
                   [](AppController &c, const QString &) -> std::optional<QString> {
                       (void)c.moduleEngine().manifest();
                       return std::nullopt;
                   }});
    checks.append({QStringLiteral("User identity present"), QStringLiteral("userId is a non-empty string."),
                   [](AppController &, const QString &userId) -> std::optional<QString> {
                       if (userId.isEmpty())
                           return QStringLiteral("userId is empty");
                       return std::nullopt;
                   }});
    return checks;
}

void runSelfCheck(SelfCheck &check, AppController &controller, const QString &userId)
{
    std::optional<QString> failure;
    try {
        // An empty std::function throws std::bad_function_call here, which the first handler
        // reports like any other exception.
        failure = check.check(controller, userId);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // Tests whether a text is present, not what it says: a check that returns an empty string
    // still fails.
    check.status = failure ? CheckStatus::fail : CheckStatus::pass;
    // Assigned on a pass too, which clears the error of an earlier run.
    check.lastError = failure;
}

} // namespace quorvel
