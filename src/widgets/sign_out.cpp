/*
 * Words the two questions asked before this device is erased, and runs the coroutines that ask
 * them and act on the answer. Each text is a plain function of the UnsentReports counts, so the
 * function that gives the first wording also gives the later ones while the question is open.
 * Sign-out and account switch both ask through askBeforeErasing and reset only after a yes. They
 * hold the page, the controller and the service as QPointers and test them again after a wait,
 * since each may be gone by then.
 */
#include "widgets/sign_out.h"

#include "core/app_controller.h"
#include "logic/login_validation.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"

#include <QCoroFuture>
#include <QDebug>
#include <QLabel>
#include <QTimer>
#include <exception>

namespace quorvel {

// Each count gives at most one sentence, in a fixed order. With waiting 1, deletions 0 and
// refusedNew 2, a blank line is followed by the singular "1 report has not reached" sentence and
// the plural "2 reports were refused" one.
QString unsentReportsWarning(const UnsentReports &unsent)
{
    QStringList sentences;
    if (unsent.waiting == 1)
        sentences.append(QStringLiteral("1 report has not reached the server yet and will be erased."));
    else if (unsent.waiting > 1)
        sentences.append(
            QStringLiteral("%1 reports have not reached the server yet and will be erased.").arg(unsent.waiting));
    // Worded apart from the reports because the loss is the reverse: the report survives on the
    // server.
    if (unsent.deletions == 1)
        sentences.append(
            QStringLiteral("1 deletion has not reached the server yet: it will not be made, and the server keeps the report."));
    else if (unsent.deletions > 1)
        sentences.append(QStringLiteral("%1 deletions have not reached the server yet: they will not be made, and the "
                                        "server keeps those reports.")
                             .arg(unsent.deletions));
    if (unsent.refusedNew == 1)
        sentences.append(QStringLiteral("1 report was refused by the server and will be erased."));
    else if (unsent.refusedNew > 1)
        sentences.append(
            QStringLiteral("%1 reports were refused by the server and will be erased.").arg(unsent.refusedNew));
    // No blank line for zero counts, so callers can append the result without a test.
    if (sentences.isEmpty())
        return {};
    return QStringLiteral("\n\n") + sentences.join(QLatin1Char(' '));
}

// The timer is a child of the label, so it and both connections end with the dialog and nothing
// has to be disconnected. A null question, one without the label or a lost controller leaves the
// first text standing.
void followUnsentReports(QWidget *question, QPointer<AppController> controller,
                         std::function<QString(const UnsentReports &)> message)
{
    auto *label = question ? question->findChild<ElidedLabel *>(QStringLiteral("confirmMessage")) : nullptr;
    if (!label || !controller)
        return;
    // Said again once per turn of the event loop, however many changes came in it.
    auto *again = new QTimer(label);
    again->setSingleShot(true);
    again->setInterval(0);
    // Starting a running timer restarts it instead of adding a timeout: three changes in one turn
    // make one new text.
    QObject::connect(controller.data(), &AppController::unsentReportsChanged, again, qOverload<>(&QTimer::start));
    QObject::connect(again, &QTimer::timeout, label, [label, controller, message = std::move(message)] {
        if (controller)
            label->setText(message(controller->unsentReports()));
    });
}

namespace {

// The question before everything on this device is erased, with "Cancel"; true when confirmed.
// Its count of unsent reports stays true while it is open.
QCoro::Task<bool> askBeforeErasing(QWidget *parent, QPointer<AppController> controller, QString title,
                                   std::function<QString(const UnsentReports &)> message, QString confirmLabel,
                                   QString dialogName)
{
    // The controller must not be null here; both callers test it just before the call.
    ConfirmOptions options;
    options.title = std::move(title);
    // The message function is called here before it is moved into followUnsentReports; after the
    // move it could no longer be relied on.
    options.message = message(controller->unsentReports());
    options.cancelLabel = QStringLiteral("Cancel");
    options.confirmLabel = std::move(confirmLabel);
    options.destructive = true;
    ConfirmDialog *dialog = ConfirmDialog::ask(parent, options);
    dialog->setObjectName(dialogName);
    followUnsentReports(dialog, controller, std::move(message));
    co_return co_await dialog->result();
}

} // namespace

// With nothing unsent this is a single paragraph, as unsentReportsWarning brings its own blank
// line.
QString signOutMessage(const UnsentReports &unsent)
{
    return QStringLiteral(
               "You will be signed out and everything stored on this device (settings, reports and lists) will be "
               "erased. Your account, your team membership and the reports on the server are kept.")
        + unsentReportsWarning(unsent);
}

// The parameters are taken by value so that the coroutine keeps its own copies while suspended. A
// refusal, a page or controller gone before the question, or an exception gives false.
QCoro::Task<bool> confirmAndSignOut(QPointer<QWidget> parent, QPointer<AppController> controller,
                                    QPointer<AuthService> auth, QString dialogName)
{
    try {
        // A last chance for what the server has not got; a server out of reach costs the bound.
        if (controller && controller->unsentReports().anyToSend())
            co_await controller->flushOutboxWithin(Timings::current().signOutFlush);
        // The page may have closed during the flush.
        if (!parent || !controller)
            co_return false;

        // The reset makes the frame replace the page that asked: after this only guarded objects.
        std::function<QString(const UnsentReports &)> message = signOutMessage;
        // The counts are read inside this call, after the flush, so reports it got through are no
        // longer named.
        const bool confirmed = co_await askBeforeErasing(parent, controller, QStringLiteral("Sign Out"),
                                                         std::move(message), QStringLiteral("Sign Out"), dialogName);
        if (!confirmed)
            co_return false;
        // The reset signs out on the device at once; the server is told in the background.
        if (controller)
            co_await controller->factoryReset();
        else if (auth)
            co_await auth->logout();
        co_return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Sign-out failed: ") + QString::fromUtf8(e.what());
    }
    // Reached only from the catch, as the try block returns on its other paths.
    co_return false;
}

QString accountSwitchMessage(const UnsentReports &unsent)
{
    return QStringLiteral("This is another account than the one whose data is on this device, which is signed out first.\n\n")
        + signOutMessage(unsent);
}

// The held sign-in is settled by cancelAccountSwitch on a no, or by completeAccountSwitch after
// the reset. The reset has to come first: run afterwards, it would sign out the new account.
QCoro::Task<bool> confirmAccountSwitch(QPointer<QWidget> parent, QPointer<AppController> controller,
                                       QPointer<AuthService> auth, QString typedIdentifier)
{
    try {
        if (!auth || !auth->awaitsAccountSwitch())
            co_return false;
        // Starts as false, so a missing page or controller counts as a no.
        bool confirmed = false;
        std::function<QString(const UnsentReports &)> message = accountSwitchMessage;
        if (parent && controller)
            confirmed = co_await askBeforeErasing(parent, controller, QStringLiteral("Switch Account"),
                                                  std::move(message), QStringLiteral("Sign Out and Switch"),
                                                  QStringLiteral("accountSwitchDialog"));
        // A controller lost while the question was open is also a no, since the reset needs it.
        if (!confirmed || !controller) {
            if (auth)
                co_await auth->cancelAccountSwitch();
            co_return false;
        }
        // The reset replaces the page that asked: after this only guarded objects.
        co_await controller->factoryReset();
        if (!auth || !controller)
            co_return false;
        const SessionWork session = co_await auth->completeAccountSwitch();
        // If the session is no longer the current one, neither the name nor the onboarding is
        // written under its successor.
        if (!auth || !controller || !session.current())
            co_return false;
        const QString name = usernameAfterSignIn(auth->email(), typedIdentifier);
        if (!name.isEmpty())
            controller->setUsername(name);
        // Signed in already: the first-run pages have nothing left to ask.
        controller->completeOnboarding(session);
        // Not waited for: true means switched, not synced.
        controller->syncRun().kick();
        co_return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Account switch failed: ") + QString::fromUtf8(e.what());
    }
    // False does not mean an untouched device: an exception after the reset also ends here.
    co_return false;
}

} // namespace quorvel
