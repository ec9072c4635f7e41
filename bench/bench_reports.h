/*
 * Derives each report from its index alone, with no clock or random source, so the same number
 * gives the same report in every call.
 */
#pragma once

// Sample match reports shared by the benchmarks: varied enough that storing and reading them
// costs what real lists cost.

#include "models/scouting_report.h"

#include <QString>
#include <QStringList>

namespace quorvel::bench {

inline const DateTime kStart = *DateTime::fromFields(2026, 3, 13, 9, 0, 0, 0, false);

inline ScoutingReport makeMatchReport(int i)
{
    ScoutingReport r;
    // The widths are minimums: i = 10 gives 000a and 000000013556, and past 65,535 the first group
    // grows to five digits. The product is an int, so i must not exceed 271,181.
    r.id = QStringLiteral("3f2b%1-8a1c-4d2e-9f00-%2")
               .arg(i, 4, 16, QLatin1Char('0'))
               .arg(i * 7919, 12, 16, QLatin1Char('0'));
    r.teamId = QStringLiteral("5d6f1c2a-0b9e-4c8d-a7f3-1e2d3c4b5a69");
    // Cycles through 60 teams, 100 to 2283.
    r.teamNumber = QString::number(100 + (i % 60) * 37);
    // Six consecutive reports share a match: 0 to 5 give 1, 6 gives 2.
    r.matchNumber = QString::number(1 + i / 6);
    r.eventCode = QStringLiteral("2026casj");
    r.scoutId = QStringLiteral("user-%1").arg(i % 12);
    r.scoutName = QStringLiteral("Scout %1").arg(i % 12);
    r.timestamp = kStart.addSecs(i * 30);
    r.autoFuelScored = i % 9;
    r.teleopFuelScored = i % 31;
    r.autoTowerLevel = i % 2;
    r.teleopTowerLevel = i % 4;
    r.autoSuccessful = i % 3 == 0;
    r.brokenParts = i % 17 == 0 ? QStringList{QStringLiteral("intake")} : QStringList{};
    r.notes = QStringLiteral("Fast cycles, good driver; watch the intake on the far side.");
    r.alliance = i % 2 ? QStringLiteral("red") : QStringLiteral("blue");
    return r;
}

} // namespace quorvel::bench
