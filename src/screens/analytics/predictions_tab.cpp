/*
 * Lets a member fill three red and three blue slots with teams, tune them, run a match prediction
 * and reopen recent ones. Picked teams are stored as copies in red_ and blue_; each change goes
 * through setSlot, which rebuilds both alliance boxes and then the button bar. Running needs all
 * six slots, hands them to the prediction logic with the overrides, starts the save and opens the
 * result without waiting for it. Picking, saving and deleting are coroutines that nobody awaits,
 * so they guard their pointers and the storage ones catch their own errors.
 */
#include "screens/analytics/predictions_tab.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/prediction_view.h"
#include "platform/clock.h"
#include "screens/analytics/hue_parts.h"
#include "screens/analytics/prediction_sheets.h"
#include "screens/analytics/tuning_sheet.h"
#include "theme/color_scheme.h"
#include "theme/tonal_palette.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

AnalyticsTab *makePredictionsTab(AppScope &scope, QWidget *parent)
{
    return new PredictionsTab(scope.controller(), parent);
}

namespace {

QColor sideColor(bool red) { return hueColor(red ? Hue::allianceRed : Hue::allianceBlue); }

// Leaves the button without icon or colours: the icon's name is kept as a property so that
// paintRound can draw it again in another ink. A new button therefore needs a paintRound call,
// which refreshBar makes.
QToolButton *roundButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(46, 46);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("iconName", icon);
    return button;
}

void paintRound(QToolButton *button, bool highlighted)
{
    // The property is invalid until the first painting, so that call goes through even for
    // highlighted == false. Later calls with the same state return early and spare the style
    // sheet, as refreshBar runs on every change of the controller.
    const QVariant was = button->property("highlighted");
    if (was.isValid() && was.toBool() == highlighted)
        return;
    const ColorScheme &cs = analyticsScheme();
    const QColor fill = highlighted ? cs.primaryContainer : cs.surfaceContainerHigh;
    const QColor ink = highlighted ? cs.onPrimaryContainer : cs.onSurfaceVariant;
    button->setIcon(Icons::icon(button->property("iconName").toString(), ink));
    button->setProperty("highlighted", highlighted);
    // The radius of 23 is half of the button's fixed 46, which makes it a circle; the two must
    // change together.
    button->setStyleSheet(QStringLiteral("QToolButton#%1 { background: %2; border: 1px solid %3; border-radius: 23px; }")
                              .arg(button->objectName(), cssColor(fill), cssColor(cs.outlineVariant)));
}

