#pragma once

#include "logic/alliance_recommendation.h"
#include "logic/prediction_run.h"

#include <QByteArray>
#include <QJsonObject>
#include <stdexcept>

namespace quorvel::probe {

// A request line that cannot be answered; its text is the reply's "error".
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reply to one request line: the op's result, or {"error": why}.
QJsonObject answer(const QByteArray &line);

// Reply forms (probe_write.cpp).
QJsonObject statsJson(const TeamStats &stats);
QJsonObject predictionJson(const PredictionRun &run);
QJsonObject allianceJson(const QList<RankingEntry> &rankings, const std::optional<Recommendation> &recommended,
                         const QList<PickEntry> &pick1Backups, const QList<PickEntry> &pick2Backups);

} // namespace quorvel::probe
