#pragma once

#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>

namespace quorvel {

// The statistics list: one TeamStats per team number found in the reports of `teamId` (match
// reports first, then pit reports, in list order; numbers compared as exact text), from that
// number's match reports and its first pit report. Highest expected score first; equal scores
// keep the order in which the numbers were found.
QList<TeamStats> buildAllStats(const QString &teamId, const QList<ScoutingReport> &matchReports,
                               const QList<PitScoutingReport> &pitReports);

} // namespace quorvel
