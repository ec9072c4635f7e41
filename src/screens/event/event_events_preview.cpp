/*
 * Shows an event's details in a bottom sheet and carries out what is chosen there.
 * showEventPreview() works out the event's state, awaits the sheet and branches on the string it
 * closed with; previewContent() builds the widgets, whose buttons close the sheet with kSelect or
 * kShare. The session is taken before the sheet opens and passed on to either action. The card,
 * the controller and the services are held as QPointers, since they may be destroyed during a
 * wait.
 */
#include "screens/event/event_events_preview.h"

#include "core/app_controller.h"
#include "logic/event_list.h"
#include "logic/chat_embeds.h"
#include "logic/us_dates.h"
#include "platform/clock.h"
#include "screens/event/event_events_card.h"
#include "screens/event/event_page_parts.h"
#include "widgets/chat/share_to_chat_sheet.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// These travel through the sheet as its result and must not be empty: choiceButton() connects no
// click to an empty choice.
const QString kSelect = QStringLiteral("select");
const QString kShare = QStringLiteral("share");

QLabel *badge(const QString &text, const QString &objectName, const QColor &fill, const QColor &ink, QWidget *parent)
{
    QLabel *label = styledLabel(text, TextStyle::labelSmall, QFont::Bold, ink, parent);
    label->setObjectName(objectName);
    // The rule finds the label by its object name, so the name set above and the one in the
    // selector must be the same, or the fill and padding are lost.
    label->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; border-radius: 6px; padding: 2px 8px; }")
                             .arg(objectName, cssColor(fill)));
    return label;
}

// A button of the sheet that closes it with its choice.
QPushButton *choiceButton(const QString &text, const QString &iconName, ButtonVariant variant, const QString &choice,
                          QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QPushButton *button = makeButton(text, variant, parent);
    const QColor ink = variant == ButtonVariant::filled ? scheme.onPrimary : scheme.primary;
    button->setIcon(Icons::icon(iconName, ink));
    if (!choice.isEmpty()) {
        // The sheet is looked up at the click, because the content is built before it is put into
        // a sheet. With the button as context object the connection ends with it, so the captured
        // pointer is valid whenever this runs.
        QObject::connect(button, &QPushButton::clicked, button, [button, choice] {
            if (BottomSheet *sheet = BottomSheet::of(button))
                sheet->closeWith(choice);
        });
    }
    return button;
}

// The content is created without a parent and handed to showBottomSheet(). The widgets inside take
// it as their parent and are destroyed with it.
QWidget *previewContent(const EventData &event, bool live, bool past, bool selected)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("eventPreview"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 20);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    ElidedLabel *title =
        cutLabel(eventTitle(event), TextStyle::titleLarge, QFont::Bold, QColor(), content, ElidedLabel::kAllLines);
    title->setObjectName(QStringLiteral("eventPreviewTitle"));
    header->addWidget(title, 1);
    // Live is tested first, so an event flagged as both shows only "LIVE"; one that is neither
    // live nor past gets no badge.
    if (live) {
        header->addWidget(badge(QStringLiteral("LIVE"), QStringLiteral("eventPreviewLive"), eventcolors::liveGreen(),
                                Qt::white, content),
                          0, Qt::AlignVCenter);
    } else if (past) {
        header->addWidget(badge(QStringLiteral("Past"), QStringLiteral("eventPreviewPast"),
                                scheme.surfaceContainerHighest, scheme.onSurfaceVariant, content),
                          0, Qt::AlignVCenter);
    }
    layout->addLayout(header);
    layout->addSpacing(6);

    auto addRow = [&](const QString &icon, const QString &label, const QString &value) {
        layout->addWidget(new DetailRow(icon, label, value, content));
    };
    addRow(QStringLiteral("calendar_today"), QStringLiteral("Dates"),
           usdates::dateRange(event.startDate, event.endDate, true));
    addRow(QStringLiteral("public"), QStringLiteral("Location"), event.location);
    // Venue, address, district and website are left out when empty, as a label without a value
    // says nothing. Dates, location and type have a row in any case.
    if (!event.venue.isEmpty())
        addRow(QStringLiteral("stadium"), QStringLiteral("Venue"), event.venue);
    if (!event.address.isEmpty())
        addRow(QStringLiteral("place"), QStringLiteral("Address"), event.address);
    addRow(QStringLiteral("label"), QStringLiteral("Type"), event.type);
    // The district is optional as well as possibly empty; it has to be tested for presence before
    // its text is read.
    if (event.districtCode && !event.districtCode->isEmpty())
        addRow(QStringLiteral("flag"), QStringLiteral("District"), *event.districtCode);
    if (!event.website.isEmpty())
        addRow(QStringLiteral("language"), QStringLiteral("Website"), event.website);

    layout->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // For the team's own event the choice is empty, so a click is connected to nothing, and the
    // button is disabled too. Its icon is then replaced by one in a muted colour, because
    // choiceButton() drew it for an enabled filled button.
    QPushButton *select = selected
        ? choiceButton(QStringLiteral("Selected"), QStringLiteral("check_circle"), ButtonVariant::filled, QString(),
                       content)
        : choiceButton(QStringLiteral("Select"), QStringLiteral("check"), ButtonVariant::filled, kSelect, content);
    select->setObjectName(QStringLiteral("eventPreviewSelect"));
    select->setEnabled(!selected);
    if (selected)
        select->setIcon(Icons::icon(QStringLiteral("check_circle"), scheme.onSurfaceVariant));
    buttons->addWidget(select, 1);
    QPushButton *share =
        choiceButton(QStringLiteral("Share"), QStringLiteral("send"), ButtonVariant::outlined, kShare, content);
    share->setObjectName(QStringLiteral("eventPreviewShare"));
    buttons->addWidget(share, 1);
    layout->addLayout(buttons);
    return content;
}

