#pragma once

#include "services/report_op.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace quorvel {

class AppController;
class AuthService;

// The sign-out question; with unsent reports it says how many will be erased.
QString signOutMessage(const UnsentReports &unsent);
// The paragraph added to a sign-out question for the reports it would erase before the server
// has them (AppController::unsentReports): those still waiting to be sent, and apart, new
// reports the server refused. Empty for none.
QString unsentReportsWarning(const UnsentReports &unsent);

// Keeps the count of unsent reports in an open question true (a delete-all goes on behind it,
// say): the question's message ("confirmMessage") is made again from the count whenever it may
// have changed, until the question closes.
void followUnsentReports(QWidget *question, QPointer<AppController> controller,
                         std::function<QString(const UnsentReports &)> message);

// Signing out erases everything on this device, so first one bounded attempt sends the reports
// the server has not got; the question then names those still unsent, and the member may cancel.
// Confirmed: signs out and runs the factory reset. True when it did. Used wherever a sign-out or
// a factory reset is offered. The dialog is named by dialogName (tests find it by that name).
QCoro::Task<bool> confirmAndSignOut(QPointer<QWidget> parent, QPointer<AppController> controller,
                                    QPointer<AuthService> auth,
                                    QString dialogName = QStringLiteral("signOutDialog"));

// The question asked when the member signs in as another account than the one whose data is on
// this device (signed in, session ended or lost, or with its changes waiting); its unsent reports
// are named as in the sign-out question.
QString accountSwitchMessage(const UnsentReports &unsent);

// After a sign-in that the sign-in service holds because it is another account than the one whose
// data is on this device: asks whether to sign that account out. Yes: the sign-out way (the factory reset,
// which drops its data and chat), then the new account is signed in and lands in the shell with
// a sync under way. No: the new sign-in is dropped and the ended session stays as it was. Nothing
// of the former account is sent to the server under the new one. True when it switched.
QCoro::Task<bool> confirmAccountSwitch(QPointer<QWidget> parent, QPointer<AppController> controller,
                                       QPointer<AuthService> auth, QString typedIdentifier);

} // namespace quorvel
