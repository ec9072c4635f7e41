#pragma once

// Whether a narrow window still holds everything it shows: no text asks for more width than the
// window has, no control is squeezed below its own minimum, and nothing scrolls sideways.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace quorvel::test {

// The least width a layout gives `w`.
inline int leastWidth(const QWidget *w)
{
    if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        return w->minimumWidth();
    return w->minimumWidth() > 0 ? w->minimumWidth() : std::max(0, w->minimumSizeHint().width());
}

inline QString shownName(const QWidget *w)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    else
        text = w->property("text").toString();
    QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"") + text.left(24) + QStringLiteral("…\"");
    return name + QStringLiteral(" needs ") + QString::number(leastWidth(w));
}

// The shown widgets under `root` (itself included) that ask for more than `width` while none of
// their shown children does: the ones that really hold the room.
inline QStringList widerThan(const QWidget *root, int width)
{
    QStringList found;
    if (!root->isVisible() || leastWidth(root) <= width)
        return found;
    for (const QWidget *child : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            found += widerThan(child, width);
    if (!found.isEmpty())
        return found;
    // Several together: name the wide ones without a layout (a label, a button, a drop-down).
    for (const QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisible() && !w->layout() && leastWidth(w) > 100)
            found.append(shownName(w));
    if (found.isEmpty())
        found.append(shownName(root));
    return found;
}

inline QString describeArea(const QAbstractScrollArea *area)
{
    return QString::fromLatin1(area->metaObject()->className()) + QLatin1Char('#') + area->objectName();
}

// The shown widgets under `root` laid out narrower than their own minimum (cut), and the scroll
// areas whose content is wider than their view (a page that scrolls sideways).
inline QStringList cutOrSideways(const QWidget *root)
{
    QStringList found;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w)) {
            const QScrollBar *bar = area->horizontalScrollBar();
            if (bar && bar->maximum() > 0) {
                found.append(describeArea(area) + QStringLiteral(" scrolls sideways by ") + QString::number(bar->maximum()));
                if (const auto *scroll = qobject_cast<const QScrollArea *>(area); scroll && scroll->widget())
                    found += widerThan(scroll->widget(), area->viewport()->width());
            }
            continue;
        }
        // A widget in a scroll area's view is as wide as the view lets it be; the area answers.
        if (w->width() + 1 < leastWidth(w) && w->layout())
            found += widerThan(w, w->width());
    }
    found.removeDuplicates();
    return found;
}

} // namespace quorvel::test
