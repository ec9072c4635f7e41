#pragma once

#include "widgets/kit/card.h"

class QLabel;

namespace quorvel {

class AppController;
class SegmentedButton;

// The chat-notification preference: all messages, mentions only, or none.
class NotificationCard : public Card {
    Q_OBJECT
public:
    explicit NotificationCard(AppController &controller, QWidget *parent = nullptr);
    void refresh();

    SegmentedButton *segments() const { return segments_; }
    QString description() const;

private:
    AppController &controller_;
    QLabel *description_ = nullptr;
    SegmentedButton *segments_ = nullptr;
};

} // namespace quorvel
