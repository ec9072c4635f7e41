#pragma once

class QWidget;

namespace quorvel {

// A row of a list of choices that is a Tab stop of its own (pressableByKeys): Up and Down move
// the focus to the row above or below among its siblings so marked, skipping the ones that take
// no focus now (hidden or disabled). At the first or the last row the focus stays.
void rowsWalkedByArrows(QWidget *row);

} // namespace quorvel
