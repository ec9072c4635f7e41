#include "screens/shell/shell.h"
#include "widgets/session_shown.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "logic/session_mark.h"
#include "logic/tab_gone.h"
#include "screens/login/login_sheet.h"
#include "screens/shell/shell_drawer.h"
#include "screens/shell/shell_title_bar.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/guest_banner.h"
#include "widgets/kit/card.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/overlay.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/theme_follow.h"
#include "widgets/kit/typed_changes.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

Shell::Shell(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(scope)
    , controller_(scope.controller())
    , controllerGuard_(&controller_)
    , navigator_(scope.navigator())
    , conversations_([chat = QPointer<ChatService>(&scope.services().chat)] {
        return chat ? chat->conversations() : QList<ChatConversation>();
    })
{
    setObjectName(QStringLiteral("shell"));
    endShownWithSession(this, scope_.services().auth);
    // It holds the focus when no control does (so the back keys reach it), but is no Tab stop:
    // it would be one that shows nothing.
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const AppServices &services = scope.services();
    titleBar_ = new ShellTitleBar(services.loadingTasks, this);
    layout->addWidget(titleBar_);
    layout->addWidget(new Divider(this));
    guestBanner_ = new GuestBanner(services.auth, this);
    layout->addWidget(guestBanner_);
    // Not waited for: the banner goes by itself once the sign-in service reports the sign-in.
    connect(guestBanner_, &GuestBanner::signInRequested, this, [this] { openLoginRoute(this, scope_); });

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("shellBody"));
    body_ = new QStackedLayout(body);
    noTabsNotice_ = new QLabel(QStringLiteral("No pages are available for your role."), body);
    noTabsNotice_->setObjectName(QStringLiteral("noTabsNotice"));
    noTabsNotice_->setAlignment(Qt::AlignCenter);
    noTabsNotice_->setWordWrap(true);
    body_->addWidget(noTabsNotice_);
    layout->addWidget(body, 1);

    drawer_ = new ShellDrawer(this);
    themeGeneration_ = AppTheme::generation();
    followTheme(this, [this] { followNewTheme(); });
    syncCooldownTimer_.setSingleShot(true);
    connect(&syncCooldownTimer_, &QTimer::timeout, this, &Shell::endCooldown);

    connect(titleBar_, &ShellTitleBar::menuClicked, this, &Shell::openDrawer);
    connect(titleBar_, &ShellTitleBar::syncClicked, this, &Shell::requestSync);
    // Leaving a page by the drawer asks first, as Escape does, when it holds typed text.
    connect(drawer_, &ShellDrawer::destinationChosen, this, [this](int index) {
        if (index >= 0 && index < tabs_.size())
            toTab(this, tabs_.at(index).id, true);
    });
    connect(drawer_, &ShellDrawer::signInRequested, this, &Shell::showLoginSheet);
    connect(drawer_, &ShellDrawer::signOutRequested, this, [this] { confirmLogout(); });

    connect(&controller_, &AppController::changed, this, &Shell::rebuild);
    connect(&controller_, &AppController::memberNotice, this, &Shell::showSnack);
    connect(&navigator_, &Navigator::tabRequested, this, &Shell::rebuild);
    connect(&services.auth, &AuthService::changed, this, &Shell::rebuild);
    connect(&services.chat, &ChatService::changed, this, &Shell::rebuild);
    connect(&services.loadingTasks, &LoadingTaskController::changed, this, &Shell::rebuild);
    rebuild();
}

Shell::~Shell()
{
    // The session's notice is the shell's: the pages shown instead (another member's among them)
    // never carry it, nor the room it held (they are not what stood under the pointer).
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        host->clearLasting();
        host->giveBackRoom();
    }
}

QStringList Shell::visibleTabIds() const
{
    QStringList ids;
    for (const ShellTab &tab : tabs_)
        ids.append(tab.id);
    return ids;
}

Drawer *Shell::drawer() const { return drawer_->drawer(); }

void Shell::setConversationSource(ConversationSource source)
{
    conversations_ = std::move(source);
    rebuild();
}

int Shell::selectedIndex() const
{
    if (tabs_.isEmpty())
        return -1;
    return std::clamp(navigator_.tabIndex(), 0, int(tabs_.size()) - 1);
}

void Shell::rebuild()
{
    // A page made during a rebuild may make the controller notify again; that rebuild runs
    // after this one instead of inside it.
    if (rebuilding_) {
        rebuildAgain_ = true;
        return;
    }
    rebuilding_ = true;
    do {
        rebuildAgain_ = false;
        rebuildOnce();
    } while (rebuildAgain_);
    rebuilding_ = false;
}

