#include "screens/options/danger_zone.h"

#include "base/log.h"
#include "core/app_controller.h"
#include "screens/options/hold_to_unlock_tile.h"
#include "screens/options/settings_parts.h"
#include "services/auth_service.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/snack_bar.h"

#include <QVBoxLayout>

namespace quorvel {

namespace {

// What the member is told once a delete-all has ended on its own; nothing when all went.
QString deleteAllMessage(const DeleteAllOutcome &outcome)
{
    QStringList sentences;
    if (outcome.refused == 1)
        sentences.append(QStringLiteral("1 deletion was refused by the server."));
    else if (outcome.refused > 1)
        sentences.append(QStringLiteral("%1 deletions were refused by the server.").arg(outcome.refused));
    // Deletions that wait for a sign-in again do not go when the server can be reached.
    const QString when = outcome.waitsForSignIn ? QStringLiteral("when you sign in again.")
                                                : QStringLiteral("when the server can be reached.");
    if (outcome.waiting == 1)
        sentences.append(QStringLiteral("1 deletion will be sent ") + when);
    else if (outcome.waiting > 1)
        sentences.append(QStringLiteral("%1 deletions will be sent ").arg(outcome.waiting) + when);
    return sentences.join(QLatin1Char(' '));
}

// The server ended the session the deletion was asked under, and its account is still the one
// named here, signed out: its member is the one to hear that nothing was deleted.
bool endedByServer(const AuthService *auth, const SessionWork &session)
{
    return auth && auth->sessionEnded() && session.account() && auth->userId() == session.account();
}

} // namespace

QString DangerZone::notDeletedText()
{
    return QStringLiteral("Your session has ended, so your account was not deleted. Sign in again to delete it.");
}

DangerZone::DangerZone(AppController &controller, AuthService &auth, LoadingTaskController &tasks, QWidget *parent)
    : QFrame(parent)
    , controller_(&controller)
    , auth_(&auth)
    , tasks_(&tasks)
{
    setObjectName(QStringLiteral("dangerZoneCard"));
    setAttribute(Qt::WA_StyledBackground);
    const ColorScheme &s = AppTheme::current().scheme;
    QColor tint = s.errorContainer.isValid() ? s.errorContainer : s.error;
    tint.setAlphaF(0.15);
    setStyleSheet(QStringLiteral("#dangerZoneCard{background:rgba(%1,%2,%3,%4);border-radius:12px;margin:4px 12px;}")
                      .arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue())
                      .arg(tint.alphaF()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);

    deleteRows_ = new QWidget;
    auto *rows = new QVBoxLayout(deleteRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    deleteMatch_ = new SettingsRow(QStringLiteral("cleaning_services"), QStringLiteral("Delete All Match Reports"),
                                   QStringLiteral("Permanently removes all match reports from server"));
    deleteMatch_->setObjectName(QStringLiteral("deleteAllMatchRow"));
    deletePit_ = new SettingsRow(QStringLiteral("cleaning_services"), QStringLiteral("Delete All Pit Reports"),
                                 QStringLiteral("Permanently removes all pit reports from server"));
    deletePit_->setObjectName(QStringLiteral("deleteAllPitRow"));
    for (SettingsRow *row : {deleteMatch_, deletePit_}) {
        row->setDanger(true);
        row->setChevron(true);
        row->setClickable(true);
        rows->addWidget(row);
        rows->addWidget(indentedDivider());
    }
    connect(deleteMatch_, &SettingsRow::clicked, this, [this] { confirmDeleteAllReports(true); });
    connect(deletePit_, &SettingsRow::clicked, this, [this] { confirmDeleteAllReports(false); });
    column->addWidget(deleteRows_);

    resetTile_ = new HoldToUnlockTile([this] { confirmFactoryReset(); }, [this] { unlockDeveloperTools(); });
    column->addWidget(resetTile_);
}

void DangerZone::refresh()
{
    deleteRows_->setVisible(controller_ && controller_->hasPermission(QStringLiteral("delete_any_report")));
}

QCoro::Task<void> DangerZone::confirmDeleteAllReports(bool match)
{
    QPointer<DangerZone> self(this);
    const QString kind = match ? QStringLiteral("Match") : QStringLiteral("Pit");
    // The deletions go under the session the member asked in, through the question's wait.
    const SessionWork session = controller_ ? controller_->sessionWork() : SessionWork();
    const bool confirmed = co_await showDangerSheet(
        this,
        QStringLiteral("This will permanently delete all %1 reports from the server for your team. This cannot be undone.")
            .arg(kind.toLower()),
        QStringLiteral("Delete All"), QStringLiteral("delete_forever"),
        QStringLiteral("Delete All %1 Reports?").arg(kind));
    if (!self || !confirmed || !controller_ || !tasks_ || !session.current())
        co_return;
    QPointer<LoadingTaskController> tasks = tasks_;
    QPointer<QWidget> host = window();
    const QString task = tasks->startTask(QStringLiteral("Deleting %1 Reports").arg(kind));
    const auto progress = [tasks, task](int done, int total) {
        if (tasks)
            tasks->updateTask(task, done, total);
    };
    DeleteAllOutcome outcome;
    try {
        // Not one conditional expression with a co_await in each branch: g++ 12 starts both.
        if (match)
            outcome = co_await controller_->deleteAllMatchReports(session, progress);
        else
            outcome = co_await controller_->deleteAllPitReports(session, progress);
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Delete all reports failed: ") + QString::fromUtf8(e.what());
    }
    if (tasks)
        tasks->completeTask(task);
    // Stopped with its session: it ends without a word, its deletions erased with the session.
    const QString message = outcome.stopped ? QString() : deleteAllMessage(outcome);
    if (message.isEmpty() || !self || !host)
        co_return;
    if (outcome.refused > 0)
        showErrorSnack(host, message);
    else
        SnackBarHost::ensure(host)->show(message);
}

QCoro::Task<void> DangerZone::confirmFactoryReset()
{
    QPointer<DangerZone> self(this);
    if (!controller_ || !auth_ || !tasks_)
        co_return;
    // The reset is the session's held as the member asks: the deletion goes under it only, and
    // nothing of it is done once another session began meanwhile.
    const SessionWork session = auth_->sessionWork();
    const bool signedIn = auth_->isLoggedIn();
    const QString message =
        signedIn ? QStringLiteral("This will permanently delete your account, team membership, and settings on the "
                                  "server. This cannot be undone.")
                 : QStringLiteral("This will clear all local settings and data. This cannot be undone.");
    const bool confirmed = co_await showDangerSheet(this, message, QStringLiteral("Delete Everything"),
                                                    QStringLiteral("warning"), QStringLiteral("Factory Reset"));
    if (!self || !confirmed || !controller_ || !auth_ || !tasks_ || !session.current())
        co_return;
    QPointer<LoadingTaskController> tasks = tasks_;
    QPointer<AppController> controller = controller_;
    QPointer<AuthService> auth = auth_;
    QPointer<QWidget> host = window();
    const QString task = tasks->startTask(QStringLiteral("Factory Reset"));
    try {
        if (signedIn) {
            const AccountDeletion deletion = co_await auth->deleteAccount(session);
            if (!deletion.deleted) {
                // Nothing on this machine is touched: the member stays signed in, or the session
                // ended first (then whoever holds the device now hears nothing of it).
                if (tasks)
                    tasks->completeTask(task);
                // The server ended the session, before the deletion or at it: the member hears
                // that the account stays and how to delete it, not a bare reason.
                if (self && host && endedByServer(auth, session))
                    showErrorSnack(host, notDeletedText());
                else if (self && host && deletion.error)
                    showErrorSnack(host, *deletion.error);
                co_return;
            }
        }
        if (controller)
            co_await controller->factoryReset();
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Factory reset failed: ") + QString::fromUtf8(e.what());
    }
    if (tasks)
        tasks->completeTask(task);
}

void DangerZone::unlockDeveloperTools()
{
    if (!controller_)
        return;
    QPointer<QWidget> host = window();
    controller_->setDevToolsEnabled(true);
    if (host)
        SnackBarHost::ensure(host)->show(QStringLiteral("Developer tools unlocked"));
}

} // namespace quorvel
