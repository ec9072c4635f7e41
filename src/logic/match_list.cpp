/*
 * Orders matches, files them by state and scouting coverage, and lays them out as a flat list of
 * headers and matches that can be paged. buildMatchList() sorts first and then distributes, so
 * each section inherits the sorted order; matchListPage() relies on a header standing directly
 * before the matches of its section. Coverage is judged by comparing the decimal text of team and
 * match numbers with the text held in the reports. The functions keep no state between calls.
 */
#include "logic/match_list.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace quorvel {

int compLevelRank(const QString &compLevel)
{
    if (compLevel == QLatin1String("p"))
        return 0;
    if (compLevel == QLatin1String("ef"))
        return 2;
    if (compLevel == QLatin1String("qf"))
        return 3;
    if (compLevel == QLatin1String("sf"))
        return 4;
    if (compLevel == QLatin1String("f"))
        return 5;
    return 1; // "qm" and every level we do not know
}

QList<FrcMatch> sortedMatches(QList<FrcMatch> matches)
{
    // Stability matters because matches equal in rank and number keep their incoming order: semis
    // 1-1 and 2-1 compare as equal, while semis 2-1 comes before semis 1-2.
    std::stable_sort(matches.begin(), matches.end(), [](const FrcMatch &a, const FrcMatch &b) {
        const int ra = compLevelRank(a.compLevel);
        const int rb = compLevelRank(b.compLevel);
        if (ra != rb)
            return ra < rb;
        return a.matchNumber < b.matchNumber;
    });
    return matches;
}

MatchKind matchKind(const FrcMatch &match)
{
    // The score is tested before the time, so a played match that still has its scheduled time
    // counts as completed. The test asks whether a score is present, not whether it is above 0,
    // and one alliance's score is enough.
    if (match.redScore || match.blueScore)
        return MatchKind::completed;
    if (match.scheduledTime)
        return MatchKind::upcoming;
    return MatchKind::unscheduled;
}

bool hasTeamReport(const QList<ScoutingReport> &reports, const QString &teamId, qint64 teamNumber, qint64 matchNumber)
{
    const QString team = QString::number(teamNumber);
    const QString number = QString::number(matchNumber);
    return std::any_of(reports.cbegin(), reports.cend(), [&](const ScoutingReport &r) {
        return r.teamId == teamId && r.teamNumber == team && r.matchNumber == number;
    });
}

bool needsScouting(const FrcMatch &match, const QList<ScoutingReport> &reports, const std::optional<QString> &teamId)
{
    if (!teamId)
        return false;
    // The first robot without a report settles it; a match with no teams listed lacks nothing and
    // gives false.
    for (const QList<qint64> *teams : {&match.redTeams, &match.blueTeams})
        for (const qint64 team : *teams)
            if (!hasTeamReport(reports, *teamId, team, match.matchNumber))
                return true;
    return false;
}

MatchListItem MatchListItem::header(QString title, int count, QString icon)
{
    MatchListItem item;
    item.isHeader = true;
    item.title = std::move(title);
    item.count = count;
    item.icon = std::move(icon);
    return item;
}

MatchListItem MatchListItem::forMatch(FrcMatch match, MatchKind kind)
{
    MatchListItem item;
    item.match = std::move(match);
    item.kind = kind;
    return item;
}

namespace {

// The (team number, match number) texts the team has a report on, in one pass over the reports.
class TeamReportIndex {
public:
    // An absent team is remembered separately from an empty index: without a team nothing needs
    // scouting, but a team with no reports yet lacks one for every robot.
    TeamReportIndex(const QList<ScoutingReport> &reports, const std::optional<QString> &teamId)
        : hasTeam_(teamId.has_value())
    {
        if (!teamId)
            return;
        for (const ScoutingReport &r : reports)
            if (r.teamId == *teamId)
                keys_.insert({r.teamNumber, r.matchNumber});
    }
    bool needsScouting(const FrcMatch &match) const
    {
        if (!hasTeam_)
            return false;
        // The lookup follows the same rule as the free needsScouting(), with numbers turned into
        // the same text as the keys; the two must change together to keep agreeing.
        const QString number = QString::number(match.matchNumber);
        for (const QList<qint64> *teams : {&match.redTeams, &match.blueTeams})
            for (const qint64 team : *teams)
                if (!keys_.contains({QString::number(team), number}))
                    return true;
        return false;
    }

private:
    bool hasTeam_;
    QSet<std::pair<QString, QString>> keys_;
};

} // namespace