void Shell::rebuildOnce()
{
    const AuthService *auth = &scope_.services().auth;
    tabs_ = visibleShellTabs(controller_);
    QString goneNotice;
    const int selected = chooseTab(goneNotice);
    if (selected < 0) {
        lastTabId_.clear();
        showNoTabsNotice();
    } else if (const ShellTab &tab = tabs_.at(selected); tab.id != lastTabId_) {
        const QWidget *focused = QApplication::focusWidget();
        const bool focusWasInPage = !focused || (page_ && page_->isAncestorOf(focused));
        lastTabId_ = tab.id;
        showPage(tab);
        QTimer::singleShot(0, this, [this, id = tab.id] { markVisited(id); });
        if (!goneNotice.isEmpty())
            landAfterTabGone(goneNotice, focusWasInPage);
    }
    const auto &team = controller_.currentTeam();
    lastTeam_ = !team ? QString() : team->teamNumber.isEmpty() ? team->name : team->teamNumber;
    lastRole_ = appRoleLabel(controller_.role());

    // A join code is acted on once: it is cleared before the shell starts on it.
    if (const auto &incoming = controller_.incomingJoinCode()) {
        const QString code = *incoming;
        // The join is the session's held as the code is taken, however late it starts.
        const SessionWork session = controller_.sessionWork();
        controller_.clearIncomingJoinCode(session);
        QTimer::singleShot(0, this, [this, session, code] { handleIncomingJoinCode(session, code); });
    }
    if (const auto &pending = controller_.pendingJoinCode()) {
        if (!isSignedIn(auth) && !pendingJoinSnackShown_) {
            pendingJoinSnackShown_ = true;
            QTimer::singleShot(0, this, [this, code = *pending] { showPendingJoinSnack(code); });
        }
    } else {
        pendingJoinSnackShown_ = false;
    }

    titleBar_->setSyncState(
        syncCoolingDown_ || controller_.isSyncing(),
        sessionMark({auth->sessionEnded(), controller_.isOnline(), auth->holdsAccount(), auth->sessionLocked()}));
    titleBar_->setEventCode(controller_.selectedEventCode());
    // Ended by the server with no offline credential to go on with: the member lands on the
    // sign-in page (once; closing it leaves a guest with the account's lists kept).
    if (auth->signedOutByServer()) {
        if (!signInAgainShown_) {
            signInAgainShown_ = true;
            QTimer::singleShot(0, this, [this] { showSignInAgain(); });
        }
    } else {
        signInAgainShown_ = false;
    }
    followSessionNotice();
    drawer_->setModel(
        makeDrawerModel(controller_, auth, tabs_, conversations_ ? conversations_() : QList<ChatConversation>()),
        selected);
}

int Shell::chooseTab(QString &notice)
{
    if (tabs_.isEmpty())
        return -1;
    if (navigator_.tabRequests() != appliedTabRequests_ || lastTabId_.isEmpty()) {
        appliedTabRequests_ = navigator_.tabRequests();
        return selectedIndex();
    }
    // No request: the tabs changed around the one shown (a role or team change, developer mode).
    // The member stays on it by what it is, wherever it moved in the list.
    const auto at = [this](const QString &id) {
        const auto found = std::find_if(tabs_.cbegin(), tabs_.cend(), [&id](const ShellTab &t) { return t.id == id; });
        return found == tabs_.cend() ? -1 : int(found - tabs_.cbegin());
    };
    int position = at(lastTabId_);
    if (position < 0) {
        // Gone: to the Dashboard (for a member without a team, its way to set one up).
        position = std::max(0, at(QStringLiteral("dashboard")));
        QString label = lastTabId_;
        for (const ShellTab &t : allShellTabs())
            if (t.id == lastTabId_)
                label = t.label;
        const auto &team = controller_.currentTeam();
        notice = tabGoneNotice({label, lastTeam_, team.has_value(), lastRole_, appRoleLabel(controller_.role())});
    }
    navigator_.followShownTab(position);
    return position;
}

void Shell::landAfterTabGone(const QString &notice, bool focusWasInPage)
{
    showSnack(notice);
    // The keys go on in the page shown instead, at its first control (for a member without a
    // team, "Set Up Team").
    if (focusWasInPage && page_)
        focusPageStart();
}

void Shell::focusPageStart()
{
    if (!page_)
        return;
    // A page that knows where the member starts (the chat: its conversation's row) takes it there.
    QList<QWidget *> pages{page_.data()};
    pages += page_->findChildren<QWidget *>();
    for (QWidget *page : std::as_const(pages)) {
        bool taken = false;
        if (page->metaObject()->indexOfMethod("takeStartFocus()") >= 0
            && QMetaObject::invokeMethod(page, "takeStartFocus", Q_RETURN_ARG(bool, taken)) && taken)
            return;
    }
    // A control that acts, not the scrolling area around it, nor one that undoes what the member
    // has (Options' Sign Out).
    QList<QWidget *> stops = tabStopsInLayoutOrder(page_);
    stops.removeIf([this](const QWidget *w) { return !w->isVisibleTo(page_) || !w->isEnabled(); });
    const auto acts = std::find_if(stops.cbegin(), stops.cend(), [](const QWidget *w) {
        return !qobject_cast<const QAbstractScrollArea *>(w) && !w->property("destructive").toBool();
    });
    if (QWidget *first = acts != stops.cend() ? *acts : stops.value(0))
        first->setFocus(Qt::OtherFocusReason);
    else
        page_->setFocus(Qt::OtherFocusReason);
}

