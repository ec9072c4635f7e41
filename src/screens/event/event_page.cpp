/*
 * Keeps one selected index and brings the screen into line with it. A click on the bar, a callback
 * from a sub-tab and a request from the navigator all end in showSubTab, which stores the index
 * and calls rebuild. Rebuild also runs on the controller's changes, so it has to be cheap when
 * nothing it shows has changed. tabIndex_ is the sub-tab wanted, while viewIndex_ is the one view_
 * was made for, and a view is replaced when the two differ.
 */
#include "screens/event/event_page.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "screens/event/event_events_tab.h"
#include "screens/event/event_matches_tab.h"
#include "screens/event/event_teams_tab.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tab_strip.h"

#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

EventPage::EventPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(scope)
    , controller_(&scope.controller())
    , navigator_(&scope.navigator())
{
    setObjectName(QStringLiteral("eventPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    noTeam_ = new QLabel(QStringLiteral("Join or create a team first."), this);
    noTeam_->setObjectName(QStringLiteral("eventNoTeam"));
    noTeam_->setAlignment(Qt::AlignCenter);
    layout->addWidget(noTeam_, 1);

    tabCard_ = new Card(this);
    tabCard_->body()->setContentsMargins(4, 0, 4, 0);
    tabBar_ = new TabStrip(tabCard_);
    tabBar_->setObjectName(QStringLiteral("eventTabBar"));
    tabBar_->setExpanding(true);
    tabBar_->setDrawBase(false);
    const QColor muted = AppTheme::current().scheme.onSurfaceVariant;
    const QColor primary = AppTheme::current().scheme.primary;
    tabBar_->addTab(Icons::icon(QStringLiteral("event"), muted, primary), QStringLiteral("Events"));
    tabBar_->addTab(Icons::icon(QStringLiteral("groups"), muted, primary), QStringLiteral("Teams"));
    tabBar_->addTab(Icons::icon(QStringLiteral("score"), muted, primary), QStringLiteral("Matches"));
    tabCard_->body()->addWidget(tabBar_);
    layout->addWidget(tabCard_);

    viewHolder_ = new QVBoxLayout;
    viewHolder_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(viewHolder_, 1);

    // Connected after the tabs are added, because a tab bar reports its first tab as current while
    // it is being filled, and viewHolder_ does not exist at that point. An index of -1 means that
    // the bar has no current tab.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            showSubTab(index);
    });
    connect(navigator_, &Navigator::eventMatchesRequested, this, &EventPage::takePendingRequest);
    connect(controller_, &AppController::changed, this, &EventPage::rebuild);

    // A request made while the page was not on screen applies after the first frame.
    if (navigator_->eventSubTabRequest())
        QTimer::singleShot(0, this, &EventPage::takePendingRequest);
    rebuild();
}

EventPage::~EventPage() = default;

void EventPage::showSubTab(int index)
{
    // An index outside 0 to 2 leaves the page as it is, so makeView's default case stands for the
    // Events tab alone.
    if (index < eventsTab || index > matchesTab)
        return;
    tabIndex_ = index;
    rebuild();
}

void EventPage::takePendingRequest()
{
    if (!navigator_)
        return;
    if (const std::optional<int> request = navigator_->takeEventSubTabRequest())
        showSubTab(*request);
}

void EventPage::rebuild()
{
    const bool hasTeam = controller_ && controller_->currentTeam().has_value();
    noTeam_->setVisible(!hasTeam);
    tabCard_->setVisible(hasTeam);
    if (!hasTeam) {
        // Without a team no sub-tab exists; the selection is kept for when one does.
        dropView();
        return;
    }
    if (tabBar_->currentIndex() != tabIndex_) {
        // Without the blocker, moving the bar from 0 to a requested 2 would emit currentChanged
        // and run a second rebuild inside this one.
        const QSignalBlocker block(tabBar_);
        tabBar_->setCurrentIndex(tabIndex_);
    }
    // A controller change that leaves the selection alone ends here, so the sub-tab keeps its own
    // state, such as a search text or a page number.
    if (view_ && viewIndex_ == tabIndex_)
        return;
    dropView();
    view_ = makeView(tabIndex_);
    viewIndex_ = tabIndex_;
    viewHolder_->addWidget(view_);
}

void EventPage::dropView()
{
    // Later, not now: the view may be the caller (a sub-tab moving the page from its own slot).
    if (view_) {
        viewHolder_->removeWidget(view_);
        view_->hide();
        view_->deleteLater();
    }
    // Cleared at once, since the widget lives on until the event loop deletes it and rebuild would
    // otherwise take it for the current view.
    view_ = nullptr;
    viewIndex_ = -1;
}

QWidget *EventPage::makeView(int index)
{
    // The callbacks hold a guarded pointer rather than a bare one, so a call after the page is
    // gone does nothing.
    auto goToEvents = [self = QPointer<EventPage>(this)] {
        if (self)
            self->showSubTab(eventsTab);
    };
    switch (index) {
    case teamsTab: return new EventTeamsTab(scope_, goToEvents, this);
    case matchesTab: return new EventMatchesTab(scope_, goToEvents, this);
    default:
        return new EventsTab(
            scope_,
            [self = QPointer<EventPage>(this)](int tab) {
                if (self)
                    self->showSubTab(tab);
            },
            this);
    }
}

} // namespace quorvel
