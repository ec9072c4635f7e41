#pragma once

#include "logic/drive_clock.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QTimer;

namespace quorvel {

class AppController;
class AppScope;
class DriveClockCard;
class DriveRemindersCard;
class Navigator;
class TypedChanges;

// The "drive" tab: a match clock that steps through the phases on its own, and under it the
// drive team's strategy reminders (only those for the current phase while the clock runs). The
// clock lives as long as the page; the reminders live in the controller.
class DriveTeamModePage : public QWidget {
    Q_OBJECT
public:
    explicit DriveTeamModePage(AppScope &scope, QWidget *parent = nullptr);
    ~DriveTeamModePage() override;

    const driveclock::ClockState &clock() const { return clock_; }
    bool isTimerActive() const { return timer_ != nullptr; }

public Q_SLOTS:
    // One tick of the clock. The timer calls it every second; tests call it to step the clock
    // without waiting. Does nothing while the clock is stopped.
    void clockStep();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    // Starts the 1-second timer afresh (at most one runs).
    void tick();
    void stop();
    void cancelTimer();
    void addReminder();
    void setClock(const driveclock::ClockState &clock);
    // Takes a pending request to open the add sheet.
    void takeAddRequest();
    void refreshReminders();

    QPointer<AppController> controller_;
    QPointer<Navigator> navigator_;
    driveclock::ClockState clock_;
    QTimer *timer_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    DriveClockCard *clockCard_ = nullptr;
    DriveRemindersCard *reminders_ = nullptr;
    // Asks before leaving drops the running clock.
    TypedChanges *leaveGuard_ = nullptr;
};

} // namespace quorvel
