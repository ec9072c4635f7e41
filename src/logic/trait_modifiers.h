#pragma once

#include "models/robot_trait.h"

#include <QList>

namespace quorvel {

// What a team's pit-report answers do to its projection: factors on its auto, teleop and climb
// points, on the defence it plays, on the teleop it loses to defence, and an amount added to
// its reliability.
struct TraitModifiers {
    double autoMul = 1.0;           // 0.05 .. 2.0
    double teleopMul = 1.0;         // 0.05 .. 2.0
    double climbMul = 1.0;          // 0.0 .. 2.0
    double defenseMul = 1.0;        // 0.0 .. 2.0
    double defenseResistance = 1.0; // 0.4 .. 1.8
    double reliabilityAdd = 0.0;    // -0.3 .. 0.1

    bool operator==(const TraitModifiers &) const = default;
};

// Sums (or, for the resistance answers, multiplies) the table value of every answer in list
// order, then clamps each field. Ids and answers match exactly; unknown ones change nothing, and
// an id answered twice counts twice. An empty list gives the neutral value.
TraitModifiers computeTraitModifiers(const QList<RobotTrait> &traits);

} // namespace quorvel
