#include "widgets/kit/recycling_list.h"

#include "widgets/kit/tab_order.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace quorvel {

namespace {

// Before any row of a kind is measured.
constexpr int kDefaultHeight = 48;
// Most widgets kept aside per kind for rows coming into view.
constexpr qsizetype kSpareCap = 32;

} // namespace

RecyclingList::RecyclingList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(24);
}

RecyclingList::~RecyclingList() = default;

void RecyclingList::setDelegate(Make make, Bind bind)
{
    make_ = std::move(make);
    bind_ = std::move(bind);
}

void RecyclingList::setRowMargins(const QMargins &margins)
{
    margins_ = margins;
    placeRows();
}

void RecyclingList::setRows(QList<Row> rows)
{
    QHash<QString, qsizetype> indexOf;
    indexOf.reserve(rows.size());
    rowsOfKind_.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        indexOf.insert(rows.at(i).key, i);
        ++rowsOfKind_[rows.at(i).kind];
    }
    QMap<qsizetype, QWidget *> kept;
    QList<std::pair<QWidget *, int>> freed;
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        const Row &old = rows_.at(it.key());
        const auto found = indexOf.constFind(old.key);
        if (found != indexOf.cend() && rows.at(*found).kind == old.kind && !kept.contains(*found))
            kept.insert(*found, it.value());
        else
            freed.append({it.value(), old.kind});
    }
    // Heights of rows that are gone are not needed again.
    QHash<QString, int> measured;
    measured.reserve(rows.size());
    for (const Row &row : rows) {
        const auto h = measured_.constFind(row.key);
        if (h != measured_.cend())
            measured.insert(row.key, *h);
    }
    measured_ = std::move(measured);
    rows_ = std::move(rows);
    shown_ = std::move(kept);
    for (const auto &[widget, kind] : freed)
        release(widget, kind);
    if (bind_)
        for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
            bind_(it.value(), it.key());
    placeRows();
}

QList<QWidget *> RecyclingList::shownWidgets() const
{
    return shown_.values();
}

int RecyclingList::heightOf(qsizetype index) const
{
    const Row &row = rows_.at(index);
    const auto h = measured_.constFind(row.key);
    if (h != measured_.cend())
        return *h;
    return estimate_.value(row.kind, kDefaultHeight);
}

void RecyclingList::computeTops()
{
    tops_.resize(rows_.size());
    int y = margins_.top();
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (i > 0)
            y += rows_.at(i).gap;
        tops_[i] = y;
        y += heightOf(i);
    }
    total_ = y + margins_.bottom();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, total_ - viewport()->height()));
}

QWidget *RecyclingList::take(qsizetype index)
{
    const int kind = rows_.at(index).kind;
    QList<QWidget *> &spare = spare_[kind];
    QWidget *widget = spare.isEmpty() ? make_(kind) : spare.takeLast();
    if (widget->parentWidget() != viewport())
        widget->setParent(viewport());
    bind_(widget, index);
    return widget;
}

void RecyclingList::release(QWidget *widget, int kind)
{
    widget->hide();
    // Kept only while rows of its kind wait off screen; otherwise it goes, and at once out of
    // the viewport's children (it may be in the middle of its own event now).
    QList<QWidget *> &spare = spare_[kind];
    qsizetype shownOfKind = 0;
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
        shownOfKind += rows_.at(it.key()).kind == kind ? 1 : 0;
    if (spare.size() < std::min(kSpareCap, rowsOfKind_.value(kind) - shownOfKind)) {
        spare.append(widget);
        return;
    }
    widget->setParent(nullptr);
    widget->deleteLater();
}

void RecyclingList::placeRows()
{
    if (placing_ || !make_ || !bind_)
        return;
    placing_ = true;
    const int width = std::max(0, viewport()->width() - margins_.left() - margins_.right());
    // A newly measured height moves the rows below it, and may bring others into view: a few
    // rounds settle it.
    for (int round = 0; round < 8; ++round) {
        computeTops();
        const int top = verticalScrollBar()->value();
        const int margin = viewport()->height() / 2;
        const int from = top - margin;
        const int to = top + viewport()->height() + margin;
        // The first row ending below `from`, and the first row starting below `to`.
        const auto firstIt = std::upper_bound(tops_.cbegin(), tops_.cend(), from);
        qsizetype first = std::max<qsizetype>(0, (firstIt - tops_.cbegin()) - 1);
        if (first < rows_.size() && tops_.at(first) + heightOf(first) < from)
            ++first;
        const qsizetype end = std::upper_bound(tops_.cbegin(), tops_.cend(), to) - tops_.cbegin();

        // The row holding the keyboard focus stays made while it scrolls away, so the focus
        // stays where the member left it and Tab goes on from there.
        const qsizetype focusRow = rowHoldingFocus();
        QList<std::pair<QWidget *, int>> freed;
        for (auto it = shown_.begin(); it != shown_.end();) {
            if ((it.key() < first || it.key() >= end) && it.key() != focusRow) {
                freed.append({it.value(), rows_.at(it.key()).kind});
                it = shown_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto &[widget, kind] : freed)
            release(widget, kind);

        bool changed = false;
        for (qsizetype i = first; i < end; ++i) {
            QWidget *widget = shown_.value(i);
            if (!widget) {
                widget = take(i);
                shown_.insert(i, widget);
            }
            widget->ensurePolished();
            int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
            h = std::max({h, widget->minimumSizeHint().height(), widget->minimumHeight(), 1});
            const Row &row = rows_.at(i);
            if (h != heightOf(i)) {
                changed = true;
                measured_.insert(row.key, h);
            }
            if (!estimate_.contains(row.kind)) {
                // The first of its kind: the rest of the round would make rows by a wrong guess.
                estimate_.insert(row.kind, h);
                changed = true;
                break;
            }
        }
        if (!changed)
            break;
    }
    const int top = verticalScrollBar()->value();
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        QWidget *widget = it.value();
        widget->setGeometry(margins_.left(), tops_.at(it.key()) - top, width, heightOf(it.key()));
        if (widget->isHidden())
            widget->show();
    }
    placing_ = false;
}

