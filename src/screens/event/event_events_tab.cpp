/*
 * Shows the events of one season as a searchable, sorted and paged list, and starts reloads and
 * previews from it. State reaches the screen through rebuild(): the handlers for season, sort,
 * search and paging change their members and call it, and it takes the controller's list, sorts
 * it, picks a page and hands that to showCards(). Reloads go through the loader shared by the
 * events tabs; its signals and the controller's changed() lead back to rebuild().
 */
#include "screens/event/event_events_tab.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "logic/paging.h"
#include "platform/clock.h"
#include "screens/event/event_events_card.h"
#include "screens/event/event_events_loader.h"
#include "screens/event/event_events_preview.h"
#include "screens/event/event_page_parts.h"
#include "widgets/kit/progress_indicators.h"
#include "services/chat_service.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/discard.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kToolSize = 36;

// Read anew at each call, so the seasons offered follow a change of year while the tab stays open.
int currentYear() { return Clock::instance().now().toQDateTime().date().year(); }

QToolButton *toolButton(const QString &objectName, const QString &iconName, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(Icons::icon(iconName, scheme().onSurfaceVariant));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFixedSize(kToolSize, kToolSize);
    return button;
}

} // namespace

EventsTab::EventsTab(AppScope &scope, std::function<void(int)> onSwitchTab, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , tasks_(&scope.services().loadingTasks)
    , chat_(&scope.services().chat)
    , onSwitchTab_(std::move(onSwitchTab))
    , loader_(&EventSeasonLoader::of(scope.controller()))
    , season_(currentYear())
{
    setObjectName(QStringLiteral("eventsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addWidget(buildSearchField());
    layout->addWidget(buildBody(), 1);
    // The pager lies outside the scroll area, so it stays in view while the cards scroll.
    pagerHolder_ = new QVBoxLayout;
    pagerHolder_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pagerHolder_);

    connect(controller_, &AppController::changed, this, &EventsTab::rebuild);
    connect(loader_, &EventSeasonLoader::started, this, &EventsTab::rebuild);
    // The loader is shared, so this also arrives after a reload that another tab asked for; the
    // list then goes back to the top of its first page here too.
    connect(loader_, &EventSeasonLoader::settled, this, [this] {
        page_ = 0;
        scrollToTop_ = true;
        rebuild();
    });
    // The season is compared because the failure may belong to another tab's request. When older
    // events are still listed, no message appears.
    connect(loader_, &EventSeasonLoader::failed, this, [this](int season) {
        // A season with nothing stored says why its list stays empty.
        if (season == season_ && controller_ && controller_->eventsOfSeason(season).isEmpty())
            if (SnackBarHost *host = SnackBarHost::ensure(this))
                host->show(QStringLiteral("Could not load events for %1").arg(season));
    });

    // The toolbar, search row and body must have been built by now: rebuild() uses their widgets
    // without testing them.
    rebuild();
    // The request waits for the event loop, so that the constructor has returned before the
    // loader's started() reaches this tab. If the tab is destroyed earlier, the call is dropped.
    QTimer::singleShot(0, this, &EventsTab::refresh);
}

EventsTab::~EventsTab() = default;

// True during a reload of whichever season, whoever asked for it, because the tabs share one
// loader.
bool EventsTab::isLoading() const { return loader_ && loader_->isLoading(); }

// Entries whose card has been destroyed are skipped, so the result holds no null pointers and may
// be shorter than cards_.
QList<EventCard *> EventsTab::cards() const
{
    QList<EventCard *> shown;
    for (const QPointer<EventCard> &card : cards_) {
        if (card)
            shown.append(card);
    }
    return shown;
}

QWidget *EventsTab::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("eventsToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(8);

    seasonBox_ = new DropDown(bar);
    seasonBox_->setObjectName(QStringLiteral("eventsSeason"));
    seasonBox_->setToolTip(QStringLiteral("Season"));
    // activated, not currentIndexChanged: choosing the shown season again reloads it too.
    connect(seasonBox_, &QComboBox::activated, this, &EventsTab::chooseSeason);
    row->addWidget(seasonBox_);

    sortChip_ = new Chip(eventSortChipLabel(sort_), QStringLiteral("sort"), bar);
    sortChip_->setObjectName(QStringLiteral("eventsSortChip"));
    sortChip_->setSelectable(false);
    sortChip_->setToolTip(QStringLiteral("Sort events"));
    sortMenu_ = new QMenu(sortChip_);
    sortMenu_->setObjectName(QStringLiteral("eventsSortMenu"));
    auto *group = new QActionGroup(sortMenu_);
    group->setExclusive(true);
    // Each action carries its sort as an int, which chooseSort() compares to set the check marks.
    for (const EventSort sort : eventSortMenuOrder()) {
        QAction *action = sortMenu_->addAction(eventSortMenuLabel(sort));
        action->setCheckable(true);
        action->setChecked(sort == sort_);
        action->setData(int(sort));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, sort] { chooseSort(sort); });
    }
    menuBelowButton(sortChip_, sortMenu_);
    row->addWidget(sortChip_);
    row->addStretch(1);

    count_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Medium, scheme().onSurfaceVariant, bar);
    count_->setObjectName(QStringLiteral("eventsCount"));
    row->addWidget(count_);

    searchToggle_ = toolButton(QStringLiteral("eventsSearchToggle"), QStringLiteral("search"),
                               QStringLiteral("Search events"), bar);
    connect(searchToggle_, &QToolButton::clicked, this, &EventsTab::toggleSearch);
    row->addWidget(searchToggle_);

    refreshButton_ =
        toolButton(QStringLiteral("eventsRefresh"), QStringLiteral("refresh"), QStringLiteral("Refresh events"), bar);
    refreshSpinner_ = new ProgressSpinner(18, refreshButton_);
    refreshSpinner_->setObjectName(QStringLiteral("eventsRefreshSpinner"));
    // The spinner is a child of the button and in no layout, so it is centred by hand: (36 - 18) /
    // 2 = 9 pixels from the left and the top.
    refreshSpinner_->move((kToolSize - 18) / 2, (kToolSize - 18) / 2);
    refreshSpinner_->hide();
    connect(refreshButton_, &QToolButton::clicked, this, &EventsTab::refresh);
    row->addWidget(refreshButton_);
    return bar;
}

