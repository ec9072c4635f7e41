/*
 * Draws a tab bar's tabs and scroll buttons by hand and adds jumps to its two ends. The
 * constructor puts the bar's event filter on its direct tool button children, and from then on
 * their paint events are answered here instead of by the buttons. Painting the bar leaves the area
 * of the visible buttons out, since the buttons draw no background of their own. Each tab is drawn
 * in two passes, the second confined to the box that labelRect works out.
 */
#include "widgets/kit/tab_strip.h"

#include "theme/app_theme.h"
#include "widgets/kit/icons.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>

namespace quorvel {

TabStrip::TabStrip(QWidget *parent)
    : QTabBar(parent)
{
    // The bar makes its scroll buttons as it is built.
    for (QToolButton *button : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        button->installEventFilter(this);
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    // Other events, and tool buttons without an arrow, keep QTabBar's handling.
    if (!button || event->type() != QEvent::Paint || button->arrowType() == Qt::NoArrow)
        return QTabBar::eventFilter(watched, event);
    const ColorScheme &s = scheme();
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip shows through: it draws no tab under its buttons.
    if (button->isEnabled() && button->underMouse()) {
        QColor hover = s.onSurface;
        hover.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawEllipse(QRectF(button->rect()).adjusted(1, 1, -1, -1));
    }
    const bool back = button->arrowType() == Qt::LeftArrow || button->arrowType() == Qt::UpArrow;
    // The icon fits the button's shorter side, up to 24: a 40 by 20 button gets 20.
    const int size = std::min({button->width(), button->height(), 24});
    QColor ink = s.onSurfaceVariant;
    if (!button->isEnabled())
        ink.setAlphaF(0.38f);
    const QPixmap chevron =
        Icons::pixmap(back ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), size, ink);
    const QRect box = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, QSize(size, size), button->rect());
    painter.drawPixmap(box, chevron);
    // Ends the paint event here; passed on, the button would paint its own arrow over the chevron.
    return true;
}

void TabStrip::keyPressEvent(QKeyEvent *event)
{
    const bool home = event->key() == Qt::Key_Home;
    // The keypad modifier is let through so that Home and End on the number pad work too; with
    // Shift or Ctrl the key goes to QTabBar.
    if ((!home && event->key() != Qt::Key_End) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QTabBar::keyPressEvent(event);
    event->accept();
    for (int i = 0; i < count(); ++i) {
        // End counts down: with 5 tabs it tries 4, then 3 if 4 is disabled or hidden.
        const int index = home ? i : count() - 1 - i;
        if (isTabEnabled(index) && isTabVisible(index)) {
            setCurrentIndex(index);
            return;
        }
    }
}

QRect TabStrip::labelRect(int index) const
{
    QRect rect = tabRect(index);
    const bool across =
        shape() == RoundedNorth || shape() == RoundedSouth || shape() == TriangularNorth || shape() == TriangularSouth;
    const QSize natural = tabSizeHint(index);
    // A tab at x 100, 200 wide with a natural width of 80, gives x 160 and width 80. A tab no
    // wider than its hint keeps its whole rectangle.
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
        // Narrowed only after the shape is drawn, which needs the full tab.
        option.rect = labelRect(i);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
}

} // namespace quorvel
