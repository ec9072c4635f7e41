#include "screens/analytics/hue_parts.h"

#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quorvel {

const ColorScheme &analyticsScheme() { return AppTheme::current().scheme; }

QColor hueColor(Hue hue)
{
    if (hue == Hue::muted)
        return analyticsScheme().onSurfaceVariant;
    return readableHue(QColor::fromRgba(hueRgb(hue)));
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QLabel *hueIcon(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(name, size, color));
    label->setFixedSize(size, size);
    return label;
}

void tintFrame(QFrame *frame, const QColor &fill, const QColor &border, int radius)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("tinted"));
    frame->setAttribute(Qt::WA_StyledBackground);
    const QString edge = border.isValid() ? QStringLiteral("1px solid ") + cssColor(border) : QStringLiteral("none");
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3; border-radius: %4px; }")
                             .arg(frame->objectName(), cssColor(fill), edge)
                             .arg(radius));
}

QFrame *tintedFrame(const QColor &fill, const QColor &border, int radius, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    tintFrame(frame, fill, border, radius);
    return frame;
}

QLabel *gradeBadge(const QString &grade, double tintOpacity, int size, QWidget *parent)
{
    const QColor color = hueColor(allianceGradeHue(grade));
    // On its own tint, which may be stronger than the usual light one.
    const QColor ink =
        colormath::readableOn(color, colormath::blend(analyticsScheme().surfaceContainerHighest, color, tintOpacity));
    auto *badge = styledLabel(grade, TextStyle::body, QFont::Bold, ink, parent);
    badge->setObjectName(QStringLiteral("gradeBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(size, size);
    badge->setStyleSheet(QStringLiteral("QLabel#gradeBadge { background: %1; border-radius: 8px; color: %2; }")
                             .arg(cssColor(withOpacity(color, tintOpacity)), cssColor(ink)));
    return badge;
}

SplitBar::SplitBar(int redWeight, int blueWeight, double opacity, int thickness, QWidget *parent)
    : QWidget(parent)
    , red_(redWeight)
    , blue_(blueWeight)
    , opacity_(opacity)
    , thickness_(thickness)
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SplitBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double total = std::max(red_ + blue_, 1);
    const double redWidth = width() * red_ / total;
    QPainterPath clip;
    clip.addRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, redWidth, height()), withOpacity(hueColor(Hue::allianceRed), opacity_));
    p.fillRect(QRectF(redWidth, 0, width() - redWidth, height()), withOpacity(hueColor(Hue::allianceBlue), opacity_));
}

FactorBar::FactorBar(double fraction, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , fraction_(std::clamp(fraction, 0.0, 1.0))
    , color_(color)
{
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FactorBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(withOpacity(color_, 0.15));
    p.drawRoundedRect(rect(), r, r);
    if (fraction_ > 0) {
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(0, 0, std::max(width() * fraction_, double(height())), height()), r, r);
    }
}

ProgressRing::ProgressRing(double fraction, const QColor &color, const QString &value, const QString &caption,
                           QWidget *parent)
    : QWidget(parent)
    , fraction_(std::clamp(fraction, 0.0, 1.0))
    , color_(color)
    , value_(value)
    , caption_(caption)
{
    setFixedSize(96, 96);
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(6, 6, -6, -6);
    p.setPen(QPen(withOpacity(color_, 0.15), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    p.setPen(QPen(color_, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -int(fraction_ * 360 * 16));
    p.setPen(color_);
    p.setFont(textFont(TextStyle::body, QFont::Bold));
    p.drawText(QRectF(0, height() / 2.0 - 18, width(), 20), Qt::AlignCenter, value_);
    p.setPen(analyticsScheme().onSurfaceVariant);
    p.setFont(textFont(TextStyle::labelSmall));
    p.drawText(QRectF(0, height() / 2.0 + 2, width(), 16), Qt::AlignCenter, caption_);
}

} // namespace quorvel
