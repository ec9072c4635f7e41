#pragma once

class QWidget;

namespace quorvel {

// Takes a widget out of its parent at once, so nothing finds it any more, and deletes it later:
// it may be the sender of the signal being handled or inside its own event.
void discard(QWidget *widget);

} // namespace quorvel
