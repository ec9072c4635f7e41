/*
 * Draws the small pieces the analytics tabs are put together from: a bar filled to a fraction, a
 * row that sets such a bar between a team number and a value, two kinds of pill, and the colour
 * helpers used to tint them. The widgets take their numbers and colours at construction and offer
 * no setters, so a change in the data means making new ones.
 */
#include "screens/analytics/analytics_widgets.h"

#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/text_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvel {

QColor argb(quint32 value) { return readableHue(QColor::fromRgba(value)); }

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 faded by
// 0.5 ends at 0.25.
QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// NaN is caught before the clamp because std::clamp would hand it back unchanged. Infinity also
// gives an empty bar, not a full one, while a finite 1.3 is cut to 1.
FillBar::FillBar(double fill, const QColor &colour, const QColor &track, QWidget *parent)
    : QWidget(parent)
    , fill_(std::isfinite(fill) ? std::clamp(fill, 0.0, 1.0) : 0.0)
    , colour_(colour)
    , track_(track)
{
    setObjectName(QStringLiteral("fillBar"));
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FillBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF all = rect();
    const double radius = all.height() / 2;
    p.setBrush(track_);
    p.drawRoundedRect(all, radius, radius);
    // At zero the track alone is drawn. Otherwise the fill covers the track from the left: a
    // fraction of 0.25 on a 200 pixel bar paints 50 pixels.
    if (fill_ > 0) {
        p.setBrush(colour_);
        p.drawRoundedRect(QRectF(all.left(), all.top(), all.width() * fill_, all.height()), radius, radius);
    }
}

// The number and value columns have fixed widths and the bar takes the rest, so bars in equally
// wide rows start and end at the same places and their lengths can be compared.
LevelBarRow::LevelBarRow(const QString &teamNumber, double fill, const QColor &colour, const QString &valueText,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("levelBarRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    team_ = styledLabel(teamNumber, TextStyle::body, QFont::DemiBold, QColor(), this);
    team_->setFixedWidth(56);
    row->addWidget(team_);
    bar_ = new FillBar(fill, colour, faded(colour, 0.15), this);
    row->addWidget(bar_, 1);
    value_ = styledLabel(valueText, TextStyle::bodySmall, QFont::Bold, colour, this);
    value_->setFixedWidth(44);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value_);
}

QString LevelBarRow::teamNumber() const { return team_->text(); }
QString LevelBarRow::valueText() const { return value_->text(); }

QLabel *smallPill(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
{
    QLabel *pill = styledLabel(text, TextStyle::labelSmall, QFont::DemiBold, foreground, parent);
    pill->setObjectName(QStringLiteral("smallPill"));
    pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 1px 8px;")
                            .arg(cssColor(background), cssColor(foreground)));
    // Maximum keeps the pill from growing wider than its text when a layout has room to spare.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QWidget *cutPill(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("cutPill"));
    // The selector ties the style to this frame by its object name; a bare declaration would pass
    // on to the label inside as well.
    pill->setStyleSheet(QStringLiteral("QFrame#cutPill { background: %1; border-radius: 6px; }").arg(cssColor(background)));
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 1, 8, 1);
    row->addWidget(cutLabel(text, TextStyle::labelSmall, QFont::DemiBold, foreground, pill));
    return pill;
}

} // namespace quorvel
