#pragma once

#include "services/session_work.h"
#include "screens/shell/shell_tabs.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;

namespace quorvel {

class AppController;
class AppScope;
class GuestBanner;
class Navigator;
class ShellDrawer;
class ShellTitleBar;
class SnackBar;
class Drawer;
struct ChatConversation;

// The main screen once onboarding is complete: one page at a time out of the tabs the member's
// permissions allow, a title bar with the running tasks and the sync state, the navigation
// drawer, and the handling of team join codes that arrive from links. The selected tab is the
// navigator's tabIndex, so any page can switch tabs through the navigator.
class Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(AppScope &scope, QWidget *parent = nullptr);
    ~Shell() override;

    QStringList visibleTabIds() const;
    // The id of the tab shown; empty when no tab is visible.
    QString currentTabId() const { return lastTabId_; }
    QWidget *currentPage() const { return page_; }
    bool syncCoolingDown() const { return syncCoolingDown_; }
    ShellTitleBar *titleBar() const { return titleBar_; }
    Drawer *drawer() const;

    // Where the drawer's chat badge reads the conversations; the chat service unless replaced.
    using ConversationSource = std::function<QList<ChatConversation>()>;
    void setConversationSource(ConversationSource source);

public Q_SLOTS:
    void openDrawer();
    // The system's back action (the Back key, Alt+Left, the mouse's back button; not Escape): to
    // the first tab, or from the first tab out of the application.
    void goBack();
    void requestSync();
    void showLoginSheet();
    // The sign-in sheet with the account whose session ended filled in.
    void showSignInAgain();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void rebuildOnce();
    // The session-ended notice in the message strip follows the sign-in state.
    void followSessionNotice();
    int selectedIndex() const;
    void showPage(const ShellTab &tab);
    // Builds the drawer and the page again in a theme that came after them (shell_theme.cpp).
    void followNewTheme();
    void showNoTabsNotice();
    void markVisited(const QString &tabId);
    void showSnack(const QString &text);

    // Manual sync and its cool-down (shell_sync.cpp).
    QCoro::Task<void> triggerSync();
    void endCooldown();

    // Join codes (shell_join.cpp).
    QCoro::Task<void> handleIncomingJoinCode(QString code);
    QCoro::Task<void> autoJoin(SessionWork session, QString code);
    QCoro::Task<void> showAlreadyOnTeamDialog(SessionWork session, QString code);
    void showPendingJoinSnack(const QString &code);

    // Sign-out (shell_join.cpp).
    QCoro::Task<void> confirmLogout();

    // Escape, the back action and the drawer away from a page: what it holds typed (a message
    // being edited) or scored (a practice match, a running clock) goes only once the member says so.
    static QCoro::Task<void> toTab(QPointer<Shell> self, int index);

    AppScope &scope_;
    AppController &controller_;
    QPointer<AppController> controllerGuard_;
    Navigator &navigator_;
    ConversationSource conversations_;

    ShellTitleBar *titleBar_ = nullptr;
    ShellDrawer *drawer_ = nullptr;
    GuestBanner *guestBanner_ = nullptr;
    QStackedLayout *body_ = nullptr;
    QLabel *noTabsNotice_ = nullptr;
    QPointer<QWidget> page_;
    int themeGeneration_ = -1; // of the theme the drawer and the page were built in

    QList<ShellTab> tabs_;
    QString lastTabId_;
    bool syncCoolingDown_ = false;
    QTimer syncCooldownTimer_;
    bool pendingJoinSnackShown_ = false;
    bool signInAgainShown_ = false; // the sign-in page opened for a session lost for good
    bool rebuilding_ = false;
    bool rebuildAgain_ = false;
};

} // namespace quorvel
