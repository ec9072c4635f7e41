/*
 * Shows in the title bar which tasks run, how the session stands and which event code is set.
 * AppBarTitle listens to the task controller itself and flips a two-page stack between the brand
 * and the progress row. ShellTitleBar is told its state from outside, through setSyncState and
 * setEventCode, and passes clicks on as signals without acting on them. Icons are drawn in colours
 * read from the theme at that moment, so both classes draw them again on a palette or style
 * change.
 */
#include "screens/shell/shell_title_bar.h"

#include "core/sync_run.h"
#include "widgets/kit/progress_indicators.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kSyncIconSize = 22;

// Read from the theme on each call, so an icon drawn after a theme change gets the shade for the
// new one.
QColor onlineGreen() { return AppTheme::current().isDark() ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32); }

QColor offlineGrey() { return AppTheme::current().isDark() ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x75, 0x75, 0x75); }

// Scales and emboldens a copy of the font: 10 pt with factor 1.3 becomes 13 pt. A font sized in
// pixels reports a point size of -1, so it keeps its size and only turns bold.
QFont boldFont(QFont font, qreal factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(true);
    return font;
}


} // namespace

// The order of the two addWidget calls on the stack matters: the brand must be page 0 and the
// progress row page 1, because refresh and showsProgress go by these numbers.
AppBarTitle::AppBarTitle(LoadingTaskController &tasks, QWidget *parent)
    : QWidget(parent)
    , tasks_(&tasks)
{
    setObjectName(QStringLiteral("appBarTitle"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    auto *brand = new QWidget(stack_);
    auto *brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(8);
    appIcon_ = new QLabel(brand);
    appIcon_->setObjectName(QStringLiteral("appBarIcon"));
    appName_ = new QLabel(QStringLiteral("Quorvel"), brand);
    appName_->setObjectName(QStringLiteral("appBarAppName"));
    appName_->setFont(boldFont(appName_->font(), 1.3));
    brandRow->addWidget(appIcon_);
    brandRow->addWidget(appName_);
    brandRow->addStretch(1);
    stack_->addWidget(brand);

    auto *progress = new QWidget(stack_);
    auto *column = new QVBoxLayout(progress);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    spinner_ = new ProgressSpinner(16, progress);
    // Cut with an ellipsis when the bar is too narrow for it.
    taskTitle_ = new ElidedLabel(QString(), 1, progress);
    taskTitle_->setObjectName(QStringLiteral("appBarProgressTitle"));
    taskTitle_->setFont(boldFont(taskTitle_->font(), 1.1));
    // The title's own width is ignored by the layout, so a long task title cannot widen the bar;
    // the stretch of 1 gives it what the spinner leaves.
    taskTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(spinner_);
    row->addWidget(taskTitle_, 1);
    column->addLayout(row);
    bar_ = new ThinProgressBar(2, progress);
    bar_->setObjectName(QStringLiteral("appBarProgress"));
    column->addWidget(bar_);
    stack_->addWidget(progress);

    connect(&tasks, &LoadingTaskController::changed, this, &AppBarTitle::refresh);
    // Tasks may already be running, and no signal would announce those, so the first state is read
    // here.
    refresh();
}

bool AppBarTitle::showsProgress() const { return stack_->currentIndex() == 1; }

// Safe to call at any time, since it reads everything afresh from the task list. A controller
// destroyed before this widget leaves tasks_ null, and the brand is shown.
void AppBarTitle::refresh()
{
    // The pixmap has its colour baked in, so it is made again even when only the theme has
    // changed.
    appIcon_->setPixmap(
        Icons::pixmap(QStringLiteral("precision_manufacturing"), 24, AppTheme::current().scheme.primary));
    if (!tasks_ || !tasks_->isLoading()) {
        stack_->setCurrentIndex(0);
        return;
    }
    taskTitle_->setText(tasks_->compositeTitle());
    // Task titles carry names from the server ("Switching to " and an event's name).
    setPlainToolTip(taskTitle_, tasks_->compositeTitle());
    bar_->setFraction(tasks_->compositeProgress());
    // Switched last, so the progress page appears with its title and fraction already set.
    stack_->setCurrentIndex(1);
}

void AppBarTitle::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

ShellTitleBar::ShellTitleBar(LoadingTaskController &tasks, QWidget *parent)
    : AppBar(parent)
{
    row()->setContentsMargins(8, 6, 12, 6);
    row()->setSpacing(8);

    menu_ = setLeadingButton(QStringLiteral("menu"), QStringLiteral("shellMenuButton"), QStringLiteral("Menu"));

    title_ = new AppBarTitle(tasks, this);
    setTitleWidget(title_);

    sync_ = new QToolButton(this);
    sync_->setObjectName(QStringLiteral("syncIndicator"));
    sync_->setToolTip(QStringLiteral("Sync"));
    sync_->setIconSize(QSize(kSyncIconSize, kSyncIconSize));
    // The fixed size keeps the neighbours in place when the icon gives way to the spinner, which
    // is laid out inside the button itself.
    sync_->setFixedSize(36, 36);
    auto *spinnerBox = new QHBoxLayout(sync_);
    spinnerBox->setContentsMargins(0, 0, 0, 0);
    syncSpinner_ = new ProgressSpinner(18, sync_);
    spinnerBox->addWidget(syncSpinner_, 0, Qt::AlignCenter);
    addTrailing(sync_);

    eventChip_ = new Chip(QString(), QString(), this);
    eventChip_->setObjectName(QStringLiteral("eventChip"));
    // The chip only displays the code: it can be neither selected nor reached by keyboard, and it
    // stays hidden until setEventCode gets a code.
    eventChip_->setSelectable(false);
    eventChip_->setFocusPolicy(Qt::NoFocus);
    eventChip_->hide();
    addTrailing(eventChip_);

    connect(menu_, &QToolButton::clicked, this, &ShellTitleBar::menuClicked);
    connect(sync_, &QToolButton::clicked, this, &ShellTitleBar::syncClicked);
    // Draws the default state, not busy and online. A first setSyncState with those same values
    // returns early and would leave the button without an icon.
    refreshSyncIcon();
}

void ShellTitleBar::setSyncState(bool busy, SessionMark mark)
{
    if (busy == syncBusy_ && mark == syncMark_)
        return;
    syncBusy_ = busy;
    syncMark_ = mark;
    refreshSyncIcon();
}

// Busy outranks the mark in the property, tooltip and icon alike: with busy set and the mark
// sessionEnded, the button shows the spinner and "Sync", and the error icon appears only once busy
// is cleared.
void ShellTitleBar::refreshSyncIcon()
{
    sync_->setProperty("syncState", QString::fromLatin1(syncBusy_ ? "busy" : sessionMarkName(syncMark_)));
    syncSpinner_->setVisible(syncBusy_);
    const bool ended = !syncBusy_ && syncMark_ == SessionMark::sessionEnded;
    const bool locked = !syncBusy_ && syncMark_ == SessionMark::keyringLocked;
    const bool guest = !syncBusy_ && syncMark_ == SessionMark::notSignedIn;
    sync_->setToolTip(ended        ? SyncRun::sessionEndedText()
                          : locked ? SyncRun::keyringLockedText()
                          : guest  ? QStringLiteral("Sign in to sync")
                                   : QStringLiteral("Sync"));
    if (syncBusy_) {
        // Cleared so that the old icon does not show beneath the spinner.
        sync_->setIcon(QIcon());
        return;
    }
    // A mark without a case here would leave the previous icon standing, so a new SessionMark
    // value needs one, and a tooltip above if "Sync" does not suit it.
    switch (syncMark_) {
    case SessionMark::online: sync_->setIcon(Icons::icon(QStringLiteral("cloud_done"), onlineGreen())); break;
    case SessionMark::offline: sync_->setIcon(Icons::icon(QStringLiteral("cloud_off"), offlineGrey())); break;
    case SessionMark::notSignedIn: sync_->setIcon(Icons::icon(QStringLiteral("cloud_queue"), offlineGrey())); break;
    case SessionMark::sessionEnded:
        sync_->setIcon(Icons::icon(QStringLiteral("sync_problem"), AppTheme::current().scheme.error));
        break;
    case SessionMark::keyringLocked:
        sync_->setIcon(Icons::icon(QStringLiteral("lock"), AppTheme::current().scheme.error));
        break;
    }
}

void ShellTitleBar::setEventCode(const std::optional<QString> &code)
{
    // An empty code counts as absent. The hidden chip keeps its old text, which is replaced before
    // it is shown again.
    const bool shown = code && !code->isEmpty();
    if (shown)
        eventChip_->setText(literalButtonText(*code));
    eventChip_->setVisible(shown);
}

void ShellTitleBar::changeEvent(QEvent *event)
{
    AppBar::changeEvent(event);
    // Calls refreshSyncIcon directly, because setSyncState would skip the redraw when the state is
    // unchanged.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshSyncIcon();
}

} // namespace quorvel
