#pragma once

#include "logic/scoreboard_periods.h"

#include <QColor>
#include <QWidget>

#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

// The two colours of a period's banner gradient.
std::pair<QColor, QColor> periodColors(MatchPeriod period);

// The period banner: the neighbouring and current period names, the clock and the buttons the
// period offers ("Start"; "Pause" or "Resume", "Skip", "Stop"; "Save", "Reset").
class PeriodBanner : public QWidget {
    Q_OBJECT
public:
    explicit PeriodBanner(QWidget *parent = nullptr);

    void setState(MatchPeriod period, int secondsLeft, bool paused);
    void setSizes(const ScoreboardSizes &sizes);

    QLabel *periodLabel() const { return name_; }
    QLabel *previousLabel() const { return previous_; }
    QLabel *nextLabel() const { return next_; }
    QLabel *clockLabel() const { return clock_; }
    // Shown at the match's end: what the member does next with the match.
    QPushButton *saveButton() const { return save_; }

Q_SIGNALS:
    void startPressed();
    void pausePressed();
    void resumePressed();
    void skipPressed();
    void stopPressed();
    void savePressed();
    void resetPressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *addButton(const QString &objectName, const QString &text, const QString &iconName);

    MatchPeriod period_ = MatchPeriod::setup;
    QVBoxLayout *layout_ = nullptr;
    QLabel *previous_ = nullptr;
    QLabel *name_ = nullptr;
    QLabel *next_ = nullptr;
    QLabel *clock_ = nullptr;
    QWidget *buttonRow_ = nullptr;
    QPushButton *start_ = nullptr;
    QPushButton *pause_ = nullptr;
    QPushButton *resume_ = nullptr;
    QPushButton *skip_ = nullptr;
    QPushButton *stop_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *reset_ = nullptr;
};

} // namespace quorvel
