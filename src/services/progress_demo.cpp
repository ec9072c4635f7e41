/*
 * Feeds made-up progress into the task controller from a timer until each task has run its steps.
 * The running demo is found by its object name among the controller's direct children, so clearing
 * the name is what retires it. Deletion is left to the event loop, since tick() runs inside the
 * signal of the demo's own timer.
 */
#include "services/progress_demo.h"

#include "platform/timings.h"
#include "services/loading_task_controller.h"

namespace quorvel {

namespace {
const char *const kDemoName = "quorvelProgressDemo";
}

ProgressDemo *ProgressDemo::current(LoadingTaskController &tasks)
{
    return tasks.findChild<ProgressDemo *>(QString::fromLatin1(kDemoName), Qt::FindDirectChildrenOnly);
}

ProgressDemo::ProgressDemo(LoadingTaskController &tasks, QStringList labels, int steps)
    : QObject(&tasks)
    , tasks_(&tasks)
    , steps_(steps)
{
    setObjectName(QString::fromLatin1(kDemoName));
    for (const QString &label : labels) {
        // The three lists grow together: one index stands for the same task in all of them.
        ids_.append(tasks.startTask(label, steps));
        counters_.append(0);
        done_.append(false);
    }
    connect(&timer_, &QTimer::timeout, this, &ProgressDemo::tick);
}

ProgressDemo *ProgressDemo::startSingle(LoadingTaskController &tasks)
{
    // stop() clears the old demo's name at once, so current() finds only the new one even while
    // the old one awaits deletion.
    if (ProgressDemo *previous = current(tasks))
        previous->stop();
    auto *demo = new ProgressDemo(tasks, {QStringLiteral("Sandbox Task")}, 12);
    demo->timer_.start(Timings::current().demoSingleTick);
    return demo;
}

ProgressDemo *ProgressDemo::startMulti(LoadingTaskController &tasks)
{
    if (ProgressDemo *previous = current(tasks))
        previous->stop();
    auto *demo = new ProgressDemo(tasks, {QStringLiteral("Downloading Matches"), QStringLiteral("Syncing Reports")}, 10);
    demo->timer_.start(Timings::current().demoMultiTick);
    return demo;
}

void ProgressDemo::tick()
{
    bool allDone = true;
    for (qsizetype i = 0; i < ids_.size(); ++i) {
        if (done_[i])
            continue;
        // Counted before the comparison: with 12 steps, ticks 1 to 11 report progress and the 12th
        // completes the task.
        ++counters_[i];
        if (counters_[i] < steps_) {
            if (tasks_)
                tasks_->updateTask(ids_[i], counters_[i]);
            allDone = false;
        } else {
            if (tasks_)
                tasks_->completeTask(ids_[i]);
            done_[i] = true;
        }
    }
    if (allDone) {
        timer_.stop();
        setObjectName(QString()); // no longer the current demo
        deleteLater();
    }
}

void ProgressDemo::stop()
{
    timer_.stop();
    for (qsizetype i = 0; i < ids_.size(); ++i)
        if (!done_[i] && tasks_) {
            tasks_->completeTask(ids_[i]);
            done_[i] = true;
        }
    // The object lives on until the event loop deletes it, so the name has to go now.
    setObjectName(QString());
    deleteLater();
}

} // namespace quorvel