// The history sheet's deletions run on after it closed; a refused write is logged.
QCoro::Task<void> deletePrediction(QPointer<AppController> controller, QString id)
{
    // The id is taken by value because the coroutine can outlast the row whose id it was. Nobody
    // awaits the task, so a failure has to be caught here to be noticed at all.
    try {
        if (controller)
            co_await controller->deleteLocalPrediction(controller->sessionWork(), id); // at the member's click
    } catch (...) {
        qCWarning(lcApp).noquote() << "[PredictionsTab] deleting a prediction failed:"
                                   << exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
}

// Starts at once inside the click, so sessionWork() is asked for before any wait. A controller
// that is already gone makes this do nothing.
QCoro::Task<void> clearPredictions(QPointer<AppController> controller)
{
    try {
        if (controller)
            co_await controller->clearLocalPredictions(controller->sessionWork());
    } catch (...) {
        qCWarning(lcApp).noquote() << "[PredictionsTab] clearing the predictions failed:"
                                   << exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
}

} // namespace

PredictionsTab::PredictionsTab(AppController &controller, QWidget *parent)
    : AnalyticsTab(parent)
    , controller_(&controller)
{
    setObjectName(QStringLiteral("predictionsTab"));
    // In a short window the tab scrolls rather than squeezing the slots past reading.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("predictionsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    // These two layouts keep the places above and below the VS line, so rebuildBoxes can swap the
    // boxes without touching the rest of the column.
    redHost_ = new QVBoxLayout;
    blueHost_ = new QVBoxLayout;
    column->addLayout(redHost_, 1);

    const ColorScheme &cs = analyticsScheme();
    auto *vs = new QHBoxLayout;
    auto line = [&] {
        auto *l = new QFrame(this);
        l->setFrameShape(QFrame::HLine);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(cs.outlineVariant)));
        return l;
    };
    vs->addWidget(line(), 1);
    vs->addWidget(styledLabel(QStringLiteral("VS"), TextStyle::labelSmall, QFont::Bold, cs.onSurfaceVariant, this));
    vs->addWidget(line(), 1);
    column->addLayout(vs);
    column->addLayout(blueHost_, 1);
    column->addSpacing(12);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    runButton_ = makeButton(QStringLiteral("Run Prediction"), ButtonVariant::filled, this);
    runButton_->setObjectName(QStringLiteral("runPrediction"));
    runButton_->setIcon(Icons::icon(QStringLiteral("bolt"), cs.onPrimary));
    runButton_->setFixedHeight(46);
    connect(runButton_, &QPushButton::clicked, this, &PredictionsTab::runPrediction);
    bar->addWidget(runButton_, 1);
    // Shares its place with the run button: same height, same stretch, and refreshBar shows
    // exactly one of the two, so the bar does not shift when the last slot is filled.
    toGo_ = styledLabel(QString(), TextStyle::body, QFont::DemiBold, cs.onSurfaceVariant, this);
    toGo_->setObjectName(QStringLiteral("teamsToGo"));
    toGo_->setAlignment(Qt::AlignCenter);
    toGo_->setFixedHeight(46);
    toGo_->setStyleSheet(QStringLiteral("QLabel#teamsToGo { background: %1; border-radius: 12px; }")
                             .arg(cssColor(cs.surfaceContainerHigh)));
    bar->addWidget(toGo_, 1);
    tuneButton_ = roundButton(QStringLiteral("tune"), QStringLiteral("tuneButton"), this);
    tuneButton_->setToolTip(QStringLiteral("Advanced Tuning"));
    connect(tuneButton_, &QToolButton::clicked, this, &PredictionsTab::showTuning);
    bar->addWidget(tuneButton_);
    historyButton_ = roundButton(QStringLiteral("history"), QStringLiteral("historyButton"), this);
    historyButton_->setToolTip(QStringLiteral("Recent Predictions"));
    connect(historyButton_, &QToolButton::clicked, this, &PredictionsTab::showHistory);
    bar->addWidget(historyButton_);
    column->addLayout(bar);

    // A saved run shows the history button at once, also before the page hands new inputs.
    connect(controller_, &AppController::changed, this, &PredictionsTab::refreshBar);
    // Must come last: it fills both hosts and calls refreshBar, which uses the run button, the
    // label and both round buttons.
    rebuildBoxes();
}

void PredictionsTab::setInputs(const AnalyticsInputs &inputs)
{
    // The slots keep the statistics they were picked with; only the offer changes.
    teams_ = inputs.stats;
    // The offer itself does not feed the bar. The call serves the history button, which depends on
    // the saved predictions and the current time.
    refreshBar();
}

// runPrediction relies on this before it dereferences the six optionals.
bool PredictionsTab::allFilled() const
{
    auto full = [](const Slots &s) { return std::all_of(s.cbegin(), s.cend(), [](const auto &t) { return t.has_value(); }); };
    return full(red_) && full(blue_);
}

