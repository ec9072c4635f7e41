/*
 * Turns a team into a JSON object and back, using the same six keys both ways. Reading checks each
 * value's kind through the shared JSON readers, and an exception from one of them leaves no
 * half-filled team with the caller.
 */
#include "models/team_data.h"

#include "base/json_read.h"
#include "platform/clock.h"

namespace quorvel {

TeamData TeamData::fromJson(const QJsonObject &json)
{
    TeamData t;
    t.id = readStrictText(json.value(QLatin1String("id")), QStringLiteral("id"));
    t.name = readStrictText(json.value(QLatin1String("name")), QStringLiteral("name"));
    t.teamNumber = readStrictText(json.value(QLatin1String("teamNumber")), QStringLiteral("teamNumber"));
    t.teamCode = readStrictText(json.value(QLatin1String("teamCode")), QStringLiteral("teamCode"));
    t.description = readStrictText(json.value(QLatin1String("description")), QStringLiteral("description"));
    // With no stored time the team gets the moment of reading, so reading the same object twice
    // can give unequal values.
    t.createdAt = readOptionalTimeText(json.value(QLatin1String("createdAt")), QStringLiteral("createdAt"))
                      .value_or(Clock::instance().now());
    return t;
}

QJsonObject TeamData::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("teamNumber"), teamNumber},
        {QStringLiteral("teamCode"), teamCode},
        {QStringLiteral("description"), description},
        {QStringLiteral("createdAt"), createdAt.toIsoString()},
    };
}

} // namespace quorvel
