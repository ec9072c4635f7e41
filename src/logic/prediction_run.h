#pragma once

#include "logic/prediction_model.h"
#include "models/saved_prediction.h"

#include <QHash>
#include <QString>
#include <array>

namespace quorvel {

struct PredictionRun {
    MatchPrediction prediction;
    SavedPrediction saved; // the short record to store; id and time from the clock
};

using TeamOverrides = QHash<QString, TeamOverride>; // by team number

// One whole prediction: overrides, autonomous programs (red, then blue), phases (red, then
// blue), risks, insights, and the record to save.
PredictionRun runPrediction(const std::array<TeamStats, 3> &red, const std::array<TeamStats, 3> &blue,
                            const TeamOverrides &overrides, const AlgoTuning &tuning = AlgoTuning());

} // namespace quorvel
