#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>
#include <functional>

namespace quorvel {

class SettingsRow;

// The "Factory Reset" row. A click runs onTap; a long press starts a bar that fills over the
// unlock time, and when it is full onUnlock runs once. Letting go before that does nothing.
// The keyboard does the same with Space or Enter: a short press is the click, the key held is the
// long press; the key's own repeats while it is held neither start the press again nor end it,
// also when the system does not mark them as repeats.
class HoldToUnlockTile : public QFrame {
    Q_OBJECT
public:
    HoldToUnlockTile(std::function<void()> onTap, std::function<void()> onUnlock, QWidget *parent = nullptr);

    bool isHolding() const { return holding_; }
    double progress() const; // 0 to 1 while holding, else 0

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void press();
    // The press ends: a short one is a tap when `tap`; a long one ends its hold, full or not.
    void release(bool tap);
    void startHolding();
    void complete();
    void reset();

    std::function<void()> onTap_;
    std::function<void()> onUnlock_;
    SettingsRow *row_ = nullptr;
    QTimer longPress_;
    QTimer fill_;
    QTimer tick_;
    QTimer keyReleased_; // a key's release, waiting to be sure it is no repeat
    QElapsedTimer held_;
    bool pressed_ = false;
    int pressKey_ = 0; // the key that pressed, or 0 for the mouse
    bool holding_ = false;
    bool longPressed_ = false; // the press became a long press: its release is no click
    bool releasedShort_ = false; // the key waiting in keyReleased_ was let go before a long press
};

} // namespace quorvel
