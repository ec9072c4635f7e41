#pragma once

#include "logic/drive_clock.h"
#include "models/drive_reminder.h"
#include "widgets/kit/card.h"

#include <QList>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

// "Strategy Reminders": a header with "Add", then the reminders that the clock lists, one card
// each with a delete button. "No reminders yet" only when none is stored at all; a running clock
// whose phase has none shows an empty list.
class DriveRemindersCard : public Card {
    Q_OBJECT
public:
    explicit DriveRemindersCard(QWidget *parent = nullptr);

    void showReminders(const QList<DriveReminder> &stored, const driveclock::ClockState &clock);

Q_SIGNALS:
    void addRequested();
    void deleteRequested(const QString &reminderId);

private:
    QWidget *reminderRow(const DriveReminder &reminder, bool running);

    QLabel *empty_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    // What the cards on screen show; the same again needs no new cards (the clock ticks often).
    struct Shown {
        QList<DriveReminder> reminders;
        bool running = false;
        bool operator==(const Shown &) const = default;
    };
    std::optional<Shown> shown_;
};

} // namespace quorvel
