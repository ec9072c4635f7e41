#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// One scheduled match of the selected event with its official scores; stored in the list
// "eventMatches" and read from the server's schedule.
struct FrcMatch {
    QString matchKey;
    QString compLevel = QStringLiteral("qm"); // "p", "qm", "ef", "qf", "sf" or "f"
    qint64 matchNumber = 0;
    qint64 setNumber = 1;
    QList<qint64> redTeams; // station order
    QList<qint64> blueTeams;
    std::optional<qint64> redScore; // absent until scored
    std::optional<qint64> blueScore;
    std::optional<DateTime> scheduledTime; // always local time

    // Every key optional. A text key or "scheduledTime" holding another kind, or a team list
    // that is not a list, throws JsonReadError.
    static FrcMatch fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const FrcMatch &) const = default;
};

} // namespace quorvel
