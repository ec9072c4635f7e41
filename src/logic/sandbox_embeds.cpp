/*
 * Builds sample chat embeds for a report, an event and a team, each from the first item of the
 * list it is given, or from fixed sample values when that list is empty. The three functions share
 * embedOf, which fills in the type, the id and the snapshot.
 */
#include "logic/sandbox_embeds.h"

#include <QJsonObject>

namespace quorvel {

namespace {

ChatEmbed embedOf(const QString &type, const QString &objectId, const QJsonObject &snapshot)
{
    ChatEmbed embed;
    embed.objectType = type;
    embed.objectId = objectId;
    embed.snapshot = snapshot;
    embed.displayOrder = 0;
    return embed;
}

// Month before day without padding, so 1 March gives "3/1".
QString monthDay(const DateTime &at)
{
    const QDate date = at.toQDateTime().date();
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day());
}

} // namespace

ChatEmbed sandboxReportEmbed(const QList<ScoutingReport> &reports)
{
    if (reports.isEmpty())
        return embedOf(QStringLiteral("match_report"), QStringLiteral("sandbox-mock"),
                       QJsonObject{{"teamNumber", "254"}, {"matchNumber", "1"}});
    const ScoutingReport &first = reports.first();
    return embedOf(QStringLiteral("match_report"), first.id,
                   QJsonObject{{"teamNumber", first.teamNumber}, {"matchNumber", first.matchNumber}});
}

// The selected code is used only when the list is empty; with events present, the first one wins
// even if another is selected.
ChatEmbed sandboxEventEmbed(const QList<EventData> &events, const std::optional<QString> &selectedEventCode)
{
    if (!events.isEmpty()) {
        const EventData &first = events.first();
        return embedOf(QStringLiteral("event"), first.eventCode,
                       QJsonObject{{"name", first.name},
                                   {"dateRange", monthDay(first.startDate) + QStringLiteral(" – ")
                                                     + monthDay(first.endDate)}});
    }
    return embedOf(QStringLiteral("event"), selectedEventCode.value_or(QStringLiteral("sandbox")),
                   QJsonObject{{"name", "Sandbox Event"}, {"dateRange", QStringLiteral("Mar 1 – Mar 3")}});
}

ChatEmbed sandboxTeamRefEmbed(const QList<EventTeam> &teams)
{
    if (teams.isEmpty())
        return embedOf(QStringLiteral("team_ref"), QStringLiteral("254"), QJsonObject{{"nickname", "Example Robot"}});
    const EventTeam &first = teams.first();
    // A team without a robot name still gets a nickname, while its real number is kept as the id.
    const QString nickname = first.robotName.isEmpty() ? QStringLiteral("Example Robot") : first.robotName;
    return embedOf(QStringLiteral("team_ref"), QString::number(first.teamNumber), QJsonObject{{"nickname", nickname}});
}

} // namespace quorvel