// Builds a new box from the present contents of red_ or blue_ and does not update an existing one.
// The caller puts it into its host layout and replaces the old box.
QWidget *PredictionsTab::allianceBox(bool red)
{
    const QColor color = sideColor(red);
    QFrame *box = tintedFrame(withOpacity(color, 0.03), color, 12, this);
    box->setObjectName(red ? QStringLiteral("redAlliance") : QStringLiteral("blueAlliance"));
    tintFrame(box, withOpacity(color, 0.03), color, 12);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(1, 1, 1, 8);
    column->setSpacing(5);
    // The strip carries white text: the alliance's own shade, darkened where white would not read.
    const QColor stripFill =
        colormath::readableOn(QColor::fromRgba(hueRgb(red ? Hue::allianceRed : Hue::allianceBlue)), Qt::white);
    // The radius of 11 is the box's 12 less the margin of 1, so the two curves run parallel.
    QFrame *strip = tintedFrame(stripFill, QColor(), 11, box);
    strip->setObjectName(QStringLiteral("allianceStrip"));
    tintFrame(strip, stripFill, QColor(), 11);
    auto *head = new QHBoxLayout(strip);
    head->setContentsMargins(12, 6, 12, 6);
    head->addWidget(hueIcon(QStringLiteral("groups"), 18, Qt::white, strip));
    head->addWidget(styledLabel(red ? QStringLiteral("Red Alliance") : QStringLiteral("Blue Alliance"), TextStyle::body,
                                QFont::Bold, Qt::white, strip));
    head->addStretch();
    column->addWidget(strip);
    const Slots &slotList = red ? red_ : blue_;
    for (int i = 0; i < 3; ++i) {
        auto *slot = new TeamSlot(slotList[i], color, box);
        // slotAt and rebuildBoxes find a slot's place through this property; the side follows from
        // the box it sits in.
        slot->setProperty("slotIndex", i);
        connect(slot, &TeamSlot::tapped, this, [this, red, i] { pick(red, i); });
        // Clearing leads to rebuildBoxes while this slot is still emitting, so the old box may not
        // be deleted on the spot.
        connect(slot, &TeamSlot::cleared, this, [this, red, i] { setSlot(red, i, std::nullopt); });
        auto *inset = new QHBoxLayout;
        inset->setContentsMargins(8, 0, 8, 0);
        inset->addWidget(slot);
        column->addLayout(inset, 1);
    }
    return box;
}

// Replaces both boxes even when a single slot changed, so pointers to earlier slots must not be
// used after it.
void PredictionsTab::rebuildBoxes()
{
    // The slot that holds the focus, or whose close mark does, keeps it once made anew (the slot
    // itself when its close mark goes).
    std::optional<std::pair<bool, int>> focusedSlot;
    bool onClose = false;
    // Read before the old boxes are hidden, since hiding a widget takes the focus away from it.
    if (QWidget *focus = QApplication::focusWidget()) {
        for (QWidget *box : {redBox_, blueBox_}) {
            // Both boxes are null on the first call, from the constructor.
            if (!box || !box->isAncestorOf(focus))
                continue;
            // Climbs from the focused widget to the box, so the slot is found whether it holds the
            // focus itself or a child such as its close mark does.
            for (QWidget *w = focus; w && w != box; w = w->parentWidget())
                if (qobject_cast<TeamSlot *>(w))
                    focusedSlot = std::make_pair(box == redBox_, w->property("slotIndex").toInt());
            onClose = focus->objectName() == QLatin1String("clearSlot");
        }
    }
    // Hidden, an old box takes no room in its host layout while it waits for deletion. Deleting it
    // directly would destroy a slot in the middle of its own signal.
    for (QWidget **box : {&redBox_, &blueBox_}) {
        if (*box) {
            (*box)->hide();
            (*box)->deleteLater();
        }
    }
    redBox_ = allianceBox(true);
    redHost_->addWidget(redBox_);
    blueBox_ = allianceBox(false);
    blueHost_->addWidget(blueBox_);
    // Shown now, not on the layouts' next turn: a slot may take the focus below.
    redBox_->show();
    blueBox_->show();
    refreshBar();
    keepTabOrder(this);
    // Comes after the new slots exist and are shown. If the second red slot was cleared from its
    // close mark, this is focusSlot(true, 1, true).
    if (focusedSlot)
        focusSlot(focusedSlot->first, focusedSlot->second, onClose);
}

