#pragma once

class QWidget;

namespace quorvel {

// A drop-down, slider or spin box changes by the mouse wheel only once the member aimed at it:
// it holds the keyboard focus because the member clicked it or tabbed into it, or the member
// clicked it or pressed a key on it since. Focus the program gave (a page or sheet opening, a
// button that vanished and passed the focus on) does not count. Until then the wheel passes on
// to what lies under it (the page scrolls), so scrolling a form never changes a value the member
// did not aim at. The wheel never gives such an input the focus either.
void guardWheel(QWidget *input);

} // namespace quorvel
