/*
 * Moves tooltips into the window they belong to. An application-wide event filter takes over the
 * tooltip event of a widget with tooltip text, lets QToolTip build and size the label, then finds
 * that label and gives it the rectangle tooltipInside computes. The move comes after showText,
 * because the label's size is known only then.
 */
#include "widgets/kit/tooltip_placement.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kWindowMargin = 4; // between the tooltip and the window's edge
constexpr int kGap = 8;    // between the pointer and a tooltip above it

// The label Qt shows tooltips in (a top-level window of its own).
QWidget *shownTip()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

class TooltipPlacement final : public QObject {
public:
    explicit TooltipPlacement(QApplication &app)
        : QObject(&app)
    {
        app.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->toolTip().isEmpty())
            return false; // the widget shows its own, or none
        const auto *help = static_cast<QHelpEvent *>(event);
        showTooltipInside(help->globalPos(), widget->toolTip(), widget, QRect(), widget->toolTipDuration());
        // Handled here; passed on, the event would make Qt show the tooltip again at its own
        // position.
        return true;
    }
};

} // namespace

void showTooltipInside(QPoint globalPos, const QString &text, QWidget *widget, const QRect &rect, int duration)
{
    QToolTip::showText(globalPos, text, widget, rect, duration);
    if (QWidget *tip = shownTip()) {
        const QRect window = widget->window()->geometry();
        tip->setGeometry(tooltipInside(
            tip->geometry(), window.adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin), globalPos));
    }
}

QRect tooltipInside(QRect tip, const QRect &window, QPoint pointer)
{
    // With a right limit of 795, a tip 200 wide at x 700 ends at 899 and moves to start at 596.
    // The left limit is applied last, so a tip wider than the window shows its beginning.
    if (tip.right() > window.right())
        tip.moveRight(window.right());
    tip.moveLeft(std::max(tip.left(), window.left()));
    // Without room above the pointer the tip stays where it was and may pass the bottom edge.
    if (tip.bottom() > window.bottom() && pointer.y() - kGap - tip.height() >= window.top())
        tip.moveBottom(pointer.y() - kGap);
    return tip;
}

void installTooltipPlacement(QApplication &app)
{
    // Becomes null when the application deletes the filter, so a later application gets a new one.
    static QPointer<TooltipPlacement> installed;
    if (!installed)
        installed = new TooltipPlacement(app);
}

} // namespace quorvel
