/*
 * Works out the view data of a shared report, event or team from the chat embed and the lists the
 * caller passes in. Each builder searches those lists for the device's own copy and leaves the
 * optional unset when none matches. Shown texts come from the embed's snapshot first, then from a
 * local copy, a fixed text or an empty one. The small formatting functions stand alone, and no
 * state is kept between calls.
 */
#include "logic/chat_quick_views.h"

#include "logic/chat_embeds.h"
#include "logic/us_dates.h"
#include "models/robot_trait_templates.h"

namespace quorvel {

QString formatStarRating(double rating)
{
    QString text = QString::number(rating, 'g', 15);
    // A whole rating prints without a point, so 4 gives "4" and needs ".0"; 3.5 has its point
    // already, and an exponent form is left as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QStringLiteral("/5");
}

int filledStarCount(double rating)
{
    // The loop keeps the result in 0..5. A part star counts as filled: 3.5 is above 0, 1, 2 and 3
    // and gives 4, while 3.0 gives 3.
    int filled = 0;
    for (int i = 0; i < 5; ++i)
        if (rating > i)
            ++filled;
    return filled;
}

ReportQuickView reportQuickView(const ChatEmbed &embed, const QList<ScoutingReport> &matchReports,
                                const QList<PitScoutingReport> &pitReports)
{
    ReportQuickView view;
    view.isMatch = embed.objectType == QLatin1String("match_report");
    // Every object type other than match_report is looked up among the pit reports, so at most one
    // of the two copies is ever set.
    if (view.isMatch) {
        for (const ScoutingReport &r : matchReports)
            if (r.id == embed.objectId) {
                view.matchReport = r;
                break;
            }
    } else {
        for (const PitScoutingReport &r : pitReports)
            if (r.id == embed.objectId) {
                view.pitReport = r;
                break;
            }
    }
    const auto snap = [&embed](const char *key) { return snapshotText(embed, QLatin1String(key)); };
    QString localTeam;
    if (view.matchReport)
        localTeam = view.matchReport->teamNumber;
    else if (view.pitReport)
        localTeam = view.pitReport->teamNumber;
    view.teamNumber = snap("teamNumber").value_or(view.isLocal() ? localTeam : QStringLiteral("Unknown"));
    view.snapshotMatchNumber = snap("matchNumber");
    view.matchLabel = QStringLiteral("Q")
        + view.snapshotMatchNumber.value_or(view.matchReport ? view.matchReport->matchNumber : QStringLiteral("?"));
    // The score has no local fallback: without a non-empty snapshot value it stays unset, even
    // when the device holds the report.
    if (const auto score = snap("score"); score && !score->isEmpty())
        view.score = score;
    view.drivetrain = snap("drivetrainType").value_or(view.pitReport ? view.pitReport->drivetrainType : QString());
    view.role = snap("preferredRole").value_or(view.pitReport ? view.pitReport->preferredRole : QString());
    return view;
}

QString traitChipText(const RobotTrait &trait)
{
    const std::optional<RobotTraitTemplate> entry = findRobotTraitTemplate(trait.templateId);
    return (entry ? entry->label : trait.templateId) + QStringLiteral(": ") + trait.value;
}

EventQuickView eventQuickView(const ChatEmbed &embed, const QList<EventData> &events,
                              const std::optional<QString> &selectedEventCode)
{
    EventQuickView view;
    view.eventCode = embed.objectId;
    // Only the shown name is put in upper case; eventCode keeps the embed's spelling because the
    // lookup and the active check below compare it exactly.
    view.name = snapshotText(embed, QStringLiteral("name")).value_or(view.eventCode.toUpper());
    view.dateRange = snapshotText(embed, QStringLiteral("dateRange")).value_or(QString());
    for (const EventData &e : events)
        if (e.eventCode == view.eventCode) {
            view.event = e;
            break;
        }
    view.active = selectedEventCode && *selectedEventCode == view.eventCode;
    return view;
}

QString eventDatesText(const EventData &event)
{
    return usdates::monthDay(event.startDate) + QStringLiteral(" - ") + usdates::monthDay(event.endDate);
}

QString driveReminderText(const QString &eventCode, int minutes)
{
    return QStringLiteral("Event %1 - reminder %2 min before match").arg(eventCode).arg(minutes);
}

TeamQuickView teamQuickView(const ChatEmbed &embed, const QList<EventTeam> &eventTeams,
                            const QList<ScoutingReport> &matchReports, const QList<PitScoutingReport> &pitReports)
{
    TeamQuickView view;
    view.number = embed.objectId;
    view.nickname = snapshotText(embed, QStringLiteral("nickname")).value_or(QString());
    // Event teams hold a number and reports hold text, so the number is turned into text here
    // while the reports below compare directly.
    for (const EventTeam &t : eventTeams)
        if (QString::number(t.teamNumber) == view.number) {
            view.eventTeam = t;
            break;
        }
    for (const ScoutingReport &r : matchReports)
        if (r.teamNumber == view.number)
            view.matchReports.append(r);
    for (const PitScoutingReport &r : pitReports)
        if (r.teamNumber == view.number)
            view.pitReports.append(r);
    return view;
}

QString quickViewReportTime(const DateTime &time)
{
    // Both parts are formatted from the same converted time, so day and hour agree around
    // midnight.
    const DateTime local = time.toLocal();
    return usdates::monthDay(local) + QLatin1Char(' ') + usdates::hourMinute(local);
}

} // namespace quorvel
