/*
 * Builds the contents of two chat quick-view sheets, one for an event and one for a team. Each
 * build() passes the embed and the controller's current lists to a logic function, then lays out a
 * header and rows from the view it returns, with fewer rows when that view holds no full record. A
 * null controller only means empty lists. The event sheet keeps the chosen lead time in
 * leadMinutes_: the chips write it, and the save button reads it and starts the saveReminder
 * coroutine. The team sheet's report rows and start button leave through closeAndOpenScouting.
 */
#include "widgets/chat/chat_quick_views.h"

#include "core/app_controller.h"
#include "logic/chat_quick_views.h"
#include "models/drive_reminder.h"
#include "platform/clock.h"
#include "theme/app_theme.h"
#include "widgets/chat/chat_sheet_parts.h"
#include "widgets/chat/quick_view_parts.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/scouting/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

// The event and team quick views.
namespace quorvel {

namespace {

// Puts the icon box, the titles and an optional trailing widget into one row. No parent is passed
// for them here: they get one from the widget that holds the header layout once the row joins it.
void addHeader(QVBoxLayout *header, const QString &icon, const QString &title, const QString &subtitle,
               QWidget *trailing = nullptr)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(quickViewIconBox(icon));
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    // An event's or a team's name: two lines at most, never widening the sheet.
    ElidedLabel *name = quickViewOutsideText(title, 18, QFont::Bold, scheme.onSurface, 2);
    name->setObjectName(QStringLiteral("quickViewTitle"));
    titles->addWidget(name);
    // An empty subtitle gets no label at all, so no blank line or spacing is left under the name.
    if (!subtitle.isEmpty())
        titles->addWidget(quickViewOutsideText(subtitle, 13, QFont::Normal, scheme.onSurfaceVariant, 2));
    // The titles take all the spare width, so the trailing widget keeps its own size at the end of
    // the row.
    row->addLayout(titles, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignTop);
    header->addLayout(row);
}

QWidget *activeChip()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QLabel *chip = quickViewText(QStringLiteral("Active"), 11, QFont::Bold, scheme.onPrimaryContainer);
    chip->setObjectName(QStringLiteral("activeChip"));
    chip->setWordWrap(false);
    // The rule selects by object name, so it styles this label alone; the name set above and the
    // selector must stay the same.
    chip->setStyleSheet(QStringLiteral("#activeChip { background: %1; border-radius: 8px; padding: 2px 8px; }")
                            .arg(scheme.primaryContainer.name()));
    return chip;
}

// A tappable row of a report on the team: icon, title, time.
QPushButton *reportRow(const QString &icon, const QString &title, const DateTime &time, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("reportRow"));
    setButtonVariant(button, ButtonVariant::text);
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, since child labels draw the row, so a screen reader needs
    // the title given here.
    button->setAccessibleName(title);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(4, 6, 4, 6);
    auto *glyph = new QLabel(button);
    glyph->setPixmap(Icons::pixmap(icon, 18, scheme.primary));
    row->addWidget(glyph);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(quickViewOutsideText(title, 14, QFont::Normal, scheme.onSurface, 1, button));
    texts->addWidget(quickViewText(quickViewReportTime(time), 12, QFont::Normal, scheme.onSurfaceVariant, button));
    row->addLayout(texts, 1);
    // QPushButton works out its size hint from its own text and icon, both empty here, and not
    // from the layout inside it. The explicit minimum makes the room for the two lines of text.
    button->setMinimumHeight(48);
    return button;
}

} // namespace

EventQuickViewSheet::EventQuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent)
    : QuickViewSheet(std::move(context), std::move(embed), parent)
{}

