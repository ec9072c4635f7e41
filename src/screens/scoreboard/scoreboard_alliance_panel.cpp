/*
 * Shows one alliance's fuel count and climb levels and turns presses into new Alliance values.
 * Data comes in through setState, which keeps the alliance and period and refreshes the hub line,
 * the counters and the three climb columns from them. A press runs through changeFuel or
 * changeClimb, which build a changed copy and emit it as allianceChanged without touching the
 * stored one. The display therefore moves on when the receiver hands the new value back to
 * setState. The stored period also decides whether a climb is written to the autonomous or the
 * teleop field.
 */
#include "screens/scoreboard/scoreboard_alliance_panel.h"

#include "screens/scoreboard/scoreboard_climb_selector.h"
#include "screens/scoreboard/scoreboard_counter_chip.h"
#include "screens/scoreboard/scoreboard_score_card.h"
#include "screens/scoreboard/scoreboard_style.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

// The hub's state dot: filled green while open, a grey ring while closed.
class HubDot : public QWidget {
public:
    explicit HubDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(10, 10);
    }
    void setActive(bool active)
    {
        active_ = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by one pixel so that the ring's stroke, reaching 0.75 outside the ellipse, is not
        // cut off at the widget's edge.
        const QRectF dot = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (active_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(scoreboard::hubActiveColor());
        } else {
            painter.setPen(QPen(scoreboard::neutralGrey(), 1.5));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(dot);
    }

private:
    bool active_ = false;
};

namespace {

// Robots count from 1; a number other than 1 or 2 reads the third robot's field.
qint64 climbOf(const Alliance &a, int robot, bool autoMode)
{
    switch (robot) {
    case 1: return autoMode ? a.robot1Auto : a.robot1Teleop;
    case 2: return autoMode ? a.robot2Auto : a.robot2Teleop;
    default: return autoMode ? a.robot3Auto : a.robot3Teleop;
    }
}

// The writing counterpart of climbOf, with the same mapping of robot and mode to a field. One
// field is set: robot 2 in autonomous mode at level 1 gives robot2Auto = 1 and nothing else.
Alliance::Changes climbChange(int robot, bool autoMode, qint64 level)
{
    Alliance::Changes c;
    switch (robot) {
    case 1: (autoMode ? c.robot1Auto : c.robot1Teleop) = level; break;
    case 2: (autoMode ? c.robot2Auto : c.robot2Teleop) = level; break;
    default: (autoMode ? c.robot3Auto : c.robot3Teleop) = level; break;
    }
    return c;
}

// Autonomous has its own counter, so it is ruled out here; setState uses this to show at most one
// of the two counters.
bool countsTeleopFuel(MatchPeriod period) { return period != MatchPeriod::autonomous && isRunningPeriod(period); }

} // namespace

AlliancePanel::AlliancePanel(const QString &label, const QColor &color, QWidget *parent)
    : Card(parent)
{
    // Lined up with the banner by the page, so without the card's own outer margins.
    setStyleSheet(
        QStringLiteral("quorvel--AlliancePanel { margin: 0px; border-top: 4px solid %1; }").arg(cssColor(color)));
    body()->setContentsMargins(12, 12, 12, 12);
    body()->setSpacing(10);
    body()->addWidget(alliancePill(label, color, this), 0, Qt::AlignLeft);

    auto *hubRow = new QHBoxLayout;
    hubRow->setSpacing(6);
    hubDot_ = new HubDot(this);
    hubRow->addWidget(hubDot_);
    hubLabel_ = styledLabel(QString(), TextStyle::labelSmall, QFont::Bold, QColor(), this);
    hubLabel_->setObjectName(QStringLiteral("hubState"));
    hubRow->addWidget(hubLabel_, 1);
    body()->addLayout(hubRow);

    // Both chips exist all the time and setState switches their visibility, so the connections
    // below are made once.
    autoFuel_ = new CounterChip(QStringLiteral("Auto FUEL"), this);
    autoFuel_->setObjectName(QStringLiteral("autoFuelChip"));
    teleopFuel_ = new CounterChip(QStringLiteral("Teleop FUEL"), this);
    teleopFuel_->setObjectName(QStringLiteral("teleopFuelChip"));
    body()->addWidget(autoFuel_);
    body()->addWidget(teleopFuel_);
    connect(autoFuel_, &CounterChip::increment, this, [this] { changeFuel(true, 1); });
    connect(autoFuel_, &CounterChip::decrement, this, [this] { changeFuel(true, -1); });
    connect(teleopFuel_, &CounterChip::increment, this, [this] { changeFuel(false, 1); });
    connect(teleopFuel_, &CounterChip::decrement, this, [this] { changeFuel(false, -1); });

    climbSection_ = new QWidget(this);
    auto *climbLayout = new QVBoxLayout(climbSection_);
    climbLayout->setContentsMargins(0, 2, 0, 0);
    climbLayout->setSpacing(6);
    climbLayout->addWidget(styledLabel(QStringLiteral("CLIMB"), TextStyle::labelSmall, QFont::Bold,
                                       AppTheme::current().scheme.onSurfaceVariant, climbSection_));
    auto *robots = robots_ = new QHBoxLayout;
    robots->setSpacing(6);
    // The selectors are appended in robot order, which is why robot n is found at climbs_ index n
    // - 1. The lambda holds its own copy of the number, so each column reports for its robot.
    for (int robot = 1; robot <= 3; ++robot) {
        auto *selector = new RobotClimbSelector(QStringLiteral("R%1").arg(robot), color, climbSection_);
        robots->addWidget(selector, 1);
        connect(selector, &RobotClimbSelector::levelChosen, this,
                [this, robot](int level) { changeClimb(robot, level); });
        climbs_.append(selector);
    }
    climbLayout->addLayout(robots);
    body()->addWidget(climbSection_);
    body()->addStretch(1);

    // Comes last because setState reaches for every widget made above, including all three
    // selectors.
    setState(alliance_, period_, false);
}

