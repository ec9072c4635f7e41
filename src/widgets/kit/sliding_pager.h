#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

class QPropertyAnimation;

namespace quorvel {

// A horizontal paged view: one page fills the view, moves to another slide (300 ms unless set),
// and a horizontal drag with the mouse or a finger swipes between the pages of the swipe range.
class SlidingPager : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset WRITE setOffset)
public:
    explicit SlidingPager(QWidget *parent = nullptr);

    int addPage(QWidget *page); // the pager takes it over
    // Puts `page` in the place of the page at `index` and returns the old one, hidden and still
    // the pager's child, for the caller to delete.
    QWidget *replacePage(int index, QWidget *page);
    void setDuration(int ms);
    int count() const { return static_cast<int>(pages_.size()); }
    QWidget *page(int index) const { return pages_.value(index); }
    // The page the view rests on (or moves to).
    int currentIndex() const { return target_; }
    bool isMoving() const;

    // Slides to the page; settled() follows once it rests there.
    void animateTo(int index);
    // Pages that a swipe may move between (inclusive); others are reached only by animateTo.
    void setSwipeRange(int first, int last);

    double offset() const { return offset_; }
    void setOffset(double offset);

Q_SIGNALS:
    void settled(int index);
    // The page the view moves to changed (a tap or a completed swipe).
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutPages();

    QList<QWidget *> pages_;
    QPropertyAnimation *animation_ = nullptr;
    double offset_ = 0; // in pages; 1.5 shows half of page 1 and half of page 2
    int target_ = 0;
    int swipeFirst_ = 0;
    int swipeLast_ = 0;
    bool dragging_ = false;
    int dragStartX_ = 0;
    double dragStartOffset_ = 0;
    int lastX_ = 0;
    double velocity_ = 0; // pixels per second, positive to the right
    QElapsedTimer lastMove_;
};

} // namespace quorvel
