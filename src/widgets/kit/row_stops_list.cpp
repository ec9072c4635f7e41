/*
 * Sends focus that arrives by Tab or Shift+Tab on to a control in a row, from within the focus-in
 * handler. Backward entry looks for a control from the bottom row up and falls back on the base
 * class's walk. backingOut_ ties the two overrides together: while it is set, focus that lands on
 * the list goes on backwards instead of into the last row again.
 */
#include "widgets/kit/row_stops_list.h"

#include "widgets/kit/tab_order.h"

#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace quorvel {

RowStopsList::RowStopsList(QWidget *parent)
    : RecyclingList(parent)
{}

void RowStopsList::focusInEvent(QFocusEvent *event)
{
    RecyclingList::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
        // From the list itself the list's own walk starts at the first row in view, or goes past.
        RecyclingList::focusNextPrevChild(true);
        break;
    case Qt::BacktabFocusReason:
        if (backingOut_ || !enterFromBelow())
            RecyclingList::focusNextPrevChild(false);
        break;
    default: break;
    }
}

bool RowStopsList::focusNextPrevChild(bool next)
{
    const QScopedValueRollback<bool> out(backingOut_, !next);
    return RecyclingList::focusNextPrevChild(next);
}

bool RowStopsList::enterFromBelow()
{
    const QList<QWidget *> rows = shownWidgets();
    const QRect view = viewport()->rect();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        QWidget *row = rows.at(i);
        if (!row->isVisible() || !view.intersects(row->geometry()))
            continue;
        QList<QWidget *> stops = tabStopsInLayoutOrder(row);
        stops.removeIf([](const QWidget *w) { return !w->isVisible() || !w->isEnabled(); });
        if (stops.isEmpty())
            continue;
        QWidget *last = stops.constLast();
        const QRect at(last->mapTo(viewport(), QPoint(0, 0)), last->size());
        QScrollBar *bar = verticalScrollBar();
        // Scrolls by the hidden part plus 8, but by no more than the stop's own top: with the view
        // ending at 399, a stop from 380 to 419 moves 28, one from 100 to 599 moves 100, not 208.
        if (at.bottom() > view.bottom())
            bar->setValue(bar->value() + std::min(at.top(), at.bottom() - view.bottom() + 8));
        last->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

} // namespace quorvel
