#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace quorvel::test {

// One notch of the mouse wheel at `pos` in `window` (positive `dy`: away from the member, up),
// delivered the way the window system's are: to the widget under the pointer, giving the focus
// by the focus policies, and passed on to the parents while ignored.
inline void wheelAt(QWidget *window, QPoint pos, int dy)
{
    QWidget *target = window->childAt(pos);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, QPointF(pos));
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

} // namespace quorvel::test
