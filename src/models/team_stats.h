#pragma once

#include "models/auto_program.h"
#include "models/pit_scouting_report.h"
#include "models/robot_trait.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// Per-team aggregates of match and pit reports. Computed on demand, never stored,
// no JSON form. A default-constructed value is the "no data" result (step 1 of `fromData`)
// without a team number.
struct TeamStats {
    QString teamNumber;
    QString preferredRole;
    QString drivetrainType;
    QList<RobotTrait> traits;
    qint64 matchCount = 0;
    qint64 maxClimbLevel = 0;
    double avgAutoFuel = 0.0;
    double avgTeleopFuel = 0.0;
    double avgTotalFuel = 0.0;
    double avgClimbLevel = 0.0;
    double climbRate = 0.0;
    double avgDefense = 0.0;
    double avgDriverSkill = 0.0;
    double autoCapability = 3.0;
    double expectedScore = 0.0;
    double disableRate = 0.0;
    QList<AutoProgram> autoPrograms = defaultAutoPrograms();

    // One program for "red" and one for "blue", each with the program defaults (position 0,
    // target "flexible", leaving the start zone, not crossing the midline, no pickups, no notes).
    static QList<AutoProgram> defaultAutoPrograms();

    // `pit` may be null (no pit report). The reports are used as given (the caller picks the
    // team's reports); `teamNumber` is copied into the result.
    static TeamStats fromData(const PitScoutingReport *pit, const QList<ScoutingReport> &matchReports,
                              const QString &teamNumber);
    static TeamStats fromData(const std::optional<PitScoutingReport> &pit, const QList<ScoutingReport> &matchReports,
                              const QString &teamNumber)
    {
        return fromData(pit ? &*pit : nullptr, matchReports, teamNumber);
    }

    bool operator==(const TeamStats &) const = default;
};

} // namespace quorvel
