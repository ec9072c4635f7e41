/*
 * Shows the selected event's matches of one tournament level, page by page, or a placeholder when
 * no event is selected. The level, the page and the busy flags are the state; changes to them end
 * in rebuild(), which updates the lasting header and replaces the body with a list, a spinner or
 * an empty state. Controller notifications reach it through a queued call, so a burst costs one
 * rebuild. Fetching runs in a coroutine that may overlap with a later one, and a generation number
 * decides which result counts. Taps on cards open sheets, whose callbacks lead on to the robot
 * picker and then to the scouting form.
 */
#include "screens/event/event_matches_tab.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/match_time.h"
#include "logic/paging.h"
#include "screens/event/event_matches_cards.h"
#include "screens/event/event_matches_sheets.h"
#include "screens/event/event_page_parts.h"
#include "widgets/kit/progress_indicators.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// One entry of the level box: `label` is what the member reads, `value` is stored as item data,
// kept in tournamentLevel_ and passed to the controller. The value also appears in messages, as in
// "No playoff matches found".
struct LevelChoice {
    const char *label;
    const char *value;
};
constexpr LevelChoice kLevels[] = {
    {"Practice", "practice"}, {"Qualification", "qualification"}, {"Playoff", "playoff"}};

} // namespace

// The order matters: the header widgets and bodyHolder_ must exist before the first rebuild(),
// which writes to them without testing for null.
EventMatchesTab::EventMatchesTab(AppScope &scope, std::function<void()> onGoToEvents, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , navigator_(&scope.navigator())
    , tasks_(&scope.services().loadingTasks)
    , onGoToEvents_(std::move(onGoToEvents))
{
    setObjectName(QStringLiteral("eventMatchesTab"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    noEvent_ = new NoEventSelected(
        [this] {
            if (onGoToEvents_)
                onGoToEvents_();
        },
        this);
    stack_->addWidget(noEvent_);

    main_ = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(main_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    buildHeader(main_, mainLayout);
    // An own layout for the part that changes: the body sits at index 0 with the pager after it,
    // while the header above stays untouched.
    bodyHolder_ = new QVBoxLayout;
    bodyHolder_->setContentsMargins(0, 0, 0, 0);
    bodyHolder_->setSpacing(0);
    mainLayout->addLayout(bodyHolder_, 1);
    stack_->addWidget(main_);

    // Attaching takes the counter as it stands, so it resets nothing.
    lastNavSeq_ = navigator_->eventMatchesNavSeq();
    connect(navigator_, &Navigator::eventMatchesRequested, this, &EventMatchesTab::onNavRequest);
    connect(controller_, &AppController::changed, this, &EventMatchesTab::scheduleRebuild);

    // Called directly rather than queued, so the tab has its content as soon as it is constructed.
    rebuild();
    // Once drawn, the tab loads the first level's matches of the selected event.
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer fires, not at construction, so an event selected or cleared in
        // between is respected. With no event there is nothing to fetch.
        if (controller_ && controller_->selectedEventCode())
            startRefresh();
    });
}

EventMatchesTab::~EventMatchesTab() = default;

// Runs once. The widgets made here are kept for the tab's life, and rebuildHeader() only changes
// their text and state, so an open level box or a focused button survives a rebuild.
void EventMatchesTab::buildHeader(QWidget *parent, QVBoxLayout *layout)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("matchesHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 4);
    row->setSpacing(8);

    level_ = new DropDown(header);
    level_->setObjectName(QStringLiteral("matchLevel"));
    for (const LevelChoice &choice : kLevels)
        level_->addItem(QString::fromLatin1(choice.label), QString::fromLatin1(choice.value));
    level_->setCurrentIndex(level_->findData(tournamentLevel_));
    // `activated` is sent for the member's own choices, not for setCurrentIndex(), so preselecting
    // the level above starts no fetch. It is also sent when the current entry is picked again,
    // which onLevelChosen() ignores.
    connect(level_, &QComboBox::activated, this, &EventMatchesTab::onLevelChosen);
    row->addWidget(level_);

    count_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, AppTheme::current().scheme.onSurfaceVariant,
                         header);
    count_->setObjectName(QStringLiteral("matchCount"));
    row->addWidget(count_);
    row->addStretch(1);

    refresh_ = new BusyToolButton(QStringLiteral("refresh"), QStringLiteral("Refresh matches"), QColor(), header);
    refresh_->setObjectName(QStringLiteral("refreshMatchesButton"));
    connect(refresh_, &QToolButton::clicked, this, &EventMatchesTab::startRefresh);
    row->addWidget(refresh_);

    check_ = new BusyToolButton(QStringLiteral("fact_check"), QStringLiteral("Check all reports for corrections"),
                                QColor(), header);
    check_->setObjectName(QStringLiteral("checkCorrectionsButton"));
    connect(check_, &QToolButton::clicked, this, &EventMatchesTab::checkReportCorrections);
    row->addWidget(check_);

    addAll_ =
        new BusyToolButton(QStringLiteral("playlist_add"), QStringLiteral("Add all missing reports"), QColor(), header);
    addAll_->setObjectName(QStringLiteral("addAllMissingButton"));
    connect(addAll_, &QToolButton::clicked, this, [this] { addAllMissing(this, controller_); });
    row->addWidget(addAll_);

    layout->addWidget(header);
}

void EventMatchesTab::onNavRequest()
{
    // An unchanged counter means this request was already taken into account, so the reader's page
    // is left alone.
    if (!navigator_ || navigator_->eventMatchesNavSeq() == lastNavSeq_)
        return;
    // The dashboard opened the tab anew: back to the first page; the level and list stay.
    lastNavSeq_ = navigator_->eventMatchesNavSeq();
    page_ = 0;
    rebuild();
}

// Collapses a burst of change signals: the first one queues a rebuild and the rest return early
// until it has run. Three signals in one turn of the event loop give one rebuild.
void EventMatchesTab::scheduleRebuild()
{
    if (rebuildQueued_)
        return;
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(this, &EventMatchesTab::rebuild, Qt::QueuedConnection);
}

void EventMatchesTab::rebuild()
{
    // Cleared before any work, so a change arriving during the rebuild queues another one.
    // Clearing it at the end would lose that change. A direct call while one is queued does no
    // harm; the queued one just rebuilds again.
    rebuildQueued_ = false;
    if (!controller_)
        return;
    const bool hasEvent = controller_->selectedEventCode().has_value();
    stack_->setCurrentWidget(hasEvent ? main_ : noEvent_);
    // Header and body keep their old content while the placeholder covers them. They are brought
    // up to date by the next rebuild that finds an event.
    if (!hasEvent)
        return;
    rebuildHeader();
    rebuildBody();
}

void EventMatchesTab::rebuildHeader()
{
    // The total covers the whole level, not just the page on show.
    count_->setText(QString::number(controller_->eventMatchesOfLevel(tournamentLevel_).size())
                    + QStringLiteral(" matches"));
    refresh_->setEnabled(!isLoading());
    refresh_->setBusy(isLoading());
    // Fetching, checking and adding in bulk lock the buttons in different ways: a fetch disables
    // all three, while a check or a bulk fill disables only its own button here.
    check_->setEnabled(!isLoading() && !checking_);
    check_->setBusy(checking_);
    // Its progress shows as a task in the title bar, so the button keeps its icon.
    addAll_->setEnabled(!isLoading() && !addingAll_);
}

void EventMatchesTab::rebuildBody()
{
    ++rebuilds_;
    // The sections depend on the reports only through which played matches lack one: they are
    // sorted out again only when the reports, the matches or the team changed, not on every
    // notification (a season's reports would be walked each time).
    const QList<FrcMatch> matches = controller_->eventMatchesOfLevel(tournamentLevel_);
    // Without a current team the id is empty, which is a key of its own: joining or leaving a team
    // makes the comparison below fail and the list is sorted again.
    const std::optional<QString> teamId =
        controller_->currentTeam() ? std::optional(controller_->currentTeam()->id) : std::nullopt;
    const quint64 revision = controller_->reportsRevision();
    // The matches are compared by value, so a fetch that brings the same ones keeps the sorted
    // list. The cards are still made anew each time, which lets a changed time zone show although
    // none of these keys changed.
    if (!listed_ || listed_->revision != revision || listed_->teamId != teamId || listed_->matches != matches)
        listed_ = Listed{revision, teamId, matches, buildMatchList(matches, controller_->scoutingReports(), teamId)};
    const QList<MatchListItem> &items = listed_->items;
    // The focus on a card comes back to the same place in the rebuilt list, not to the window's
    // first control; the pager is not rebuilt, so a focused step keeps the focus.
    const FocusSpot onList = FocusSpot::lift(body_);
    // Keep the reader's place when the same page is rebuilt.
    int scroll = 0;
    if (body_) {
        // The body remembers the page it was drawn for. Going from page 2 to page 3 finds 2 on the
        // old body, so the new list starts at the top; the same page keeps its offset. Spinner and
        // empty state hold no "matchList" and give 0.
        if (auto *area = body_->findChild<QScrollArea *>(QStringLiteral("matchList"));
            area && body_->property("page") == page_)
            scroll = area->verticalScrollBar()->value();
        // Later, not now: the rebuild may come from a click on a card of the old list.
        bodyHolder_->removeWidget(body_);
        // Deletion waits for the event loop, so the old body must be hidden now or it would show
        // together with its replacement.
        body_->hide();
        body_->deleteLater();
        body_ = nullptr;
    }

    // Pages count matches; the section headers come on top.
    const int listed = matchCount(items);
    if (!items.isEmpty()) {
        body_ = makeList(matchListPage(items, page_));
        body_->setProperty("page", page_);
        // Index 0 keeps the body above the pager, which stays in this layout across rebuilds.
        bodyHolder_->insertWidget(0, body_, 1);
        auto *area = body_->findChild<QScrollArea *>(QStringLiteral("matchList"));
        // A scroll bar clamps its value to its range, and the range follows the size of the
        // content. Without sizing the list first, the range would still be too short and the saved
        // offset would be lost.
        area->widget()->adjustSize();
        area->verticalScrollBar()->setValue(scroll);
    } else if (isLoading()) {
        body_ = new QWidget(main_);
        body_->setObjectName(QStringLiteral("matchesLoading"));
        auto *layout = new QVBoxLayout(body_);
        layout->addWidget(new ProgressSpinner(32, body_), 0, Qt::AlignCenter);
        bodyHolder_->insertWidget(0, body_, 1);
    } else {
        body_ = makeEmptyState();
        bodyHolder_->insertWidget(0, body_, 1);
    }
    // Shown now rather than on the next turn of the event loop, so the tab never shows a gap.
    body_->show();
    // Made after the window, it would come last in its Tab order, after whatever was made since.
    keepTabOrder(body_);
    onList.restoreIn(body_);
    showPager(pagination_, bodyHolder_, main_, page_, paging::pageCount(listed), listed,
              [self = QPointer(this)](int page) {
                  if (self)
                      self->setPage(page);
              });
}

// Turns one page of items into a scrollable column. Card callbacks hold the match by value and the
// tab through a QPointer, because a sheet opened from a card can outlast that card and even the
// tab.
QWidget *EventMatchesTab::makeList(const QList<MatchListItem> &items)
{
    auto *holder = new QWidget(main_);
    holder->setObjectName(QStringLiteral("matchListHolder"));
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(holder);
    area->setObjectName(QStringLiteral("matchList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    holderLayout->addWidget(area);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("matchListContent"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    const std::optional<int> tz = controller_->timeZoneOffset();
    const QPointer<EventMatchesTab> self(this);
    for (const MatchListItem &item : items) {
        if (item.isHeader) {
            layout->addWidget(new SectionHeader(item.title, item.count, item.icon, list));
            continue;
        }
        const FrcMatch match = item.match;
        if (item.kind == MatchKind::completed) {
            // Stays empty for a match that needs no scouting, which tells the card there is
            // nothing to add.
            std::function<void()> onAddMissing;
            if (item.needsScouting) {
                onAddMissing = [self, match] {
                    if (self)
                        addMissingForMatch(self, self->controller_, match);
                };
            }
            auto *card = new CompletedMatchCard(
                match,
                [self, match] {
                    if (self)
                        self->onCompletedTap(match);
                },
                onAddMissing, fillingKeys_.contains(match.matchKey), list);
            // The bulk fill covers this match too: one fill per match at a time.
            if (addingAll_ && card->addMissingButton())
                card->addMissingButton()->setEnabled(false);
            layout->addWidget(card);
        } else {
            // The card gets finished text, so a missing time becomes "TBD" here. The sheets take
            // an optional from timeTextOf() instead and choose their own wording.
            const QString time = match.scheduledTime ? fmtMatchTime(*match.scheduledTime, tz) : QStringLiteral("TBD");
            layout->addWidget(new UpcomingMatchCard(
                match, time,
                [self, match] {
                    if (self)
                        self->onUpcomingTap(match);
                },
                list));
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its cards
    // apart.
    layout->addStretch(1);
    // The list was made without a parent; the scroll area takes ownership here. Its layout has to
    // be in place before this call.
    area->setWidget(list);
    return holder;
}

QWidget *EventMatchesTab::makeEmptyState()
{
    const QColor muted = AppTheme::current().scheme.onSurfaceVariant;
    auto *empty = new QWidget(main_);
    empty->setObjectName(QStringLiteral("matchesEmpty"));
    auto *layout = new QVBoxLayout(empty);
    layout->setSpacing(12);
    // One share of spare height above and two below place the block above the middle: of 300 spare
    // pixels, 100 go above and 200 below.
    layout->addStretch(1);
    auto *icon = new QLabel(empty);
    QColor faded = muted;
    // Only this copy is made translucent; the text below keeps the full muted colour.
    faded.setAlphaF(0.4f);
    icon->setPixmap(Icons::pixmap(QStringLiteral("score"), 64, faded));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *text = styledLabel(QStringLiteral("No ") + tournamentLevel_ + QStringLiteral(" matches found"),
                             TextStyle::body, QFont::Normal, muted, empty);
    text->setObjectName(QStringLiteral("matchesEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    QPushButton *refresh = makeButton(QStringLiteral("Refresh"), ButtonVariant::outlined, empty);
    refresh->setObjectName(QStringLiteral("emptyRefreshButton"));
    refresh->setIcon(Icons::icon(QStringLiteral("refresh"), AppTheme::current().scheme.primary));
    connect(refresh, &QPushButton::clicked, this, &EventMatchesTab::startRefresh);
    layout->addWidget(refresh, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return empty;
}

// Called by the pager. No fetch is needed, since the sorted list already holds every page.
void EventMatchesTab::setPage(int page)
{
    page_ = page;
    rebuild();
}

void EventMatchesTab::onLevelChosen(int index)
{
    const QString level = level_->itemData(index).toString();
    if (level == tournamentLevel_)
        return;
    tournamentLevel_ = level;
    page_ = 0;
    // The refresh rebuilds before it first waits, so the new level's known matches, or the
    // spinner, appear at once and not only when the fetch ends.
    startRefresh();
}

void EventMatchesTab::startRefresh() { refreshMatches(this); }

// The tab is passed as a guarded pointer held by the coroutine, since it may be destroyed while
// the fetch is waiting; after the wait it must be tested before use. Fetches may overlap. If
// Practice starts as generation 1 and Playoff as 2, loading_ is 2; when Practice ends, loading_
// drops to 1 and 1 differs from 2, so the page is left alone. Playoff's end brings loading_ to 0
// and resets the page.
QCoro::Task<void> EventMatchesTab::refreshMatches(QPointer<EventMatchesTab> self)
{
    if (!self || !self->controller_)
        co_return;
    QPointer<AppController> controller = self->controller_;
    // Copied, because tournamentLevel_ may change during the wait and the message at the end must
    // name the level this call asked for.
    const QString level = self->tournamentLevel_;
    const quint64 generation = ++self->generation_;
    ++self->loading_;
    self->rebuild();
    bool fetched = false;
    // Exceptions stop here so that the decrement of loading_ below is still reached. Otherwise the
    // tab would stay busy for good. `fetched` remains false, so a failure by exception is reported
    // like any other.
    try {
        fetched = co_await controller->refreshMatches(controller->sessionWork(), level);
    } catch (...) {
        // A list that could not be stored stays as it was; the tab only stops waiting.
        qCWarning(lcApp).noquote() << QStringLiteral("Matches refresh failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
    if (!self)
        co_return;
    --self->loading_;
    if (generation != self->generation_) {
        // A later choice is on its way; this one's end only stops the waiting it started.
        self->rebuild();
        co_return;
    }
    self->page_ = 0;
    self->rebuild();
    // A failed fetch is announced only when the level has nothing to show; matches from an earlier
    // load stay on screen without a message.
    if (!fetched && controller && controller->eventMatchesOfLevel(level).isEmpty())
        self->showMessage(QStringLiteral("Could not load ") + level + QStringLiteral(" matches"));
}

// Empty when the match has no time or the controller is gone; each sheet decides what to show
// then.
std::optional<QString> EventMatchesTab::timeTextOf(const FrcMatch &match) const
{
    if (!match.scheduledTime || !controller_)
        return std::nullopt;
    return fmtMatchTime(*match.scheduledTime, controller_->timeZoneOffset());
}

void EventMatchesTab::showMessage(const QString &text)
{
    // When there is no host to show it, the message is dropped.
    if (SnackBarHost *host = SnackBarHost::ensure(this))
        host->show(text);
}

// Both callbacks run after the sheet has closed, by which time the tab may be gone, hence the
// guarded pointer. The bell leads to the reminder sheet, Scout Team to addMatchToReports().
void EventMatchesTab::onUpcomingTap(const FrcMatch &match)
{
    const QPointer<EventMatchesTab> self(this);
    openUpcomingMatchSheet(
        this, match, timeTextOf(match),
        [self, match] {
            if (self)
                self->showNotifySheet(match);
        },
        [self, match] {
            if (self)
                self->addMatchToReports(match);
        });
}

void EventMatchesTab::onCompletedTap(const FrcMatch &match)
{
    const QPointer<EventMatchesTab> self(this);
    openCompletedMatchSheet(this, match, timeTextOf(match), [self, match] {
        if (self)
            self->addMatchToReports(match);
    });
}

void EventMatchesTab::addMatchToReports(const FrcMatch &match)
{
    if (!controller_)
        return;
    // Asked before the picker opens, so a member without the permission gets the message at once
    // instead of after choosing a robot.
    if (!controller_->hasPermission(QStringLiteral("submit_match_report"))) {
        showMessage(QStringLiteral("No permission to submit reports"));
        return;
    }
    const QPointer<EventMatchesTab> self(this);
    openScoutTeamSheet(this, match, [self, match](qint64 team, const QString &alliance) {
        if (self)
            self->submitStub(match, team, alliance);
    });
}

// Nothing is submitted at this point: it asks the navigator for the scouting form, with team and
// match number as text. The alliance is used only in the message, in lower case, as in "Opened
// scouting form for Team 100 (red alliance)."
void EventMatchesTab::submitStub(const FrcMatch &match, qint64 teamNumber, const QString &alliance)
{
    if (!controller_)
        return;
    // The message goes with the request and is said by the scouting page once the form is open:
    // a form holding what the member typed asks first, and Keep Editing opens nothing.
    const QString message = QStringLiteral("Opened scouting form for Team ") + QString::number(teamNumber)
        + QStringLiteral(" (") + alliance.toLower() + QStringLiteral(" alliance).");
    if (navigator_)
        navigator_->navigateToScoutingForm(QString::number(teamNumber), QString::number(match.matchNumber), false,
                                           message);
}

void EventMatchesTab::showNotifySheet(const FrcMatch &match) { openReminderSheet(this, match, timeTextOf(match)); }

} // namespace quorvel
