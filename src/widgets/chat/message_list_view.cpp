/*
 * Lays out a bottom-anchored list of rows, building widgets only near the view and using an
 * estimated height for rows not yet measured. Scrolling by code goes through setOffset, scrolling
 * by the bar through scrollContentsBy; both change offset_ and end in relayout, which builds,
 * measures and places rows and then matches the bar to the result. New keys, a resize or a row's
 * own size change also lead to relayout, so positions are worked out in one place.
 */
#include "widgets/chat/message_list_view.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariantAnimation>

namespace quorvel {

namespace {
constexpr int kBuildMargin = 300; // rows this far outside the view are built ahead
} // namespace

MessageListView::MessageListView(RowFactory factory, QWidget *parent)
    : QAbstractScrollArea(parent), factory_(std::move(factory))
{
    setObjectName(QStringLiteral("messageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    animation_ = new QVariantAnimation(this);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setOffset(v.toDouble()); });
}

// The order matters: the focus spot is read while the old rows and keys still stand, the list
// takes the focus before the row is deleted, and relayout makes the new rows before the focus is
// handed back.
void MessageListView::setRows(const QStringList &keys, const QSet<QString> &changed)
{
    const QSet<QString> kept(keys.cbegin(), keys.cend());
    // The list holds the focus while the row under it goes, then hands it back.
    std::optional<FocusSpot> spot = focusSpot();
    if (spot && (changed.contains(spot->key) || !kept.contains(spot->key)))
        setFocus(Qt::OtherFocusReason);
    else
        spot.reset();
    const QStringList before = keys_;
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!kept.contains(it.key()) || changed.contains(it.key())) {
            delete it->widget.data();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    keys_ = keys;
    relayout();
    // If the focus went elsewhere in the meantime, it is left there.
    if (spot && window()->focusWidget() == this)
        restoreFocus(*spot, before);
}

int MessageListView::rowHeight(const QString &key) const
{
    const auto it = rows_.constFind(key);
    return it != rows_.cend() && it->height >= 0 ? it->height : estimatedRowHeight;
}

// An estimate until every row is measured: three unmeasured rows give 2 * 8 + 3 * 64 = 208.
int MessageListView::contentHeight() const
{
    int h = 2 * endPadding;
    for (const QString &key : keys_)
        h += rowHeight(key);
    return h;
}

double MessageListView::maxOffset() const { return std::max(0, contentHeight() - viewport()->height()); }

void MessageListView::setOffset(double offset)
{
    const double clamped = std::clamp(offset, 0.0, maxOffset());
    if (clamped == offset_)
        return;
    offset_ = clamped;
    relayout();
    Q_EMIT scrolled();
}

// The target is clamped once here, and setOffset clamps each step again, since measuring rows on
// the way can change the maximum.
void MessageListView::animateOffset(double target, int ms, QEasingCurve curve)
{
    animation_->stop();
    target = std::clamp(target, 0.0, maxOffset());
    if (ms <= 0 || !isVisible()) {
        setOffset(target);
        return;
    }
    animation_->setStartValue(offset_);
    animation_->setEndValue(target);
    animation_->setDuration(ms);
    animation_->setEasingCurve(curve);
    animation_->start();
}

int MessageListView::measure(QWidget *w) const
{
    const int width = viewport()->width() - 2 * sidePadding;
    if (w->hasHeightForWidth())
        return std::max(1, w->heightForWidth(width));
    return std::max(1, w->sizeHint().height());
}

void MessageListView::relayout()
{
    const int viewWidth = viewport()->width();
    const int viewHeight = viewport()->height();
    if (viewWidth != measuredWidth_) {
        // Heights hold for one width only.
        for (Row &row : rows_)
            row.height = -1;
        measuredWidth_ = viewWidth;
    }
    // With a view 600 high, offset 0 and a first row 100 high, its bottom edge is at 600 - 8 = 592
    // and its top at 492; the next row starts from fromBottom 108.
    int fromBottom = endPadding; // bottom edge of row i, measured up from the content's bottom
    for (const QString &key : keys_) {
        Row &row = rows_[key];
        const int estimate = row.height >= 0 ? row.height : estimatedRowHeight;
        const double bottomY = viewHeight - (fromBottom - offset_);
        const double topY = bottomY - estimate;
        const bool near = bottomY >= -kBuildMargin && topY <= viewHeight + kBuildMargin;
        if (near) {
            if (!row.widget)
                makeRow(key, row);
            if (row.height < 0)
                row.height = measure(row.widget);
            // Placed by the measured height, not the estimate used for the near test, so the
            // bottom edge holds and a taller row grows upwards.
            const int y = int(std::lround(viewHeight - (fromBottom - offset_) - row.height));
            row.widget->setGeometry(sidePadding, y, viewWidth - 2 * sidePadding, row.height);
            if (!row.widget->isVisible())
                row.widget->show();
        } else if (row.widget && row.widget->isVisible() && !row.widget->isAncestorOf(window()->focusWidget())) {
            // (A row holding the focus stays, out of sight: hiding it would pass the focus on.)
            row.widget->hide();
        }
        fromBottom += row.height >= 0 ? row.height : estimatedRowHeight;
    }
    syncScrollBar();
}

void MessageListView::syncScrollBar()
{
    const int max = int(std::ceil(maxOffset()));
    if (offset_ > max)
        offset_ = max;
    // Setting the range or value calls scrollContentsBy; the flag keeps that from re-entering
    // relayout and from replacing a fractional offset with the bar's whole number.
    syncing_ = true;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, max);
    // The bar runs the other way from the offset: with a maximum of 500, offset 0 puts it at 500,
    // the bottom, and offset 120 at 380.
    bar->setValue(max - int(std::lround(offset_)));
    syncing_ = false;
}

void MessageListView::scrollContentsBy(int, int)
{
    if (syncing_)
        return;
    // A glide still running would pull the list back from where the bar was moved.
    animation_->stop();
    const QScrollBar *bar = verticalScrollBar();
    const double next = bar->maximum() - bar->value();
    if (next == offset_)
        return;
    offset_ = next;
    relayout();
    Q_EMIT scrolled();
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool MessageListView::viewportEvent(QEvent *event)
{
    // A row that changes its own size (a picture arrived, a preview loaded) is measured again.
    if (event->type() == QEvent::LayoutRequest) {
        // Hidden rows keep their last measured height, so only rows on show cost a new
        // measurement.
        for (Row &row : rows_)
            if (row.widget && row.widget->isVisible())
                row.height = -1;
        relayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QWidget *MessageListView::visibleRow(const QString &key) const
{
    QWidget *w = rows_.value(key).widget;
    if (!w || !w->isVisible())
        return nullptr;
    const QRect g = w->geometry();
    return g.bottom() >= 0 && g.top() <= viewport()->height() ? w : nullptr;
}

int MessageListView::builtCount() const
{
    int n = 0;
    for (const Row &row : rows_)
        if (row.widget)
            ++n;
    return n;
}

// The result is not clamped and rests on estimates for unmeasured rows. For a view 600 high, a row
// 100 high starting 1000 up and fraction 0.5, it is 1000 + 100 - 300 = 800, which puts the row's
// top at 300.
std::optional<double> MessageListView::offsetShowing(const QString &key, double fraction) const
{
    int fromBottom = endPadding;
    for (const QString &k : keys_) {
        const int h = rowHeight(k);
        if (k == key) {
            // Row top at fraction * height: viewHeight - (fromBottom + h - offset) = fraction * viewHeight.
            const int viewHeight = viewport()->height();
            return fromBottom + h - viewHeight * (1.0 - fraction);
        }
        fromBottom += h;
    }
    return std::nullopt;
}

} // namespace quorvel
