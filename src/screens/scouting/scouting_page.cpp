/*
 * Builds the page's tab bar and pager and keeps them in step with the team, the event and the
 * navigator's requests. The controller's changed signal and both request signals lead to
 * rebuild(), which shows or hides the parts, then runs takeRequests() and buildForms(). That order
 * matters: takeRequests() sets reportsFirst_, which buildForms() uses up to decide whether the
 * forms can wait. When the page is destroyed, the forms' content goes to ScoutingDrafts.
 */
#include "screens/scouting/scouting_page.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "platform/timings.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/scouting_drafts.h"
#include "screens/scouting/scouting_reports_view.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tab_strip.h"
#include "widgets/kit/sliding_pager.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace quorvel {

ScoutingPage::ScoutingPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(scope)
    , controller_(&scope.controller())
    , navigator_(&scope.navigator())
    , drafts_(&ScoutingDrafts::of(scope))
{
    setObjectName(QStringLiteral("scoutingPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ColorScheme &scheme = AppTheme::current().scheme;

    noTeam_ = new QLabel(QStringLiteral("Please create or join a team first"), this);
    noTeam_->setObjectName(QStringLiteral("scoutingNoTeam"));
    noTeam_->setAlignment(Qt::AlignCenter);
    layout->addWidget(noTeam_, 1);

    noEvent_ = new QWidget(this);
    noEvent_->setObjectName(QStringLiteral("scoutingNoEvent"));
    auto *strip = new QHBoxLayout(noEvent_);
    strip->setContentsMargins(16, 8, 16, 8);
    auto *icon = new QLabel(noEvent_);
    icon->setPixmap(Icons::pixmap(QStringLiteral("warning"), 18, scheme.error));
    strip->addWidget(icon);
    QLabel *warning = styledLabel(QStringLiteral("No event selected — reports will not be linked to an event."),
                                  TextStyle::bodySmall, QFont::Medium, scheme.error, noEvent_);
    warning->setWordWrap(true);
    strip->addWidget(warning, 1);
    layout->addWidget(noEvent_);

    tabCard_ = new Card(this);
    tabCard_->body()->setContentsMargins(4, 0, 4, 0);
    tabBar_ = new TabStrip(tabCard_);
    tabBar_->setObjectName(QStringLiteral("scoutingTabBar"));
    tabBar_->setExpanding(true);
    tabBar_->setDrawBase(false);
    const QColor muted = scheme.onSurfaceVariant;
    tabBar_->addTab(Icons::icon(QStringLiteral("assignment"), muted, scheme.primary), QStringLiteral("Match"));
    tabBar_->addTab(Icons::icon(QStringLiteral("build"), muted, scheme.primary), QStringLiteral("Pit"));
    tabBar_->addTab(Icons::icon(QStringLiteral("list"), muted, scheme.primary), QStringLiteral("Reports"));
    tabCard_->body()->addWidget(tabBar_);
    layout->addWidget(tabCard_);

    pager_ = new SlidingPager(this);
    pager_->setObjectName(QStringLiteral("scoutingPager"));
    pager_->setDuration(int(Timings::current().subTabSlide.count()));
    // Empty pages hold the places, so that a pager index is a SubTab value from the start;
    // replacePage() later swaps in the real form or list.
    for (int i = matchTab; i <= reportsTab; ++i)
        pager_->addPage(new QWidget);
    pager_->setSwipeRange(matchTab, reportsTab);
    layout->addWidget(pager_, 1);

    // Connected after the tabs are added, since a tab bar makes its first tab current by itself
    // and reports it. Forms still put off are made before the slide begins, so that it does not
    // lead to an empty page.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index != reportsTab)
            buildPendingForms();
        if (index >= 0)
            pager_->animateTo(index);
    });
    // A swipe of the body moves the tab bar along.
    connect(pager_, &SlidingPager::currentChanged, this, [this](int index) {
        // Without the block the tab bar would report the new index and start a second slide to a
        // page the pager has already moved to.
        const QSignalBlocker block(tabBar_);
        tabBar_->setCurrentIndex(index);
    });
    connect(controller_, &AppController::changed, this, &ScoutingPage::rebuild);
    connect(controller_, &AppController::sessionReset, this, &ScoutingPage::forgetForms);
    connect(navigator_, &Navigator::scoutingFormRequested, this, &ScoutingPage::rebuild);
    connect(navigator_, &Navigator::scoutingSubTabRequested, this, &ScoutingPage::rebuild);
    rebuild();
}

ScoutingPage::~ScoutingPage()
{
    // The shell drops the page when another tab opens: what the forms hold waits for the return.
    keepForm(matchTab);
    keepForm(pitTab);
}