QWidget *EventsTab::buildSearchField()
{
    searchRow_ = new QWidget(this);
    auto *row = new QHBoxLayout(searchRow_);
    row->setContentsMargins(12, 0, 12, 8);
    searchField_ = new QLineEdit(searchRow_);
    searchField_->setObjectName(QStringLiteral("eventsSearchField"));
    searchField_->setPlaceholderText(QStringLiteral("Search by name, code, or location..."));
    searchField_->addAction(Icons::icon(QStringLiteral("search"), scheme().onSurfaceVariant),
                            QLineEdit::LeadingPosition);
    clearSearch_ = searchField_->addAction(Icons::icon(QStringLiteral("close"), scheme().onSurfaceVariant),
                                           QLineEdit::TrailingPosition);
    clearSearch_->setObjectName(QStringLiteral("eventsSearchClear"));
    clearSearch_->setToolTip(QStringLiteral("Clear"));
    // Hidden while the field is empty; queryEdited() shows it as soon as there is text.
    clearSearch_->setVisible(false);
    // Clearing the field emits textChanged, so the query, the page and the list follow through
    // queryEdited() and need no code of their own here.
    connect(clearSearch_, &QAction::triggered, searchField_, &QLineEdit::clear);
    connect(searchField_, &QLineEdit::textChanged, this, &EventsTab::queryEdited);
    row->addWidget(searchField_);
    searchRow_->setVisible(false);
    return searchRow_;
}

