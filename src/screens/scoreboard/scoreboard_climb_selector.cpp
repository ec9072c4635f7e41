/*
 * Draws a robot's climb levels as a column of cells, the highest on top, and lets the member pick
 * one by mouse, drag or keyboard. A pick is emitted as levelChosen and passed on by
 * RobotClimbSelector, but the shown value stays as it is until display brings the new level in.
 * Within one mode display fades from the old cell to the new one; a change of mode switches at
 * once. The keyboard has a cursor of its own, apart from the shown value, and painting combines
 * value, fade and cursor.
 */
#include "screens/scoreboard/scoreboard_climb_selector.h"

#include "logic/scoreboard_periods.h"
#include "screens/scoreboard/scoreboard_style.h"
#include "theme/app_theme.h"
#include "widgets/kit/text_style.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace quorvel {

namespace {

constexpr int kCellHeight = 30;
constexpr int kCellGap = 4;

QString levelText(int level) { return level == 0 ? QStringLiteral("—") : QStringLiteral("L%1").arg(level); }

} // namespace

ClimbCells::ClimbCells(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , color_(color)
{
    setObjectName(QStringLiteral("climbCells"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One stop; it rings the cell the keyboard is on itself.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
    // One run takes fill_ from 0 to 1, the strength of the chosen cell; the cell being left is
    // painted with the remainder.
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(120);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        fill_ = v.toReal();
        update();
    });
}

void ClimbCells::display(bool autoMode, int level)
{
    if (autoMode_ == autoMode) {
        setValue(level);
        return;
    }
    // Another mode shows another count: it appears at once rather than fading over.
    autoMode_ = autoMode;
    animation_->stop();
    // With both values equal no cell is left to fade out, and the cursor starts on a level of the
    // new mode. The number of cells may differ, so the size hint is announced again below.
    value_ = previousValue_ = cursor_ = level;
    fill_ = 1.0;
    updateGeometry();
    update();
}

void ClimbCells::setValue(int level)
{
    // An unchanged level returns early, so repeated display calls do not restart a fade.
    if (value_ == level)
        return;
    previousValue_ = value_;
    value_ = level;
    // A change in mid-fade starts over at 0, with the level just replaced as the one fading out.
    animation_->stop();
    fill_ = 0.0;
    animation_->start();
    update();
}

QStringList ClimbCells::cellTexts() const
{
    QStringList texts;
    for (int level = cellCount() - 1; level >= 0; --level)
        texts.append(levelText(level));
    return texts;
}

// Gives -1 when no ring is to be drawn: without focus, or while the mouse is in use.
int ClimbCells::keyboardLevel() const { return keyboard_ && hasFocus() ? cursor_ : -1; }

QRect ClimbCells::cellRect(int level) const
{
    const int n = cellCount();
    if (level < 0 || level >= n)
        return QRect();
    // Level 0 sits at the bottom, so with four cells level 3 has index 0.
    const int index = n - 1 - level;
    // Cells share the height equally, so a pointer maps to the same cell the level rule picks.
    const qreal slot = qreal(height()) / n;
    // Both edges are rounded from the same multiples of the slot, so rounding errors do not add up
    // down the column. With four cells in 132 pixels a slot is 33: level 2 starts at 33 and is 29
    // high after its gap, and level 0, with no gap below it, starts at 99 and is 33 high.
    const int top = qRound(index * slot);
    const int bottom = qRound((index + 1) * slot);
    const int gap = index < n - 1 ? kCellGap : 0;
    return QRect(0, top, width(), bottom - top - gap);
}

QSize ClimbCells::sizeHint() const
{
    const int n = cellCount();
    return QSize(32, n * kCellHeight + (n - 1) * kCellGap);
}

void ClimbCells::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(scoreboard::pixelFont(13, QFont::Bold));
    for (int level = 0; level < cellCount(); ++level) {
        const QRectF cell = QRectF(cellRect(level)).adjusted(0.5, 0.5, -0.5, -0.5);
        qreal fill = 0;
        // The shown value is tested first, so when both values are the same level it is painted by
        // fill_ alone.
        if (level == value_)
            fill = fill_;
        else if (level == previousValue_)
            fill = 1.0 - fill_;
        painter.setPen(QPen(fill > 0.5 ? color_ : scoreboard::neutralGrey(), 1));
        QColor background = color_;
        background.setAlphaF(fill);
        painter.setBrush(background);
        painter.drawRoundedRect(cell, 8, 8);
        // Outline and text swap colours past the halfway point: at a fill of 0.75 the new cell has
        // white text, and the old one, at 0.25, is back to its readable hue.
        const QColor textColor = fill > 0.5 ? QColor(Qt::white)
                                                : readableHue(level == 0 ? scoreboard::neutralGrey() : color_);
        painter.setPen(textColor);
        painter.drawText(cell, Qt::AlignCenter, levelText(level));
    }
    if (keyboardLevel() >= 0) {
        // The ring, and a line of the surface inside it that keeps it apart from a filled cell.
        const ColorScheme &scheme = AppTheme::current().scheme;
        const ThemeLines &lines = AppTheme::current().lines;
        const QRectF cell = cellRect(cursor_);
        painter.setBrush(Qt::NoBrush);
        const QPen ring = lines.focusPen(2.5);
        const qreal width = ring.widthF();
        // Strokes are centred on their path, so half the width keeps the ring inside the cell. A
        // 2.5 wide ring covers 0 to 2.5, and the 1.5 wide inner line, centred at 3.25, follows
        // from 2.5 to 4.
        const qreal half = width / 2;
        painter.setPen(ring);
        painter.drawRoundedRect(cell.adjusted(half, half, -half, -half), 7, 7);
        painter.setPen(QPen(scheme.surface, 1.5));
        painter.drawRoundedRect(cell.adjusted(width + 0.75, width + 0.75, -width - 0.75, -width - 0.75), 5, 5);
    }
}

