/*
 * Builds the framed pieces of the analytics tabs: a titled card, a version of it that holds a
 * chart, and a separate tinted summary tile. The titled card puts its header into body() in its
 * constructor, so content added later comes after it. Colours are taken when a widget is
 * constructed, and the text getters read back from the labels.
 */
#include "screens/analytics/analytics_cards.h"

#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel::analytics {

namespace {

// Replaces the colour's own alpha, so opacity must lie between 0 and 1; the 0.2 used for the
// tile's border gives an alpha of 51 out of 255.
QColor withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

CardHeader::CardHeader(const QString &title, const QString &iconName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cardHeader"));
    const QColor primary = AppTheme::current().scheme.primary;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(iconName, 18, primary));
    row->addWidget(icon);
    title_ = styledLabel(title, TextStyle::titleMedium, QFont::Bold, QColor(), this);
    title_->setObjectName(QStringLiteral("cardHeaderTitle"));
    // The stretch gives the title the spare width and keeps the icon at its side.
    row->addWidget(title_, 1);
}

QString CardHeader::title() const { return title_->text(); }

SectionCard::SectionCard(const QString &title, const QString &iconName, QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("sectionCard"));
    header_ = new CardHeader(title, iconName, this);
    body()->addWidget(header_);
}

ChartCard::ChartCard(const QString &title, int height, QWidget *chart, QWidget *parent)
    : SectionCard(title, QStringLiteral("bar_chart"), parent)
    , chart_(chart)
{
    // Replaces the name set by the base constructor, so a lookup of sectionCard does not find
    // chart cards.
    setObjectName(QStringLiteral("chartCard"));
    // The chart must not be null; from here on the card owns it and deletes it.
    chart->setParent(this);
    chart->setFixedHeight(height);
    body()->addWidget(chart);
}

SummaryCard::SummaryCard(const QString &label, const QString &value, const QString &iconName, const QColor &colour,
                         QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("summaryCard"));
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The selector needs the object name set above and keeps the border and background off the
    // labels inside.
    setStyleSheet(QStringLiteral("#summaryCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(withAlpha(colour, 0.08)), cssColor(withAlpha(colour, 0.2))));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 12, 10, 12);
    column->setSpacing(2);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(iconName, 22, colour));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    value_ = styledLabel(value, TextStyle::titleLarge, QFont::Bold, colour, this);
    value_->setObjectName(QStringLiteral("summaryValue"));
    value_->setAlignment(Qt::AlignCenter);
    column->addWidget(value_);
    label_ = styledLabel(label, TextStyle::bodySmall, QFont::Normal, AppTheme::current().scheme.onSurfaceVariant, this);
    label_->setObjectName(QStringLiteral("summaryLabel"));
    label_->setAlignment(Qt::AlignCenter);
    column->addWidget(label_);
}

QString SummaryCard::label() const { return label_->text(); }
QString SummaryCard::value() const { return value_->text(); }

} // namespace quorvel::analytics