// Null while the slot is empty, as when the forms are still put off. Reports has no slot, so
// slots_ takes only matchTab or pitTab.
MatchScoutingForm *ScoutingPage::matchForm() const { return qobject_cast<MatchScoutingForm *>(slots_[matchTab].form); }
PitScoutingForm *ScoutingPage::pitForm() const { return qobject_cast<PitScoutingForm *>(slots_[pitTab].form); }

int ScoutingPage::currentSubTab() const { return tabBar_->currentIndex(); }

void ScoutingPage::showSubTab(int index)
{
    if (index < matchTab || index > reportsTab)
        return;
    if (index != reportsTab)
        buildPendingForms();
    tabBar_->setCurrentIndex(index);
    // Needed when the tab was current already: setCurrentIndex() then emits nothing, and the pager
    // would not be told.
    pager_->animateTo(index);
}

void ScoutingPage::switchLater(int index)
{
    // After the current frame, and only while the page is still there.
    QTimer::singleShot(0, this, [this, index] { showSubTab(index); });
}

void ScoutingPage::rebuild()
{
    const bool hasTeam = controller_ && controller_->currentTeam().has_value();
    noTeam_->setVisible(!hasTeam);
    tabCard_->setVisible(hasTeam);
    pager_->setVisible(hasTeam);
    noEvent_->setVisible(hasTeam && !controller_->selectedEventCode().has_value());
    if (!hasTeam)
        return; // requests wait for a team
    takeRequests();
    buildForms();
}

void ScoutingPage::takeRequests()
{
    if (!navigator_)
        return;
    if (const std::optional<int> subTab = navigator_->takePendingScoutingSubTab()) {
        switchLater(*subTab);
        reportsFirst_ = *subTab == reportsTab;
    }
    const auto &team = navigator_->pendingScoutTeamNumber();
    const auto &match = navigator_->pendingScoutMatchNumber();
    const bool isPit = navigator_->pendingScoutIsPit();
    const QString key = targetKey(team, match, isPit);
    // A target moves the page only once: rebuild() also runs on controller changes, and without
    // the stored key each would pull the member back to the form. Team 12 in match 3 gives
    // "12-3-false"; with neither number there is nothing to open, and the stored key is left
    // alone.
    if (key != lastTargetKey_ && (team || match)) {
        lastTargetKey_ = key;
        switchLater(isPit ? pitTab : matchTab);
    }
}

void ScoutingPage::formSubmitted(int tab)
{
    if (!navigator_)
        return;
    // Set just for the call below: a rebuild run from within it finds in placeForm() that this
    // form has emptied itself, and keeps it instead of making a new one.
    emptiedTab_ = tab;
    navigator_->clearPendingScoutingForm();
    emptiedTab_ = -1;
}

void ScoutingPage::buildForms()
{
    const QString teamId = controller_->currentTeam()->id;
    // One form in place is enough to rule out waiting. The exchange below resets reportsFirst_ in
    // either case, so it counts for one build only.
    const bool anyForm = slots_[matchTab].form || slots_[pitTab].form;
    // A notification while they wait (opening the page marks the reports seen) leaves them waiting.
    const bool formsLater = (std::exchange(reportsFirst_, false) || formsPending_) && !anyForm;
    // Another team than the forms were made for (not the first build of the page).
    const bool teamChanged = !teamId_.isEmpty() && teamId != teamId_;
    teamId_ = teamId;
    teamNumber_ = controller_->currentTeam()->teamNumber;
    if (formsLater) {
        // A timer, not a posted call: posted calls run before the window's next paint and input.
        if (!std::exchange(formsPending_, true))
            QTimer::singleShot(Timings::current().subTabSlide + std::chrono::milliseconds(20), this,
                               [this] { buildPendingForms(); });
    } else {
        const Target wanted = target();
        const std::optional<QString> event = controller_->selectedEventCode();
        // Both forms see the same target: a pit target for team 12 gives the identities "match--"
        // and "pit-12".
        placeForm(matchTab, wanted, event);
        placeForm(pitTab, wanted, event);
        sayFormOpened(wanted);
    }
    // The list is made for one team id, so it stays through other rebuilds and is replaced when
    // the team changes.
    if (!reportsView_ || teamChanged) {
        QWidget *view = makeScoutingReportsView(scope_, teamId);
        if (QWidget *old = pager_->replacePage(reportsTab, view))
            old->deleteLater();
        reportsView_ = view;
    }
}

void ScoutingPage::buildPendingForms()
{
    // Clearing the flag first lets buildForms() place the forms rather than put them off again,
    // and makes the timer's call do nothing when a tab change came before it.
    if (std::exchange(formsPending_, false) && controller_ && controller_->currentTeam())
        buildForms();
}

} // namespace quorvel
