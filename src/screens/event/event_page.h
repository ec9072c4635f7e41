#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTabBar;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class Card;
class Navigator;

// The page behind the "event" tab: the Events, Teams and Matches sub-tabs under one tab bar.
// Only the sub-tab on screen exists; switching creates the next one afresh. Other screens ask
// for a sub-tab through the navigator's event sub-tab request, which the page takes.
class EventPage : public QWidget {
    Q_OBJECT
public:
    enum SubTab { eventsTab = 0, teamsTab = 1, matchesTab = 2 };

    explicit EventPage(AppScope &scope, QWidget *parent = nullptr);
    ~EventPage() override;

    int currentSubTab() const { return tabIndex_; }
    // Moves the page to a sub-tab (the tab bar, the sub-tabs' callbacks and requests use it).
    void showSubTab(int index);
    QWidget *currentView() const { return view_; }

private:
    void rebuild();
    void takePendingRequest();
    QWidget *makeView(int index);
    void dropView();

    AppScope &scope_;
    QPointer<AppController> controller_;
    QPointer<Navigator> navigator_;
    int tabIndex_ = eventsTab;
    QLabel *noTeam_ = nullptr;
    Card *tabCard_ = nullptr;
    QTabBar *tabBar_ = nullptr;
    QVBoxLayout *viewHolder_ = nullptr;
    QPointer<QWidget> view_;
    int viewIndex_ = -1;
};

} // namespace quorvel
