#include "screens/dashboard/dashboard_page.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "platform/clock.h"
#include "screens/dashboard/dashboard_parts.h"
#include "screens/login/login_sheet.h"
#include "services/auth_service.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/filled_label.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"
#include "widgets/legal_web_view_modal.h"
#include "widgets/team_setup_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

using dashboard::Action;
using dashboard::ActionKind;

namespace {

// Tiles made with the page; the rest, below the screen mostly, a turn of the event loop later.
constexpr qsizetype kFirstTiles = 3;
// Posted with low priority, so it comes after the repaints already asked for.
const QEvent::Type kMoreTiles = QEvent::Type(QEvent::registerEventType());

} // namespace

DashboardPage::DashboardPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
    , controller_(&scope.controller())
    , navigator_(&scope.navigator())
    // Drawn once per page, so the pool picks stay put while it is shown.
    , poolSeed_(QRandomGenerator::global()->bounded(0x7fffffff))
{
    setObjectName(QStringLiteral("dashboardPage"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The stored flag; a failed read leaves the terms as accepted (no entry).
    termsAccepted_ = LegalWebViewModal::hasAccepted(scope.services().preferences);
    connect(controller_, &AppController::changed, this, &DashboardPage::rebuild);
    // The session's pill follows the sign-in service as the title bar's mark does.
    connect(&scope.services().auth, &AuthService::changed, this, &DashboardPage::rebuild);
    rebuild();
}

dashboard::Inputs DashboardPage::inputs() const
{
    const AppController &c = *controller_;
    dashboard::Inputs in;
    in.teamId = c.currentTeam() ? c.currentTeam()->id : QString();
    in.termsAccepted = termsAccepted_;
    in.selectedEventCode = c.selectedEventCode();
    const std::optional<RosterMember> me = c.currentMember();
    in.hasNamedProfile = me && !me->displayName.trimmed().isEmpty();
    in.driveReminderCount = int(c.driveReminders().size());
    in.isSyncing = c.isSyncing();
    in.lastSyncTime = c.lastSyncTime();
    // What AppController::hasNewReports says, from the counts kept rather than a walk of the lists.
    in.hasNewReports = c.currentTeam() && facts_.matchReports + facts_.pitReports > c.lastViewedReportCount();
    in.lastViewedRosterCount = c.lastViewedRosterCount();
    in.rosterSize = int(c.roster().size());
    in.settingsEverOpened = c.settingsEverOpened();
    in.permissions = c.permissions();
    in.reports = facts_;
    in.eventTeams = c.eventTeams();
    in.now = Clock::instance().now();
    in.poolSeed = poolSeed_;
    return in;
}

void DashboardPage::rebuild()
{
    if (!controller_)
        return;
    Shown shown;
    shown.team = controller_->currentTeam();
    shown.signedIn = scope_ && scope_->services().auth.isLoggedIn();
    dashboard::Inputs in;
    if (shown.team) {
        // A pass over the report lists only when they (or the matches) changed: most
        // notifications leave them.
        const quint64 revision = controller_->reportsRevision();
        const QList<FrcMatch> matches = controller_->eventMatches();
        if (!factsRevision_ || *factsRevision_ != revision || factsTeamId_ != shown.team->id
            || factsMatches_ != matches) {
            facts_ = dashboard::reportFacts(controller_->scoutingReports(), controller_->pitReports(), shown.team->id,
                                            matches);
            factsRevision_ = revision;
            factsTeamId_ = shown.team->id;
            factsMatches_ = matches;
        }
        in = inputs();
        shown.reports = facts_.matchReports + facts_.pitReports;
        shown.greeting = dashboard::greeting(in.now, controller_->username());
        const AuthService *auth = scope_ ? &scope_->services().auth : nullptr;
        shown.mark = sessionMark({auth && auth->sessionEnded(), controller_->isOnline(), auth && auth->holdsAccount(),
                                  auth && auth->sessionLocked()});
        shown.eventCode = in.selectedEventCode;
        shown.rosterSize = in.rosterSize;
        shown.syncError = controller_->syncError();
        shown.actions = dashboard::buildActions(in);
    }
    // A sync notifies several times with nothing here changed: remaking every widget would
    // hold the window for tens of milliseconds each time.
    if (content_ && shown == shown_)
        return;
    shown_ = shown;
    // A tile holding the focus hands it to the same tile of the content made anew (a sync that
    // ended, a count that changed), not to the window's next control.
    const FocusSpot spot = content_ ? FocusSpot::lift(content_) : FocusSpot();
    // Later, not now: a tap on a tile inside it may be what led here.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = nullptr;
    tiles_ = nullptr;
    moreTiles_ = false;
    actions_.clear();
    if (!shown.team) {
        content_ = buildWelcome();
        layout_->addWidget(content_);
        content_->show();
        spot.restoreIn(content_);
        return;
    }
    const int reports = shown.reports;
    actions_ = shown.actions;

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    // Two lines at most, cut with the whole text as its tooltip: a long name must not widen the page.
    auto *greeting = new ElidedLabel(shown.greeting, 2);
    greeting->setObjectName(QStringLiteral("greeting"));
    greeting->setFont(textFont(TextStyle::titleLarge, QFont::Bold, greeting->font()));
    greeting->setFullTextTip(true);
    column->addWidget(greeting);
    column->addWidget(dashboardui::teamCard(*shown.team, shown.mark, shown.eventCode));
    column->addWidget(dashboardui::overviewStrip(reports, shown.rosterSize, shown.eventCode));
    if (const auto &error = shown.syncError) {
        // A session the server ended is mended by signing in again, from right here.
        std::function<void()> signIn;
        if (*error == SyncRun::sessionEndedText())
            signIn = [this] {
                if (scope_)
                    openSignInAgainSheet(this, *scope_);
            };
        column->addWidget(dashboardui::syncErrorBanner(*error, std::move(signIn)));
    }
    QLabel *heading = styledLabel(QStringLiteral("Quick Actions"), TextStyle::titleMedium, QFont::Bold);
    column->addWidget(heading);
    column->addStretch(1);
    tiles_ = column;
    // The first tiles now; the others, mostly below the screen, after the paint that shows these
    // (all now when one of them takes back the focus).
    addTiles(0, spot.isEmpty() ? kFirstTiles : actions_.size());
    moreTiles_ = actions_.size() > kFirstTiles && spot.isEmpty();
    if (moreTiles_)
        QCoreApplication::postEvent(this, new QEvent(kMoreTiles), Qt::LowEventPriority);
    scroll->setWidget(body);
    content_ = scroll;
    layout_->addWidget(content_);
    // Shown now, not on the layout's next turn, so that its tiles can take the focus at once.
    content_->show();
    spot.restoreIn(content_);
}

bool DashboardPage::event(QEvent *event)
{
    if (event->type() != kMoreTiles)
        return QWidget::event(event);
    // For the content shown now, whichever content posted it.
    if (std::exchange(moreTiles_, false) && tiles_)
        addTiles(kFirstTiles, actions_.size());
    return true;
}

void DashboardPage::addTiles(qsizetype from, qsizetype to)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    for (qsizetype i = from; i < std::min(to, actions_.size()); ++i) {
        const Action &action = actions_.at(i);
        auto *tile = new QuickActionTile(action, action.errorAccent ? scheme.error : scheme.primary);
        // The same action in content made anew (focus_spot.h).
        tile->setProperty("focusKey",
                          QStringLiteral("%1:%2:%3").arg(int(action.kind)).arg(action.tabId, action.teamNumber));
        connect(tile, &QuickActionTile::tapped, this, [this, action] { trigger(action); });
        tiles_->insertWidget(tiles_->count() - 1, tile); // before the stretch
    }
}

QWidget *DashboardPage::buildWelcome()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("welcomeView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(32, 24, 32, 24);
    column->addStretch(1);
    const QColor primary = AppTheme::current().scheme.primary;
    auto *icon = new FilledLabel;
    icon->setPixmap(Icons::pixmap(QStringLiteral("rocket_launch"), 48, primary));
    icon->setFixedSize(96, 96);
    icon->setAlignment(Qt::AlignCenter);
    QColor circle = primary;
    circle.setAlphaF(0.12);
    icon->setFill(circle);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *title = styledLabel(QStringLiteral("Welcome to Quorvel"), TextStyle::titleLarge, QFont::Bold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *text = styledLabel(QStringLiteral("Create or join a team to start scouting,\nscoring, and strategizing."),
                               TextStyle::body);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(12);
    const bool signedIn = scope_->services().auth.isLoggedIn();
    QPushButton *button =
        makeButton(signedIn ? QStringLiteral("Set Up Team") : QStringLiteral("Log In"), ButtonVariant::filled);
    button->setObjectName(QStringLiteral("welcomeButton"));
    button->setIcon(Icons::icon(signedIn ? QStringLiteral("groups") : QStringLiteral("login"), Qt::white));
    button->setMinimumHeight(48);
    connect(button, &QPushButton::clicked, this, [this, signedIn] {
        if (!scope_ || !controller_)
            return;
        if (signedIn)
            TeamSetupPage::showAsSheet(this, *controller_);
        else if (scope_->services().auth.sessionEnded())
            openSignInAgainSheet(this, *scope_); // the account on the device signs in again
        else
            openLoginSheet(this, *scope_);
    });
    column->addWidget(button);
    column->addStretch(2);
    return view;
}

void DashboardPage::trigger(const Action &action)
{
    if (action.kind == ActionKind::acceptTerms) {
        termsFlow();
        return;
    }
    if (action.kind == ActionKind::sync) {
        runDashboardSync(controller_, scope_);
        return;
    }
    // A tab change replaces this page, so the request is made after the tap's event, from the
    // navigator, which outlives the page.
    QPointer<Navigator> navigator = navigator_;
    QPointer<AppController> controller = controller_;
    if (!navigator || !controller)
        return;
    QTimer::singleShot(0, navigator, [navigator, controller, action] {
        if (!navigator || !controller)
            return;
        switch (action.kind) {
        case ActionKind::goToTab:
            if (controller->canAccessTab(action.tabId))
                navigator->navigateToTab(action.tabId);
            break;
        case ActionKind::driveWithReminder: navigator->navigateToDriveWithReminder(); break;
        case ActionKind::scoutingReports: navigator->navigateToScoutingReports(); break;
        case ActionKind::pitScout: navigator->navigateToScoutingPit(action.teamNumber); break;
        case ActionKind::scoutingForm: navigator->navigateToScoutingForm(); break;
        case ActionKind::analyticsCompare: navigator->navigateToAnalyticsCompare(); break;
        case ActionKind::eventMatches:
            if (controller->canAccessTab(QStringLiteral("event")))
                navigator->navigateToTab(QStringLiteral("event"));
            navigator->requestEventMatches();
            break;
        case ActionKind::acceptTerms:
        case ActionKind::sync: break;
        }
    });
}

QCoro::Task<void> DashboardPage::termsFlow()
{
    QPointer<DashboardPage> self(this);
    QPointer<AppScope> scope = scope_;
    const bool accepted = co_await LegalWebViewModal::show(this);
    if (!scope)
        co_return;
    if (accepted && !LegalWebViewModal::setAccepted(scope->services().preferences))
        qWarning("[DashboardPage] could not store the accepted terms");
    const bool stored = LegalWebViewModal::hasAccepted(scope->services().preferences);
    if (!self)
        co_return;
    termsAccepted_ = stored;
    rebuild();
}

QCoro::Task<void> runDashboardSync(QPointer<AppController> controller, QPointer<AppScope> scope)
{
    if (!controller || !scope)
        co_return;
    QPointer<LoadingTaskController> tasks = &scope->services().loadingTasks;
    const QString taskId = tasks->startTask(QStringLiteral("Syncing"));
    try {
        co_await controller->syncRun().kick();
    } catch (const std::exception &e) {
        // The run reports its own failures; the task ends either way.
        qWarning("[DashboardPage] sync failed: %s", e.what());
    }
    if (tasks)
        tasks->completeTask(taskId);
}

} // namespace quorvel
