#pragma once

#include "models/chat_models.h"
#include "models/event_data.h"
#include "models/event_team.h"
#include "models/pit_scouting_report.h"
#include "models/robot_trait.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// What the chat's quick views show of a shared report, event or team, worked out from the embed
// and the device's own lists.

// "4.0/5", "3.5/5": the shortest decimal form, always with a point.
QString formatStarRating(double rating);
// Stars drawn filled: star i (from 0) is filled while the rating is greater than i.
int filledStarCount(double rating);

struct ReportQuickView {
    bool isMatch = true;
    QString teamNumber;                         // "Unknown" when nothing gives one
    QString matchLabel;                         // "Q" + number, "Q?" without one
    std::optional<QString> score;               // the snapshot's, when not empty
    std::optional<QString> snapshotMatchNumber; // what "Open in Scouting" hands on
    std::optional<ScoutingReport> matchReport;  // the device's own copy
    std::optional<PitScoutingReport> pitReport;
    QString drivetrain;
    QString role;

    bool isLocal() const { return matchReport.has_value() || pitReport.has_value(); }
};
ReportQuickView reportQuickView(const ChatEmbed &embed, const QList<ScoutingReport> &matchReports,
                                const QList<PitScoutingReport> &pitReports);
// "<label>: <value>"; an id the catalogue does not know stands for its label.
QString traitChipText(const RobotTrait &trait);

struct EventQuickView {
    QString eventCode; // as the embed carries it
    QString name;      // the snapshot's, else the code in upper case
    QString dateRange; // the snapshot's, else empty
    std::optional<EventData> event;
    bool active = false; // the selected event, compared exactly
};
EventQuickView eventQuickView(const ChatEmbed &embed, const QList<EventData> &events,
                              const std::optional<QString> &selectedEventCode);
// "Mar 5 - Mar 7".
QString eventDatesText(const EventData &event);
// "Event <code> - reminder <n> min before match".
QString driveReminderText(const QString &eventCode, int minutes);

struct TeamQuickView {
    QString number;
    QString nickname;
    std::optional<EventTeam> eventTeam; // matched by the plain whole number: "0254" matches none
    QList<ScoutingReport> matchReports; // same team number text, list order
    QList<PitScoutingReport> pitReports;
};
TeamQuickView teamQuickView(const ChatEmbed &embed, const QList<EventTeam> &eventTeams,
                            const QList<ScoutingReport> &matchReports, const QList<PitScoutingReport> &pitReports);
// "Mar 5 3:07 PM" in local time.
QString quickViewReportTime(const DateTime &time);

} // namespace quorvel
