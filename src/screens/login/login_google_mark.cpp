/*
 * Draws the Google sign-in mark with QPainter rather than from an image file. The painting routine
 * measures in fractions of the square it is given; the pixmap function runs it on a transparent
 * pixmap sized for the device pixel ratio, and the icon function wraps that pixmap at the
 * application's ratio.
 */
#include "screens/login/login_google_mark.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace quorvel {

namespace {

struct Arc {
    QRgb color;
    double start; // radians, clockwise from the positive x direction
    double sweep;
};

constexpr Arc kArcs[] = {
    {0xFFEA4335, -1.57, 1.57}, // red
    {0xFF4285F4, 0.0, 1.2},    // blue
    {0xFFFBBC05, 1.2, 1.15},   // yellow
    {0xFF34A853, 2.35, 1.36},  // green
};

// QPainter counts sixteenths of a degree, counter-clockwise.
int qtAngle(double radians) { return static_cast<int>(std::lround(-radians * 180.0 / std::numbers::pi * 16.0)); }

} // namespace

void paintGoogleMark(QPainter &painter, const QRectF &square)
{
    const double s = std::min(square.width(), square.height());
    const QPointF c = square.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(c, s / 2, s / 2);
    painter.setClipPath(disc);
    painter.fillPath(disc, Qt::white);

    // The pen is centred on the ring, so the strokes stay within the disc: for a side of 20 the
    // ring radius is 6.5, the pen is 2.6 wide and the outer edge lies at 7.8 of 10.
    const double r = 0.65 * s / 2;
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    for (const Arc &arc : kArcs) {
        QPen pen{QColor::fromRgba(arc.color)};
        pen.setWidthF(0.13 * s);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(ring, qtAngle(arc.start), qtAngle(arc.sweep));
        if (arc.color == 0xFF4285F4)
            painter.drawLine(c, QPointF(c.x() + r, c.y()));
    }
    painter.restore();
}

QPixmap googleMarkPixmap(int side, qreal devicePixelRatio)
{
    // Physical pixels: a side of 20 at ratio 1.5 gives 30 by 30, still painted in coordinates from
    // 0 to 20.
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintGoogleMark(painter, QRectF(0, 0, side, side));
    return pixmap;
}

QIcon googleMarkIcon(int side)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QIcon(googleMarkPixmap(side, dpr));
}

} // namespace quorvel
