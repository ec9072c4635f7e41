#pragma once

#include "models/drive_reminder.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The drive-team match clock: its phases and their steps, how each phase and each reminder phase
// looks, and which reminders a phase lists. Colours are ARGB values so this stays free of widgets.
namespace quorvel::driveclock {

// Clock phases, held as their display texts.
inline const QString kSetup = QStringLiteral("SETUP");
inline const QString kAuto = QStringLiteral("AUTO");
inline const QString kTransition = QStringLiteral("TRANSITION");
inline const QString kTeleop = QStringLiteral("TELEOP");
inline const QString kEndGame = QStringLiteral("END GAME");
inline const QString kMatchOver = QStringLiteral("MATCH OVER");

inline constexpr int kSetupSeconds = 150;
inline constexpr int kAutoSeconds = 15;
inline constexpr int kTransitionSeconds = 5;
inline constexpr int kTeleopSeconds = 105;
inline constexpr int kEndGameSeconds = 25;

struct ClockState {
    int secondsLeft = kSetupSeconds;
    bool running = false;
    QString phase = kSetup;

    bool operator==(const ClockState &) const = default;
};

// "Start Match": the autonomous period, running.
ClockState started();
// "Stop" and a new page: idle in SETUP at 2:30.
ClockState stopped();
// One tick: counts down, and on the tick after 0:00 enters the next phase; END GAME (or any
// phase without a successor) ends in MATCH OVER at 0:00 with the clock stopped.
ClockState step(const ClockState &state);

// Minutes, ":" and seconds in two digits: 150 is "2:30".
QString clockText(int secondsLeft);

// The clock's colour in a phase; SETUP and unknown phases are grey.
quint32 phaseColor(const QString &clockPhase);

// Icon name and colour of a reminder phase ("all" and unknown phases share the neutral look).
QString phaseIcon(const QString &reminderPhase);
quint32 phaseIconColor(const QString &reminderPhase);

// A stopped clock lists every reminder; a running one those for the whole match and for its phase.
bool isListed(const QString &reminderPhase, const ClockState &clock);
QList<DriveReminder> listedReminders(const QList<DriveReminder> &reminders, const ClockState &clock);

// The choices of the add sheet, in order: stored phase and chip label.
struct PhaseChoice {
    QString phase;
    QString label;
};
const QList<PhaseChoice> &phaseChoices();

// Text sizes and spacing of the clock card for the page's size.
struct ClockMetrics {
    int clockPixels = 64;
    int pillPixels = 18;
    int spacing = 20;

    bool operator==(const ClockMetrics &) const = default;
};
inline constexpr int kNarrowWidth = 360;
inline constexpr int kShortHeight = 500;
ClockMetrics clockMetrics(int width, int height);

} // namespace quorvel::driveclock
