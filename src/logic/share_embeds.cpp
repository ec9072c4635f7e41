/*
 * Fills the chat embeds for an event and a team: a type string, an id and a small snapshot of
 * display text taken when the embed is built.
 */
#include "logic/share_embeds.h"

#include "logic/us_dates.h"

namespace quorvel {

ChatEmbed eventShareEmbed(const EventData &event)
{
    ChatEmbed embed;
    embed.objectType = QStringLiteral("event");
    embed.objectId = event.eventCode; // as stored: the server's codes are case-sensitive here
    embed.snapshot = QJsonObject{
        {QStringLiteral("title"), event.name},
        {QStringLiteral("name"), event.name},
        {QStringLiteral("dateRange"), usdates::dateRange(event.startDate, event.endDate)},
    };
    return embed;
}

ChatEmbed teamShareEmbed(const EventTeam &team)
{
    ChatEmbed embed;
    embed.objectType = QStringLiteral("team_ref");
    // The id is the bare number and only the title adds a word: 12 gives "12" here and "Team 12"
    // below.
    embed.objectId = QString::number(team.teamNumber);
    embed.snapshot = QJsonObject{
        {QStringLiteral("title"), QStringLiteral("Team %1").arg(team.teamNumber)},
        {QStringLiteral("nickname"), team.nickname},
    };
    return embed;
}

} // namespace quorvel
