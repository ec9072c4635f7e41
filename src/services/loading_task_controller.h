#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quorvel {

// One labelled progress task; max 0 means the size is unknown.
struct LoadingTask {
    QString id;
    QString label;
    qint64 progress = 0;
    qint64 max = 0;

    LoadingTask copyWith(qint64 newProgress, std::optional<qint64> newMax = std::nullopt) const
    {
        return LoadingTask{id, label, newProgress, newMax.value_or(max)};
    }
};

// The running progress tasks that the shell's title bar shows, in the order started.
class LoadingTaskController : public QObject {
    Q_OBJECT
public:
    explicit LoadingTaskController(QObject *parent = nullptr);

    QString startTask(const QString &label, qint64 max = 0);
    void updateTask(const QString &id, qint64 progress, std::optional<qint64> max = std::nullopt);
    void completeTask(const QString &id);

    QList<LoadingTask> tasks() const { return tasks_; }
    bool isLoading() const { return !tasks_.isEmpty(); }
    QString compositeTitle() const;
    std::optional<double> compositeProgress() const; // nullopt: size unknown

Q_SIGNALS:
    void changed();

private:
    QList<LoadingTask> tasks_;
    // Tasks removed so far: added to the running count in ids, so an id is never issued twice,
    // even for tasks started within the same microsecond.
    qint64 removed_ = 0;
};

} // namespace quorvel
