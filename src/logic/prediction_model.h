#pragma once

#include "logic/auto_assignment.h"
#include "logic/prediction_risks.h"
#include "models/auto_program.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// The engine's weights on auto, teleop (also in the defence terms), climb and driver skill.
struct AlgoTuning {
    double autoWeight = 0.82;
    double teleopWeight = 0.78;
    double climbWeight = 0.8;
    double skillWeight = 0.14;

    bool operator==(const AlgoTuning &) const = default;
};

// One team's manual corrections; an unset field keeps the scouted value.
struct TeamOverride {
    std::optional<double> autoFuel;
    std::optional<double> teleopFuel;
    std::optional<qint64> climbLevel;
    std::optional<double> driverSkill;
    std::optional<qint64> autoProgramIndex; // the team's only auto candidate, either colour

    bool isEmpty() const { return !autoFuel && !teleopFuel && !climbLevel && !driverSkill && !autoProgramIndex; }
    void clearAll() { *this = TeamOverride(); }

    bool operator==(const TeamOverride &) const = default;
};

// The statistics with the override applied; without an override, or with an empty one, the
// statistics unchanged. Any override lifts the driver average into 1 .. 5.
TeamStats applyOverride(const TeamStats &stats, const std::optional<TeamOverride> &override_);

// The share of teleop the opponents take away, 0 .. 0.28.
double defenseEffectiveness(const QList<TeamStats> &opponents);

// One team's projection.
struct TeamPhaseResult {
    TeamStats stats;                  // after the override
    double autonomous = 0.0;          // auto points before reliability
    double teleop = 0.0;              // before defence, skill and reliability
    double climb = 0.0;               // before skill and reliability
    double reliability = 0.0;         // 0 .. 1
    double skill = 0.0;               // 0.93 .. 1.07 for ratings 0 .. 5
    double defenseLoss = 0.0;         // teleop points lost to the opponents' defence
    double defenseContribution = 0.0; // shown only; never taken off the opponents
    std::optional<AutoProgram> autoProgram;

    double adjTeleop() const;
    double total() const; // without the alliance's auto penalty
};

// One alliance's projection: its teams (after overrides), the programs chosen for them in the
// same order, against the opposing alliance.
QList<TeamPhaseResult> computePhases(const QList<TeamStats> &teams, const QList<AutoProgram> &programs,
                                     const QList<TeamStats> &opponents, const AlgoTuning &tuning);

struct MatchPrediction {
    QList<TeamPhaseResult> redPhases;
    QList<TeamPhaseResult> bluePhases;
    double redAutoPenalty = 0.0;
    double blueAutoPenalty = 0.0;
    QList<AutoConflict> redConflicts;
    QList<AutoConflict> blueConflicts;
    QList<RiskFactor> risks;
    QStringList insights;
    qint64 totalMatchesScouted = 0;
    double logisticScale = 22.0;

    double redAuto() const;
    double blueAuto() const;
    double redTeleop() const;
    double blueTeleop() const;
    double redClimb() const;
    double blueClimb() const;
    double redTotal() const;
    double blueTotal() const;
    double redWinProb() const;
    double confidence() const; // matches per team relative to 8, 0 .. 1
};

// A team is a defender when its preferred role, lower-cased, is "defense".
bool isDefender(const TeamStats &stats);

} // namespace quorvel
