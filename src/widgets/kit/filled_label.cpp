/*
 * Paints a rounded rectangle in the fill colour, then lets QLabel draw its own content on top.
 */
#include "widgets/kit/filled_label.h"

#include <QPainter>

namespace quorvel {

FilledLabel::FilledLabel(QWidget *parent, std::optional<qreal> radius)
    : QLabel(parent)
    , radius_(radius)
{}

void FilledLabel::setFill(const QColor &fill)
{
    if (fill_ == fill)
        return;
    fill_ = fill;
    update();
}

void FilledLabel::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel::paintEvent() begins its own on the same
        // widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        const qreal radius = radius_.value_or(height() / 2.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    QLabel::paintEvent(event);
}

} // namespace quorvel
