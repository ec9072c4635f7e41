#include "screens/scouting/scouting_reports_view.h"

#include "widgets/kit/empty_state.h"

namespace quorvel {

// Until the reports list arrives, the sub-tab says what it will hold.
QWidget *makeScoutingReportsView(AppScope &, const QString &)
{
    auto *view = new EmptyState(QStringLiteral("assignment"), QStringLiteral("Reports"),
                                QStringLiteral("The team's match and pit reports will be listed here."));
    view->setObjectName(QStringLiteral("scoutingReportsView"));
    return view;
}

} // namespace quorvel
