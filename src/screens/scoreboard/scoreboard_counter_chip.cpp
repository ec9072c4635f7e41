/*
 * Draws a chip that asks for changes to a count but does not count itself: a tap emits
 * increment(), the minus button emits decrement(), and the number moves when the owner calls
 * setValue. The owner also sets three flags, which combine into incrementsAccepted() and
 * decrementsAccepted(). Each flag setter stores its flag and calls refresh(), which recolours the
 * number, the minus button and the cursor. The click handlers and paintEvent ask the same two
 * questions again, so what is shown and what is emitted follow one rule.
 */
#include "screens/scoreboard/scoreboard_counter_chip.h"

#include "screens/scoreboard/scoreboard_style.h"
#include "theme/app_theme.h"
#include "widgets/kit/bound_step.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr qreal kDimmed = 0.38;

// Replaces the alpha instead of multiplying it, and works on a copy, so the scheme's own colour
// stays as it is.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

CounterChip::CounterChip(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("counterChip"));
    // Tab reaches the chip, but a mouse press does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 8);
    layout->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    label_ =
        styledLabel(label, TextStyle::labelSmall, QFont::DemiBold, AppTheme::current().scheme.onSurfaceVariant, this);
    label_->setObjectName(QStringLiteral("counterLabel"));
    head->addWidget(label_, 1);
    minus_ = new QToolButton(this);
    minus_->setObjectName(QStringLiteral("counterMinus"));
    minus_->setToolTip(QStringLiteral("Remove one"));
    minus_->setAutoRaise(true);
    minus_->setIconSize(QSize(16, 16));
    minus_->setFocusPolicy(Qt::TabFocus);
    head->addWidget(minus_);
    layout->addLayout(head);

    valueLabel_ = new QLabel(QStringLiteral("0"), this);
    valueLabel_->setObjectName(QStringLiteral("counterValue"));
    valueLabel_->setAlignment(Qt::AlignCenter);
    valueLabel_->setFont(scoreboard::pixelFont(30, QFont::Bold));
    layout->addWidget(valueLabel_);

    // The check sits here instead of disabling the chip: a disabled button does not go down, and
    // paintEvent could then not show the red press of a refused tap.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (incrementsAccepted())
            Q_EMIT increment();
    });
    connect(minus_, &QToolButton::clicked, this, [this] {
        if (decrementsAccepted())
            Q_EMIT decrement();
    });
    // Both availability flags start out false, so a new chip is dimmed and refuses both ways until
    // its owner sets them.
    refresh();
}

// Changes the number only. A count that reaches 0 does not switch the minus button off; the owner
// has to call setDecrementAvailable(false) as well.
void CounterChip::setValue(qint64 value)
{
    value_ = value;
    valueLabel_->setText(QString::number(value));
}

void CounterChip::setCounterEnabled(bool enabled)
{
    counterEnabled_ = enabled;
    refresh();
}

void CounterChip::setIncrementAvailable(bool available)
{
    incrementAvailable_ = available;
    refresh();
}

void CounterChip::setDecrementAvailable(bool available)
{
    decrementAvailable_ = available;
    refresh();
}

// At least 96 wide, with the height left to the layout: a layout hint of 70 by 60 becomes 96 by
// 60.
QSize CounterChip::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(96, 0)); }

QSize CounterChip::minimumSizeHint() const { return layout()->minimumSize(); }

void CounterChip::refresh()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QColor valueColor = scheme.onSurface;
    if (!incrementsAccepted())
        valueColor = withAlpha(valueColor, kDimmed);
    setTextColor(valueLabel_, valueColor);
    setStepEnabled(minus_, decrementsAccepted());
    const QColor minusColor = decrementsAccepted() ? scheme.onSurface : withAlpha(scheme.onSurface, kDimmed);
    minus_->setIcon(Icons::icon(QStringLiteral("remove"), minusColor));
    setCursor(incrementsAccepted() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void CounterChip::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels and is not clipped: at a
    // width of 100 it runs from 0.5 to 99.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, scheme.surfaceContainerHigh);
    if (isDown()) {
        // A refused tap shows a red press so the member sees the hub is closed.
        const QColor press =
            incrementsAccepted() ? withAlpha(scheme.onSurface, 0.10) : withAlpha(scoreboard::redColor(), 0.18);
        painter.fillPath(shape, press);
    }
    if (hasFocus()) {
        painter.setPen(AppTheme::current().lines.focusPen());
        painter.drawPath(shape);
    } else {
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.drawPath(shape);
    }
}

} // namespace quorvel
