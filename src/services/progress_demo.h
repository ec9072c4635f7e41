#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace quorvel {

class LoadingTaskController;

// A demonstration of the title bar's progress display: tasks advanced by a timer. A demo is owned
// by the task controller, so it outlives the tab that started it; starting a new demo or stopping
// this one completes its tasks, so none is ever left behind.
class ProgressDemo : public QObject {
    Q_OBJECT
public:
    // One task "Sandbox Task" of 12 steps, every 400 ms.
    static ProgressDemo *startSingle(LoadingTaskController &tasks);
    // "Downloading Matches" and "Syncing Reports", 10 steps each, every 350 ms.
    static ProgressDemo *startMulti(LoadingTaskController &tasks);
    // The demo running now, if any.
    static ProgressDemo *current(LoadingTaskController &tasks);

    // Completes the tasks still open and deletes the demo.
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    QStringList taskIds() const { return ids_; }

private:
    ProgressDemo(LoadingTaskController &tasks, QStringList labels, int steps);
    void tick();

    QPointer<LoadingTaskController> tasks_;
    QStringList ids_;
    QList<int> counters_;
    QList<bool> done_;
    int steps_ = 0;
    QTimer timer_;
};

} // namespace quorvel
