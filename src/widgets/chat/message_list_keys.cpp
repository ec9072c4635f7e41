// The message list by keyboard: the rows' controls in the order shown, and the focus kept
// through rows made again.
#include "widgets/chat/message_list_view.h"

#include "widgets/kit/tab_order.h"

#include <QFocusEvent>

namespace quorvel {

namespace {
constexpr int kFocusMargin = 8; // kept between a focused control and the view's edge
} // namespace

void MessageListView::makeRow(const QString &key, Row &row)
{
    row.widget = factory_(key, viewport());
    row.widget->setParent(viewport());
    row.stops.clear();
    // Walked by the list only; a click gives them no focus either (their clicks act at once).
    for (QWidget *control : tabStopsInLayoutOrder(row.widget)) {
        row.stops.append(control);
        control->setFocusPolicy(Qt::NoFocus);
    }
}

qsizetype MessageListView::rowHolding(const QWidget *w) const
{
    if (!w || !viewport()->isAncestorOf(w))
        return -1;
    for (qsizetype i = 0; i < keys_.size(); ++i) {
        const QWidget *row = rows_.value(keys_.at(i)).widget;
        if (row && (row == w || row->isAncestorOf(w)))
            return i;
    }
    return -1;
}

QList<QWidget *> MessageListView::stopsAt(qsizetype index)
{
    const QString &key = keys_.at(index);
    if (!rows_.value(key).widget) {
        // Made when it comes near the view.
        if (const std::optional<double> target = offsetShowing(key, 0.5))
            setOffset(*target);
    }
    QList<QWidget *> stops;
    for (const QPointer<QWidget> &control : std::as_const(rows_[key].stops))
        if (control && control->isEnabled() && control->isVisibleTo(rows_[key].widget))
            stops.append(control);
    return stops;
}

QWidget *MessageListView::entryStop(bool down)
{
    // Among the rows in view: going down, the topmost (the oldest) first.
    QList<qsizetype> inView;
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (visibleRow(keys_.at(i)))
            inView.append(i);
    if (down)
        std::reverse(inView.begin(), inView.end());
    for (const qsizetype i : std::as_const(inView)) {
        const QList<QWidget *> stops = stopsAt(i);
        if (!stops.isEmpty())
            return down ? stops.first() : stops.last();
    }
    return nullptr;
}

void MessageListView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    const bool down = event->reason() == Qt::TabFocusReason;
    if (!down && event->reason() != Qt::BacktabFocusReason)
        return;
    if (QWidget *stop = entryStop(down))
        moveFocusTo(stop, event->reason());
}

bool MessageListView::focusNextPrevChild(bool next)
{
    QWidget *focus = window()->focusWidget();
    // The list itself holding the focus (given it, not reached by Tab): Tab goes into its rows.
    if (focus == this && next) {
        if (QWidget *stop = entryStop(true)) {
            moveFocusTo(stop, Qt::TabFocusReason);
            return true;
        }
    }
    const qsizetype at = rowHolding(focus);
    if (at < 0)
        return QAbstractScrollArea::focusNextPrevChild(next);
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const QList<QWidget *> inRow = stopsAt(at);
    const qsizetype pos = inRow.indexOf(focus);
    const qsizetype to = pos + (next ? 1 : -1);
    if (pos >= 0 && to >= 0 && to < inRow.size()) {
        moveFocusTo(inRow.at(to), reason);
        return true;
    }
    // Down is newer (a lower index).
    for (qsizetype i = next ? at - 1 : at + 1; i >= 0 && i < keys_.size(); i += next ? -1 : 1) {
        const QList<QWidget *> stops = stopsAt(i);
        if (!stops.isEmpty()) {
            moveFocusTo(next ? stops.first() : stops.last(), reason);
            return true;
        }
    }
    // Past the end: on from the list itself, whose neighbours in Qt's chain are the list's own.
    setFocus(Qt::OtherFocusReason);
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void MessageListView::moveFocusTo(QWidget *control, Qt::FocusReason reason)
{
    bringIntoView(control);
    control->setFocus(reason);
}

void MessageListView::bringIntoView(QWidget *control)
{
    // Twice: heights are estimates until the rows on the way are made and measured.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect r(control->mapTo(viewport(), QPoint()), control->size());
        const int bottomLimit = viewport()->height() - kFocusMargin;
        double target = offset_;
        if (r.top() < kFocusMargin || r.height() > bottomLimit - kFocusMargin)
            target += kFocusMargin - r.top();
        else if (r.bottom() > bottomLimit)
            target -= r.bottom() - bottomLimit;
        setOffset(target);
    }
}

std::optional<MessageListView::FocusSpot> MessageListView::focusSpot() const
{
    QWidget *focus = window()->focusWidget();
    const qsizetype at = rowHolding(focus);
    if (at < 0)
        return std::nullopt;
    return FocusSpot{keys_.at(at), at, focus->objectName()};
}

void MessageListView::restoreFocus(const FocusSpot &spot, const QStringList &before)
{
    // The same row, or a new one in its place (a message sent from here gets the server's id);
    // then its neighbours in the former order, the nearest first, the one below (newer) before
    // the one above.
    QStringList candidates{spot.key};
    if (spot.index < keys_.size() && !before.contains(keys_.at(spot.index)))
        candidates.append(keys_.at(spot.index));
    for (qsizetype d = 1; d < before.size(); ++d) {
        if (spot.index - d >= 0)
            candidates.append(before.at(spot.index - d));
        if (spot.index + d < before.size())
            candidates.append(before.at(spot.index + d));
    }
    for (const QString &key : std::as_const(candidates)) {
        const qsizetype index = keys_.indexOf(key);
        if (index < 0)
            continue;
        const QList<QWidget *> stops = stopsAt(index);
        if (stops.isEmpty())
            continue;
        QWidget *control = stops.first();
        if (key == spot.key)
            for (QWidget *w : stops)
                if (w->objectName() == spot.control)
                    control = w;
        moveFocusTo(control, Qt::OtherFocusReason);
        return;
    }
}

} // namespace quorvel
