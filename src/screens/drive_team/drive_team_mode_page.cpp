/*
 * Runs the match clock and feeds it, together with the stored reminders, to the two cards it
 * hosts. Each clock change passes through setClock, which stores the state, shows it, refreshes
 * the reminders and tells the leave guard; the timer merely calls clockStep. Reminders are also
 * refreshed on the controller's changed signal, and the page never edits the shown list itself.
 * The controller and navigator are guarded pointers, tested before use once the constructor is
 * done.
 */
#include "screens/drive_team/drive_team_mode_page.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "platform/timings.h"
#include "screens/drive_team/drive_team_add_sheet.h"
#include "screens/drive_team/drive_team_clock_card.h"
#include "screens/drive_team/drive_team_reminder_list.h"
#include "screens/drive_team/drive_team_reminder_saves.h"
#include "widgets/kit/typed_changes.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

DriveTeamModePage::DriveTeamModePage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , navigator_(&scope.navigator())
{
    setObjectName(QStringLiteral("driveTeamModePage"));
    // The clock and the reminders scroll together when the window is too short for them.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("driveScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);
    auto *content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("driveContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(8);

    clockCard_ = new DriveClockCard(content);
    auto *clockRow = new QHBoxLayout;
    clockRow->setContentsMargins(12, 4, 12, 4);
    clockRow->addWidget(clockCard_);
    layout->addLayout(clockRow);
    connect(clockCard_, &DriveClockCard::startRequested, this, &DriveTeamModePage::start);
    connect(clockCard_, &DriveClockCard::stopRequested, this, &DriveTeamModePage::stop);

    reminders_ = new DriveRemindersCard(content);
    layout->addWidget(reminders_, 1);
    scroll_->setWidget(content);
    connect(reminders_, &DriveRemindersCard::addRequested, this, &DriveTeamModePage::addReminder);
    // The page goes along as a guarded pointer, since a removal in the background may outlast it.
    connect(reminders_, &DriveRemindersCard::deleteRequested, this,
            [this](const QString &id) { removeReminderInBackground(controller_, id, QPointer<QWidget>(this)); });

    clockCard_->showClock(clock_);
    // This size is provisional; resizeEvent passes new metrics when the page is given its real
    // one.
    clockCard_->setMetrics(driveclock::clockMetrics(width(), height()));
    connect(controller_, &AppController::changed, this, &DriveTeamModePage::refreshReminders);
    connect(navigator_, &Navigator::driveAddReminderRequested, this, &DriveTeamModePage::takeAddRequest);
    // The clock lasts only while the tab shows: leaving while it runs asks first.
    leaveGuard_ = new TypedChanges(this, QStringLiteral("the running match clock"), [this] { return clock_.running; });
    leaveGuard_->setLeaveQuestion(QStringLiteral("Stop the match clock?"),
                                  QStringLiteral("The match clock is running. Leaving this page stops it and sets it "
                                                 "back to 2:30."));
    refreshReminders();
    // A request made before this page existed could not reach the connection above, so it is
    // picked up here.
    takeAddRequest();
}

DriveTeamModePage::~DriveTeamModePage()
{
    delete timer_; // not inside its own slot here
    timer_ = nullptr;
}

void DriveTeamModePage::start()
{
    setClock(driveclock::started());
    // Only arms the timer: the first step comes one full interval after the start.
    tick();
}

void DriveTeamModePage::tick()
{
    cancelTimer();
    timer_ = new QTimer(this);
    timer_->setInterval(Timings::current().clockTick);
    connect(timer_, &QTimer::timeout, this, &DriveTeamModePage::clockStep);
    timer_->start();
}

void DriveTeamModePage::stop()
{
    setClock(driveclock::stopped());
    cancelTimer();
}

// Clearing timer_ at once makes isTimerActive() answer false before the object is really deleted,
// and lets a second call return early.
void DriveTeamModePage::cancelTimer()
{
    if (!timer_)
        return;
    // Stopped now, deleted later: the last step runs inside the timer's own timeout.
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
}

void DriveTeamModePage::clockStep()
{
    if (!clock_.running)
        return;
    setClock(driveclock::step(clock_));
    // step() can return a clock that no longer runs. The test comes after setClock, so that final
    // state is shown before the timer goes.
    if (!clock_.running)
        cancelTimer();
}

void DriveTeamModePage::addReminder()
{
    if (controller_)
        openAddReminderSheet(this, *controller_);
}

void DriveTeamModePage::setClock(const driveclock::ClockState &clock)
{
    // Stored first, because refreshReminders and the guard's lambda both read clock_ rather than
    // the argument.
    clock_ = clock;
    clockCard_->showClock(clock_);
    refreshReminders();
    // A clock that reaches MATCH OVER under the question leaves nothing to ask.
    leaveGuard_->notifyChanged();
}

// Reached from the constructor and from the navigator's signal; when no request is pending it
// opens nothing.
void DriveTeamModePage::takeAddRequest()
{
    if (!navigator_ || !navigator_->takePendingDriveAddReminder())
        return;
    // After the current frame; the timer's context drops it if the page is gone by then.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the controller may have gone between the request and this later
        // call.
        if (controller_)
            openAddReminderSheet(this, *controller_);
    });
}

void DriveTeamModePage::refreshReminders()
{
    if (controller_)
        reminders_->showReminders(controller_->driveReminders(), clock_);
}

void DriveTeamModePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Worked out from the page's size, not the card's, so a card that grows with its new metrics
    // cannot feed back into them.
    clockCard_->setMetrics(driveclock::clockMetrics(width(), height()));
}

} // namespace quorvel
