#pragma once

class QWidget;

namespace quorvel {

// A drop-down, slider or spin box changes by the mouse wheel only while it holds the keyboard
// focus; otherwise the wheel passes on to what lies under it (the page scrolls), so scrolling a
// form never changes a value the member did not aim at. The wheel no longer gives such an input
// the focus either: a click or Tab does.
void guardWheel(QWidget *input);

} // namespace quorvel
