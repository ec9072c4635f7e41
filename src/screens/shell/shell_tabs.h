#pragma once

#include "app/tab_visibility.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace quorvel {

class AppController;
class AppScope;

// One tab of the shell: its id, label, icons (plain and selected) and how its page is made.
struct ShellTab {
    QString id;
    QString label;
    QString icon;
    QString selectedIcon;
    std::function<QWidget *(AppScope &)> makePage;
};

// Every tab in its fixed order, the developer tools last.
const QList<ShellTab> &allShellTabs();

// The tabs the member may see, in table order: each of the first ten when the controller's
// permissions allow it, and the developer tools when developer mode is on.
QList<ShellTab> visibleShellTabs(const AppController &controller);

} // namespace quorvel
