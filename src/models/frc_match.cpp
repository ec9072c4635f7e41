/*
 * Converts a match between JSON and the struct, keeping unset scores and times apart from real
 * values. Small helpers handle team lists and optional numbers in both directions. Times are
 * turned to local time on both reading and writing.
 */
#include "models/frc_match.h"

#include "base/json_read.h"

#include <QJsonArray>

namespace quorvel {

namespace {

using L = QLatin1String;

QList<qint64> readTeams(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return {};
    // A missing or null list means no teams, while a value of any other kind is an error that
    // names the key.
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    QList<qint64> teams;
    // Appending in list order keeps each team at its station.
    for (const QJsonValue &e : value.toArray())
        teams.append(readIntRule(e));
    return teams;
}

QJsonArray writeTeams(const QList<qint64> &teams)
{
    QJsonArray out;
    for (const qint64 t : teams)
        out.append(t);
    return out;
}

std::optional<qint64> readScore(const QJsonValue &value)
{
    // Missing and null must be caught before readIntRule so that an unplayed match is not confused
    // with one that scored 0.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return readIntRule(value);
}

QJsonValue writeOptional(const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(); }

} // namespace

FrcMatch FrcMatch::fromJson(const QJsonObject &json)
{
    FrcMatch m;
    m.matchKey = readStrictText(json.value(L("matchKey")), QStringLiteral("matchKey"));
    m.compLevel = readStrictText(json.value(L("compLevel")), QStringLiteral("compLevel"), QStringLiteral("qm"));
    m.matchNumber = readIntRule(json.value(L("matchNumber")));
    // A match without a set number belongs to set 1, the same default as in the struct.
    m.setNumber = readIntRule(json.value(L("setNumber")), 1);
    m.redTeams = readTeams(json.value(L("redTeams")), QStringLiteral("redTeams"));
    m.blueTeams = readTeams(json.value(L("blueTeams")), QStringLiteral("blueTeams"));
    m.redScore = readScore(json.value(L("redScore")));
    m.blueScore = readScore(json.value(L("blueScore")));
    // The server sends UTC; the schedule is held and stored in the machine's local time.
    if (const auto t = readOptionalTimeText(json.value(L("scheduledTime")), QStringLiteral("scheduledTime")))
        m.scheduledTime = t->toLocal();
    return m;
}

QJsonObject FrcMatch::toJson() const
{
    // The time is made local again here because the field can be assigned without going through
    // fromJson. Unset scores and times are written as null.
    return QJsonObject{
        {QStringLiteral("matchKey"), matchKey},
        {QStringLiteral("compLevel"), compLevel},
        {QStringLiteral("matchNumber"), matchNumber},
        {QStringLiteral("setNumber"), setNumber},
        {QStringLiteral("redTeams"), writeTeams(redTeams)},
        {QStringLiteral("blueTeams"), writeTeams(blueTeams)},
        {QStringLiteral("redScore"), writeOptional(redScore)},
        {QStringLiteral("blueScore"), writeOptional(blueScore)},
        {QStringLiteral("scheduledTime"),
         scheduledTime ? QJsonValue(scheduledTime->toLocal().toIsoString()) : QJsonValue()},
    };
}

} // namespace quorvel
