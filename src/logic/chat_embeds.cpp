/*
 * Turns reports, events, teams, manual pages and quoted messages into the embeds attached to chat
 * messages. Each builder ends in `make`, which combines a type name, an object id and a JSON
 * snapshot of the fields to show. The snapshot holds copied values, so later changes to the report
 * or event do not reach it. Builders that take typed text, and the summary, return nothing when
 * there is nothing to attach. The share variants use display order 0 and partly different fields
 * from those that take an order.
 */
#include "logic/chat_embeds.h"

#include "base/json_read.h"
#include "logic/us_dates.h"

#include <QDateTime>
#include <algorithm>

namespace quorvel {

namespace {

ChatEmbed make(const char *type, const QString &objectId, QJsonObject snapshot, qint64 displayOrder)
{
    ChatEmbed embed;
    embed.objectType = QLatin1String(type);
    embed.objectId = objectId;
    embed.snapshot = std::move(snapshot);
    embed.displayOrder = displayOrder;
    return embed;
}

QString monthSlashDay(const DateTime &t)
{
    // The day is read in the zone the time is kept in; converting a UTC midnight to local time
    // could show the day before.
    const QDate d = QDateTime::fromMSecsSinceEpoch(t.msecsSinceEpoch(), t.isUtc() ? Qt::UTC : Qt::LocalTime).date();
    return QStringLiteral("%1/%2").arg(d.month()).arg(d.day());
}

} // namespace

std::optional<QString> snapshotText(const ChatEmbed &embed, const QString &key)
{
    if (!embed.snapshot)
        return std::nullopt;
    const QJsonValue value = embed.snapshot->value(key);
    // A missing key and a stored null both count as no text, while an empty string is still
    // returned as a value.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return readAnyAsText(value);
}

QString quotedAuthorName(const QString &authorId, const QList<RosterMember> &roster)
{
    for (const RosterMember &m : roster) {
        if (m.id != authorId)
            continue;
        if (!m.displayName.isEmpty())
            return m.displayName;
        if (!m.username.isEmpty())
            return m.username;
        // A member found without any name ends the search, and the id stands in just as for an
        // author missing from the roster.
        break;
    }
    // Shortens the id to its first 8 characters so that the label stays short.
    return authorId.size() > 8 ? authorId.left(8) : authorId;
}

ChatEmbed quotedMessageEmbed(const ChatMessage &quoted, const QList<RosterMember> &roster, qint64 displayOrder)
{
    // A message without content, or with nothing but white space, is titled "[embed]". Longer text
    // is cut to 80 characters plus "..." in the title only; `content` below keeps the whole
    // trimmed text.
    const QString text = quoted.content.value_or(QString()).trimmed();
    const QString shown = text.isEmpty() ? QStringLiteral("[embed]")
                                         : (text.size() > 80 ? text.left(80) + QStringLiteral("...") : text);
    return make("quoted_message", quoted.id,
                QJsonObject{{"title", QStringLiteral("Reply: ") + shown},
                            {"author", quotedAuthorName(quoted.authorId, roster)},
                            {"author_id", quoted.authorId},
                            {"content", text}},
                displayOrder);
}

ChatEmbed matchReportEmbed(const ScoutingReport &report, qint64 displayOrder)
{
    return make("match_report", report.id,
                QJsonObject{{"title", QStringLiteral("Match Report - Team ") + report.teamNumber},
                            {"teamNumber", report.teamNumber},
                            {"matchNumber", report.matchNumber},
                            {"auto", report.autoSuccessful},
                            {"teleopFuel", report.teleopFuelScored},
                            {"tower", report.teleopTowerLevel}},
                displayOrder);
}

QString matchReportPickerLabel(const ScoutingReport &report)
{
    // Takes the title from the embed itself, so the picker and the embed cannot drift apart. The
    // display order plays no part in the label.
    const QString title = matchReportEmbed(report, 0).displayTitle();
    return report.matchNumber.isEmpty() ? title : title + QStringLiteral(" - Match ") + report.matchNumber;
}

qint64 matchReportScore(const ScoutingReport &report)
{
    // 5 fuel in auto and 20 in teleop, with auto tower level 1 and teleop tower level 3, give 25 +
    // 15 + 30 = 70.
    qint64 score = report.autoFuelScored + report.teleopFuelScored;
    if (report.autoTowerLevel == 1)
        score += 15;
    // A level outside 1 to 3 adds nothing, so an odd stored value cannot distort the score.
    if (report.teleopTowerLevel >= 1 && report.teleopTowerLevel <= 3)
        score += 10 * report.teleopTowerLevel;
    return score;
}

ChatEmbed matchReportShareEmbed(const ScoutingReport &report)
{
    // Unlike matchReportEmbed, this snapshot has no title and carries the computed score, stored
    // as text.
    return make("match_report", report.id,
                QJsonObject{{"teamNumber", report.teamNumber},
                            {"matchNumber", report.matchNumber},
                            {"score", QString::number(matchReportScore(report))}},
                0);
}

ChatEmbed pitReportEmbed(const PitScoutingReport &report, qint64 displayOrder)
{
    return make("pit_report", report.id,
                QJsonObject{{"title", QStringLiteral("Pit Report - Team ") + report.teamNumber},
                            {"teamNumber", report.teamNumber},
                            {"drivetrainType", report.drivetrainType},
                            {"preferredRole", report.preferredRole},
                            {"notes", report.notes}},
                displayOrder);
}

ChatEmbed eventEmbed(const EventData &event, qint64 displayOrder)
{
    // The date range here is month and day without a year, such as "3/5 - 3/8"; the name is stored
    // under both keys.
    return make("event", event.eventCode,
                QJsonObject{{"title", event.name},
                            {"name", event.name},
                            {"dateRange", monthSlashDay(event.startDate) + QStringLiteral(" - ")
                                              + monthSlashDay(event.endDate)}},
                displayOrder);
}

ChatEmbed eventShareEmbed(const EventData &event)
{
    // The code as stored: the server's codes are case-sensitive here.
    return make("event", event.eventCode,
                QJsonObject{{"title", event.name},
                            {"name", event.name},
                            {"dateRange", usdates::dateRange(event.startDate, event.endDate)}},
                0);
}

std::optional<ChatEmbed> teamRefEmbed(const QString &typed, qint64 displayOrder)
{
    // Only surrounding white space is removed; what is left is not checked to be a number and
    // serves as both id and title.
    const QString number = typed.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    return make("team_ref", number, QJsonObject{{"title", QStringLiteral("Team ") + number}}, displayOrder);
}

ChatEmbed teamShareEmbed(const EventTeam &team)
{
    // The id is the plain number as text, the same form teamRefEmbed gives for a typed number.
    return make("team_ref", QString::number(team.teamNumber),
                QJsonObject{{"title", QStringLiteral("Team %1").arg(team.teamNumber)}, {"nickname", team.nickname}},
                0);
}

std::optional<ChatEmbed> manualPageEmbed(const QString &typed, qint64 displayOrder)
{
    const QString title = typed.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    // "Game Rules" gets the id "game_rules". Each space is replaced on its own, so two spaces in a
    // row leave two underscores; the title keeps the typed spelling.
    return make("manual_page", title.toLower().replace(QLatin1Char(' '), QLatin1Char('_')),
                QJsonObject{{"title", title}}, displayOrder);
}

std::optional<ChatEmbed> scoutingSummaryEmbed(const QList<ScoutingReport> &matchReports,
                                              const QList<PitScoutingReport> &pitReports, qint64 nowMsSinceEpoch,
                                              qint64 displayOrder)
{
    // One kind of report is enough for a summary; each part below is added only if its list has
    // entries.
    if (matchReports.isEmpty() && pitReports.isEmpty())
        return std::nullopt;
    QStringList parts;
    QJsonObject snapshot{{"title", "Scouting Summary"}};
    if (!matchReports.isEmpty()) {
        // The list must not be empty here, since the result is dereferenced at once. Of several
        // reports with the same latest timestamp, the first in the list is used.
        const ScoutingReport &m = *std::max_element(
            matchReports.cbegin(), matchReports.cend(),
            [](const ScoutingReport &a, const ScoutingReport &b) { return a.timestamp < b.timestamp; });
        parts.append(QStringLiteral("Latest match: Team %1, match %2, teleop fuel %3, tower %4")
                         .arg(m.teamNumber, m.matchNumber)
                         .arg(m.teleopFuelScored)
                         .arg(m.teleopTowerLevel));
        snapshot.insert(QStringLiteral("match_team"), m.teamNumber);
    }
    if (!pitReports.isEmpty()) {
        const PitScoutingReport &p = *std::max_element(
            pitReports.cbegin(), pitReports.cend(),
            [](const PitScoutingReport &a, const PitScoutingReport &b) { return a.timestamp < b.timestamp; });
        parts.append(QStringLiteral("Latest pit: Team %1, %2, %3").arg(p.teamNumber, p.drivetrainType, p.preferredRole));
        snapshot.insert(QStringLiteral("pit_team"), p.teamNumber);
    }
    // With both kinds present the two parts are joined by a bullet; with one, it stands alone
    // without a separator.
    snapshot.insert(QStringLiteral("summary"), parts.join(QStringLiteral(" \u2022 ")));
    // A summary has no stored object behind it, so the given time in milliseconds serves as its
    // id; two summaries made with the same time share it.
    return make("scouting_summary", QString::number(nowMsSinceEpoch), snapshot, displayOrder);
}

} // namespace quorvel
