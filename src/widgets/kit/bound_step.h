#pragma once

class QAbstractButton;

namespace quorvel {

// A step of a bounded value ("−" at the lowest value, "+" or a jump to the bound at the highest)
// is disabled at its bound. One that holds its window's focus when it gets there keeps it: it
// stays enabled, looks disabled and is disabled only once the focus has moved on in its window.
// Disabled at once, it would hand the focus to the next control, and the member's next key would
// change that one. Its owner ignores its presses at the bound, as it does a click.
void setStepEnabled(QAbstractButton *button, bool enabled);

// Whether the step is at its bound but kept enabled for the focus it holds.
bool isStepHeldAtBound(const QAbstractButton *button);

} // namespace quorvel