void ClimbCells::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter and arrows carry KeypadModifier, which must not count as a modifier here.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    // Up adds one because higher levels are drawn above. The arrows move the cursor alone; a level
    // is chosen with Enter or Space.
    case Qt::Key_Down:
        // At the top or the bottom the ring stays, and the key goes nowhere else.
        cursor_ = std::clamp(cursor_ + (event->key() == Qt::Key_Up ? 1 : -1), 0, cellCount() - 1);
        keyboard_ = true;
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key chooses once; its repeats are swallowed.
        if (!event->isAutoRepeat())
            Q_EMIT levelChosen(std::clamp(cursor_, 0, cellCount() - 1));
        return;
    default: QWidget::keyPressEvent(event); return;
    }
}

void ClimbCells::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The ring shows at once when the focus comes by Tab or Backtab; otherwise it waits for the
    // first arrow key. The cursor starts from the shown level.
    keyboard_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    cursor_ = value_;
    update();
}

void ClimbCells::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // keyboardLevel depends on the focus, so the ring has to be painted away.
    update();
}

void ClimbCells::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    keyboard_ = false;
    selectFromGlobal(event->globalPosition());
}

void ClimbCells::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // Dragging chooses as it goes, and may report the same level several times.
    selectFromGlobal(event->globalPosition());
}

void ClimbCells::selectFromGlobal(const QPointF &globalPosition)
{
    if (!isVisible())
        return;
    const QPointF local = mapFromGlobal(globalPosition);
    // Just the height of the pointer counts, not its sideways position; where no level results,
    // nothing is emitted.
    if (const std::optional<int> level = climbLevelAt(local.y(), height(), autoMode_))
        Q_EMIT levelChosen(*level);
}

RobotClimbSelector::RobotClimbSelector(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("climb") + label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel *caption = styledLabel(label, TextStyle::labelSmall, QFont::Bold, color, this);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    cells_ = new ClimbCells(color, this);
    layout->addWidget(cells_);
    connect(cells_, &ClimbCells::levelChosen, this, &RobotClimbSelector::levelChosen);
}

} // namespace quorvel
