// The manual sync behind the title bar's sync indicator.
#include "screens/shell/shell.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "core/app_controller.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/loading_task_controller.h"
#include "widgets/kit/snack_bar.h"

#include <QDebug>

namespace quorvel {

void Shell::requestSync() { triggerSync(); }

QCoro::Task<void> Shell::triggerSync()
{
    // The first refusal that applies is the one the member sees.
    if (!controller_.hasPermission(QStringLiteral("sync_data"))) {
        showSnack(QStringLiteral("You do not have permission to sync."));
        co_return;
    }
    if (!controller_.isOnline()) {
        // Under an ended session connecting would sync nothing: the way out is to sign in again,
        // and the notice that offers it comes to the front.
        if (scope_.services().auth.sessionEnded()) {
            followSessionNotice();
            if (SnackBarHost *host = SnackBarHost::of(this))
                host->bringBackLasting();
            co_return;
        }
        showSnack(QStringLiteral("You are offline — connect to sync."));
        co_return;
    }
    if (syncCoolingDown_) {
        showSnack(QStringLiteral("Sync is cooling down. Try again soon."));
        co_return;
    }
    if (controller_.isSyncing()) {
        showSnack(QStringLiteral("Sync already in progress."));
        co_return;
    }

    QPointer<Shell> self(this);
    syncCoolingDown_ = true;
    rebuild();
    QPointer<LoadingTaskController> tasks = &scope_.services().loadingTasks;
    const QString taskId = tasks->startTask(QStringLiteral("Syncing"));
    try {
        controller_.retryOutboxNow();
        co_await controller_.syncRun().kick();
    } catch (...) {
        // The sync reports its own failures; the task must end either way.
        qWarning().noquote() << QStringLiteral("Manual sync failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
    // Completed even when the shell is gone, or the title bar would stay busy.
    if (tasks)
        tasks->completeTask(taskId);
    if (!self)
        co_return;
    syncCooldownTimer_.start(Timings::current().syncCooldown);
    // Nothing was synced, and the way out is to sign in again: the notice that offers it comes
    // to the front now.
    if (scope_.services().auth.sessionEnded()) {
        followSessionNotice();
        if (SnackBarHost *host = SnackBarHost::of(this))
            host->bringBackLasting();
    }
}

void Shell::endCooldown()
{
    syncCoolingDown_ = false;
    rebuild();
}

} // namespace quorvel
