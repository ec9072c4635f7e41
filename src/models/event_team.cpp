/*
 * Reads and writes a team record, with text fields going through one small helper and numbers
 * through the shared integer rule.
 */
#include "models/event_team.h"

#include "base/json_read.h"

namespace quorvel {

namespace {
using L = QLatin1String;

// Uses one key both to look up the value and to name it to the strict reader, so the two cannot
// differ.
QString text(const QJsonObject &json, L key) { return readStrictText(json.value(key), key); }
} // namespace

EventTeam EventTeam::fromJson(const QJsonObject &json)
{
    EventTeam t;
    t.teamNumber = readIntRule(json.value(L("teamNumber")));
    t.nickname = text(json, L("nickname"));
    t.nameFull = text(json, L("nameFull"));
    t.city = text(json, L("city"));
    t.stateProv = text(json, L("stateProv"));
    t.country = text(json, L("country"));
    const QJsonValue rookie = json.value(L("rookieYear"));
    // The check comes before readIntRule so that a missing or null year stays unset instead of
    // becoming a number.
    if (!rookie.isUndefined() && !rookie.isNull())
        t.rookieYear = readIntRule(rookie);
    t.robotName = text(json, L("robotName"));
    t.website = text(json, L("website"));
    return t;
}

QJsonObject EventTeam::toJson() const
{
    // An unset rookie year is written as null, which fromJson reads back as unset.
    return QJsonObject{
        {QStringLiteral("teamNumber"), teamNumber},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("nameFull"), nameFull},
        {QStringLiteral("city"), city},
        {QStringLiteral("stateProv"), stateProv},
        {QStringLiteral("country"), country},
        {QStringLiteral("rookieYear"), rookieYear ? QJsonValue(*rookieYear) : QJsonValue()},
        {QStringLiteral("robotName"), robotName},
        {QStringLiteral("website"), website},
    };
}

} // namespace quorvel
