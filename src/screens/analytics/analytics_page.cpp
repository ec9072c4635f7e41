#include "screens/analytics/analytics_page.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "logic/statistics_list.h"
#include "screens/analytics/compare_tab.h"
#include "screens/analytics/overview_tab.h"
#include "screens/analytics/teams_tab.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tab_strip.h"
#include "widgets/kit/sliding_pager.h"
#include "widgets/kit/tab_order.h"

#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

enum EmptyKind { notEmpty = 0, noTeam = 1, noData = 2 };

// The entries of one team, in list order; the list itself (shared, not copied) when all are.
template<typename Report>
QList<Report> reportsOfTeam(const QList<Report> &all, const QString &teamId)
{
    if (std::all_of(all.begin(), all.end(), [&teamId](const Report &r) { return r.teamId == teamId; }))
        return all;
    QList<Report> own;
    for (const Report &r : all)
        if (r.teamId == teamId)
            own.append(r);
    return own;
}

} // namespace

AnalyticsPage::AnalyticsPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(scope)
    , controller_(&scope.controller())
    , navigator_(&scope.navigator())
{
    setObjectName(QStringLiteral("analyticsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabs_ = new QWidget(this);
    auto *tabsLayout = new QVBoxLayout(tabs_);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(0);
    // One slot per tab; only the shown tab's slot holds the tab, the others stay empty.
    pager_ = new SlidingPager(tabs_);
    pager_->setObjectName(QStringLiteral("analyticsPager"));
    for (int i = overviewTab; i <= predictTab; ++i)
        pager_->addPage(new QWidget);
    pager_->setSwipeRange(overviewTab, predictTab);
    tabsLayout->addWidget(pager_, 1);
    connect(pager_, &SlidingPager::currentChanged, this, &AnalyticsPage::showTab);
    // The kept Teams tab goes back to the top once out of sight, as a tab made afresh would be,
    // so a swipe towards it never shows where it was left.
    connect(pager_, &SlidingPager::settled, this, [this](int index) {
        if (teams_ && index != teamsTab)
            teams_->scrollToTop();
    });

    // The strip sits in a full-width bar at the bottom.
    tabCard_ = new Card(tabs_);
    tabCard_->body()->setContentsMargins(4, 0, 4, 0);
    tabBar_ = new TabStrip(tabCard_);
    tabBar_->setObjectName(QStringLiteral("analyticsTabBar"));
    tabBar_->setExpanding(true);
    tabBar_->setDrawBase(false);
    tabBar_->setShape(QTabBar::RoundedSouth);
    // Five labels share a phone-wide strip: no scroll arrows, tighter padding.
    tabBar_->setUsesScrollButtons(false);
    tabBar_->setElideMode(Qt::ElideRight);
    tabBar_->setIconSize(QSize(16, 16));
    tabBar_->setStyleSheet(QStringLiteral("QTabBar::tab { padding-left: 2px; padding-right: 2px; font-size: 11px; }"));
    const ColorScheme &scheme = AppTheme::current().scheme;
    const QColor muted = scheme.onSurfaceVariant;
    const std::pair<const char *, const char *> labels[] = {{"bar_chart", "Overview"},
                                                            {"handshake", "Alliance"},
                                                            {"compare_arrows", "Compare"},
                                                            {"groups", "Teams"},
                                                            {"calculate", "Predict"}};
    for (const auto &[icon, label] : labels)
        tabBar_->addTab(Icons::icon(QString::fromLatin1(icon), muted, scheme.primary), QString::fromLatin1(label));
    tabCard_->body()->addWidget(tabBar_);
    tabsLayout->addWidget(tabCard_);
    layout->addWidget(tabs_, 1);

    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            showTab(index);
    });
    connect(controller_, &AppController::changed, this, [this] {
        takeRequest();
        scheduleRebuild();
    });
    connect(navigator_, &Navigator::analyticsSubTabRequested, this, &AnalyticsPage::takeRequest);

    takeRequest();
    rebuild();
}

AnalyticsPage::~AnalyticsPage() = default;

void AnalyticsPage::takeRequest()
{
    if (!navigator_)
        return;
    // Cleared now, acted on after the current frame, and only while the page is still there.
    if (const std::optional<int> request = navigator_->takeAnalyticsSubTabRequest())
        QTimer::singleShot(0, this, [this, index = *request] { showTab(index); });
}

void AnalyticsPage::showTab(int index)
{
    if (index < overviewTab || index > predictTab || index == tabIndex_)
        return;
    tabIndex_ = index;
    if (tabBar_->currentIndex() != index) {
        const QSignalBlocker block(tabBar_);
        tabBar_->setCurrentIndex(index);
    }
    pager_->animateTo(index);
    if (emptyKind_ == notEmpty && !inputs_.stats.isEmpty()) {
        placeView(tabIndex_);
        view_->setInputs(inputs_);
        keepStripAfterContent();
    }
}

