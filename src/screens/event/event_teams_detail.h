#pragma once

#include "models/event_team.h"
#include "widgets/kit/card.h"

namespace quorvel {

class ChatService;
class Navigator;
class BottomSheet;

// One team of the event's list: the number in a badge, the nickname, the location (when known)
// and a chevron. The tab opens the detail sheet on clicked().
class EventTeamCard : public Card {
    Q_OBJECT
public:
    explicit EventTeamCard(const EventTeam &team, QWidget *parent = nullptr);

    const EventTeam &team() const { return team_; }

private:
    EventTeam team_;
};

// The team's details over `context`'s window, with "Pit Report" (the pit form on this team) and
// "Mention" (the share sheet, attached to `context`). Returns the open sheet.
BottomSheet *showTeamDetail(QWidget *context, const EventTeam &team, Navigator &navigator, ChatService &chat);

// Asks the scouting page for its pit form on the team.
void addToPitReports(const EventTeam &team, Navigator &navigator);

} // namespace quorvel
