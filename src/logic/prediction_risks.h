#pragma once

#include "logic/auto_assignment.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>

namespace quorvel {

// In order of severity.
enum class RiskLevel { low, medium, high, critical };

// "low", "medium", "high" or "critical".
QString riskLevelName(RiskLevel level);

struct RiskFactor {
    RiskLevel level = RiskLevel::low;
    QString title;
    QString detail;

    bool operator==(const RiskFactor &) const = default;
};

// What makes a prediction less certain or an alliance weaker: per team (slot order) its
// reliability, scouting depth, climb, driver rating and pit-report warnings, then the alliance's
// auto collisions and heavy defence; red first, then blue, then midline crossers on both sides.
// Most severe first; equal levels keep that order.
QList<RiskFactor> buildRisks(const QList<TeamStats> &red, const QList<TeamStats> &blue,
                             const AutoAssignmentResult &redAutos, const AutoAssignmentResult &blueAutos);

} // namespace quorvel
