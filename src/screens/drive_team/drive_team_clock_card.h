#pragma once

#include "logic/drive_clock.h"

#include <QColor>
#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

// The match clock: the phase in a pill, the time left in the phase colour, and "Start Match" or
// "Stop". The card only shows a clock state; the page owns the clock.
class DriveClockCard : public QFrame {
    Q_OBJECT
public:
    explicit DriveClockCard(QWidget *parent = nullptr);

    void showClock(const driveclock::ClockState &clock);
    void setMetrics(const driveclock::ClockMetrics &metrics);

Q_SIGNALS:
    void startRequested();
    void stopRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    driveclock::ClockState clock_;
    driveclock::ClockMetrics metrics_;
    QColor color_;
    QVBoxLayout *layout_ = nullptr;
    QLabel *pill_ = nullptr;
    QLabel *time_ = nullptr;
    QPushButton *button_ = nullptr;
};

} // namespace quorvel
