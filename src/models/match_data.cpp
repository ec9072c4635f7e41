/*
 * Converts scoreboard matches to and from their stored JSON and works out an alliance's points.
 * MatchData::fromJson reads its own fields in turn and hands the two alliance objects to
 * Alliance::fromJson through readAlliance; toJson mirrors that path. Reading stops at the first
 * JsonReadError, so a caller gets a complete match or none. Older key names are accepted on
 * reading but are not written back.
 */
#include "models/match_data.h"

#include "base/json_read.h"

#include <QJsonArray>
#include <algorithm>

namespace quorvel {

namespace {

using L = QLatin1String;

// Turns "no value" into 0, so a missing count and a stored 0 look the same here; code that must
// tell them apart asks isMissing first.
qint64 count(const QJsonObject &json, L key) { return readOptionalTruncated(json.value(key), key).value_or(0); }

// An explicit null counts as missing, like an absent key; a stored 0 does not.
bool isMissing(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

qint64 levelPoints(qint64 level)
{
    switch (level) {
    case 1: return 10;
    case 2: return 20;
    case 3: return 30;
    default: return 0;
    }
}

Alliance readAlliance(const QJsonObject &json, L key)
{
    const QJsonValue v = json.value(key);
    // toObject() on another kind would give an empty object, which would read as an alliance of
    // zeros, so the kind is tested first.
    if (!v.isObject())
        throw JsonReadError(QStringLiteral("\"%1\" is missing or not an object").arg(key).toStdString());
    return Alliance::fromJson(v.toObject());
}

} // namespace

QString matchTypeText(MatchType type)
{
    return type == MatchType::playoff ? QStringLiteral("MatchType.playoff") : QStringLiteral("MatchType.qualification");
}

MatchType matchTypeFromText(const QString &text)
{
    return text == QLatin1String("MatchType.playoff") ? MatchType::playoff : MatchType::qualification;
}

Alliance Alliance::copyWith(const Changes &c) const
{
    // Starting from a full copy keeps the team numbers and fouls, which Changes cannot carry. An
    // entry set to 0 still replaces the old value; an unset one keeps it.
    Alliance a = *this;
    a.autoFuel = c.autoFuel.value_or(autoFuel);
    a.teleopFuel = c.teleopFuel.value_or(teleopFuel);
    a.robot1Auto = c.robot1Auto.value_or(robot1Auto);
    a.robot2Auto = c.robot2Auto.value_or(robot2Auto);
    a.robot3Auto = c.robot3Auto.value_or(robot3Auto);
    a.robot1Teleop = c.robot1Teleop.value_or(robot1Teleop);
    a.robot2Teleop = c.robot2Teleop.value_or(robot2Teleop);
    a.robot3Teleop = c.robot3Teleop.value_or(robot3Teleop);
    return a;
}

qint64 Alliance::totalScore() const
{
    // Three climbs still count as two. With autoFuel 5, teleopFuel 20, three climbs and end levels
    // 3, 1 and 0, the total is 5 + 20 + 30 + 30 + 10 + 0 = 95.
    const qint64 climbs = std::min<qint64>(2, robot1Auto + robot2Auto + robot3Auto);
    return autoFuel + teleopFuel + 15 * climbs + levelPoints(robot1Teleop) + levelPoints(robot2Teleop)
        + levelPoints(robot3Teleop);
}

Alliance Alliance::fromJson(const QJsonObject &json)
{
    Alliance a;
    a.teamNumbers = readTextList(json.value(L("teamNumbers")), QStringLiteral("teamNumbers"));
    a.autoFuel = count(json, L("autoFuel"));
    a.teleopFuel = count(json, L("teleopFuel"));
    // The test is on presence, not value: a stored 0 for robot 1 is kept, and the older count is
    // used when the key is absent or null.
    if (isMissing(json.value(L("robot1Auto"))))
        a.robot1Auto = count(json, L("autoLevel1Robots")) > 0 ? 1 : 0;
    else
        a.robot1Auto = count(json, L("robot1Auto"));
    a.robot2Auto = count(json, L("robot2Auto"));
    a.robot3Auto = count(json, L("robot3Auto"));
    if (isMissing(json.value(L("robot1Teleop")))) {
        // The highest level is tried first: with one robot counted at level 3 and two at level 1,
        // robot 1 gets 3. With no count above zero it keeps the default 0.
        if (count(json, L("teleopLevel3Robots")) >= 1)
            a.robot1Teleop = 3;
        else if (count(json, L("teleopLevel2Robots")) >= 1)
            a.robot1Teleop = 2;
        else if (count(json, L("teleopLevel1Robots")) > 0)
            a.robot1Teleop = 1;
    } else {
        a.robot1Teleop = count(json, L("robot1Teleop"));
    }
    a.robot2Teleop = count(json, L("robot2Teleop"));
    a.robot3Teleop = count(json, L("robot3Teleop"));
    a.minorFouls = count(json, L("minorFouls"));
    a.majorFouls = count(json, L("majorFouls"));
    return a;
}

QJsonObject Alliance::toJson() const
{
    return QJsonObject{
        {QStringLiteral("teamNumbers"), QJsonArray::fromStringList(teamNumbers)},
        {QStringLiteral("autoFuel"), autoFuel},
        {QStringLiteral("teleopFuel"), teleopFuel},
        {QStringLiteral("robot1Auto"), robot1Auto},
        {QStringLiteral("robot2Auto"), robot2Auto},
        {QStringLiteral("robot3Auto"), robot3Auto},
        {QStringLiteral("robot1Teleop"), robot1Teleop},
        {QStringLiteral("robot2Teleop"), robot2Teleop},
        {QStringLiteral("robot3Teleop"), robot3Teleop},
        {QStringLiteral("minorFouls"), minorFouls},
        {QStringLiteral("majorFouls"), majorFouls},
    };
}

MatchData MatchData::fromJson(const QJsonObject &json)
{
    MatchData m;
    m.id = readRequiredText(json.value(L("id")), QStringLiteral("id"));
    m.teamId = readStrictText(firstPresent(json, {L("teamId"), L("eventId")}), QStringLiteral("teamId"));
    m.matchNumber = readRequiredText(json.value(L("matchNumber")), QStringLiteral("matchNumber"));
    const QJsonValue type = json.value(L("matchType"));
    // A missing or non-text type falls back to qualification instead of throwing, unlike the
    // required fields around it.
    m.matchType = type.isString() ? matchTypeFromText(type.toString()) : MatchType::qualification;
    const auto timestamp = DateTime::parse(readRequiredText(json.value(L("timestamp")), QStringLiteral("timestamp")));
    // Text of the right kind can still fail to parse as a date, so this second check is needed
    // before the value is used.
    if (!timestamp)
        throw JsonReadError("\"timestamp\" is not a date-time");
    m.timestamp = *timestamp;
    m.redAlliance = readAlliance(json, L("redAlliance"));
    m.blueAlliance = readAlliance(json, L("blueAlliance"));
    m.eventCode = readOptionalText(json.value(L("eventCode")), QStringLiteral("eventCode"));
    return m;
}

QJsonObject MatchData::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("teamId"), teamId},
        {QStringLiteral("matchNumber"), matchNumber},
        {QStringLiteral("matchType"), matchTypeText(matchType)},
        {QStringLiteral("timestamp"), timestamp.toIsoString()},
        {QStringLiteral("redAlliance"), redAlliance.toJson()},
        {QStringLiteral("blueAlliance"), blueAlliance.toJson()},
        {QStringLiteral("eventCode"), eventCode ? QJsonValue(*eventCode) : QJsonValue()},
    };
}

} // namespace quorvel
