/*
 * Builds the settings column once in the constructor and afterwards only pushes current values
 * into it: a changed signal from the controller or the sign-in service runs refresh(), which
 * passes the update on to the sections. The legal and support rows open their dialogs from here,
 * while the account card receives sign-in and sign-out as callbacks. Sign-out is a coroutine that
 * waits several times, for answers and for work to finish, and checks what still exists after a
 * wait before it goes on to reset the device.
 */
#include "screens/options/settings_page.h"

#include "screens/login/login_sheet.h"

#include "app/app_scope.h"
#include "app/held_work.h"
#include "core/app_controller.h"
#include "screens/options/account_card.h"
#include "screens/options/appearance_card.h"
#include "screens/options/danger_zone.h"
#include "screens/options/general_card.h"
#include "screens/options/notification_card.h"
#include "screens/options/report_issue_sheet.h"
#include "screens/options/settings_parts.h"
#include "screens/options/team_section.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/tab_order.h"
#include "platform/timings.h"
#include "services/loading_task_controller.h"
#include "widgets/legal_web_view_modal.h"
#include "widgets/sign_out.h"

#include <QDebug>
#include <QVBoxLayout>

namespace quorvel {

// The scope is kept by reference and has to outlive the page. The controller and the sign-in
// service sit in QPointers, which turn null when those objects are deleted, so later calls test
// them first.
SettingsPage::SettingsPage(AppScope &scope, QWidget *parent)
    : QScrollArea(parent)
    , scope_(scope)
    , controller_(&scope.controller())
    , auth_(&scope.services().auth)
{
    setObjectName(QStringLiteral("settingsPage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Has no parent yet. The layout makes it the parent of the widgets added below, and
    // setWidget() at the end gives it to the scroll area, which then owns the whole tree.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(6);
    const ColorScheme &s = AppTheme::current().scheme;

    // signOut() starts running when it is called and carries on after the returned task is
    // dropped, so the card can use it as a plain callback.
    account_ = new AccountCard([this] { showLoginSheet(); }, [this] { signOut(); });
    column->addWidget(account_);

    column->addWidget(sectionHeader(QStringLiteral("tune"), QStringLiteral("General")));
    appearance_ = new AppearanceCard(*controller_);
    column->addWidget(appearance_);
    general_ = new GeneralCard(scope);
    column->addWidget(general_);

    column->addWidget(sectionHeader(QStringLiteral("notifications"), QStringLiteral("Notifications")));
    notifications_ = new NotificationCard(*controller_);
    column->addWidget(notifications_);

    column->addWidget(sectionHeader(QStringLiteral("groups"), QStringLiteral("Team")));
    team_ = new TeamSection(scope);
    column->addWidget(team_);

    column->addWidget(sectionHeader(QStringLiteral("gavel"), QStringLiteral("Legal")));
    Card *legalCard = settingsCard();
    legal_ = new SettingsRow(QStringLiteral("description"), QStringLiteral("Terms of Service & Privacy Policy"));
    legal_->setObjectName(QStringLiteral("legalRow"));
    legal_->setChevron(true);
    legal_->setClickable(true);
    connect(legal_, &SettingsRow::clicked, this, [this] { LegalWebViewModal::show(this); });
    legalCard->body()->addWidget(legal_);
    column->addWidget(legalCard);

    column->addWidget(sectionHeader(QStringLiteral("help_outline"), QStringLiteral("Support")));
    Card *supportCard = settingsCard();
    reportIssue_ = new SettingsRow(QStringLiteral("flag"), QStringLiteral("Report Issue"),
                                   QStringLiteral("Send feedback or report a bug"));
    reportIssue_->setObjectName(QStringLiteral("reportIssueRow"));
    reportIssue_->setChevron(true);
    reportIssue_->setClickable(true);
    connect(reportIssue_, &SettingsRow::clicked, this, &SettingsPage::showReportIssueSheet);
    supportCard->body()->addWidget(reportIssue_);
    column->addWidget(supportCard);

    column->addWidget(sectionHeader(QStringLiteral("warning"), QStringLiteral("Danger Zone"), s.error));
    danger_ = new DangerZone(*controller_, *auth_, scope.services().loadingTasks);
    column->addWidget(danger_);
    column->addStretch(1);
    // Comes after the layout is in place: QScrollArea does not show a widget whose layout is set
    // later.
    setWidget(content);

    // Connected only now that the section pointers are set, because refresh() uses them without
    // null checks. The direct call below fills the page the first time, as the signals report
    // later changes only.
    connect(controller_, &AppController::changed, this, &SettingsPage::refresh);
    connect(auth_, &AuthService::changed, this, &SettingsPage::refresh);
    refresh();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::refresh()
{
    // With either service gone the sections keep the values they last showed.
    if (!controller_ || !auth_)
        return;
    // The account card was built without the services, so it is handed them on each refresh; the
    // other sections got what they need in the constructor.
    account_->refresh(*controller_, *auth_);
    appearance_->refresh();
    general_->refresh();
    notifications_->refresh();
    team_->refresh();
    danger_->refresh();
    // Parts rebuilt once the team or the rights are known come where they stand in the Tab order.
    keepTabOrder(this);
}

void SettingsPage::showLoginSheet()
{
    // The account whose session ended signs in again with its sign-in name filled in.
    if (auth_ && auth_->sessionEnded()) {
        openSignInAgainSheet(this, scope_);
        return;
    }
    openLoginSheet(this, scope_);
}

// Each co_await can return to the event loop, where the page may be deleted. The local pointers
// live in the coroutine's own frame and stay readable then, while members do not, so self is
// tested before a member is touched after a wait.
QCoro::Task<void> SettingsPage::signOut()
{
    // The one place the page signs out from.
    QPointer<SettingsPage> self(this);
    QPointer<AppController> controller = controller_;
    // What the member typed and keeps on other tabs goes with the sign-out: asked first.
    const bool goOn = co_await mayLeaveHeldWork(window(), &scope_, WayOut::signOut);
    // A refusal here ends the sign-out before anything has been sent or erased.
    if (!goOn || !self)
        co_return;
    // Signing out erases the device: first one bounded attempt to send what the server has not got.
    if (controller && controller->unsentReports().anyToSend())
        co_await controller->flushOutboxWithin(Timings::current().signOutFlush);
    // Reports still unsent when the time is up do not stop the sign-out. Their count is read again
    // for the warning in the question below.
    if (!self || !controller)
        co_return;
    // Captures nothing, so copies of it do not depend on the page. The first text and its later
    // updates both come from here and are worded alike.
    const auto message = [](const UnsentReports &unsent) {
        return QStringLiteral("You will be signed out and everything stored on this device will be cleared. Your "
                              "account and your team's data on the server stay.")
            + unsentReportsWarning(unsent);
    };
    // Its count stays true while it is open: a delete-all may go on behind it. (Named: g++ 12
    // destroys some temporaries of a co_await expression twice.)
    std::function<void(QWidget *)> follow = [controller, message](QWidget *sheet) {
        followUnsentReports(sheet, controller, message);
    };
    const bool confirmed =
        co_await showDangerSheet(this, message(controller->unsentReports()), QStringLiteral("Sign Out"),
                                 QStringLiteral("logout"), QStringLiteral("Sign Out"), std::move(follow));
    // self comes first in the test, since controller_ and auth_ are members and cannot be read
    // once the page is gone.
    if (!self || !confirmed || !controller_ || !auth_)
        co_return;
    // Copied into locals because the page may no longer exist when the reset returns.
    QPointer<LoadingTaskController> tasks = &scope_.services().loadingTasks;
    QPointer<AuthService> auth = auth_;
    const QString task = tasks->startTask(QStringLiteral("Signing Out"));
    try {
        // Signed out on the device at once; the server is told in the background.
        if (controller)
            co_await controller->factoryReset();
        else if (auth)
            co_await auth->logout();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Sign-out failed: ") + QString::fromUtf8(e.what());
    }
    // Reached after a success and after a caught exception alike, so a failed sign-out does not
    // leave the task running.
    if (tasks)
        tasks->completeTask(task);
}

void SettingsPage::showReportIssueSheet()
{
    // The sheet takes both services by reference, so a click after either has gone does nothing.
    if (controller_ && auth_)
        ReportIssueSheet::open(this, *controller_, *auth_, scope_.services().issueReports);
}

} // namespace quorvel
