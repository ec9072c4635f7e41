#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace quorvel {

// A saved match prediction; stored in the list "savedPredictions".
struct SavedPrediction {
    QString id;         // creation time in microseconds since the epoch, as decimal text
    DateTime timestamp; // local time
    QStringList redTeamNumbers;
    QStringList blueTeamNumbers;
    double redTotal = 0.0;
    double blueTotal = 0.0;
    double redWinProb = 0.5; // 0 to 1

    // A prediction made now: the id is the current time in microseconds, or one more than the
    // last id issued when the time is not above it, so that no two ids of the process are equal.
    static SavedPrediction create(const QStringList &redTeamNumbers, const QStringList &blueTeamNumbers,
                                  double redTotal, double blueTotal, double redWinProb);

    // The win probability of the alliance with the higher total; equal totals favour blue.
    double favouredWinProb() const;
    // Totals less than half a point apart.
    bool isTie() const;

    // Every key optional. A team list that is not a list, or a total or probability that is not
    // a number, throws JsonReadError.
    static SavedPrediction fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const SavedPrediction &) const = default;
};

} // namespace quorvel