// The list, the spinner and the empty state are stacked with equal stretch. rebuild() shows
// exactly one of them, which then fills the body.
QWidget *EventsTab::buildBody()
{
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    scroll_ = new QScrollArea(body);
    scroll_->setObjectName(QStringLiteral("eventsList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(scroll_);
    column->setObjectName(QStringLiteral("eventsCards"));
    cardColumn_ = new QVBoxLayout(column);
    cardColumn_->setContentsMargins(0, 0, 0, 8);
    cardColumn_->setSpacing(0); // the cards' own margins make the gaps
    // The stretch takes up the spare height, so a few cards stay together at the top. It has to
    // remain the last item; showCards() inserts the cards before it.
    cardColumn_->addStretch(1);
    scroll_->setWidget(column);
    layout->addWidget(scroll_, 1);

    loadingView_ = new QWidget(body);
    loadingView_->setObjectName(QStringLiteral("eventsLoading"));
    auto *centre = new QVBoxLayout(loadingView_);
    centre->addStretch(1);
    centre->addWidget(new ProgressSpinner(32, loadingView_), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    layout->addWidget(loadingView_, 1);

    emptyView_ = new EmptyState(QStringLiteral("event_busy"), QString(), QString(), QStringLiteral("Refresh"), body);
    emptyView_->setObjectName(QStringLiteral("eventsEmpty"));
    QPushButton *retry = emptyView_->actionButton();
    retry->setObjectName(QStringLiteral("eventsEmptyRefresh"));
    setButtonVariant(retry, ButtonVariant::outlined);
    retry->setIcon(Icons::icon(QStringLiteral("refresh"), scheme().primary));
    connect(emptyView_, &EmptyState::actionTriggered, this, &EventsTab::refresh);
    layout->addWidget(emptyView_, 1);
    return body;
}

// Asks for the season again even when its events are shown already. During a reload the loader
// keeps the request and serves it afterwards.
void EventsTab::refresh()
{
    if (loader_)
        loader_->request(season_);
}

void EventsTab::rebuild()
{
    if (!controller_)
        return;
    fillSeasons();
    updateRefreshButton();

    const QList<EventData> all = controller_->eventsOfSeason(season_);
    // The same moment is used for sorting and for the cards' live marks, so the two cannot
    // disagree within one rebuild.
    const DateTime now = Clock::instance().now();
    const QList<EventData> list = sortedEvents(all, {query_, sort_, controller_->selectedEventCode(), now});

    // The page is clamped to 0..pageCount - 1: with 3 pages, page 5 becomes 2. For a count of 0
    // the upper bound would be -1, below the lower one, which std::clamp does not allow; the inner
    // max keeps it at 0.
    const int pageCount = paging::pageCount(list.size());
    // The list may have shrunk under the page shown (a reload elsewhere); stay on a page it has.
    page_ = std::clamp(page_, 0, std::max(pageCount - 1, 0));

    count_->setText(list.isEmpty() ? QString() : QString::number(list.size()));
    count_->setVisible(!list.isEmpty());

    // Events already at hand stay visible during a reload. The spinner appears only when there is
    // nothing to list, and the empty state only once no reload is running. A search without a
    // match counts as an empty list too.
    scroll_->setVisible(!list.isEmpty());
    loadingView_->setVisible(list.isEmpty() && isLoading());
    emptyView_->setVisible(list.isEmpty() && !isLoading());
    emptyView_->setTitle(QStringLiteral("No events found for %1").arg(season_));

    showCards(paging::pageSlice(list, page_), now);
    showPager(pageCount, list.size());
}

void EventsTab::fillSeasons()
{
    const QList<int> seasons = offeredSeasons(currentYear());
    // The box is refilled only when the offered years differ, because clearing it loses the
    // current choice. The entries keep the order of seasons_, which lets chooseSeason() use the
    // box's index for the list.
    if (seasons != seasons_) {
        seasons_ = seasons;
        const QSignalBlocker block(seasonBox_);
        seasonBox_->clear();
        for (const int year : seasons_)
            seasonBox_->addItem(QString::number(year), year);
    }
    // season_ decides what the box shows, also after a refill. With seasons {2025, 2024} and
    // season_ 2024 the index becomes 1; a season no longer offered gives -1, which shows no
    // choice.
    if (seasonBox_->currentIndex() != seasons_.indexOf(season_)) {
        const QSignalBlocker block(seasonBox_);
        seasonBox_->setCurrentIndex(int(seasons_.indexOf(season_)));
    }
}

void EventsTab::showCards(const QList<EventData> &pageEvents, const DateTime &now)
{
    const std::optional<QString> selectedCode = controller_->selectedEventCode();
    // A card stays while its event stays on the page, so a preview it opened can still tell
    // whether it is there when a selection ends.
    QList<QPointer<EventCard>> spare = cards_;
    QList<QPointer<EventCard>> shown;
    for (const EventData &event : pageEvents) {
        EventCard *card = nullptr;
        // Cards are matched by event code, and a match is taken out of `spare` so that it is used
        // only once. What remains afterwards belongs to events that left the page and is discarded
        // below. A card destroyed meanwhile is null here and is passed over.
        for (qsizetype i = 0; i < spare.size(); ++i) {
            if (spare.at(i) && spare.at(i)->event().eventCode == event.eventCode) {
                card = spare.takeAt(i);
                break;
            }
        }
        if (!card) {
            card = new EventCard(cardColumn_->parentWidget());
            // The connection ends when the card is destroyed, so the captured pointer is valid
            // whenever the click arrives.
            connect(card, &EventCard::clicked, this, [this, card] { openPreview(card); });
        }
        // With no team event the optional is empty and equals no code, so no card is marked as
        // selected.
        card->setEvent(event, selectedCode == event.eventCode, isEventLive(event, now));
        shown.append(card);
    }
    for (const QPointer<EventCard> &card : spare)
        discard(card);
    // Kept cards may have changed places after a sort. Taking them out first and inserting them
    // again by index gives the page's order, ahead of the stretch.
    for (const QPointer<EventCard> &card : shown)
        cardColumn_->removeWidget(card);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        cardColumn_->insertWidget(int(i), shown.at(i));
        // A widget made after its parent was shown starts out hidden.
        shown.at(i)->show();
    }
    cards_ = shown;
    // Cards made now would come last in the Tab order, after the pager below them.
    keepTabOrder(cardColumn_->parentWidget());

    // This flag works once: a new season, sort, query or page sets it, while a rebuild caused by a
    // change in the controller leaves the scroll position alone.
    if (scrollToTop_) {
        scroll_->verticalScrollBar()->setValue(0);
        scrollToTop_ = false;
    }
}

void EventsTab::showPager(int pageCount, qsizetype total)
{
    QPointer<EventsTab> self(this);
    // The qualified name is needed, as the member function of the same name hides the free one.
    // The callback holds a QPointer, so a page chosen after the tab is gone does nothing.
    quorvel::showPager(pager_, pagerHolder_, this, page_, pageCount, total, [self](int page) {
        if (self)
            self->setPage(page);
    });
}

void EventsTab::updateRefreshButton()
{
    const bool loading = isLoading();
    refreshButton_->setEnabled(!loading);
    // The icon is removed during a reload because the spinner lies on top of the button and would
    // be drawn over it.
    refreshButton_->setIcon(loading ? QIcon() : Icons::icon(QStringLiteral("refresh"), scheme().onSurfaceVariant));
    refreshSpinner_->setVisible(loading);
}

void EventsTab::chooseSeason(int index)
{
    if (index < 0 || index >= seasons_.size())
        return;
    season_ = seasons_.at(index);
    page_ = 0;
    scrollToTop_ = true;
    // First shows what the controller already holds for the season, or an empty list, and only
    // then asks for a reload, so the old season's cards do not stay up during the wait.
    rebuild();
    refresh();
}

void EventsTab::chooseSort(EventSort sort)
{
    sort_ = sort;
    page_ = 0;
    scrollToTop_ = true;
    sortChip_->setText(eventSortChipLabel(sort));
    // The marks are set from the stored sort rather than left to the click, so menu, chip and list
    // agree.
    for (QAction *action : sortMenu_->actions())
        action->setChecked(action->data().toInt() == int(sort));
    rebuild();
}

// Closing the row also ends the search. If the field is empty already, clear() changes nothing and
// emits no signal, so the page and the scroll position stay as they are.
void EventsTab::toggleSearch()
{
    searchVisible_ = !searchVisible_;
    searchRow_->setVisible(searchVisible_);
    searchToggle_->setIcon(Icons::icon(searchVisible_ ? QStringLiteral("search_off") : QStringLiteral("search"),
                                       scheme().onSurfaceVariant));
    if (searchVisible_)
        searchField_->setFocus(Qt::OtherFocusReason);
    else
        searchField_->clear(); // resets the query and the page through textChanged
}

void EventsTab::queryEdited(const QString &text)
{
    // The query is kept in lower case: "Houston" is held as "houston", while the field goes on
    // showing what was typed.
    query_ = text.toLower();
    page_ = 0;
    scrollToTop_ = true;
    clearSearch_->setVisible(!query_.isEmpty());
    rebuild();
}

void EventsTab::setPage(int page)
{
    // No range check is needed here, since rebuild() clamps the page to those the list has.
    page_ = page;
    scrollToTop_ = true;
    rebuild();
}

void EventsTab::openPreview(EventCard *card)
{
    // The task returned is not kept: the coroutine runs at once up to its first wait and continues
    // by itself. It works on its own copy of the event, so a later setEvent() on the card does not
    // change an open preview.
    showEventPreview(QPointer<QWidget>(card), card->event(), controller_, tasks_, chat_, onSwitchTab_);
}

} // namespace quorvel