void Shell::followSessionNotice()
{
    // While the session is ended its notice stays in the message strip, with the way back. One
    // only locked in the keyring comes back by an unlock: the notice says so, and offers no
    // sign-in that would start a second session.
    const AuthService &auth = scope_.services().auth;
    const bool ended = auth.sessionEnded();
    SnackBarHost *host = ended ? SnackBarHost::ensure(this) : SnackBarHost::of(this);
    if (!host)
        return;
    if (!ended) {
        host->clearLasting();
        return;
    }
    if (auth.sessionLocked()) {
        host->setLasting(SyncRun::keyringLockedText(), SnackBarOptions());
        return;
    }
    SnackBarOptions options;
    options.actionLabel = QStringLiteral("Sign In");
    options.onAction = [self = QPointer<Shell>(this)] {
        if (self)
            self->showSignInAgain();
    };
    host->setLasting(SyncRun::sessionEndedText(), std::move(options));
}

void Shell::showPage(const ShellTab &tab)
{
    // Another page: the strip of a message gone holds nothing in place under the pointer now.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->giveBackRoom();
    QWidget *next = tab.makePage(scope_);
    next->setProperty("tabId", tab.id);
    // A sheet the page opened goes with it.
    markSheetOwner(next);
    body_->addWidget(next);
    body_->setCurrentWidget(next);
    delete page_.data();
    page_ = next;
}

void Shell::showNoTabsNotice()
{
    body_->setCurrentWidget(noTabsNotice_);
    delete page_.data();
    page_ = nullptr;
}

void Shell::markVisited(const QString &tabId)
{
    if (tabId == QLatin1String("settings"))
        controller_.markSettingsOpened();
    else if (tabId == QLatin1String("scouting"))
        controller_.markReportsViewed();
    else if (tabId == QLatin1String("roster"))
        controller_.markRosterViewed();
}

void Shell::openDrawer() { drawer_->open(); }

void Shell::goBack()
{
    if (selectedIndex() > 0) {
        toTab(this, tabs_.first().id);
        return;
    }
    window()->close();
}

QCoro::Task<void> Shell::toTab(QPointer<Shell> self, QString tabId, bool focusPage)
{
    QPointer<QWidget> page = self->page_;
    const bool leave = co_await mayDiscard(page);
    // Not after the member went elsewhere meanwhile; the tab by what it is, should the tabs have
    // changed while the question was open.
    if (!leave || !self || self->page_ != page)
        co_return;
    const int index = int(self->visibleTabIds().indexOf(tabId));
    if (index < 0)
        co_return;
    self->navigator_.setTabIndex(index);
    if (focusPage && self && self->lastTabId_ == tabId)
        self->focusPageStart();
}

void Shell::keyPressEvent(QKeyEvent *event)
{
    // Keys no page or sheet took. Escape goes back to the first tab and there does nothing: pressed
    // once too often it must not close the window. The Back key and Alt+Left are the system's back.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        event->accept();
        if (selectedIndex() > 0)
            toTab(this, tabs_.first().id);
        return;
    }
    if (event->key() == Qt::Key_Back || (event->key() == Qt::Key_Left && mods == Qt::AltModifier)) {
        event->accept();
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Shell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        goBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Shell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys reach the shell only through focus inside it; without a focused control the back
    // keys would go to the window and be lost. Come by the keyboard (the first run's last step),
    // the member goes on at the page's first control.
    if (!window()->focusWidget() || !isAncestorOf(window()->focusWidget())) {
        QWidget *first = nullptr;
        if (focusFollowsKeyboard() && page_)
            for (QWidget *w : tabStopsInLayoutOrder(page_))
                if (!first && w->isVisible() && w->isEnabled())
                    first = w;
        (first ? first : static_cast<QWidget *>(this))->setFocus(Qt::OtherFocusReason);
    }
}

void Shell::showSnack(const QString &text)
{
    if (SnackBarHost *host = SnackBarHost::ensure(this)) {
        host->removeAll();
        host->show(text);
    }
}

void Shell::showLoginSheet()
{
    // The account whose session ended signs in again with its sign-in name filled in.
    if (scope_.services().auth.sessionEnded())
        showSignInAgain();
    else
        openLoginSheet(this, scope_);
}

void Shell::showSignInAgain() { openSignInAgainSheet(this, scope_); }

} // namespace quorvel
