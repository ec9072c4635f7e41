#pragma once

#include "models/auto_program.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>

namespace quorvel {

// Where a target leads: "left", "right", "center" or "flexible" (also "climb" and any other text).
QString targetZone(const QString &target);

// How likely two programs of one alliance collide, 0 .. 1.0: only programs that both leave the
// start zone and start at most two positions apart, more for a shared zone and for pickups.
double collisionSeverity(const AutoProgram &a, const AutoProgram &b);

// One possible collision between two teams of an alliance, in the order of the team list.
struct AutoConflict {
    QString teamA;
    QString teamB;
    QString targetLabelA; // the shown label of each program's target
    QString targetLabelB;
    qint64 posA = 0;
    qint64 posB = 0;
    double severity = 0.0; // above 0, at most 1.0

    qint64 posDiff() const;
    // "Same position (3) — critical" or "2 apart (1 vs 3)".
    QString label() const;

    bool operator==(const AutoConflict &) const = default;
};

// The possible collisions of programs[i] against programs[j] for every i < j (i ascending, then j).
// `programs` runs parallel to `teams`; extra entries of either list are ignored.
QList<AutoConflict> detectConflicts(const QList<TeamStats> &teams, const QList<AutoProgram> &programs);

// The number of distinct zones among the targets that are not exactly "flexible".
int targetDiversityScore(const QList<AutoProgram> &programs);

struct AutoAssignmentResult {
    QList<AutoProgram> programs; // one per team, in team order
    QList<AutoConflict> conflicts;
    double penalty = 0.0; // 0 .. 0.28
};

// The program of `alliance` ("red" or "blue") for each team that collides least and spreads
// most: every combination is tried, the first of equal scores kept. A team without a program
// of that colour runs the default one (position 0, "flexible", leaving the start zone).
AutoAssignmentResult findOptimalAutos(const QList<TeamStats> &teams, const QString &alliance);

} // namespace quorvel
