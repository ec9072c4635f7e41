/*
 * Draws check box indicators by hand, suppresses the focus rectangle for tab bars and buttons, and
 * passes every other primitive on to Fusion. Colours come from the palette in the style option, so
 * the box follows the palette its widget is drawn with.
 */
#include "theme/control_style.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

namespace quorvel {

namespace {

// A Material check box: an outline in the muted text colour when off, a filled square in the
// accent with a mark in the colour that reads on it when on.
void drawCheckBox(const QStyleOption &option, QPainter &p)
{
    const QPalette &pal = option.palette;
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool on = option.state & QStyle::State_On;
    const bool partly = option.state & QStyle::State_NoChange;
    // Leaves a pixel free on each side: an 18 by 20 rectangle gives a box of 16.
    const qreal side = std::min(option.rect.width(), option.rect.height()) - 2;
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(option.rect).center());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!on && !partly) {
        const QColor edge = enabled ? pal.color(QPalette::Dark) : pal.color(QPalette::Disabled, QPalette::WindowText);
        p.setPen(QPen(edge, 2));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so a 2 wide stroke drawn one pixel inside ends exactly on the
        // box's edge.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        p.restore();
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? pal.color(QPalette::Highlight) : pal.color(QPalette::Disabled, QPalette::WindowText));
    p.drawRoundedRect(box, 2, 2);
    // The mark's width grows with the box: about 2.3 for a side of 16.
    QPen mark(enabled ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Window), side / 7.0);
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    p.setPen(mark);
    p.setBrush(Qt::NoBrush);
    // Maps fractions of the box to points: with side 16, (0.25, 0.5) lies 4 right of and 8 below
    // its corner.
    const auto at = [&box](qreal x, qreal y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
    if (partly) {
        p.drawLine(at(0.25, 0.5), at(0.75, 0.5));
    } else {
        QPainterPath tick(at(0.22, 0.52));
        tick.lineTo(at(0.42, 0.72));
        tick.lineTo(at(0.78, 0.3));
        p.drawPath(tick);
    }
    p.restore();
}

} // namespace

// QProxyStyle takes ownership of the Fusion style created here.
ControlStyle::ControlStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox && option && painter) {
        drawCheckBox(*option, *painter);
        return;
    }
    // qobject_cast gives null for a null widget, so a focus rectangle drawn without a widget still
    // goes to Fusion.
    if (element == PE_FrameFocusRect && (qobject_cast<const QTabBar *>(widget) || qobject_cast<const QAbstractButton *>(widget)))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace quorvel
