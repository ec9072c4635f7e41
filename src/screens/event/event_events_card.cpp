/*
 * Builds and fills the card that stands for one event in a list, and supplies the live colours and
 * the title text that the preview uses too. The constructor lays out a leading column, two
 * wrapping text lines and a trailing icon, all without content. setEvent() fills them and may be
 * called again and again on the same card; it stores the new state first and ends in
 * refreshLeading(), which reads that state.
 */
#include "screens/event/event_events_card.h"

#include "logic/us_dates.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

namespace eventcolors {

QColor liveGreen() { return QColor::fromRgba(0xFF43A047); }

// A light green for the dark theme and a dark one for the light theme, so that the letters stand
// out from the surface in both.
QColor liveTextGreen()
{
    return AppTheme::current().isDark() ? QColor::fromRgba(0xFF81C784) : QColor::fromRgba(0xFF2E7D32);
}

} // namespace eventcolors

namespace {

constexpr int kLeadingWidth = 36;

// Blends each channel linearly: t = 0 gives `from`, t = 1 gives `to`. A red of 0.2 mixed towards
// 1.0 with t = 0.06 becomes 0.2 + 0.8 * 0.06 = 0.248. Alpha is not blended; the result is opaque.
QColor mix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

void clearLayout(QLayout *layout)
{
    // Deleting a layout item does not delete the widget it holds, so both are deleted, and the
    // widget has to be read from the item first. A spacer has no widget; deleting null does
    // nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

QString eventTitle(const EventData &event) { return event.name + QLatin1Char(' ') + event.eventCode.toUpper(); }

EventCard::EventCard(QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("eventCard"));
    setClickable(true);
    body()->setContentsMargins(12, 10, 12, 10);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    body()->addLayout(row);

    leading_ = new QWidget(this);
    leading_->setObjectName(QStringLiteral("eventCardLeading"));
    // A fixed width lets the texts start at the same place on each card, with the icon or with the
    // dot and "LIVE".
    leading_->setFixedWidth(kLeadingWidth);
    auto *leadingColumn = new QVBoxLayout(leading_);
    leadingColumn->setContentsMargins(0, 0, 0, 0);
    leadingColumn->setSpacing(2);
    row->addWidget(leading_, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // An event's name and place wrap, inside a long word too, rather than widening the list.
    title_ = cutLabel(QString(), TextStyle::titleMedium, QFont::Bold, QColor(), this, ElidedLabel::kAllLines);
    title_->setObjectName(QStringLiteral("eventCardTitle"));
    texts->addWidget(title_);
    subtitle_ = cutLabel(QString(), TextStyle::bodySmall, QFont::Normal, QColor(), this, ElidedLabel::kAllLines);
    subtitle_->setObjectName(QStringLiteral("eventCardSubtitle"));
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);

    trailing_ = new QLabel(this);
    trailing_->setObjectName(QStringLiteral("eventCardTrailing"));
    trailing_->setFixedSize(22, 22);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
}

void EventCard::setEvent(const EventData &event, bool selected, bool live)
{
    // filled_ is needed because the first values could equal a new card's defaults, which would
    // leave it blank. Otherwise equal values skip the style sheet and pixmap work, which keeps
    // repeated list rebuilds cheap.
    if (filled_ && event == event_ && selected == selected_ && live == live_)
        return;
    filled_ = true;
    event_ = event;
    selected_ = selected;
    live_ = live;
    setProperty("selectedEvent", selected);

    title_->setText(eventTitle(event));
    QString subtitle = usdates::dateRange(event.startDate, event.endDate);
    subtitle += QStringLiteral(" \u2022 ") + event.location;
    subtitle_->setText(subtitle);
    subtitle_->setColor(selected ? scheme().onPrimaryContainer : scheme().onSurfaceVariant);

    const QString trailingIcon = selected ? QStringLiteral("check_circle") : QStringLiteral("chevron_right");
    trailing_->setProperty("iconName", trailingIcon);
    trailing_->setPixmap(Icons::pixmap(trailingIcon, 22, selected ? scheme().primary : scheme().onSurfaceVariant));

    // The team's event stands out in the primary container colour; hovering still shows.
    if (selected) {
        const QColor fill = scheme().primaryContainer;
        // In a style sheet selector the "::" of a namespace is written "--". The hover colour lies
        // 6 % of the way from the fill to the text colour.
        setStyleSheet(
            QStringLiteral("quorvel--EventCard { background: %1; } quorvel--EventCard:hover { background: %2; }")
                .arg(cssColor(fill), cssColor(mix(fill, scheme().onPrimaryContainer, 0.06))));
    } else {
        // A card is reused, so the fill of an earlier selection has to be taken off again.
        setStyleSheet(QString());
    }
    refreshLeading();
}

void EventCard::refreshLeading()
{
    auto *column = static_cast<QVBoxLayout *>(leading_->layout());
    // Emptied first, or a card whose event stops being live would show the icon below the old dot
    // and letters.
    clearLayout(column);
    if (live_) {
        auto *dot = new QLabel(leading_);
        dot->setObjectName(QStringLiteral("eventCardLiveDot"));
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 5px; }").arg(cssColor(eventcolors::liveGreen())));
        column->addWidget(dot, 0, Qt::AlignHCenter);
        auto *text = styledLabel(QStringLiteral("LIVE"), TextStyle::labelSmall, QFont::Bold,
                                 eventcolors::liveTextGreen(), leading_);
        text->setObjectName(QStringLiteral("eventCardLive"));
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text, 0, Qt::AlignHCenter);
    } else {
        auto *icon = new QLabel(leading_);
        icon->setObjectName(QStringLiteral("eventCardIcon"));
        icon->setPixmap(
            Icons::pixmap(QStringLiteral("event"), 24, selected_ ? scheme().primary : scheme().onSurfaceVariant));
        column->addWidget(icon, 0, Qt::AlignHCenter);
    }
}

} // namespace quorvel
