#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorvel {

class AppController;
class AuthService;

// The sign-out question; with unsent reports it says how many will be erased.
QString signOutMessage(int unsentReports);
// The paragraph added to a sign-out question for reports still unsent; empty for none.
QString unsentReportsWarning(int unsentReports);

// Signing out erases everything on this device, so first one bounded attempt sends the reports
// the server has not got; the question then names those still unsent, and the member may cancel.
// Confirmed: signs out and runs the factory reset. True when it did. Used wherever a sign-out or
// a factory reset is offered. The dialog is named by dialogName (tests find it by that name).
QCoro::Task<bool> confirmAndSignOut(QPointer<QWidget> parent, QPointer<AppController> controller,
                                    QPointer<AuthService> auth,
                                    QString dialogName = QStringLiteral("signOutDialog"));

} // namespace quorvel
