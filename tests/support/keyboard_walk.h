#pragma once

// Walking a window by the keyboard alone, as a member does: Tab from control to control, and
// what each stop shows. The window must be active and installKeyboardFocus() installed.

#include "theme/app_theme.h"
#include "widgets/kit/keyboard_focus.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

namespace quorvel::test {

inline QString describe(const QWidget *w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName()
             : QStringLiteral("<none>");
}

// Text fields and drop-downs mark their focus with their own border (but in high contrast,
// where every field is outlined as heavily, with the ring), and a widget that refuses the ring (a
// grid of swatches) draws its own mark; every other stop, a text only read included, needs the
// focus ring.
inline bool showsItsFocus(QWidget *w)
{
    if (const QVariant ring = w->property("focusRing"); ring.isValid())
        return !ring.toBool() || focusRingTarget() == w;
    const auto *text = qobject_cast<QTextEdit *>(w);
    const auto *plain = qobject_cast<QPlainTextEdit *>(w);
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || (text && !text->isReadOnly()) || (plain && !plain->isReadOnly()))
        return !AppTheme::current().highContrast || focusRingTarget() == w;
    return focusRingTarget() == w;
}

struct TabWalk {
    QList<QWidget *> stops;
    QStringList unmarked; // stops that showed no focus
};

// Presses `key` (Tab or Backtab) from `start` until the focus comes back to it, or leaves
// `within` when one is given, at most `limit` times.
inline TabWalk walkTabs(QWidget *start, QWidget *within = nullptr, int limit = 200, Qt::Key key = Qt::Key_Tab)
{
    TabWalk walk;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start || (within && !within->isAncestorOf(now)))
            break;
        walk.stops.append(now);
        if (!showsItsFocus(now))
            walk.unmarked.append(describe(now));
    }
    return walk;
}

// Where `w` lies in its window as laid out, as if no scroll area were scrolled.
inline QRect laidOutRect(const QWidget *w)
{
    QPoint at;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        const QWidget *parent = p->parentWidget();
        const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        if (!area || area->viewport() != parent)
            at += p->pos();
    }
    return QRect(at, w->size());
}

// Whether `a` and `b` sit in one small part (a counter's steps over their bounds), where the order
// goes by column: up again into the next column is still in order.
inline bool inOneRow(const QWidget *a, const QWidget *b)
{
    const QWidget *common = a->parentWidget();
    while (common && !common->isAncestorOf(b))
        common = common->parentWidget();
    return common && common->height() <= 80;
}

// The first stop that comes before the one above it or, on the same row, left of it; empty when
// the stops follow each other in reading order.
inline QString outOfReadingOrder(const QList<QWidget *> &stops)
{
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QRect a = laidOutRect(stops.at(i - 1));
        const QRect b = laidOutRect(stops.at(i));
        // Side by side: the middle of one lies within the height of the other.
        const bool sideBySide = (a.top() <= b.center().y() && b.center().y() <= a.bottom())
            || (b.top() <= a.center().y() && a.center().y() <= b.bottom());
        const bool nextColumn = b.left() > a.right() && inOneRow(stops.at(i - 1), stops.at(i));
        const bool inOrder = sideBySide ? b.left() >= a.left() : b.top() > a.top() || nextColumn;
        if (!inOrder)
            return describe(stops.at(i)) + QStringLiteral(" after ") + describe(stops.at(i - 1));
    }
    return QString();
}

} // namespace quorvel::test
