#pragma once

#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace quorvel {

class AppScope;

// What the analytics page hands its tabs at every rebuild: the statistics list (best expected
// score first) and the current team's own reports and number.
struct AnalyticsInputs {
    QList<TeamStats> stats;
    QList<ScoutingReport> matchReports;
    QList<PitScoutingReport> pitReports;
    QString ownTeamNumber;
};

// A tab of the analytics page. Only the shown tab exists (the Teams tab alone waits out of view
// once made); while it is shown the page hands it fresh inputs at every rebuild, and the tab keeps
// its own state across them.
class AnalyticsTab : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setInputs(const AnalyticsInputs &inputs) = 0;
};

// The Alliance (index 1) and Predict (index 4) tabs, defined beside their own widgets.
AnalyticsTab *makeAllianceTab(AppScope &scope, QWidget *parent);
AnalyticsTab *makePredictionsTab(AppScope &scope, QWidget *parent);

} // namespace quorvel
