#pragma once

#include "logic/session_mark.h"
#include "widgets/kit/app_bar.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class Chip;
class ElidedLabel;
class LoadingTaskController;
class ProgressSpinner;
class ThinProgressBar;

// The title of the title bar: the running progress tasks (title row with a spinner and a thin
// bar under it) while any runs, else the application's mark and name. Follows the task list by
// itself.
class AppBarTitle : public QWidget {
    Q_OBJECT
public:
    explicit AppBarTitle(LoadingTaskController &tasks, QWidget *parent = nullptr);

    bool showsProgress() const;
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    QPointer<LoadingTaskController> tasks_;
    QStackedWidget *stack_ = nullptr;
    QLabel *appIcon_ = nullptr;
    QLabel *appName_ = nullptr;
    ElidedLabel *taskTitle_ = nullptr;
    ProgressSpinner *spinner_ = nullptr;
    ThinProgressBar *bar_ = nullptr;
};

// The shell's title bar: the drawer button, the title, the sync indicator and the event chip.
class ShellTitleBar : public AppBar {
    Q_OBJECT
public:
    explicit ShellTitleBar(LoadingTaskController &tasks, QWidget *parent = nullptr);

    // While busy (a sync runs or cools down) a spinner, else the session's mark.
    void setSyncState(bool busy, SessionMark mark);
    // Absent hides the chip.
    void setEventCode(const std::optional<QString> &code);
    AppBarTitle *title() const { return title_; }

Q_SIGNALS:
    void menuClicked();
    void syncClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshSyncIcon();

    QToolButton *menu_ = nullptr;
    AppBarTitle *title_ = nullptr;
    QToolButton *sync_ = nullptr;
    ProgressSpinner *syncSpinner_ = nullptr;
    Chip *eventChip_ = nullptr;
    bool syncBusy_ = false;
    SessionMark syncMark_ = SessionMark::online;
};

} // namespace quorvel