// Fills the header, then the event's facts, then the reminder part. The third layout is left
// untouched.
void EventQuickViewSheet::build(QVBoxLayout *header, QVBoxLayout *content, QVBoxLayout *)
{
    AppController *app = controller();
    // Without a controller the lookup still runs, on an empty list and with no selected event
    // code.
    const EventQuickView view = eventQuickView(embed(), app ? app->events() : QList<EventData>(),
                                               app ? app->selectedEventCode() : std::nullopt);
    const ColorScheme &scheme = AppTheme::current().scheme;
    // The rows below are parented to the widget that holds the content layout, so that layout must
    // already be installed on one.
    QWidget *parent = content->parentWidget();
    addHeader(header, QStringLiteral("calendar_today"), view.name, view.dateRange, view.active ? activeChip() : nullptr);

    // A full record shows type, location and dates in any case, even when a text is empty; venue,
    // address and district get a row only when they are set.
    if (view.event) {
        const EventData &e = *view.event;
        content->addWidget(infoRow(QStringLiteral("Type"), e.type, parent));
        content->addWidget(infoRow(QStringLiteral("Location"), e.location, parent));
        if (!e.venue.isEmpty())
            content->addWidget(infoRow(QStringLiteral("Venue"), e.venue, parent));
        if (!e.address.isEmpty())
            content->addWidget(infoRow(QStringLiteral("Address"), e.address, parent));
        content->addWidget(infoRow(QStringLiteral("Dates"), eventDatesText(e), parent));
        if (e.districtCode)
            content->addWidget(infoRow(QStringLiteral("District"), *e.districtCode, parent));
    } else {
        // With no record there is only what the view itself carries: the code in capitals ("abc"
        // is shown as "ABC") and the dates, if known.
        content->addWidget(infoRow(QStringLiteral("Event Code"), view.eventCode.toUpper(), parent));
        if (!view.dateRange.isEmpty())
            content->addWidget(infoRow(QStringLiteral("Dates"), view.dateRange, parent));
    }

    content->addSpacing(20);
    content->addWidget(new SectionLabel(QStringLiteral("Match Reminders"), parent));
    content->addWidget(quickViewText(QStringLiteral("Get notified before your scheduled matches."), 12, QFont::Normal,
                                     scheme.onSurfaceVariant, parent));
    auto *chips = new QWidget(parent);
    auto *flow = new FlowLayout(chips, 8, 8);
    QPushButton *save = makeButton(QStringLiteral("Save Reminder"), ButtonVariant::filled, parent);
    save->setObjectName(QStringLiteral("saveReminder"));
    save->setIcon(Icons::icon(QStringLiteral("notifications"), scheme.onPrimary));
    // The button and the chips both start from leadMinutes_, so saving is impossible until a lead
    // time is chosen.
    save->setEnabled(leadMinutes_.has_value());
    QList<Chip *> all;
    for (const int minutes : {5, 10, 15, 30}) {
        auto *chip = new Chip(QStringLiteral("%1 min").arg(minutes), QString(), chips);
        chip->setObjectName(QStringLiteral("lead%1").arg(minutes));
        // An empty optional equals no number, so no chip is selected before a choice is made.
        chip->setSelected(leadMinutes_ == minutes);
        all.append(chip);
        flow->addWidget(chip);
    }
    // A second loop, because each handler captures its own copy of the list. Connected in the
    // first loop, the handler of the 5 minute chip would know only itself and could not deselect
    // the others.
    for (Chip *chip : all) {
        // The minutes are read back from the object name: "lead15" without its first four
        // characters is "15", so 15. A prefix of another length would break this.
        const int minutes = chip->objectName().mid(4).toInt();
        // Keeps one choice at most. Going from 10 to 30 stores 30 first and then deselects the 10
        // chip; should that fire the handler of 10, it finds 30 stored and leaves it alone.
        // Turning off the chosen chip itself does clear the value, which disables the button.
        connect(chip, &Chip::selectedChanged, this, [this, chip, all, save, minutes](bool selected) {
            if (selected) {
                leadMinutes_ = minutes;
                for (Chip *other : all)
                    if (other != chip)
                        other->setSelected(false);
            } else if (leadMinutes_ == minutes) {
                leadMinutes_.reset();
            }
            save->setEnabled(leadMinutes_.has_value());
        });
    }
    content->addWidget(chips);
    content->addSpacing(12);
    // The value is read at the click, not when the button is built, so the latest chip counts. The
    // returned task is not awaited: the handler returns while the save may still be running.
    connect(save, &QPushButton::clicked, this, [this] {
        if (leadMinutes_)
            saveReminder(*leadMinutes_);
    });
    content->addWidget(save);
    content->addSpacing(12);
}

// Builds the reminder from the embed and the lead time, waits until the controller has added it,
// then confirms with a snack bar if the sheet is still there to show one.
QCoro::Task<void> EventQuickViewSheet::saveReminder(int minutes)
{
    // Both pointers become null when their object is destroyed. The sheet can go away during the
    // wait below, so self has to be tested before any member is used again.
    QPointer<EventQuickViewSheet> self(this);
    QPointer<AppController> app = controller();
    if (!app)
        co_return;
    DriveReminder reminder;
    // Each save makes a fresh id, so saving the same lead time twice gives two reminders with
    // different ids.
    reminder.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    reminder.text = driveReminderText(embed().objectId, minutes);
    reminder.phase = QStringLiteral("all");
    reminder.createdAt = Clock::instance().now();
    // Taken before the wait, so that session.current() can tell afterwards whether the session the
    // save began in is still the current one.
    const SessionWork session = app->sessionWork();
    co_await app->addDriveReminder(session, reminder);
    // The order matters: isVisible() may be called only once self is known to be alive. A closed
    // or hidden sheet, or a changed session, ends without a message, but the add has been awaited
    // by then.
    if (!self || !self->isVisible() || !session.current())
        co_return;
    if (SnackBarHost *host = SnackBarHost::ensure(this))
        host->show(QStringLiteral("Saved reminder: %1 min").arg(minutes));
}

