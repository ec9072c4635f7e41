#pragma once

#include "logic/prediction_model.h"

#include <QList>
#include <QStringList>

namespace quorvel {

// Up to ten plain-English sentences on a prediction, in rule order: who is favoured and by how
// much, where the phases differ, standout and fragile robots, defence, auto conflicts, data depth
// and play style. Reads the getters and conflict lists of `prediction` only.
QStringList buildInsights(const QList<TeamPhaseResult> &red, const QList<TeamPhaseResult> &blue,
                          const MatchPrediction &prediction);

} // namespace quorvel
