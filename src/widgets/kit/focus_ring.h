#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace quorvel {

// Room between a control and the outer edge of its ring: the ring's line and the surface line
// inside it.
int focusRingGap();

// The keyboard focus's ring round one control, drawn over the control's parent, or over the
// nearest ancestor with room for the whole ring, so that the ring is not cut off by a tight row;
// never above what scrolls the control along. It is stacked above its host's children, follows
// the control as it moves and never takes a click.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget *target);
    ~FocusRing() override;

    QWidget *target() const { return target_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    bool placeOnce();
    void watch(QWidget *host);
    void unwatch();

    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> watched_;
    bool large_ = false;
    bool placing_ = false;
    bool again_ = false;
};

} // namespace quorvel
