#pragma once

#include "models/drive_reminder.h"

#include <QCoroTask>
#include <QPointer>

class QWidget;

namespace quorvel {

class AppController;

// Adding and deleting go on without the caller waiting. A list that could not be stored is
// logged and, while `anchor` is still on screen, reported with a short error message.
QCoro::Task<void> addReminderInBackground(QPointer<AppController> controller, DriveReminder reminder,
                                          QPointer<QWidget> anchor);
QCoro::Task<void> removeReminderInBackground(QPointer<AppController> controller, QString reminderId,
                                             QPointer<QWidget> anchor);

} // namespace quorvel
