#pragma once

#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace quorvel {

// The fuel arithmetic of the correction page: each alliance's robot fuel (official score less
// tower points and human-player fuel) split among its three reports by percentages.

using Percentages = std::array<double, 3>;
inline constexpr Percentages kEvenPercentages{33.33, 33.33, 33.34};
inline constexpr qint64 kMaxRobotFuel = 999999;

// The reports whose alliance is exactly that text, sorted by team number text (code unit by code
// unit, so 1114 before 254).
QList<ScoutingReport> allianceReports(const QList<ScoutingReport> &reports, const QString &alliance);

// Shares from the three reports' recorded fuel, the third taking the remainder so they add up to
// 100; none (keep what there is) without exactly three reports or without any fuel.
std::optional<Percentages> initPercentages(const QList<ScoutingReport> &allianceReports);

// Sets one robot's share (clamped to 0..100) and rebalances the other two, the later of them
// taking what is left; where clamping bites the list no longer adds up to 100.
Percentages adjustPct(Percentages pct, int index, double value);

// 15 for each report with an autonomous climb (two at most), 10/20/30 for end-game levels 1/2/3.
qint64 allianceTowerPoints(const QList<ScoutingReport> &allianceReports);

// Official score (absent as 0) less tower points and human-player fuel, within 0..999999.
qint64 robotFuel(std::optional<qint64> officialScore, qint64 towerPoints, qint64 humanPlayerFuel);

// pct × robot fuel ÷ 100, halves away from zero.
qint64 robotShare(double pct, qint64 robotFuel);

// A share split in the proportion of the report's recorded autonomous and teleoperated fuel.
struct FuelSplit {
    qint64 autoFuel = 0;
    qint64 teleopFuel = 0;
    bool operator==(const FuelSplit &) const = default;
};
FuelSplit splitFuel(qint64 recordedAuto, qint64 recordedTeleop, qint64 share);

} // namespace quorvel
