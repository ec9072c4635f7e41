/*
 * Draws two progress indicators by hand, each stepped by a timer of its own that changes one
 * integer and asks for a repaint. Showing and hiding a widget starts and stops its timer, so
 * neither animates while hidden. The bar also stops its timer while it has a fraction, since only
 * the moving segment needs frames.
 */
#include "widgets/kit/progress_indicators.h"

#include "theme/app_theme.h"

#include <QPainter>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kFrameMs = 33;

} // namespace

ProgressSpinner::ProgressSpinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , diameter_(diameter)
{
    setObjectName(QStringLiteral("progressSpinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // 12 degrees a tick is 30 ticks a turn, about one second at 33 ms.
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void ProgressSpinner::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(2.0, diameter_ / 8.0);
    // A pen paints half its width on each side of the path, so the box shrinks by half a stroke to
    // keep the arc unclipped: diameter 16 gives stroke 2 and a box of 14.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(color_.isValid() ? color_ : AppTheme::current().scheme.primary, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts angles in 1/16 degree, anticlockwise; a 270-degree arc turning clockwise.
    p.drawArc(box, -angle_ * 16, 270 * 16);
}

ThinProgressBar::ThinProgressBar(int thickness, QWidget *parent)
    : QWidget(parent)
    , thickness_(thickness)
{
    setObjectName(QStringLiteral("thinProgressBar"));
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 20) % 1000;
        update();
    });
}

void ThinProgressBar::setFraction(std::optional<double> fraction)
{
    // An empty value passes through unclamped and selects the moving segment.
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    fraction_ = fraction;
    updateTimer();
    update();
}

void ThinProgressBar::updateTimer()
{
    if (isVisible() && !fraction_)
        timer_.start();
    else
        timer_.stop();
}

void ThinProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void ThinProgressBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stopped directly, not through updateTimer(): a minimised window gets a hide event while
    // isVisible() still holds.
    timer_.stop();
}

void ThinProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ColorScheme &s = AppTheme::current().scheme;
    p.fillRect(rect(), s.surfaceContainerHighest);
    const int w = width();
    if (fraction_) {
        p.fillRect(QRect(0, 0, qRound(w * *fraction_), height()), s.primary);
        return;
    }
    // A segment of 40% of the width sweeping from beyond the left edge to beyond the right.
    const int segment = std::max(8, w * 2 / 5);
    // For w = 100 the segment is 40: phase 0 puts its left edge at -40, 500 at 30, and 980, the
    // last step before the wrap, at 97.
    const int left = -segment + (w + segment) * phase_ / 1000;
    p.fillRect(QRect(left, 0, segment, height()), s.primary);
}

} // namespace quorvel