TeamRefQuickViewSheet::TeamRefQuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent)
    : QuickViewSheet(std::move(context), std::move(embed), parent)
{}

// Fills the header, the team's facts and the list of reports. With no report of either kind it
// offers a start button instead and returns early.
void TeamRefQuickViewSheet::build(QVBoxLayout *header, QVBoxLayout *content, QVBoxLayout *)
{
    AppController *app = controller();
    const TeamQuickView view =
        teamQuickView(embed(), app ? app->eventTeams() : QList<EventTeam>(),
                      app ? app->scoutingReports() : QList<ScoutingReport>(), app ? app->pitReports() : QList<PitScoutingReport>());
    const ColorScheme &scheme = AppTheme::current().scheme;
    QWidget *parent = content->parentWidget();
    addHeader(header, QStringLiteral("smart_toy"), QStringLiteral("Team ") + view.number, view.nickname);

    // Name, city, state and country get a row even when empty; rookie year and robot only when
    // they are set.
    if (view.eventTeam) {
        const EventTeam &t = *view.eventTeam;
        content->addWidget(infoRow(QStringLiteral("Name"), t.nameFull, parent));
        content->addWidget(infoRow(QStringLiteral("City"), t.city, parent));
        content->addWidget(infoRow(QStringLiteral("State"), t.stateProv, parent));
        content->addWidget(infoRow(QStringLiteral("Country"), t.country, parent));
        if (t.rookieYear)
            content->addWidget(infoRow(QStringLiteral("Rookie Yr"), QString::number(*t.rookieYear), parent));
        if (!t.robotName.isEmpty())
            content->addWidget(infoRow(QStringLiteral("Robot"), t.robotName, parent));
    } else {
        content->addWidget(infoRow(QStringLiteral("Team"), view.number, parent));
        if (!view.nickname.isEmpty())
            content->addWidget(infoRow(QStringLiteral("Nickname"), view.nickname, parent));
    }

    content->addSpacing(16);
    content->addWidget(new SectionLabel(QStringLiteral("Reports"), parent));
    content->addSpacing(6);
    // The click handlers run long after this method has returned and view is gone, so they capture
    // copies of the texts they need.
    const QString number = view.number;
    // Both lists must be empty for the offer: a single pit report is enough to show the report
    // sections instead.
    if (view.matchReports.isEmpty() && view.pitReports.isEmpty()) {
        content->addWidget(quickViewText(QStringLiteral("No reports found."), 12, QFont::Normal, scheme.onSurfaceVariant, parent));
        content->addSpacing(10);
        QPushButton *start = makeButton(QStringLiteral("Start by making one"), ButtonVariant::tonal, parent);
        start->setObjectName(QStringLiteral("startReport"));
        start->setIcon(Icons::icon(QStringLiteral("add"), scheme.onSecondaryContainer));
        // A new report names no match. The last argument is false here and for match rows, and
        // true for pit rows.
        connect(start, &QPushButton::clicked, this, [this, number] { closeAndOpenScouting(number, std::nullopt, false); });
        content->addWidget(start, 0, Qt::AlignLeft);
        return;
    }
    if (!view.matchReports.isEmpty()) {
        content->addSpacing(4);
        content->addWidget(quickViewText(QStringLiteral("Match Reports"), 12, QFont::DemiBold, scheme.onSurfaceVariant, parent));
        content->addSpacing(4);
        for (const ScoutingReport &r : view.matchReports) {
            QPushButton *row = reportRow(QStringLiteral("bar_chart"), QStringLiteral("Match ") + r.matchNumber, r.timestamp, parent);
            // r refers into view, so the match number is copied for the handler. A row for match
            // "12" passes the team number, "12" and false.
            const QString match = r.matchNumber;
            connect(row, &QPushButton::clicked, this, [this, number, match] { closeAndOpenScouting(number, match, false); });
            content->addWidget(row);
        }
    }
    if (!view.pitReports.isEmpty()) {
        content->addSpacing(10);
        content->addWidget(quickViewText(QStringLiteral("Pit Reports"), 12, QFont::DemiBold, scheme.onSurfaceVariant, parent));
        content->addSpacing(4);
        for (const PitScoutingReport &r : view.pitReports) {
            QPushButton *row = reportRow(QStringLiteral("build"), QStringLiteral("Pit Report"), r.timestamp, parent);
            // Nothing here tells one pit report from another, so two pit rows of the same team
            // make the same call.
            connect(row, &QPushButton::clicked, this, [this, number] { closeAndOpenScouting(number, std::nullopt, true); });
            content->addWidget(row);
        }
    }
}

} // namespace quorvel
