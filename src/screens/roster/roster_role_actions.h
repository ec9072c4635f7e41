#pragma once

#include "models/roster_member.h"

#include <QCoroTask>

class QWidget;

namespace quorvel {

class AppScope;

// The role sheet of a member card: the roles the acting member may hand out; picking another
// role asks the server (progress task "Updating Role") and tells the outcome in a snack bar.
void openRoleChanger(QWidget *card, AppScope &scope, const RosterMember &member);
// The removal dialog of a member card; "Remove" asks the server and tells the outcome.
void removeWithConfirmation(QWidget *card, AppScope &scope, const RosterMember &member);

// The role sheet's content (rows named "roleRow", each with a "role" property).
QWidget *makeRoleSheet(AppScope &scope, const RosterMember &member);

} // namespace quorvel
