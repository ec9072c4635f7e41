#include "widgets/kit/sliding_pager.h"

#include <QMouseEvent>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr double kFlingVelocity = 500.0; // pixels per second
constexpr double kSwipeShare = 0.25;     // of the width dragged to move on without a fling

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

SlidingPager::SlidingPager(QWidget *parent)
    : QWidget(parent)
{
    animation_ = new QPropertyAnimation(this, "offset", this);
    animation_->setDuration(300);
    animation_->setEasingCurve(easeInOut());
    connect(animation_, &QPropertyAnimation::finished, this, [this] { Q_EMIT settled(target_); });
}

int SlidingPager::addPage(QWidget *page)
{
    page->setParent(this);
    pages_.append(page);
    layoutPages();
    return count() - 1;
}

QWidget *SlidingPager::replacePage(int index, QWidget *page)
{
    if (index < 0 || index >= count())
        return nullptr;
    QWidget *old = pages_.at(index);
    page->setParent(this);
    pages_[index] = page;
    old->hide();
    layoutPages();
    return old;
}

void SlidingPager::setDuration(int ms) { animation_->setDuration(std::max(0, ms)); }

bool SlidingPager::isMoving() const { return dragging_ || animation_->state() == QAbstractAnimation::Running; }

void SlidingPager::animateTo(int index)
{
    if (pages_.isEmpty())
        return;
    index = std::clamp(index, 0, count() - 1);
    // A move asked for while a drag is under way wins: the drag began on another page, and its
    // release (or a release that never came, when a system prompt took the pointer) must not
    // pull the view back there.
    dragging_ = false;
    const bool changed = index != target_;
    target_ = index;
    if (changed)
        Q_EMIT currentChanged(index);
    animation_->stop();
    if (std::abs(offset_ - index) < 1e-9 || animation_->duration() == 0) {
        setOffset(index);
        Q_EMIT settled(index);
        return;
    }
    animation_->setStartValue(offset_);
    animation_->setEndValue(double(index));
    animation_->start();
}

void SlidingPager::setSwipeRange(int first, int last)
{
    swipeFirst_ = first;
    swipeLast_ = last;
}

void SlidingPager::setOffset(double offset)
{
    offset_ = offset;
    layoutPages();
}

void SlidingPager::layoutPages()
{
    const int w = width();
    for (int i = 0; i < count(); ++i) {
        QWidget *page = pages_.at(i);
        const double shift = i - offset_;
        // Only pages in view are shown, so focus and tab order never reach a page off screen.
        const bool inView = std::abs(shift) < 1.0;
        page->setGeometry(static_cast<int>(std::lround(shift * w)), 0, w, height());
        if (page->isHidden() == inView)
            page->setVisible(inView);
    }
}

void SlidingPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void SlidingPager::mousePressEvent(QMouseEvent *event)
{
    // Presses that a page's controls did not take start a swipe, only on a page that may swipe.
    if (event->button() != Qt::LeftButton || target_ < swipeFirst_ || target_ > swipeLast_) {
        dragging_ = false;
        QWidget::mousePressEvent(event);
        return;
    }
    animation_->stop();
    dragging_ = true;
    dragStartX_ = lastX_ = qRound(event->globalPosition().x());
    dragStartOffset_ = offset_;
    velocity_ = 0;
    lastMove_.start();
    event->accept();
}

void SlidingPager::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_ || width() <= 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The button went up where the pager did not see it: the drag is over, where it began.
    if (!(event->buttons() & Qt::LeftButton)) {
        animateTo(target_);
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int x = qRound(event->globalPosition().x());
    const double wanted = dragStartOffset_ - double(x - dragStartX_) / width();
    setOffset(std::clamp(wanted, double(swipeFirst_), double(swipeLast_)));
    const qint64 ms = std::max<qint64>(1, lastMove_.restart());
    velocity_ = (x - lastX_) * 1000.0 / double(ms);
    lastX_ = x;
    event->accept();
}

void SlidingPager::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    const double moved = offset_ - dragStartOffset_;
    int index = static_cast<int>(std::lround(dragStartOffset_));
    if (velocity_ < -kFlingVelocity || moved > kSwipeShare)
        ++index;
    else if (velocity_ > kFlingVelocity || moved < -kSwipeShare)
        --index;
    animateTo(std::clamp(index, swipeFirst_, swipeLast_));
    event->accept();
}

} // namespace quorvel
