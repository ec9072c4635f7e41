/*
 * Carries out adding and deleting a reminder as coroutines that deal with their own failures. Both
 * take the same path: stop when the controller is gone, await its call, and turn an exception into
 * a log line plus, where possible, an error snack bar through reportFailure.
 */
#include "screens/drive_team/drive_team_reminder_saves.h"

#include "core/app_controller.h"
#include "base/log.h"
#include "widgets/kit/snack_bar.h"

#include <exception>

namespace quorvel {

namespace {

// The log line is written in either case. The QPointer turns null when its widget is destroyed,
// and then only the message on screen is left out, because there is no window to attach it to.
void reportFailure(const QPointer<QWidget> &anchor, const char *what, const QString &message)
{
    qCWarning(lcApp, "[DriveTeamModePage] %s: %s", what, qPrintable(message));
    if (anchor) {
        SnackBarOptions options;
        options.error = true;
        SnackBarHost::ensure(anchor)->show(QStringLiteral("Could not save the reminders on this device"), options);
    }
}

} // namespace

QCoro::Task<void> addReminderInBackground(QPointer<AppController> controller, DriveReminder reminder,
                                          QPointer<QWidget> anchor)
{
    if (!controller)
        co_return;
    try {
        // Under the session held as the member saved it: these run at once, before any wait.
        co_await controller->addDriveReminder(controller->sessionWork(), std::move(reminder));
    } catch (const std::exception &e) {
        reportFailure(anchor, "Failed to add reminder", QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> removeReminderInBackground(QPointer<AppController> controller, QString reminderId,
                                             QPointer<QWidget> anchor)
{
    if (!controller)
        co_return;
    try {
        co_await controller->removeDriveReminder(controller->sessionWork(), std::move(reminderId));
    } catch (const std::exception &e) {
        reportFailure(anchor, "Failed to delete reminder", QString::fromUtf8(e.what()));
    }
}

} // namespace quorvel
