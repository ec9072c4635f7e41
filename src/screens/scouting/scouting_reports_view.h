#pragma once

#include <QString>

class QWidget;

namespace quorvel {

class AppScope;

// The Reports sub-tab of the scouting page for the member's team.
QWidget *makeScoutingReportsView(AppScope &scope, const QString &teamId);

} // namespace quorvel
