#include "widgets/kit/tab_strip.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>

namespace quorvel {

TabStrip::TabStrip(QWidget *parent)
    : QTabBar(parent)
{}

QRect TabStrip::labelRect(int index) const
{
    QRect rect = tabRect(index);
    const bool across =
        shape() == RoundedNorth || shape() == RoundedSouth || shape() == TriangularNorth || shape() == TriangularSouth;
    const QSize natural = tabSizeHint(index);
    if (across && natural.width() < rect.width())
        rect = QRect(rect.x() + (rect.width() - natural.width()) / 2, rect.y(), natural.width(), rect.height());
    else if (!across && natural.height() < rect.height())
        rect = QRect(rect.x(), rect.y() + (rect.height() - natural.height()) / 2, rect.width(), natural.height());
    return rect;
}

void TabStrip::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    // Tabs scrolled under the scroll buttons stay hidden behind them.
    QRegion visible(rect());
    for (const QToolButton *button : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (button->isVisible())
            visible -= button->geometry();
    painter.setClipRegion(visible);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        if (!event->rect().intersects(option.rect))
            continue;
        // The shape (background, underline) over the whole tab; the icon and label as one group.
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        option.rect = labelRect(i);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
}

} // namespace quorvel
