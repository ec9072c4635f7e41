#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>
#include <functional>

namespace quorvel {

class SettingsRow;

// The "Factory Reset" row. A click runs onTap; a long press starts a bar that fills over the
// unlock time, and when it is full onUnlock runs once. Letting go before that does nothing.
class HoldToUnlockTile : public QFrame {
    Q_OBJECT
public:
    HoldToUnlockTile(std::function<void()> onTap, std::function<void()> onUnlock, QWidget *parent = nullptr);

    bool isHolding() const { return holding_; }
    double progress() const; // 0 to 1 while holding, else 0

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startHolding();
    void complete();
    void reset();

    std::function<void()> onTap_;
    std::function<void()> onUnlock_;
    SettingsRow *row_ = nullptr;
    QTimer longPress_;
    QTimer fill_;
    QTimer tick_;
    QElapsedTimer held_;
    bool pressed_ = false;
    bool holding_ = false;
    bool longPressed_ = false; // the press became a long press: its release is no click
};

} // namespace quorvel
