#pragma once

#include "logic/scoreboard_periods.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quorvel {

class AlliancePanel;
class AppScope;
class Navigator;
class PeriodBanner;
class ScoreCard;
class TypedChanges;

// A practice match on a fixed period clock, counted live for both alliances: fuel into each hub
// and every robot's climb level. Nothing is stored; the match lasts as long as the page.
class ScoreboardPage : public QWidget {
    Q_OBJECT
public:
    explicit ScoreboardPage(AppScope &scope, QWidget *parent = nullptr);
    ~ScoreboardPage() override;

    const ScoreboardMatch &match() const { return match_; }
    bool isClockRunning() const { return timer_.isActive(); }
    // Some side has scored: clearing the match (Reset, Stop, leaving the tab) asks first.
    bool hasScores() const;

    // Test hooks: one clock tick at once, and a certain outcome for autonomous ties.
    void tick();
    void setCoinFlip(std::function<bool()> coinFlip) { match_.setCoinFlip(std::move(coinFlip)); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startMatch();
    void startClock();
    void pause();
    void resume();
    void skip();
    void reset();
    // "Reset" at the end of a match and "Stop" during one: asks first when the match has scores.
    QCoro::Task<void> confirmReset();
    void showSaveDialog();
    void refresh();

    Navigator &navigator_;
    ScoreboardMatch match_;
    QTimer timer_;
    PeriodBanner *banner_ = nullptr;
    ScoreCard *redCard_ = nullptr;
    ScoreCard *blueCard_ = nullptr;
    AlliancePanel *redPanel_ = nullptr;
    AlliancePanel *bluePanel_ = nullptr;
    // Asks before leaving drops the scored match.
    TypedChanges *leaveGuard_ = nullptr;
};

} // namespace quorvel
