#pragma once

class QWidget;

namespace quorvel {

class Navigator;

// The "Create Match Report" sheet: a team number and a match number that "Scout" hands, trimmed
// (an empty one as absent), to the scouting form. Opens over `context`'s window with both
// fields empty.
void openScoreboardSaveSheet(QWidget *context, Navigator &navigator);

} // namespace quorvel
