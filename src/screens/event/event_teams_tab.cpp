/*
 * Lists the selected event's teams, filtered by the search text and cut into pages. The search
 * field, the pager and a reload each change one piece of state (query_, page_ or reloads_) and
 * then call rebuild, which works out everything shown from that state and the controller's team
 * list. The controller's changes lead to rebuild as well. Rebuild passes the current page to
 * showTeams, which makes new cards only if the teams differ, and then updates the pager. A stacked
 * layout swaps all of this for a placeholder while no event is selected.
 */
#include "screens/event/event_teams_tab.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "logic/event_team_list.h"
#include "logic/paging.h"
#include "screens/event/event_page_parts.h"
#include "screens/event/event_teams_detail.h"
#include "widgets/kit/progress_indicators.h"
#include "services/chat_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

EventTeamsTab::EventTeamsTab(AppScope &scope, std::function<void()> onGoToEvents, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , navigator_(&scope.navigator())
    , chat_(&scope.services().chat)
    , onGoToEvents_(std::move(onGoToEvents))
{
    setObjectName(QStringLiteral("eventTeamsTab"));
    const ColorScheme &scheme = AppTheme::current().scheme;
    stack_ = new QStackedLayout(this);

    noEvent_ = new NoEventSelected(
        [this] {
            if (onGoToEvents_)
                onGoToEvents_();
        },
        this);
    stack_->addWidget(noEvent_);

    content_ = new QWidget(this);
    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 4);
    top->setSpacing(8);
    search_ = new QLineEdit(content_);
    search_->setObjectName(QStringLiteral("teamSearchField"));
    search_->setPlaceholderText(QStringLiteral("Search teams..."));
    search_->addAction(Icons::icon(QStringLiteral("search"), scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    clearSearch_ =
        search_->addAction(Icons::icon(QStringLiteral("clear"), scheme.onSurfaceVariant), QLineEdit::TrailingPosition);
    clearSearch_->setObjectName(QStringLiteral("teamSearchClear"));
    clearSearch_->setToolTip(QStringLiteral("Clear search"));
    clearSearch_->setVisible(false);
    // Clearing the field emits textChanged, so the button needs no code of its own:
    // onSearchChanged resets the query and the page and hides the button again.
    connect(clearSearch_, &QAction::triggered, search_, &QLineEdit::clear);
    connect(search_, &QLineEdit::textChanged, this, &EventTeamsTab::onSearchChanged);
    top->addWidget(search_, 1);

    spinner_ = new ProgressSpinner(18, content_);
    spinner_->setObjectName(QStringLiteral("teamsLoading"));
    spinner_->setVisible(false);
    top->addWidget(spinner_);
    countChip_ = new Chip(QString(), QString(), content_);
    countChip_->setObjectName(QStringLiteral("teamCountChip"));
    countChip_->setSelectable(false);
    countChip_->setFocusPolicy(Qt::NoFocus);
    countChip_->setCursor(Qt::ArrowCursor);
    top->addWidget(countChip_);
    // The desktop's stand-in for pulling the list down.
    reload_ = new QToolButton(content_);
    reload_->setObjectName(QStringLiteral("teamsReload"));
    reload_->setIcon(Icons::icon(QStringLiteral("refresh"), scheme.onSurfaceVariant));
    reload_->setToolTip(QStringLiteral("Reload teams"));
    reload_->setAutoRaise(true);
    connect(reload_, &QToolButton::clicked, this, [this] { refreshTeams(); });
    top->addWidget(reload_);
    layout->addLayout(top);

    scroll_ = new QScrollArea(content_);
    scroll_->setObjectName(QStringLiteral("teamList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listBody = new QWidget(scroll_);
    cards_ = new QVBoxLayout(listBody);
    cards_->setContentsMargins(0, 4, 0, 8);
    cards_->setSpacing(2);
    // The stretch keeps a short list at the top. It has to remain the last item, because showTeams
    // removes cards until one item is left and inserts new ones in front of it.
    cards_->addStretch(1);
    scroll_->setWidget(listBody);
    layout->addWidget(scroll_, 1);

    empty_ = new QWidget(content_);
    empty_->setObjectName(QStringLiteral("teamsEmpty"));
    auto *emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto *emptyIcon = new QLabel(empty_);
    emptyIcon->setPixmap(Icons::pixmap(QStringLiteral("groups"), 56, scheme.onSurfaceVariant));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    emptyText_ = styledLabel(QString(), TextStyle::body, QFont::Normal, scheme.onSurfaceVariant, empty_);
    emptyText_->setObjectName(QStringLiteral("teamsEmptyText"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText_);
    emptyLayout->addStretch(1);
    layout->addWidget(empty_, 1);

    pagerHolder_ = new QVBoxLayout;
    pagerHolder_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pagerHolder_);
    stack_->addWidget(content_);

    connect(controller_, &AppController::changed, this, &EventTeamsTab::rebuild);
    rebuild();
    // The first reload waits for the next turn of the event loop, after the constructor has
    // returned. Since the tab is the timer's context, the call is dropped if the tab is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        if (controller_ && controller_->selectedEventCode())
            refreshTeams();
    });
}

EventTeamsTab::~EventTeamsTab() = default;

QCoro::Task<void> EventTeamsTab::refreshTeams()
{
    // The tab can be destroyed while the reload is awaited, so members may be touched afterwards
    // only once `self` has been checked.
    QPointer<EventTeamsTab> self(this);
    QPointer<AppController> controller = controller_;
    // Left before the count goes up, as nothing would bring it down again.
    if (!controller)
        co_return;
    // A count and not a flag, because the reload button stays usable during a reload. With two
    // running, the first to end takes it from 2 to 1 and the spinner stays until the second ends.
    ++reloads_;
    // Shows the spinner and hides the count before the wait begins.
    rebuild();
    co_await controller->refreshTeams(controller->sessionWork());
    if (!self)
        co_return;
    --reloads_;
    // The list returns to its first page after a reload, whatever page was open when it began.
    page_ = 0;
    // A failed reload does not notify, so the tab brings itself up to date.
    rebuild();
}

void EventTeamsTab::onSearchChanged(const QString &text)
{
    // Kept in lower case for the filter, while the field goes on showing the text as typed.
    query_ = text.toLower();
    // A page number of the old result means nothing in the new one.
    page_ = 0;
    clearSearch_->setVisible(!text.isEmpty());
    rebuild();
}

void EventTeamsTab::setPage(int page)
{
    // Not checked here, since rebuild brings the page into range before using it.
    page_ = page;
    rebuild();
}

void EventTeamsTab::rebuild()
{
    if (!controller_)
        return;
    // Returns before the list is touched: the query, the page and the cards stay as they were
    // behind the placeholder.
    if (!controller_->selectedEventCode()) {
        stack_->setCurrentWidget(noEvent_);
        return;
    }
    stack_->setCurrentWidget(content_);

    const QList<EventTeam> teams = eventteams::filteredTeams(controller_->eventTeams(), query_);
    const bool loading = reloads_ > 0;
    spinner_->setVisible(loading);
    countChip_->setVisible(!loading);
    // Counts the teams that match the search on all pages together, not the cards on screen: 57
    // matches read "57 teams" although a page holds fewer.
    countChip_->setText(QStringLiteral("%1 teams").arg(teams.size()));

    // If 57 teams at 20 a page shrink to 40, the count falls from 3 to 2 and an open page 2
    // becomes page 1. With no pages the upper bound would be -1, below the lower one, which
    // std::clamp does not allow; the max keeps it at 0.
    const int pages = paging::pageCount(teams.size());
    // A list that shrank under the tab keeps it on its last page.
    page_ = std::clamp(page_, 0, std::max(pages - 1, 0));
    showTeams(paging::pageSlice(teams, page_));
    emptyText_->setText(query_.isEmpty() ? QStringLiteral("No teams loaded")
                                         : QStringLiteral("No teams match your search"));

    // The pager keeps the callback from the call that made it, so the callback holds nothing but a
    // guarded pointer to the tab and takes the page as its argument.
    showPager(pager_, pagerHolder_, content_, page_, pages, teams.size(),
              [self = QPointer<EventTeamsTab>(this)](int page) {
                  if (self)
                      self->setPage(page);
              });
}

void EventTeamsTab::showTeams(const QList<EventTeam> &teams)
{
    // Set before the comparison below. On the first call with no teams, both lists are empty and
    // therefore equal, and an early return would leave the empty text out of step with the list.
    scroll_->setVisible(!teams.isEmpty());
    empty_->setVisible(teams.isEmpty());
    // Many controller changes do not concern the teams. Keeping the cards then also keeps the
    // scroll position, the focus and the card that an open sheet refers to.
    if (shownTeams_ == teams)
        return;
    shownTeams_ = teams;
    // Stops at one item, which is the stretch at the end.
    while (cards_->count() > 1) {
        QLayoutItem *item = cards_->takeAt(0);
        if (QWidget *card = item->widget()) {
            // Hidden at once because deletion waits for the event loop, and the old card would
            // otherwise stay visible without a place in the layout.
            card->hide();
            card->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting it does not delete the card, which
        // is dealt with above.
        delete item;
    }
    for (qsizetype i = 0; i < teams.size(); ++i) {
        auto *card = new EventTeamCard(teams.at(i), scroll_->widget());
        // The card itself is the sheet's context, and the team is read from it at the click. The
        // tab is the connection's receiver, so the guarded members are tested at that moment.
        connect(card, &EventTeamCard::clicked, this, [this, card] {
            if (navigator_ && chat_)
                showTeamDetail(card, card->team(), *navigator_, *chat_);
        });
        // Index i puts the card after those already inserted and before the stretch.
        cards_->insertWidget(int(i), card);
    }
    // Cards made now would come last in the Tab order, after the pager below them.
    keepTabOrder(scroll_->widget());
    // Reached only when the teams have changed, so a new page or search result starts at the top
    // while an unrelated update does not move the list.
    scroll_->verticalScrollBar()->setValue(0);
}

} // namespace quorvel
