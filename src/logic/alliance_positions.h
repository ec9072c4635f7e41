#pragma once

#include "models/team_stats.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quorvel {

// Ranking positions by team number: the index in the statistics list, the last one for a number
// listed twice, 0 for a number not listed.
class RankingPositions {
public:
    explicit RankingPositions(const QList<TeamStats> &statsList)
    {
        positions_.reserve(statsList.size());
        for (qsizetype i = 0; i < statsList.size(); ++i)
            positions_.insert(statsList[i].teamNumber, i);
    }

    qint64 of(const QString &teamNumber) const { return positions_.value(teamNumber, 0); }

private:
    QHash<QString, qint64> positions_; // looked up only, never walked
};

} // namespace quorvel
