#pragma once

#include <functional>

class QApplication;
class QListWidget;
class QWidget;

namespace quorvel {

// What keyboard use needs across the application, once per run:
// - Enter or Return on a focused push or tool button presses it, as Space does (Qt does so only
//   for the default buttons of dialogs);
// - while the member moves the focus by keyboard, a ring in the theme's primary colour marks the
//   focused button, switch, chip, slider or scrolling list, which the theme's looks otherwise
//   leave unmarked (text fields and drop-downs show their own focused border, and take the ring
//   too in high contrast, where every one of them is outlined as heavily). A click hides it
//   until the keyboard moves the focus again;
// - a control disabled under the focus never hands it to a destructive one (its "destructive"
//   property set) by itself: the focus goes back to the control before it instead.
void installKeyboardFocus(QApplication &app);

// The control the focus ring marks now, or null when none shows.
QWidget *focusRingTarget();
// Whether the member moves the focus by keyboard now (since the last Tab, until a click).
bool focusFollowsKeyboard();
// Gives the focus, with its ring, to the control where the member starts (a first page shown
// before any key): the keys act there at once. A click hides the ring as ever.
void focusWhereMemberStarts(QWidget *control);

// Lets a widget that acts on a click (a card, a row) take the focus by Tab, shows the ring on
// it, and runs `action` on Enter, Return or Space as a click would.
void pressableByKeys(QWidget *widget, std::function<void()> action);
// The same for a widget that acts on a click only at times (a card made clickable): while `on`
// as above, otherwise it takes no focus and no key. The first action given stays.
void setPressableByKeys(QWidget *widget, bool on, std::function<void()> action);

// A list whose rows act on a click (itemClicked): Enter, Return or Space on the current row acts
// the same way.
void rowsChosenByKeys(QListWidget *list);

} // namespace quorvel
