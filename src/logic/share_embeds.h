#pragma once

#include "models/chat_models.h"
#include "models/event_data.h"
#include "models/event_team.h"

namespace quorvel {

// What the event page posts into a conversation: one embed per shared event or mentioned team.
ChatEmbed eventShareEmbed(const EventData &event);
ChatEmbed teamShareEmbed(const EventTeam &team);

} // namespace quorvel
