#pragma once

#include <QPointer>
#include <QWidget>

class QTabBar;
class QVBoxLayout;

namespace quorvel {

class AppScope;

// The "Dev Tools" tab: Performance, Network, Sandbox and Options. Opening it starts the frame
// measurements, which then run until the process ends. A sub-tab keeps no state once another is
// selected: selecting it again builds it afresh.
class DevToolsPage : public QWidget {
    Q_OBJECT
public:
    explicit DevToolsPage(AppScope &scope, QWidget *parent = nullptr);

    void selectTab(int index);
    int currentTab() const;
    QWidget *currentView() const { return view_; }
    QTabBar *tabBar() const { return tabs_; }

private:
    QWidget *makeView(int index);

    QPointer<AppScope> scope_;
    QTabBar *tabs_ = nullptr;
    QVBoxLayout *body_ = nullptr;
    QPointer<QWidget> view_;
};

} // namespace quorvel