// Searches just the present box, so slots waiting for deletion are not found. Needs rebuildBoxes
// to have run once, as the box is not tested for null.
TeamSlot *PredictionsTab::slotAt(bool red, int index) const
{
    QWidget *box = red ? redBox_ : blueBox_;
    for (TeamSlot *slot : box->findChildren<TeamSlot *>())
        if (slot->property("slotIndex").toInt() == index)
            return slot;
    return nullptr;
}

void PredictionsTab::focusSlot(bool red, int index, bool onClose)
{
    TeamSlot *slot = slotAt(red, index);
    if (!slot)
        return;
    // Falls back to the slot when it has no close mark to take the focus.
    QWidget *close = onClose ? slot->findChild<QWidget *>(QStringLiteral("clearSlot")) : nullptr;
    (close ? close : slot)->setFocus(Qt::OtherFocusReason);
}

// The one place that decides what the bar shows. Whatever changes the slots, the overrides or the
// saved predictions has to end up here.
void PredictionsTab::refreshBar()
{
    int filled = 0;
    for (const Slots *s : {&red_, &blue_})
        for (const auto &t : *s)
            filled += t ? 1 : 0;
    // Six is three slots on each of two sides. With four filled, the run button is hidden and the
    // label gets its text for 4.
    runButton_->setVisible(filled == 6);
    toGo_->setVisible(filled != 6);
    toGo_->setText(teamsToGoText(filled));
    paintRound(tuneButton_, anyOverride(overrides_));
    // Never highlighted; the first call is still needed, as it gives the button its icon and
    // style.
    paintRound(historyButton_, false);
    historyButton_->setVisible(controller_
                               && hasRecentPrediction(controller_->savedPredictions(), Clock::instance().now()));
}

// An empty team clears the slot. The value is stored before the rebuild because allianceBox reads
// it from there.
void PredictionsTab::setSlot(bool red, int index, const std::optional<TeamStats> &team)
{
    (red ? red_ : blue_)[index] = team;
    rebuildBoxes();
}

// Collects the teams of both alliances, so a team picked for red counts as taken for blue. The set
// includes this slot's own team, whose number is also passed separately so that it can be told
// from the others.
QList<TeamStats> PredictionsTab::offeredFor(bool red, int index) const
{
    QSet<QString> taken;
    for (const Slots *s : {&red_, &blue_})
        for (const auto &t : *s)
            if (t)
                taken.insert(t->teamNumber);
    const auto &current = (red ? red_ : blue_)[index];
    return offeredTeams(teams_, taken, current ? current->teamNumber : QString());
}

// Lets a plain signal start the coroutine; the returned task is dropped and the picking runs on by
// itself.
void PredictionsTab::pick(bool red, int index)
{
    pickInto(red, index);
}

QCoro::Task<void> PredictionsTab::pickInto(bool red, int index)
{
    // Kept in the coroutine across the wait: the picker answers with an index into this very list,
    // which stays right even if setInputs replaces teams_ meanwhile.
    const QList<TeamStats> offered = offeredFor(red, index);
    // A reference into the tab's own slots, so it is used only before the wait, after which the
    // tab may be gone.
    const auto &current = (red ? red_ : blue_)[index];
    QPointer<PredictionsTab> self(this);
    // Picked from the keyboard, the slot made anew takes the focus back from the closing sheet.
    const bool focused = QApplication::focusWidget() == slotAt(red, index);
    // Named before the wait: g++ 12 destroys a conditional's temporary in a co_await statement twice.
    const QString currentNumber = current ? current->teamNumber : QString();
    auto *picker = new PredTeamPickerSheet(offered, currentNumber);
    const QVariant chosen = co_await showBottomSheet(this, picker, predictSheetOptions(0.7, 0.4, 0.95));
    // The tab may have been destroyed while the sheet was open, and an invalid value means that it
    // closed without a choice. The slot then stays as it was.
    if (!self || !chosen.isValid())
        co_return;
    const int i = chosen.toInt();
    if (i < 0 || i >= offered.size())
        co_return;
    setSlot(red, index, offered.at(i));
    // The rebuild in setSlot restores the focus only if it lay within a box at that moment, so a
    // pick made from the keyboard asks for it explicitly.
    if (focused)
        focusSlot(red, index, false);
}

