#pragma once

#include "models/frc_match.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

// The Matches tab's bottom sheets. Each opens over `context`'s window; the callbacks run after
// the sheet has closed. `timeText` is the shown match time, or none without a time.

// An upcoming or unscheduled match: "Scheduled: <time>" or "Scheduled: TBD", a reminder bell, both
// alliances, "Close" and "Scout Team".
void openUpcomingMatchSheet(QWidget *context, const FrcMatch &match, const std::optional<QString> &timeText,
                            std::function<void()> onSetReminder, std::function<void()> onScoutTeam);

// A played match: both scores with the winner marked, both alliances, "Played: <time>" when the
// match had a time, "Close" and "Scout Team".
void openCompletedMatchSheet(QWidget *context, const FrcMatch &match, const std::optional<QString> &timeText,
                             std::function<void()> onScoutTeam);

// "Scout a Team": one card per robot; `onTeam` gets the team number and "Red" or "Blue".
void openScoutTeamSheet(QWidget *context, const FrcMatch &match, std::function<void(qint64, QString)> onTeam);

// "Set a Reminder": four reminder times the member can tick. The choice is kept by nothing.
void openReminderSheet(QWidget *context, const FrcMatch &match, const std::optional<QString> &timeText);

} // namespace quorvel
