/*
 * Shows the reminders that suit the clock as a column of small cards, or a line of text when none
 * are stored. showReminders compares the filtered list and the running flag with what is already
 * on screen and rebuilds the rows only when they differ; reminderRow builds one row in its plain
 * or running look. The card changes no reminder itself: its add and delete buttons emit signals,
 * and a changed list arrives through another showReminders call.
 */
#include "screens/drive_team/drive_team_reminder_list.h"

#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

DriveRemindersCard::DriveRemindersCard(QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("driveRemindersCard"));
    const ColorScheme &scheme = AppTheme::current().scheme;

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *bell = new QLabel(this);
    bell->setPixmap(Icons::pixmap(QStringLiteral("notifications_active"), 22, scheme.primary));
    header->addWidget(bell);
    header->addWidget(
        styledLabel(QStringLiteral("Strategy Reminders"), TextStyle::titleMedium, QFont::Bold, QColor(), this), 1);
    QPushButton *add = makeButton(QStringLiteral("Add"), ButtonVariant::tonal, this);
    add->setObjectName(QStringLiteral("addReminderButton"));
    add->setIcon(Icons::icon(QStringLiteral("add"), scheme.onSecondaryContainer));
    connect(add, &QPushButton::clicked, this, &DriveRemindersCard::addRequested);
    header->addWidget(add);
    body()->addLayout(header);

    empty_ =
        styledLabel(QStringLiteral("No reminders yet"), TextStyle::body, QFont::Normal, scheme.onSurfaceVariant, this);
    empty_->setObjectName(QStringLiteral("noRemindersText"));
    empty_->setAlignment(Qt::AlignCenter);
    // showReminders leaves exactly one of this text and the list visible, so both can claim the
    // spare height.
    body()->addWidget(empty_, 1);

    // As tall as its reminders: the page around it scrolls, so a short window shows them all.
    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("reminderList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // This stretch stays the last item in the layout. It keeps a few rows at the top instead of
    // spreading them out, and showReminders relies on it when it clears and refills the rows.
    rows_->addStretch(1);
    body()->addWidget(list_, 1);
}

void DriveRemindersCard::showReminders(const QList<DriveReminder> &stored, const driveclock::ClockState &clock)
{
    // Judged by the stored list, not the filtered one: when reminders exist but none suits the
    // current phase, the list area is simply blank and does not claim that there are no reminders.
    const bool none = stored.isEmpty();
    empty_->setVisible(none);
    list_->setVisible(!none);

    // The running flag is compared too, because it changes the look of the rows even when the same
    // reminders are listed. The page calls this on each clock step, and a step that changes
    // neither leaves the existing row widgets in place.
    const Shown next{driveclock::listedReminders(stored, clock), clock.running};
    if (shown_ == next)
        return;
    shown_ = next;
    // Stops at the stretch: with three rows the count is 4, and three items are taken from the
    // front.
    while (rows_->count() > 1) {
        QLayoutItem *item = rows_->takeAt(0);
        if (QWidget *w = item->widget()) {
            // Taking an item out of the layout leaves its widget visible in list_, so it is hidden
            // now. Deletion waits for the event loop, as a row's own delete button may still be
            // handling its click.
            w->hide();
            w->deleteLater();
        }
        // takeAt passes ownership of the layout item to the caller; deleting it does not delete
        // the widget.
        delete item;
    }
    for (qsizetype i = 0; i < next.reminders.size(); ++i)
        rows_->insertWidget(int(i), reminderRow(next.reminders.at(i), next.running));
}

// The returned card has no parent; inserting it into the rows layout gives it to list_.
QWidget *DriveRemindersCard::reminderRow(const DriveReminder &reminder, bool running)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *card = new Card;
    card->setObjectName(QStringLiteral("reminderCard"));
    card->setProperty("reminderId", reminder.id);
    card->setProperty("tinted", running);
    // Qt style sheets write the :: of a namespaced class as two hyphens. The object name in the
    // selector keeps the colour from reaching other cards.
    if (running)
        card->setStyleSheet(
            QStringLiteral("quorvel--Card#reminderCard { background: %1; }").arg(cssColor(scheme.primaryContainer)));
    card->body()->setContentsMargins(12, 6, 6, 6);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("reminderIcon"));
    icon->setProperty("iconName", driveclock::phaseIcon(reminder.phase));
    icon->setPixmap(Icons::pixmap(driveclock::phaseIcon(reminder.phase), 22,
                                  QColor::fromRgba(driveclock::phaseIconColor(reminder.phase))));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QColor ink = running ? scheme.onPrimaryContainer : QColor();
    // Wrapped inside a long word too, so no word pushes the delete button out of the card.
    auto *title = new ElidedLabel(reminder.text, ElidedLabel::kAllLines, card);
    title->setObjectName(QStringLiteral("reminderTitle"));
    title->setFont(textFont(TextStyle::body, running ? QFont::Bold : QFont::Normal));
    title->setColor(ink);
    texts->addWidget(title);
    // Upper case is for display only; the stored phase is left as it is for filtering and for
    // choosing the icon.
    QLabel *phase = styledLabel(reminder.phase.toUpper(), TextStyle::labelSmall, QFont::Medium,
                                running ? scheme.onPrimaryContainer : scheme.onSurfaceVariant, card);
    phase->setObjectName(QStringLiteral("reminderPhase"));
    texts->addWidget(phase);
    row->addLayout(texts, 1);

    auto *remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("deleteReminderButton"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Delete reminder"));
    remove->setIcon(Icons::icon(QStringLiteral("delete_outline"), scheme.onSurfaceVariant));
    remove->setIconSize(QSize(20, 20));
    // The id is copied into the handler because the reminder reference points into a list that is
    // local to showReminders and gone by the time of a click.
    connect(remove, &QToolButton::clicked, this, [this, id = reminder.id] { Q_EMIT deleteRequested(id); });
    row->addWidget(remove);

    card->body()->addLayout(row);
    return card;
}

} // namespace quorvel