void PredictionsTab::runPrediction()
{
    // Reading an empty optional with * is undefined, so the run stops here unless all six slots
    // are filled.
    if (!allFilled())
        return;
    const std::array<TeamStats, 3> red{*red_[0], *red_[1], *red_[2]};
    const std::array<TeamStats, 3> blue{*blue_[0], *blue_[1], *blue_[2]};
    // The qualifier is needed because this method has the same name and hides the free function.
    const PredictionRun run = quorvel::runPrediction(red, blue, overrides_, tuning_);
    // Not awaited: the result opens straight away, and a failed save is reported later by saveRun.
    saveRun(run.saved);
    BottomSheet::open(this, new PredictionResultSheet(run.prediction), predictSheetOptions(0.8, 0.4, 0.95));
}

QCoro::Task<void> PredictionsTab::saveRun(SavedPrediction record)
{
    // Tab and controller are guarded separately, since the write needs only the controller and may
    // finish after the tab is gone. The record is taken by value so that it lives as long as the
    // coroutine.
    QPointer<PredictionsTab> self(this);
    QPointer<AppController> controller = controller_;
    if (!controller)
        co_return;
    try {
        co_await controller->saveLocalPrediction(controller->sessionWork(), record);
    } catch (...) {
        const QString error = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << "[PredictionsTab] saving the prediction failed:" << error;
        // Tested only after the wait: without a tab there is nowhere to show the message, and the
        // log entry above is all that remains.
        if (self) {
            SnackBarOptions options;
            options.error = true;
            SnackBarHost::ensure(self)->show(QStringLiteral("Failed to save prediction: ") + error, options);
        }
    }
}

// Overrides are kept by team number, not by slot, so a team moved from red to blue keeps its
// values. The refresh is for the tune button's highlight; a result already shown stays as it is
// and the next run uses the new values.
void PredictionsTab::applyTuning(const QString &teamNumber, const TeamOverride &override_)
{
    storeOverride(overrides_, teamNumber, override_);
    refreshBar();
}

void PredictionsTab::showTuning()
{
    // Lists the filled slots, red before blue, with true marking the red side. It does not need
    // all six, so tuning is possible before a run is.
    QList<TunedTeam> teams;
    for (const auto &t : red_)
        if (t)
            teams.append({*t, true});
    for (const auto &t : blue_)
        if (t)
            teams.append({*t, false});
    QPointer<PredictionsTab> self(this);
    // Guarded because the sheet holds this callback and could call it when the tab no longer
    // exists.
    auto *sheet = new TuningSheet(teams, overrides_, [self](const QString &number, const TeamOverride &o) {
        if (self)
            self->applyTuning(number, o);
    });
    BottomSheet::open(this, sheet, predictSheetOptions(0.72, 0.4, 0.95));
}

void PredictionsTab::showHistory()
{
    if (!controller_)
        return;
    // Picked out once, at opening; the sheet does not follow later saves.
    const QList<SavedPrediction> recent = recentPredictions(controller_->savedPredictions(), Clock::instance().now());
    QPointer<AppController> controller = controller_;
    // The callbacks hold the controller and not the tab, so a deletion started here does not
    // depend on the tab staying open.
    auto *sheet = new RecentPredictionsSheet(
        recent,
        [controller](const QString &id) { deletePrediction(controller, id); },
        [controller] { clearPredictions(controller); });
    BottomSheet::open(this, sheet, predictSheetOptions(0.5, 0.3, 0.85));
}

} // namespace quorvel
