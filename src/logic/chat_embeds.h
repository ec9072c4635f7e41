#pragma once

#include "models/chat_models.h"
#include "models/event_data.h"
#include "models/event_team.h"
#include "models/pit_scouting_report.h"
#include "models/roster_member.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// Every kind of object a chat message carries, built the one way each writer needs, and the
// reader's rule for snapshot values. Writers leave the server id unset; display order is the
// caller's (0 for shares made outside the compose area).

// A snapshot value in its plain text form; absent when there is no snapshot, no such key or null.
std::optional<QString> snapshotText(const ChatEmbed &embed, const QString &key);

// The quoted author by the roster: display name, else user name, else the id cut to 8 characters.
QString quotedAuthorName(const QString &authorId, const QList<RosterMember> &roster);
// Reply: "quoted_message" of the message, titled "Reply: " and its first 80 characters.
ChatEmbed quotedMessageEmbed(const ChatMessage &quoted, const QList<RosterMember> &roster, qint64 displayOrder);
// The attach sheet's match report (title, numbers, auto, fuel, tower).
ChatEmbed matchReportEmbed(const ScoutingReport &report, qint64 displayOrder);
// The report's row in the attach picker: the embed's title and its match, so that one team's
// reports can be told apart.
QString matchReportPickerLabel(const ScoutingReport &report);
// The scouting page's "Share to Chat": numbers and score, no title.
ChatEmbed matchReportShareEmbed(const ScoutingReport &report);
// Points of a match report: fuel, 15 for the auto climb, 10/20/30 for the end-game level.
qint64 matchReportScore(const ScoutingReport &report);
ChatEmbed pitReportEmbed(const PitScoutingReport &report, qint64 displayOrder);
// The attach sheet's event: "3/5 - 3/7".
ChatEmbed eventEmbed(const EventData &event, qint64 displayOrder);
// The event page's "Share": "Mar 5 – Mar 7".
ChatEmbed eventShareEmbed(const EventData &event);
// The attach sheet's team reference from typed text; nullopt when the text is blank.
std::optional<ChatEmbed> teamRefEmbed(const QString &typed, qint64 displayOrder);
// The event page's "Mention" of a team.
ChatEmbed teamShareEmbed(const EventTeam &team);
// A manual page from typed text: id lower case with "_" for spaces; nullopt when blank.
std::optional<ChatEmbed> manualPageEmbed(const QString &typed, qint64 displayOrder);
// The newest match and pit report in one line; nullopt when there are no reports.
std::optional<ChatEmbed> scoutingSummaryEmbed(const QList<ScoutingReport> &matchReports,
                                              const QList<PitScoutingReport> &pitReports, qint64 nowMsSinceEpoch,
                                              qint64 displayOrder);

} // namespace quorvel
