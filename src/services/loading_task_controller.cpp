/*
 * Keeps the list of running progress tasks and sums them into one title and one fraction. Callers
 * start a task, use the returned id to update and complete it, and listeners read the sums again
 * on each change signal.
 */
#include "services/loading_task_controller.h"

#include "platform/clock.h"

#include <algorithm>

namespace quorvel {

LoadingTaskController::LoadingTaskController(QObject *parent)
    : QObject(parent)
{}

QString LoadingTaskController::startTask(const QString &label, qint64 max)
{
    // The suffix counts the tasks started before: with two running and three removed it is 5, and
    // completing one leaves that sum unchanged.
    const QString id =
        QString::number(Clock::instance().nowMicros()) + QLatin1Char('_') + QString::number(tasks_.size() + removed_);
    tasks_.append(LoadingTask{id, label, 0, max});
    Q_EMIT changed();
    return id;
}

// Without a new max the old one stays. An unknown id changes nothing and emits nothing.
void LoadingTaskController::updateTask(const QString &id, qint64 progress, std::optional<qint64> max)
{
    for (auto &task : tasks_) {
        if (task.id == id) {
            task = task.copyWith(progress, max);
            Q_EMIT changed();
            return;
        }
    }
}

void LoadingTaskController::completeTask(const QString &id)
{
    removed_ += tasks_.removeIf([&](const LoadingTask &t) { return t.id == id; });
    Q_EMIT changed();
}

QString LoadingTaskController::compositeTitle() const
{
    if (tasks_.isEmpty())
        return QString();
    if (tasks_.size() == 1)
        return tasks_.first().label;
    qint64 progress = 0;
    qint64 max = 0;
    for (const auto &t : tasks_) {
        progress += t.progress;
        max += t.max;
    }
    // Tasks of unknown size add progress but no max: 3 of 10 and 2 of 0 show "(5/10)". If no size
    // is known, the number of tasks is shown.
    if (max < 1)
        return QStringLiteral("Multiple Tasks (%1)").arg(tasks_.size());
    return QStringLiteral("Multiple Tasks (%1/%2)").arg(progress).arg(max);
}

std::optional<double> LoadingTaskController::compositeProgress() const
{
    qint64 progress = 0;
    qint64 max = 0;
    for (const auto &t : tasks_) {
        progress += t.progress;
        max += t.max;
    }
    if (tasks_.isEmpty() || max <= 0)
        return std::nullopt;
    // Clamped because progress may exceed the known sizes: 15 of 10 gives 1.0.
    return std::clamp(double(progress) / double(max), 0.0, 1.0);
}

} // namespace quorvel
