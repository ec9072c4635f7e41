#pragma once

#include "models/chat_models.h"
#include "models/event_data.h"
#include "models/event_team.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// The sample embeds the developer sandbox opens the chat quick views with: built from what the
// device holds, or made up when it holds nothing.
ChatEmbed sandboxReportEmbed(const QList<ScoutingReport> &reports);
ChatEmbed sandboxEventEmbed(const QList<EventData> &events, const std::optional<QString> &selectedEventCode);
ChatEmbed sandboxTeamRefEmbed(const QList<EventTeam> &teams);

} // namespace quorvel