// The parameters are taken by value because the coroutine goes on after its caller's variables are
// gone; references could dangle after the first wait.
QCoro::Task<void> selectEvent(QPointer<QWidget> card, SessionWork session, EventData event,
                              QPointer<AppController> controller, QPointer<LoadingTaskController> tasks,
                              std::function<void(int)> onSwitchTab)
{
    if (!controller)
        co_return;
    // The key is kept to complete this same task after the wait. Without a task list it stays
    // empty and is not used, since a null QPointer does not become valid again by itself.
    const QString task = tasks ? tasks->startTask(QStringLiteral("Switching to ") + event.name) : QString();
    co_await controller->selectEvent(session, event.eventCode);
    // Completed whether or not the card is still there: the title bar must not keep it.
    if (tasks)
        tasks->completeTask(task);
    if (!card)
        co_return;
    // From here on the card is known to exist. onSwitchTab may be empty, and calling an empty
    // std::function would throw, hence the test before the move to sub-tab 1.
    SnackBarHost::ensure(card)->show(QStringLiteral("Selected: ") + event.name);
    if (onSwitchTab)
        onSwitchTab(1);
}

} // namespace

QCoro::Task<void> showEventPreview(QPointer<QWidget> card, EventData event, QPointer<AppController> controller,
                                   QPointer<LoadingTaskController> tasks, QPointer<ChatService> chat,
                                   std::function<void(int)> onSwitchTab)
{
    if (!card || !controller)
        co_return;
    // One reading of the clock serves both tests, so live and past are judged at the same moment.
    // The result is not updated while the sheet is open.
    const DateTime now = Clock::instance().now();
    const bool live = isEventLive(event, now);
    const bool past = isEventPast(event, now);
    const bool selected = controller->selectedEventCode() == event.eventCode;
    // What the member chooses in the preview is done under the session it opened in.
    const SessionWork session = controller->sessionWork();

    BottomSheetOptions options;
    options.scrollControlled = true;
    // The coroutine waits here until the sheet closes. A result that is neither kSelect nor kShare
    // leaves everything as it was.
    const QVariant choice = co_await showBottomSheet(card, previewContent(event, live, past, selected), options);
    if (choice == kSelect) {
        // A selection goes ahead even when the card is gone, as selectEvent() tests it only for
        // the message and the tab change. Sharing opens another sheet on the card and is dropped
        // without it.
        co_await selectEvent(card, session, event, controller, tasks, onSwitchTab);
    } else if (choice == kShare && card) {
        co_await showShareToChatSheet(card, chat, session, eventShareEmbed(event));
    }
}

} // namespace quorvel
