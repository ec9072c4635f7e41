#pragma once

// Small builders shared by the prediction and alliance tests.

#include "logic/prediction_model.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>

namespace quorvel::test {

// A team with some matches and middling figures; tests change what they need.
inline TeamStats team(const QString &number, double autoFuel = 10, double teleopFuel = 30, qint64 matches = 8)
{
    TeamStats t;
    t.teamNumber = number;
    t.matchCount = matches;
    t.avgAutoFuel = autoFuel;
    t.avgTeleopFuel = teleopFuel;
    t.avgTotalFuel = autoFuel + teleopFuel;
    t.avgDefense = 3;
    t.avgDriverSkill = 3;
    t.expectedScore = autoFuel + teleopFuel;
    return t;
}

inline AutoProgram program(const QString &alliance, qint64 position, const QString &target = QStringLiteral("flexible"),
                           bool leaves = true, qint64 pickups = 0, bool crosses = false)
{
    return AutoProgram()
        .withAlliance(alliance)
        .withStartingPosition(position)
        .withTarget(target)
        .withLeavesStartZone(leaves)
        .withPickupCount(pickups)
        .withCrossesMidline(crosses);
}

inline RobotTrait trait(const QString &id, const QString &value) { return RobotTrait{id, value}; }

// A phase result that scores exactly `autoPts`, `teleopPts` and `climbPts` (reliability and
// skill 1, no defence).
inline TeamPhaseResult phase(const TeamStats &stats, double autoPts, double teleopPts = 0, double climbPts = 0)
{
    TeamPhaseResult p;
    p.stats = stats;
    p.autonomous = autoPts;
    p.teleop = teleopPts;
    p.climb = climbPts;
    p.reliability = 1.0;
    p.skill = 1.0;
    p.autoProgram = stats.autoPrograms.isEmpty() ? AutoProgram() : stats.autoPrograms.front();
    return p;
}

} // namespace quorvel::test
