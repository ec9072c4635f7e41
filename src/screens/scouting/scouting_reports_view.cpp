/*
 * Makes a ReportsView for one team, passing it no parent: the caller has to place it.
 */
#include "screens/scouting/scouting_reports_view.h"

#include "screens/reports/reports_view.h"

namespace quorvel {

QWidget *makeScoutingReportsView(AppScope &scope, const QString &teamId)
{
    auto *view = new ReportsView(scope, teamId);
    view->setObjectName(QStringLiteral("scoutingReportsView"));
    return view;
}

} // namespace quorvel
