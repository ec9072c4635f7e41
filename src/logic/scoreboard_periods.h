#pragma once

#include "models/match_data.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// The periods of a practice match, in playing order; the order is used to name the periods
// before and after the current one.
enum class MatchPeriod { setup, autonomous, transition, shift1, shift2, shift3, shift4, endgame, ended };

// "SETUP", "AUTO", "TRANSITION", "TELEOP 1" ... "END GAME", "MATCH OVER".
QString periodName(MatchPeriod period);
// By enumeration order; none before setup and none after ended.
std::optional<MatchPeriod> previousPeriod(MatchPeriod period);
std::optional<MatchPeriod> nextPeriod(MatchPeriod period);
// The periods that have a clock: autonomous to endgame.
bool isRunningPeriod(MatchPeriod period);
// Seconds on the clock when the period is entered (0 for setup and ended).
int periodSeconds(MatchPeriod period);

// "0:20": minutes, then the seconds padded to two digits. Negative counts show as 0:00.
QString clockText(int seconds);

// Whether an alliance's hub takes fuel. Both are closed outside the running periods and open in
// autonomous, transition and endgame; in the four shifts they alternate, the autonomous winner
// opening shift 1. Without a decided winner (never the case once autonomous has ended) blue opens.
bool isHubActive(MatchPeriod period, bool redAlliance, std::optional<bool> redWonAuto);

// More autonomous fuel wins; a tie (0 to 0 included) is settled by `coin` (true: red).
bool decideRedWonAuto(qint64 redAutoFuel, qint64 blueAutoFuel, bool coin);

// The climb level under a pointer at `y` in a column of level cells `height` high, the highest
// level on top: two cells (1, 0) in autonomous mode, else four (3 .. 0). Positions beyond either
// end take the nearest cell; a column without height gives none.
std::optional<int> climbLevelAt(double y, double height, bool autoMode);

// Font and spacing sizes of the scoreboard for the space it is given; narrow (under 360 wide)
// takes precedence over short (under 500 high).
struct ScoreboardSizes {
    int clock = 52;
    int score = 44;
    int periodName = 14;
    int neighbourName = 12; // the previous and next period names
    int bannerSpacing = 14;
};
ScoreboardSizes scoreboardSizes(int width, int height);

// The state of one practice match: the two alliances' counts and the period clock. It owns no
// timer; whoever runs the clock calls tick() once a second while running() is true. `coinFlip`
// is tossed once as autonomous ends and settles a tie (true: red).
class ScoreboardMatch {
public:
    explicit ScoreboardMatch(std::function<bool()> coinFlip);

    const Alliance &red() const { return red_; }
    const Alliance &blue() const { return blue_; }
    MatchPeriod period() const { return period_; }
    int secondsLeft() const { return secondsLeft_; }
    std::optional<bool> redWonAuto() const { return redWonAuto_; }
    bool isPaused() const { return paused_; }
    // The clock should be counting: a running period that the user has not paused.
    bool running() const { return isRunningPeriod(period_) && !paused_; }

    qint64 redScore() const { return red_.totalScore(); }
    qint64 blueScore() const { return blue_.totalScore(); }
    bool isRedHubActive() const { return isHubActive(period_, true, redWonAuto_); }
    bool isBlueHubActive() const { return isHubActive(period_, false, redWonAuto_); }

    // Replaces how autonomous ties are settled (tests make it certain).
    void setCoinFlip(std::function<bool()> coinFlip) { coinFlip_ = std::move(coinFlip); }

    // Autonomous with its full count and empty alliances.
    void start();
    // One second: at 0 the next period begins, else the count goes down by one. A period of
    // N seconds therefore lasts N + 1 ticks.
    void tick();
    // The next period with its full count; leaving autonomous decides its winner, reaching the
    // end clears the pause. Nothing happens outside the running periods.
    void advance();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    // Back to setup with empty alliances.
    void reset();

    void setRed(const Alliance &alliance) { red_ = alliance; }
    void setBlue(const Alliance &alliance) { blue_ = alliance; }

private:
    Alliance red_;
    Alliance blue_;
    MatchPeriod period_ = MatchPeriod::setup;
    int secondsLeft_ = 0;
    std::optional<bool> redWonAuto_;
    bool paused_ = false;
    std::function<bool()> coinFlip_;
};

} // namespace quorvel