void AnalyticsPage::toggleCompareTeam(const QString &teamNumber)
{
    if (compareTeams_.contains(teamNumber))
        compareTeams_.removeAll(teamNumber);
    else
        compareTeams_.append(teamNumber);
    // Later: the toggle is often called from a widget that the rebuild replaces.
    scheduleRebuild();
}

void AnalyticsPage::scheduleRebuild()
{
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_)
            rebuild();
    });
}

void AnalyticsPage::rebuild()
{
    rebuildPending_ = false;
    ++rebuildCount_;
    const std::optional<TeamData> team = controller_ ? controller_->currentTeam() : std::nullopt;
    if (!team) {
        inputs_ = {};
        source_.reset();
        showEmpty(noTeam);
        return;
    }
    // A change the server refused is not counted while its report waits for the server's version.
    const QList<ScoutingReport> matchReports = controller_->scoutingReportsForStatistics();
    const QList<PitScoutingReport> pitReports = controller_->pitReportsForStatistics();
    // Most notifications (a sync that changed nothing, the member's own settings) leave both
    // lists as they were; making the statistics again would only give the same list.
    const bool sameReports = source_ && source_->teamId == team->id
                             && source_->matchReports.isSharedWith(matchReports)
                             && source_->pitReports.isSharedWith(pitReports);
    if (!sameReports) {
        source_ = Source{team->id, matchReports, pitReports};
        inputs_.stats = buildAllStats(team->id, matchReports, pitReports);
        inputs_.matchReports = reportsOfTeam(matchReports, team->id);
        inputs_.pitReports = reportsOfTeam(pitReports, team->id);
    }
    if (inputs_.stats.isEmpty()) {
        inputs_ = {};
        showEmpty(noData);
        return;
    }
    inputs_.ownTeamNumber = team->teamNumber;
    showEmpty(notEmpty);
    if (tabBar_->currentIndex() != tabIndex_) {
        const QSignalBlocker block(tabBar_);
        tabBar_->setCurrentIndex(tabIndex_);
    }
    if (!view_ || viewIndex_ != tabIndex_)
        placeView(tabIndex_);
    if (pager_->currentIndex() != tabIndex_)
        pager_->animateTo(tabIndex_);
    view_->setInputs(inputs_);
    keepStripAfterContent();
}

void AnalyticsPage::keepStripAfterContent()
{
    // The strip shows below the tab, which is made (and fills itself) after it: Tab goes through
    // the tab first, in the order it shows, and then on to the strip.
    keepTabOrder(tabs_);
}

void AnalyticsPage::showEmpty(int kind)
{
    tabs_->setVisible(kind == notEmpty);
    if (kind == emptyKind_)
        return;
    emptyKind_ = kind;
    if (empty_) {
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }
    if (kind == notEmpty)
        return;
    // Without data no tab exists; the selected tab is kept for when data come.
    dropView();
    dropTeams();
    if (kind == noTeam)
        empty_ = new EmptyState(QStringLiteral("groups"), QStringLiteral("Join a team first"), QString(), QString(), this);
    else
        empty_ = new EmptyState(QStringLiteral("analytics"), QStringLiteral("No scouting data yet"),
                                QStringLiteral("Submit match or pit reports to see analytics"), QString(), this);
    empty_->setObjectName(QStringLiteral("analyticsEmpty"));
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, empty_, 1);
}

void AnalyticsPage::dropView()
{
    // The Teams tab stays in its slot, where the pager keeps it hidden while out of view.
    // Others go later, not now: the tab may be the caller.
    if (view_ && view_ != teams_) {
        QWidget *old = pager_->replacePage(viewIndex_, new QWidget);
        old->deleteLater();
    }
    view_ = nullptr;
    viewIndex_ = -1;
}

void AnalyticsPage::dropTeams()
{
    if (teams_)
        pager_->replacePage(teamsTab, new QWidget)->deleteLater();
    teams_ = nullptr;
}

void AnalyticsPage::placeView(int index)
{
    dropView();
    viewIndex_ = index;
    if (index == teamsTab && teams_) {
        // The caller hands it the inputs; only what changed since it was last shown is redone.
        teams_->scrollToTop();
        view_ = teams_.data();
    } else {
        view_ = makeTab(index);
        if (index == teamsTab)
            teams_ = static_cast<TeamsTab *>(view_.data());
        pager_->replacePage(index, view_)->deleteLater();
    }
    view_->show();
}

AnalyticsTab *AnalyticsPage::makeTab(int index)
{
    switch (index) {
    case allianceTab: return makeAllianceTab(scope_, tabs_);
    case compareTab: {
        QPointer<AnalyticsPage> self(this);
        return new CompareTab(
            [self] { return self ? self->compareTeams() : QStringList(); },
            [self](const QString &number) {
                if (self)
                    self->toggleCompareTeam(number);
            },
            tabs_);
    }
    case teamsTab: return new TeamsTab(tabs_);
    case predictTab: return makePredictionsTab(scope_, tabs_);
    default: return new OverviewTab(tabs_);
    }
}

} // namespace quorvel
