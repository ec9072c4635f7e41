#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QString>

namespace quorvel {

// A drive-team strategy reminder tied to a match phase; stored in the list "driveReminders".
struct DriveReminder {
    QString id; // UUID v4 made when the reminder is added
    QString text;
    QString phase = QStringLiteral("all"); // "all", "auto", "teleop" or "endgame"
    DateTime createdAt;

    // Every key optional; a key holding a kind other than text throws JsonReadError.
    static DriveReminder fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const DriveReminder &) const = default;
};

} // namespace quorvel
