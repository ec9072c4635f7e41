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
// drawer, and the handling of team join codes that arrive from links. A request through the
// navigator (its tabIndex) selects the tab, so any page can switch tabs; between requests the
// shell keeps the tab shown by what it is while the tabs around it come and go.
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
    // The tab to show after the tabs changed: the navigator's after a request, else the same tab
    // by its id; one gone leaves the member on the Dashboard with `notice` saying why.
    int chooseTab(QString &notice);
    // Tells why the tab shown went away and gives the focus to the page shown in its place.
    void landAfterTabGone(const QString &notice, bool focusWasInPage);
    // Gives the focus to the page's first control that acts; a page with none yet (still
    // loading) holds it itself until it has one.
    void focusPageStart();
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
    QCoro::Task<void> handleIncomingJoinCode(SessionWork session, QString code);
    QCoro::Task<void> autoJoin(SessionWork session, QString code);
    QCoro::Task<void> showAlreadyOnTeamDialog(SessionWork session, QString code);
    void showPendingJoinSnack(const QString &code);

    // Sign-out (shell_account.cpp).
    QCoro::Task<void> confirmLogout();

    // Escape, the back action and the drawer away from a page: what it holds typed (a message
    // being edited) or scored (a practice match, a running clock) goes only once the member says so.
    // Chosen in the drawer, the page opened takes the focus: the keys go on there, not at the menu
    // button left behind.
    static QCoro::Task<void> toTab(QPointer<Shell> self, QString tabId, bool focusPage = false);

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
    int appliedTabRequests_ = -1; // the navigator's count of requests the shown tab follows
    QString lastTeam_;            // the team and role the member had at the last rebuild,
    QString lastRole_;            // to say why a tab went away
    bool syncCoolingDown_ = false;
    QTimer syncCooldownTimer_;
    bool pendingJoinSnackShown_ = false;
    bool signInAgainShown_ = false; // the sign-in page opened for a session lost for good
    bool rebuilding_ = false;
    bool rebuildAgain_ = false;
};

} // namespace quorvel
