#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QString>

namespace quorvel {

// The team the member belongs to; stored under "currentTeam".
struct TeamData {
    QString id;
    QString name;
    QString teamNumber;
    QString teamCode; // the join code
    QString description;
    DateTime createdAt;

    // Every key optional; a text key holding another kind, or "createdAt" holding something
    // other than text, throws JsonReadError.
    static TeamData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const TeamData &) const = default;
};

} // namespace quorvel
