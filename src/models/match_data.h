#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

enum class MatchType { qualification, playoff };

// "MatchType.qualification", the form a stored match holds.
QString matchTypeText(MatchType type);
// The type whose text form equals the text exactly; anything else is qualification.
MatchType matchTypeFromText(const QString &text);

// One alliance of a scoreboard match.
struct Alliance {
    QStringList teamNumbers;
    qint64 autoFuel = 0;
    qint64 teleopFuel = 0;
    qint64 robot1Auto = 0; // 1 when the robot climbed in the autonomous period
    qint64 robot2Auto = 0;
    qint64 robot3Auto = 0;
    qint64 robot1Teleop = 0; // tower level held at the end, 0 to 3
    qint64 robot2Teleop = 0;
    qint64 robot3Teleop = 0;
    qint64 minorFouls = 0;
    qint64 majorFouls = 0;

    // The fields copyWith may replace; team numbers and fouls are always kept.
    struct Changes {
        std::optional<qint64> autoFuel = std::nullopt;
        std::optional<qint64> teleopFuel = std::nullopt;
        std::optional<qint64> robot1Auto = std::nullopt;
        std::optional<qint64> robot2Auto = std::nullopt;
        std::optional<qint64> robot3Auto = std::nullopt;
        std::optional<qint64> robot1Teleop = std::nullopt;
        std::optional<qint64> robot2Teleop = std::nullopt;
        std::optional<qint64> robot3Teleop = std::nullopt;
    };
    Alliance copyWith(const Changes &changes) const;

    // The game's points: fuel, 15 per autonomous climb (at most two count) and 10/20/30 for each
    // robot's end level. Fouls do not count.
    qint64 totalScore() const;

    // Every key optional. A count holding something other than a number, or team numbers that
    // are not a list of texts, throws JsonReadError. Older documents counted robots per level;
    // those counts fill robot 1 when its own keys are missing.
    static Alliance fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const Alliance &) const = default;
};

// One stored scoreboard match; stored in the list "matches".
struct MatchData {
    QString id;
    QString teamId;
    QString matchNumber;
    MatchType matchType = MatchType::qualification;
    DateTime timestamp;
    Alliance redAlliance;
    Alliance blueAlliance;
    std::optional<QString> eventCode;

    // Unlike the other records, "id", "matchNumber", "timestamp" (ISO-8601 text) and both
    // alliances (objects) are required: missing or wrong kinds throw JsonReadError.
    static MatchData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const MatchData &) const = default;
};

} // namespace quorvel