// Emits nothing itself, so a receiver of allianceChanged can call it straight back.
void AlliancePanel::setState(const Alliance &alliance, MatchPeriod period, bool hubActive)
{
    alliance_ = alliance;
    period_ = period;

    hubDot_->setActive(hubActive);
    hubLabel_->setText(hubActive ? QStringLiteral("HUB ACTIVE") : QStringLiteral("Hub Inactive"));
    setTextColor(hubLabel_, readableHue(hubActive ? scoreboard::hubActiveColor() : scoreboard::neutralGrey()));

    const bool autoMode = period == MatchPeriod::autonomous;
    const bool teleop = countsTeleopFuel(period);
    // The fuel counter in use when the autonomous period ends hands the focus to the counter in
    // its place, not to the next control (a climb column, where Enter would choose a level).
    QWidget *focus = window()->focusWidget();
    // Worked out before the visibility changes below, since hiding the focused chip makes Qt move
    // the focus on. The focus may sit on a child of the chip, hence the ancestor test.
    const bool handOver = !autoMode && teleop && focus && (focus == autoFuel_ || autoFuel_->isAncestorOf(focus));
    autoFuel_->setVisible(autoMode);
    teleopFuel_->setVisible(teleop);
    if (handOver)
        teleopFuel_->setFocus(Qt::OtherFocusReason);
    // Adding needs an open hub, while taking away needs a count of at least 1, so a count can
    // still be corrected after the hub closes.
    for (CounterChip *chip : {autoFuel_, teleopFuel_}) {
        const qint64 value = chip == autoFuel_ ? alliance.autoFuel : alliance.teleopFuel;
        chip->setValue(value);
        chip->setCounterEnabled(true);
        chip->setIncrementAvailable(hubActive);
        chip->setDecrementAvailable(value >= 1);
    }

    climbSection_->setVisible(isRunningPeriod(period));
    for (int robot = 1; robot <= 3; ++robot)
        climbs_.at(robot - 1)->display(autoMode, int(climbOf(alliance, robot, autoMode)));
}

// The wide values, 12 and 6, are the ones the constructor starts with.
void AlliancePanel::setCompact(bool compact)
{
    const int margin = compact ? 8 : 12;
    body()->setContentsMargins(margin, margin, margin, margin);
    robots_->setSpacing(compact ? 4 : 6);
}

void AlliancePanel::changeFuel(bool autoFuel, int delta)
{
    const qint64 now = autoFuel ? alliance_.autoFuel : alliance_.teleopFuel;
    const qint64 next = now + delta;
    // A decrement at 0 would give -1 and is dropped without a signal.
    if (next < 0)
        return;
    // The count starts from the stored alliance: at 4, an increment reports 5, and the next one
    // reports 6 once setState has brought the 5 back.
    Alliance::Changes change;
    (autoFuel ? change.autoFuel : change.teleopFuel) = next;
    Q_EMIT allianceChanged(alliance_.copyWith(change));
}

void AlliancePanel::changeClimb(int robot, int level)
{
    // The climb section is hidden outside running periods; a level arriving then is ignored as
    // well.
    if (!isRunningPeriod(period_))
        return;
    const bool autoMode = period_ == MatchPeriod::autonomous;
    Q_EMIT allianceChanged(alliance_.copyWith(climbChange(robot, autoMode, level)));
}

} // namespace quorvel
