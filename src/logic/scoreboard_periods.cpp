/*
 * Runs a practice match through its periods and answers what a scoreboard shows for each.
 * ScoreboardMatch holds the state and changes it in start(), tick(), advance() and reset(); the
 * free functions compute names, durations, open hubs and sizes from their arguments alone. tick()
 * counts down and hands over to advance(), which settles the autonomous winner that isHubActive
 * later needs for the shifts.
 */
#include "logic/scoreboard_periods.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr int kFirstPeriod = int(MatchPeriod::setup);
constexpr int kLastPeriod = int(MatchPeriod::ended);

} // namespace

QString periodName(MatchPeriod period)
{
    switch (period) {
    case MatchPeriod::setup: return QStringLiteral("SETUP");
    case MatchPeriod::autonomous: return QStringLiteral("AUTO");
    case MatchPeriod::transition: return QStringLiteral("TRANSITION");
    case MatchPeriod::shift1: return QStringLiteral("TELEOP 1");
    case MatchPeriod::shift2: return QStringLiteral("TELEOP 2");
    case MatchPeriod::shift3: return QStringLiteral("TELEOP 3");
    case MatchPeriod::shift4: return QStringLiteral("TELEOP 4");
    case MatchPeriod::endgame: return QStringLiteral("END GAME");
    case MatchPeriod::ended: return QStringLiteral("MATCH OVER");
    }
    return QString();
}

std::optional<MatchPeriod> previousPeriod(MatchPeriod period)
{
    // Stepping is plain arithmetic on the enumeration, so the ends must be checked first to avoid
    // a value that names no period.
    if (int(period) <= kFirstPeriod)
        return std::nullopt;
    return MatchPeriod(int(period) - 1);
}

std::optional<MatchPeriod> nextPeriod(MatchPeriod period)
{
    if (int(period) >= kLastPeriod)
        return std::nullopt;
    return MatchPeriod(int(period) + 1);
}

bool isRunningPeriod(MatchPeriod period) { return period != MatchPeriod::setup && period != MatchPeriod::ended; }

int periodSeconds(MatchPeriod period)
{
    switch (period) {
    case MatchPeriod::autonomous: return 20;
    case MatchPeriod::transition: return 10;
    case MatchPeriod::shift1:
    case MatchPeriod::shift2:
    case MatchPeriod::shift3:
    case MatchPeriod::shift4: return 25;
    case MatchPeriod::endgame: return 30;
    case MatchPeriod::setup:
    case MatchPeriod::ended: return 0;
    }
    return 0;
}

QString clockText(int seconds)
{
    seconds = std::max(0, seconds);
    // 125 seconds give "2:05"; minutes are not padded.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool isHubActive(MatchPeriod period, bool redAlliance, std::optional<bool> redWonAuto)
{
    switch (period) {
    case MatchPeriod::setup:
    case MatchPeriod::ended: return false;
    case MatchPeriod::autonomous:
    case MatchPeriod::transition:
    case MatchPeriod::endgame: return true;
    case MatchPeriod::shift1:
    case MatchPeriod::shift3:
    case MatchPeriod::shift2:
    case MatchPeriod::shift4: {
        const bool oddShift = period == MatchPeriod::shift1 || period == MatchPeriod::shift3;
        // Red is open when "red won" equals "odd shift", and blue gets the opposite, so exactly
        // one hub is open in a shift. If red won, red has shifts 1 and 3 and blue has 2 and 4.
        const bool redOpen = redWonAuto.value_or(false) == oddShift;
        return redAlliance ? redOpen : !redOpen;
    }
    }
    return false;
}

bool decideRedWonAuto(qint64 redAutoFuel, qint64 blueAutoFuel, bool coin)
{
    if (redAutoFuel != blueAutoFuel)
        return redAutoFuel > blueAutoFuel;
    return coin;
}

std::optional<int> climbLevelAt(double y, double height, bool autoMode)
{
    // Written as a negation so that a NaN height is refused too.
    if (!(height > 0) || !std::isfinite(y))
        return std::nullopt;
    const int cells = autoMode ? 2 : 4;
    const double raw = std::floor(y / height * cells);
    // Clamping happens before the conversion to int, because a far-off position could exceed what
    // an int holds. With y 130, height 400 and four cells, 1.3 is floored to 1, and counting from
    // the bottom gives level 2.
    const int index = int(std::clamp(raw, 0.0, double(cells - 1)));
    return cells - 1 - index;
}

ScoreboardSizes scoreboardSizes(int width, int height)
{
    const bool narrow = width < 360;
    const bool isShort = height < 500;
    ScoreboardSizes sizes;
    sizes.clock = narrow ? 36 : isShort ? 40 : 52;
    sizes.score = narrow ? 30 : isShort ? 34 : 44;
    sizes.periodName = narrow ? 11 : 14;
    sizes.neighbourName = sizes.periodName - 2;
    sizes.bannerSpacing = isShort ? 10 : 14;
    return sizes;
}

ScoreboardMatch::ScoreboardMatch(std::function<bool()> coinFlip)
    : coinFlip_(std::move(coinFlip))
{}

// Works from any period, so it also restarts a match in progress.
void ScoreboardMatch::start()
{
    period_ = MatchPeriod::autonomous;
    secondsLeft_ = periodSeconds(period_);
    red_ = Alliance();
    blue_ = Alliance();
    redWonAuto_.reset();
    paused_ = false;
}

void ScoreboardMatch::tick()
{
    // The pause is not checked here; the caller must consult running() first. In setup and after
    // the end the count is 0, so a tick reaches advance() and changes nothing.
    if (secondsLeft_ < 1)
        advance();
    else
        --secondsLeft_;
}

void ScoreboardMatch::advance()
{
    // Setup is left only through start(), and nothing follows the end.
    if (!isRunningPeriod(period_))
        return;
    // Must run before the period moves on. The coin is tossed even without a tie, so coinFlip_ has
    // to hold a callable: an empty std::function throws when called.
    if (period_ == MatchPeriod::autonomous)
        redWonAuto_ = decideRedWonAuto(red_.autoFuel, blue_.autoFuel, coinFlip_());
    period_ = MatchPeriod(int(period_) + 1);
    secondsLeft_ = periodSeconds(period_);
    if (period_ == MatchPeriod::ended)
        paused_ = false;
}

// The coin flip stays in place for the next match.
void ScoreboardMatch::reset()
{
    period_ = MatchPeriod::setup;
    secondsLeft_ = 0;
    red_ = Alliance();
    blue_ = Alliance();
    redWonAuto_.reset();
    paused_ = false;
}

} // namespace quorvel