void RecyclingList::scrollToRow(qsizetype index)
{
    if (index < 0 || index >= rows_.size())
        return;
    computeTops();
    QScrollBar *bar = verticalScrollBar();
    const int top = tops_.at(index);
    const int bottom = top + heightOf(index);
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(std::min(top, bottom - viewport()->height()));
    placeRows();
}

void RecyclingList::scrollToWidget(QWidget *inner)
{
    if (!inner || !viewport()->isAncestorOf(inner))
        return;
    const QRect rect(inner->mapTo(viewport(), QPoint(0, 0)), inner->size());
    QScrollBar *bar = verticalScrollBar();
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top() - 8);
    else if (rect.bottom() > viewport()->height())
        bar->setValue(bar->value() + std::min(rect.top(), rect.bottom() - viewport()->height() + 8));
}

bool RecyclingList::viewportEvent(QEvent *event)
{
    // A shown row changed its size hint (a card opened): measure again and move what follows.
    if (event->type() == QEvent::LayoutRequest)
        placeRows();
    return QAbstractScrollArea::viewportEvent(event);
}

void RecyclingList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeRows();
}

void RecyclingList::scrollContentsBy(int, int)
{
    placeRows();
}

void RecyclingList::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    if (event->key() == Qt::Key_Home)
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->key() == Qt::Key_End)
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    else
        return QAbstractScrollArea::keyPressEvent(event);
    event->accept();
}

QList<QWidget *> RecyclingList::stopsOf(QWidget *rowWidget)
{
    QList<QWidget *> stops;
    for (QWidget *w : tabStopsInLayoutOrder(rowWidget))
        if (w->isVisible() && w->isEnabled())
            stops.append(w);
    return stops;
}

qsizetype RecyclingList::rowHoldingFocus() const
{
    const QWidget *focused = window()->focusWidget();
    for (auto it = shown_.cbegin(); it != shown_.cend() && focused; ++it)
        if (it.value() == focused || it.value()->isAncestorOf(focused))
            return it.key();
    return -1;
}

bool RecyclingList::focusNextPrevChild(bool next)
{
    // Tab goes through the rows in the order they show. Qt's own order is the order their widgets
    // were made in, and widgets handed from row to row as the list scrolls are in no order.
    QWidget *focused = window()->focusWidget();
    const qsizetype row = rowHoldingFocus();
    if (focused != this && row < 0) {
        // Asked for a widget that is going away: Qt finds the next stop.
        const bool moved = QAbstractScrollArea::focusNextPrevChild(next);
        if (moved)
            scrollToWidget(QApplication::focusWidget());
        return moved;
    }
    const auto moveTo = [this, next](QWidget *target) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        scrollToWidget(target);
        return true;
    };
    if (row >= 0) {
        const QList<QWidget *> stops = stopsOf(shown_.value(row));
        const qsizetype to = stops.indexOf(focused) + (next ? 1 : -1);
        if (stops.contains(focused) && to >= 0 && to < stops.size())
            return moveTo(stops.at(to));
    }
    // On to the next row with a stop, made first if it is not; from the list itself, the first
    // row in view (rows above it are made too).
    qsizetype r = row + (next ? 1 : -1);
    if (row < 0) {
        r = next ? rows_.size() : -1;
        for (auto it = shown_.cbegin(); it != shown_.cend() && next; ++it) {
            if (tops_.value(it.key()) + heightOf(it.key()) > verticalScrollBar()->value()) {
                r = it.key();
                break;
            }
        }
    }
    for (; r >= 0 && r < rows_.size(); r += next ? 1 : -1) {
        if (!shown_.contains(r))
            scrollToRow(r);
        const QList<QWidget *> stops = shown_.contains(r) ? stopsOf(shown_.value(r)) : QList<QWidget *>();
        if (!stops.isEmpty())
            return moveTo(next ? stops.first() : stops.last());
    }
    if (!next && row >= 0 && takesTabFocus(this))
        return moveTo(this);
    // Out of the list: on from the list itself, past its rows.
    for (QWidget *w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!isAncestorOf(w) && takesTabFocus(w) && w->isVisible() && w->isEnabled())
            return moveTo(w);
    }
    return false;
}

QSize RecyclingList::viewportSizeHint() const
{
    return QSize(QAbstractScrollArea::viewportSizeHint().width(), total_);
}

} // namespace quorvel
