#include "screens/devtools/devtools_parts.h"

#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

QColor devGreen() { return readableHue(QColor(0x2e, 0x7d, 0x32)); }
QColor devOrange() { return readableHue(QColor(0xef, 0x6c, 0x00)); }
QColor mutedTextColor() { return AppTheme::current().scheme.onSurfaceVariant; }

QFont monoFont(qreal pointSize, bool bold)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

namespace {
void colourLabel(QLabel *label, const QColor &color)
{
    setTextColor(label, color.isValid() ? color : AppTheme::current().scheme.primary);
    label->setProperty("valueColor", color.isValid() ? color : AppTheme::current().scheme.primary);
}
} // namespace

QWidget *cardHeader(const QString &title, const QString &iconName, const QColor &color)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(iconName, 18, color));
    layout->addWidget(icon);
    auto *text = styledLabel(title, TextStyle::body, QFont::Bold, color);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

QLabel *devFooter(const QString &tabName)
{
    auto *footer = styledLabel(QStringLiteral("Quorvel v2.0.0 · DevTools · ") + tabName, TextStyle::labelSmall,
                               QFont::Normal, mutedTextColor());
    footer->setAlignment(Qt::AlignCenter);
    return footer;
}

SectionCard::SectionCard(const QString &title, const QString &iconName, const QColor &color, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("devSectionCard"));
    setStyleSheet(QStringLiteral("#devSectionCard { background: %1; border-radius: 12px; }")
                      .arg(AppTheme::current().scheme.surfaceContainerLow.name()));
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(16, 16, 16, 16);
    body_->setSpacing(0);
    body_->addWidget(cardHeader(title, iconName, color));
    body_->addSpacing(10);
}

MetricRow::MetricRow(const QString &label, const QString &value, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(8);
    layout->addWidget(styledLabel(label, TextStyle::bodySmall));
    value_ = new QLabel(value);
    value_->setTextFormat(Qt::PlainText);
    value_->setFont(monoFont(QFont().pointSizeF(), false));
    layout->addWidget(value_);
    layout->addStretch(1);
    colourLabel(value_, color);
}

void MetricRow::setValue(const QString &value, const QColor &color)
{
    value_->setText(value);
    colourLabel(value_, color);
}

QString MetricRow::value() const { return value_->text(); }
QColor MetricRow::valueColor() const { return value_->property("valueColor").value<QColor>(); }

StatChip::StatChip(const QString &label, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("devStatChip"));
    setStyleSheet(QStringLiteral("#devStatChip { background: %1; border-radius: 8px; }")
                      .arg(AppTheme::current().scheme.surfaceContainerHighest.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(0);
    layout->addWidget(styledLabel(label, TextStyle::labelSmall, QFont::Normal, mutedTextColor()));
    // A figure that grows (a slow frame's time) wraps rather than widen a narrow window.
    value_ = new ElidedLabel(QString(), ElidedLabel::kAllLines);
    value_->setFont(monoFont(QFont().pointSizeF(), true));
    layout->addWidget(value_);
}

void StatChip::setValue(const QString &value, const QColor &color)
{
    value_->setText(value);
    const QColor c = color.isValid() ? color : AppTheme::current().scheme.onSurface;
    value_->setColor(c);
    value_->setProperty("valueColor", c);
}

QString StatChip::value() const { return value_->text(); }
QColor StatChip::valueColor() const { return value_->property("valueColor").value<QColor>(); }

} // namespace quorvel
