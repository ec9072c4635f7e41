#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace quorvel::test {

// A horizontal drag across the middle of `widget` by `dx` pixels (negative: right to left), as a
// finger or the mouse makes it: press, one move, release.
inline void swipe(QWidget *widget, int dx)
{
    const QPoint start(widget->width() / 2, widget->height() / 2);
    const QPoint end = start + QPoint(dx, 0);
    QTest::mousePress(widget, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(end), widget->mapToGlobal(QPointF(end)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, end);
}

} // namespace quorvel::test
