#pragma once

#include "models/auto_program.h"
#include "models/team_stats.h"

#include <QList>
#include <QString>

namespace quorvel {

struct AllianceFactor {
    QString name; // "Role", "Defense", "Driver Skill", "Climb", "Autonomous", "Teleop Fuel", "Rel. Ranking", "Ranking",
                  // "Consistency"
    double value = 0.0;

    bool operator==(const AllianceFactor &) const = default;
};

struct AllianceScore {
    double score = 0.0;              // 0 .. 1
    QList<AllianceFactor> breakdown; // the nine unweighted factors, in that order
};

// How well a candidate partners the user's team: nine weighted factors (role, mirrored defence,
// similar driver skill, climb, auto fit, similar teleop, ranking distance, ranking, consistency)
// folded into one score. Indices are positions in the statistics list.
AllianceScore scoreAllianceCandidate(const TeamStats &candidate, const TeamStats &mine, qint64 candidateIndex,
                                     qint64 myIndex, qint64 teamCount, double maxTeleop);

// How well two teams' autonomous programs fit together, 0 .. 1: per colour, the best pair's
// different-target bonus plus position distance, at most 0.5.
double scoreAutoComplement(const QList<AutoProgram> &myPrograms, const QList<AutoProgram> &candidatePrograms);

// "S+" above 0.95 down to "F"; every bound is strict.
QString allianceGrade(double score);
// 12 for "S+" down to 1 for "F"; 0 for any other text. B or better is above 6.
int gradeOrder(const QString &grade);

} // namespace quorvel
