/*
 * Models the match clock as plain values: started and stopped build a state, and step takes one
 * and returns its successor, so no timer or earlier tick is remembered here. The remaining
 * functions turn a state, a phase or a page size into texts, colours, reminders and sizes. Clock
 * phases ("AUTO") and reminder phases ("auto") are separate sets of strings; isListed is where
 * they meet.
 */
#include "logic/drive_clock.h"

namespace quorvel::driveclock {

namespace {

// Material's primary swatches, as the clock and the reminder icons use them.
constexpr quint32 kOrange = 0xFFFF9800;
constexpr quint32 kPurple = 0xFF9C27B0;
constexpr quint32 kBlue = 0xFF2196F3;
constexpr quint32 kRed = 0xFFF44336;
constexpr quint32 kGreen = 0xFF4CAF50;
constexpr quint32 kGrey = 0xFF9E9E9E;

struct PhaseStep {
    const QString &from;
    const QString &to;
    int seconds;
};

// One row per phase that has a successor. A phase missing from the "from" column ends the match as
// soon as its time is used up.
const PhaseStep kSteps[] = {
    {kAuto, kTransition, kTransitionSeconds},
    {kTransition, kTeleop, kTeleopSeconds},
    {kTeleop, kEndGame, kEndGameSeconds},
};

} // namespace

ClockState started() { return ClockState{kAutoSeconds, true, kAuto}; }

ClockState stopped() { return ClockState{}; }

// Zero is shown for a tick of its own: AUTO goes from 15 to 0 in 15 ticks, and the 16th enters
// TRANSITION at 5. The running flag is not consulted, so the caller decides whether to tick.
ClockState step(const ClockState &state)
{
    ClockState next = state;
    if (state.secondsLeft >= 1) {
        --next.secondsLeft;
        return next;
    }
    for (const PhaseStep &s : kSteps) {
        if (state.phase == s.from) {
            next.phase = s.to;
            next.secondsLeft = s.seconds;
            return next;
        }
    }
    // MATCH OVER has no row either, so a further tick at 0 returns the same state.
    next.phase = kMatchOver;
    next.running = false;
    return next;
}

QString clockText(int secondsLeft)
{
    return QStringLiteral("%1:%2").arg(secondsLeft / 60).arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
}

quint32 phaseColor(const QString &clockPhase)
{
    if (clockPhase == kAuto)
        return kOrange;
    if (clockPhase == kTransition)
        return kPurple;
    if (clockPhase == kTeleop)
        return kBlue;
    if (clockPhase == kEndGame)
        return kRed;
    if (clockPhase == kMatchOver)
        return kGreen;
    return kGrey;
}

QString phaseIcon(const QString &reminderPhase)
{
    if (reminderPhase == QLatin1String("auto"))
        return QStringLiteral("smart_toy");
    if (reminderPhase == QLatin1String("teleop"))
        return QStringLiteral("sports_esports");
    if (reminderPhase == QLatin1String("endgame"))
        return QStringLiteral("timer");
    return QStringLiteral("all_inclusive");
}

quint32 phaseIconColor(const QString &reminderPhase)
{
    if (reminderPhase == QLatin1String("auto"))
        return kOrange;
    if (reminderPhase == QLatin1String("teleop"))
        return kBlue;
    if (reminderPhase == QLatin1String("endgame"))
        return kRed;
    return kGrey;
}

bool isListed(const QString &reminderPhase, const ClockState &clock)
{
    if (!clock.running || reminderPhase == QLatin1String("all"))
        return true;
    if (clock.phase == kAuto)
        return reminderPhase == QLatin1String("auto");
    // The transition already shows what the drivers do next.
    if (clock.phase == kTransition || clock.phase == kTeleop)
        return reminderPhase == QLatin1String("teleop");
    if (clock.phase == kEndGame)
        return reminderPhase == QLatin1String("endgame");
    // A running clock in a phase without reminders of its own, such as SETUP, lists just the "all"
    // entries accepted above.
    return false;
}

QList<DriveReminder> listedReminders(const QList<DriveReminder> &reminders, const ClockState &clock)
{
    QList<DriveReminder> listed;
    for (const DriveReminder &r : reminders)
        if (isListed(r.phase, clock))
            listed.append(r);
    return listed;
}

const QList<PhaseChoice> &phaseChoices()
{
    static const QList<PhaseChoice> choices{
        {QStringLiteral("all"), QStringLiteral("All")},
        {QStringLiteral("auto"), QStringLiteral("Auto")},
        {QStringLiteral("teleop"), QStringLiteral("Teleop")},
        {QStringLiteral("endgame"), QStringLiteral("End")},
    };
    return choices;
}

ClockMetrics clockMetrics(int width, int height)
{
    // Narrowness decides the clock size before shortness does: 320 x 480 gives 48, 14 and 12,
    // while 400 x 480 gives 52, 18 and 12. A width of exactly 360 is not narrow.
    const bool narrow = width < kNarrowWidth;
    const bool isShort = height < kShortHeight;
    ClockMetrics m;
    m.clockPixels = narrow ? 48 : (isShort ? 52 : 64);
    m.pillPixels = narrow ? 14 : 18;
    m.spacing = isShort ? 12 : 20;
    return m;
}

} // namespace quorvel::driveclock
