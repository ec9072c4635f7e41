#pragma once

#include "screens/analytics/analytics_tab.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTabBar;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class Card;
class EmptyState;
class Navigator;
class SlidingPager;
class TeamsTab;

// The page behind the "analytics" tab: the Overview, Alliance, Compare, Teams and Predict tabs
// over one statistics list, with the tab strip at the bottom. Only the shown tab exists; the page
// keeps the Compare selection so that it outlives the Compare tab. Every notification of the
// controller hands the statistics list to the shown tab; several in one turn of the event loop
// cause one rebuild, and the list is only made again when the report lists changed. The Teams
// tab, the dearest to make, is kept out of view once made and comes back with its cards.
class AnalyticsPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { overviewTab = 0, allianceTab = 1, compareTab = 2, teamsTab = 3, predictTab = 4 };

    explicit AnalyticsPage(AppScope &scope, QWidget *parent = nullptr);
    ~AnalyticsPage() override;

    int currentTab() const { return tabIndex_; }
    // Shows a tab (the tab strip and requests use it); the tab left behind is discarded, except
    // the Teams tab, which waits out of view.
    void showTab(int index);
    AnalyticsTab *currentView() const { return view_; }
    QTabBar *tabBar() const { return tabBar_; }
    // The tabs' content; a horizontal swipe on it moves to the next or previous tab.
    SlidingPager *pager() const { return pager_; }

    const QStringList &compareTeams() const { return compareTeams_; }
    // Removes the number from the Compare selection when it holds it, appends it otherwise.
    void toggleCompareTeam(const QString &teamNumber);

    // Builds the statistics list afresh and hands it to the shown tab (or shows an empty state).
    void rebuild();
    int rebuildCount() const { return rebuildCount_; }
    const AnalyticsInputs &inputs() const { return inputs_; }

private:
    void scheduleRebuild();
    void takeRequest();
    void showEmpty(int kind);
    AnalyticsTab *makeTab(int index);
    void dropView();
    void dropTeams();
    void placeView(int index);
    void keepStripAfterContent();

    AppScope &scope_;
    QPointer<AppController> controller_;
    QPointer<Navigator> navigator_;
    QStringList compareTeams_;
    AnalyticsInputs inputs_;
    int tabIndex_ = overviewTab;
    int emptyKind_ = 0;
    bool rebuildPending_ = false;
    int rebuildCount_ = 0;
    EmptyState *empty_ = nullptr;
    QWidget *tabs_ = nullptr;
    SlidingPager *pager_ = nullptr;
    Card *tabCard_ = nullptr;
    QTabBar *tabBar_ = nullptr;
    QPointer<AnalyticsTab> view_;
    int viewIndex_ = -1;
    QPointer<TeamsTab> teams_;
    // The lists the statistics were made from, held so that the controller cannot change them in
    // place: the same lists again (shared) mean the same statistics.
    struct Source {
        QString teamId;
        QList<ScoutingReport> matchReports;
        QList<PitScoutingReport> pitReports;
    };
    std::optional<Source> source_;
};

} // namespace quorvel