QList<FrcMatch> matchesOfLevel(const QList<FrcMatch> &matches, const QString &tournamentLevel)
{
    const auto fits = [&tournamentLevel](const QString &compLevel) {
        if (tournamentLevel == QLatin1String("practice"))
            return compLevel == QLatin1String("p");
        if (tournamentLevel == QLatin1String("qualification"))
            return compLevel == QLatin1String("qm");
        // Playoff is defined by exclusion, so a match with an unrecognized level lands here too.
        if (tournamentLevel == QLatin1String("playoff"))
            return compLevel != QLatin1String("p") && compLevel != QLatin1String("qm");
        return false;
    };
    QList<FrcMatch> out;
    for (const FrcMatch &match : matches)
        if (fits(match.compLevel))
            out.append(match);
    return out;
}

QList<MatchListItem> buildMatchList(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports,
                                    const std::optional<QString> &teamId)
{
    const TeamReportIndex index(reports, teamId);
    QList<FrcMatch> needScouting, completed, upcoming, unscheduled;
    for (const FrcMatch &match : sortedMatches(matches)) {
        switch (matchKind(match)) {
        // Only completed matches are checked for reports. The conditional picks one of the two
        // lists itself, not a copy, so the append lands in it.
        case MatchKind::completed:
            (index.needsScouting(match) ? needScouting : completed).append(match);
            break;
        case MatchKind::upcoming: upcoming.append(match); break;
        case MatchKind::unscheduled: unscheduled.append(match); break;
        }
    }

    QList<MatchListItem> items;
    const auto section = [&items](const QString &title, const QString &icon, const QList<FrcMatch> &list,
                                  MatchKind kind, bool lacking = false) {
        if (list.isEmpty())
            return;
        items.append(MatchListItem::header(title, int(list.size()), icon));
        for (const FrcMatch &match : list) {
            items.append(MatchListItem::forMatch(match, kind));
            items.last().needsScouting = lacking;
        }
    };
    section(QStringLiteral("Needs Scouting"), QStringLiteral("add_task"), needScouting, MatchKind::completed, true);
    section(QStringLiteral("Completed"), QStringLiteral("check_circle_outline"), completed, MatchKind::completed);
    section(QStringLiteral("Upcoming"), QStringLiteral("schedule"), upcoming, MatchKind::upcoming);
    section(QStringLiteral("Scheduled"), QStringLiteral("event_note"), unscheduled, MatchKind::unscheduled);
    return items;
}

int matchCount(const QList<MatchListItem> &items)
{
    return int(std::count_if(items.cbegin(), items.cend(), [](const MatchListItem &item) { return !item.isHeader; }));
}

QList<MatchListItem> matchListPage(const QList<MatchListItem> &items, int page, int perPage)
{
    // A negative page is treated as page 0. With perPage 2, page 1 starts at match 2, counted from
    // 0.
    const qsizetype from = qsizetype(std::max(page, 0)) * perPage;
    QList<MatchListItem> out;
    const MatchListItem *header = nullptr; // of the section the next match belongs to, not yet shown
    qsizetype seen = 0;
    int taken = 0;
    for (const MatchListItem &item : items) {
        if (item.isHeader) {
            // A newer header replaces a pending one, so a section whose matches were all skipped
            // leaves no header on the page.
            header = &item;
            continue;
        }
        if (seen++ < from)
            continue;
        // The first match beyond the page ends the loop before its header could be added.
        if (taken++ == perPage)
            break;
        // Exchanging the pointer for null shows the header once, before the section's first match
        // on this page. For header A, matches 1 to 3 and perPage 2, page 1 holds header A and
        // match 3.
        if (header)
            out.append(*std::exchange(header, nullptr));
        out.append(item);
    }
    return out;
}

QString matchLabel(const FrcMatch &match)
{
    const QString number = QString::number(match.matchNumber);
    const QString set = QString::number(match.setNumber);
    const QString &level = match.compLevel;
    if (level == QLatin1String("p"))
        return QStringLiteral("Practice ") + number;
    if (level == QLatin1String("qm"))
        return QStringLiteral("Qual ") + number;
    if (level == QLatin1String("ef"))
        return QStringLiteral("Eighths ") + set + QLatin1Char('-') + number;
    if (level == QLatin1String("qf"))
        return QStringLiteral("Quarters ") + set + QLatin1Char('-') + number;
    if (level == QLatin1String("sf"))
        return QStringLiteral("Semis ") + set + QLatin1Char('-') + number;
    if (level == QLatin1String("f"))
        return QStringLiteral("Finals ") + number;
    return QStringLiteral("Match ") + number;
}

} // namespace quorvel
