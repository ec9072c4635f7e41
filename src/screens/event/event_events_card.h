#pragma once

#include "models/event_data.h"
#include "widgets/kit/card.h"

#include <QColor>

class QHBoxLayout;
class QLabel;

namespace quorvel {

class ElidedLabel;

// Colours of a live event: a dot and letters on the card, a badge in the preview.
namespace eventcolors {
QColor liveGreen();     // the dot and the badge's background
QColor liveTextGreen(); // green letters on the theme's surface
} // namespace eventcolors

// One event of the events tab: "LIVE" or an event icon, "<name> <CODE>", the dates and the
// place, and a check when it is the team's event. The tab keeps a card while its event stays on
// the page and refreshes it in place, so the card that opened a preview outlives list rebuilds.
class EventCard : public Card {
    Q_OBJECT
public:
    explicit EventCard(QWidget *parent = nullptr);

    void setEvent(const EventData &event, bool selected, bool live);
    const EventData &event() const { return event_; }
    bool isSelectedEvent() const { return selected_; }
    bool isLive() const { return live_; }

private:
    void refreshLeading();

    EventData event_;
    bool selected_ = false;
    bool live_ = false;
    bool filled_ = false;
    QWidget *leading_ = nullptr;
    ElidedLabel *title_ = nullptr;
    ElidedLabel *subtitle_ = nullptr;
    QLabel *trailing_ = nullptr;
};

// "<name> <CODE>": the title of a card and of the preview.
QString eventTitle(const EventData &event);

} // namespace quorvel
