#pragma once

class QAbstractButton;
class QMenu;
class QPoint;
class QWidget;

namespace quorvel {

// A pop-up menu opened by a key shows its first item highlighted, so that Return picks it and the
// arrows go on from there; opened by the mouse it shows none, as Qt's menus do. A menu of choices
// (checkable items, one checked) highlights the current choice instead, as a sheet of choices
// opens on it.

// For a menu Qt opens itself: a key opened it when no mouse button is held as it shows, for the
// mouse opens such menus on the press (a tool button's, a right click's).
void highlightFirstWhenOpenedByKey(QMenu *menu);

// Opens the menu at a global position, not waited for; `byKey` says a key opened it (a context
// menu event's Keyboard reason).
void popUpMenu(QMenu *menu, const QPoint &globalPos, bool byKey);

// The same rule for every menu `owner` makes as its child when it opens one (a text field's edit
// menu, made afresh by the Menu key).
void childMenusHighlightFirstOnKey(QWidget *owner);

// A click of `button` (by the mouse, Space or Enter) pops `menu` up below it, by the rule above.
void menuBelowButton(QAbstractButton *button, QMenu *menu);

} // namespace quorvel
