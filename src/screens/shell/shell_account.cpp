// Signing out from the drawer.
#include "screens/shell/shell.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "services/auth_service.h"
#include "widgets/kit/confirm.h"

#include <QCoroFuture>

#include <exception>

namespace quorvel {

namespace {

const QString kSignOutMessage = QStringLiteral(
    "You will be signed out and everything stored on this device (settings, reports and lists) will be erased. "
    "Your account, your team membership and the reports on the server are kept.");

} // namespace

QCoro::Task<void> Shell::confirmLogout()
{
    ConfirmOptions options;
    options.title = QStringLiteral("Sign Out");
    options.message = kSignOutMessage;
    options.cancelLabel = QStringLiteral("Cancel");
    options.confirmLabel = QStringLiteral("Sign Out");
    options.destructive = true;
    // The reset makes the frame replace the shell: after the dialog only guarded objects are used.
    QPointer<Shell> self(this);
    QPointer<AppController> controller = controllerGuard_;
    QPointer<AuthService> auth = &scope_.services().auth;
    ConfirmDialog *dialog = ConfirmDialog::ask(this, options);
    dialog->setObjectName(QStringLiteral("signOutDialog"));
    const bool confirmed = co_await dialog->result();
    if (!confirmed || !self)
        co_return;
    try {
        if (auth)
            co_await auth->logout();
        if (controller)
            co_await controller->factoryReset();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Shell: sign-out failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace quorvel
