#pragma once

#include <QList>

class QAction;
class QButtonGroup;
class QLineEdit;
class QWidget;

namespace quorvel {

// Qt puts a widget made after its window exists at the end of the window's Tab order, whatever
// its place on screen: a list filled once its data arrives, or a part rebuilt, would come after
// everything else. This puts every control under `root` that Tab reaches back in the order its
// layouts show them (depth first; a grid row by row), right after the last such control before
// `root`. Call it once a part has been (re)built. A part put in order while its page is not yet in
// a window (a page built before it is shown) is put in order again once the page is in one.
void keepTabOrder(QWidget *root);

// Whether Tab stops on the widget itself (its policy takes Tab, and no proxy takes the focus for it).
bool takesTabFocus(const QWidget *w);

// Every control under `root` that Tab reaches, in the order keepTabOrder gives them.
QList<QWidget *> tabStopsInLayoutOrder(QWidget *root);

// An exclusive group is one Tab stop, its checked button, as a radio group is: Tab lands on the
// choice made, where the arrows go on to the next one. Call it again after adding buttons.
void tabReachesCheckedButton(QButtonGroup *group);

// A line edit's action button (a show-password eye) takes no focus by default; this puts it in
// the Tab order after its field, where Space or Enter triggers the action.
void actionReachableByTab(QLineEdit *edit, QAction *action);

} // namespace quorvel
