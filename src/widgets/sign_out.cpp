#include "widgets/sign_out.h"

#include "core/app_controller.h"
#include "logic/login_validation.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "widgets/kit/confirm.h"

#include <QCoroFuture>
#include <QDebug>
#include <exception>

namespace quorvel {

QString unsentReportsWarning(int unsentReports)
{
    if (unsentReports == 1)
        return QStringLiteral("\n\n1 report has not reached the server yet and will be erased.");
    if (unsentReports > 1)
        return QStringLiteral("\n\n%1 reports have not reached the server yet and will be erased.").arg(unsentReports);
    return {};
}

namespace {

// The question before everything on this device is erased, with "Cancel"; true when confirmed.
QCoro::Task<bool> askBeforeErasing(QWidget *parent, QString title, QString message, QString confirmLabel,
                                   QString dialogName)
{
    ConfirmOptions options;
    options.title = std::move(title);
    options.message = std::move(message);
    options.cancelLabel = QStringLiteral("Cancel");
    options.confirmLabel = std::move(confirmLabel);
    options.destructive = true;
    ConfirmDialog *dialog = ConfirmDialog::ask(parent, options);
    dialog->setObjectName(dialogName);
    co_return co_await dialog->result();
}

} // namespace

QString signOutMessage(int unsentReports)
{
    return QStringLiteral(
               "You will be signed out and everything stored on this device (settings, reports and lists) will be "
               "erased. Your account, your team membership and the reports on the server are kept.")
        + unsentReportsWarning(unsentReports);
}

QCoro::Task<bool> confirmAndSignOut(QPointer<QWidget> parent, QPointer<AppController> controller,
                                    QPointer<AuthService> auth, QString dialogName)
{
    try {
        // A last chance for what the server has not got; a server out of reach costs the bound.
        if (controller && controller->unsentReportCount() > 0)
            co_await controller->flushOutboxWithin(Timings::current().signOutFlush);
        if (!parent || !controller)
            co_return false;

        // The reset makes the frame replace the page that asked: after this only guarded objects.
        const bool confirmed = co_await askBeforeErasing(parent, QStringLiteral("Sign Out"),
                                                         signOutMessage(controller->unsentReportCount()),
                                                         QStringLiteral("Sign Out"), dialogName);
        if (!confirmed)
            co_return false;
        if (auth)
            co_await auth->logout();
        if (controller)
            co_await controller->factoryReset();
        co_return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Sign-out failed: ") + QString::fromUtf8(e.what());
    }
    co_return false;
}

QString accountSwitchMessage(int unsentReports)
{
    return QStringLiteral("This is another account than the one whose data is on this device, which is signed out first.\n\n")
        + signOutMessage(unsentReports);
}

QCoro::Task<bool> confirmAccountSwitch(QPointer<QWidget> parent, QPointer<AppController> controller,
                                       QPointer<AuthService> auth, QString typedIdentifier)
{
    try {
        if (!auth || !auth->awaitsAccountSwitch())
            co_return false;
        bool confirmed = false;
        if (parent && controller)
            confirmed = co_await askBeforeErasing(
                parent, QStringLiteral("Switch Account"), accountSwitchMessage(controller->unsentReportCount()),
                QStringLiteral("Sign Out and Switch"), QStringLiteral("accountSwitchDialog"));
        if (!confirmed || !controller) {
            if (auth)
                co_await auth->cancelAccountSwitch();
            co_return false;
        }
        // The reset replaces the page that asked: after this only guarded objects.
        co_await controller->factoryReset();
        if (!auth || !controller)
            co_return false;
        co_await auth->completeAccountSwitch();
        if (!auth || !controller)
            co_return false;
        const QString name = usernameAfterSignIn(auth->email(), typedIdentifier);
        if (!name.isEmpty())
            controller->setUsername(name);
        // Signed in already: the first-run pages have nothing left to ask.
        controller->completeOnboarding();
        controller->syncRun().kick();
        co_return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Account switch failed: ") + QString::fromUtf8(e.what());
    }
    co_return false;
}

} // namespace quorvel
