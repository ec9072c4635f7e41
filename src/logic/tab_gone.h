#pragma once

#include <QString>

namespace quorvel {

// What changed when the tab a member was on went away without their asking: the team they were
// on (its number or name; empty for none) and their role, before and now.
struct TabGone {
    QString tabLabel;   // "Scoreboard"
    QString teamBefore; // "9999"
    bool hasTeam = false;
    QString roleBefore; // "Admin"
    QString roleNow;
};

// The notice that says why, e.g. "You are no longer on Team 9999, so Scoreboard is not available."
QString tabGoneNotice(const TabGone &gone);

} // namespace quorvel
