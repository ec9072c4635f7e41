#include "logic/reports_view.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

qint64 matchNumberValue(const QString &matchNumber)
{
    bool ok = false;
    const qint64 value = matchNumber.toLongLong(&ok);
    return ok ? value : 0;
}

ReportsViewData deriveReportsView(const QList<ScoutingReport> &matchReports, const QList<PitScoutingReport> &pitReports,
                                  const QString &teamId, const std::optional<QString> &eventFilter)
{
    ReportsViewData out;
    QList<const ScoutingReport *> team;
    team.reserve(matchReports.size());
    for (const ScoutingReport &r : matchReports) {
        if (r.teamId != teamId)
            continue;
        team.append(&r);
        if (r.isOutdated())
            out.outdatedMatch.append(r);
        if (r.eventCode && !r.eventCode->isEmpty())
            out.eventCodes.append(*r.eventCode);
    }
    out.hasMatchReports = !team.isEmpty();
    std::sort(out.eventCodes.begin(), out.eventCodes.end());
    out.eventCodes.erase(std::unique(out.eventCodes.begin(), out.eventCodes.end()), out.eventCodes.end());

    // A filter whose last report went away falls back to every event.
    if (eventFilter && out.eventCodes.contains(*eventFilter))
        out.eventFilter = eventFilter;

    struct Listed {
        qint64 number;
        const ScoutingReport *report;
    };
    QList<Listed> listed;
    listed.reserve(team.size());
    for (const ScoutingReport *r : team)
        if (!out.eventFilter || r->eventCode == out.eventFilter)
            listed.append({matchNumberValue(r->matchNumber), r});
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) { return a.number < b.number; });
    out.listedCount = int(listed.size());

    QHash<QString, qsizetype> groupOf;
    for (const Listed &l : listed) {
        auto it = groupOf.constFind(l.report->matchNumber);
        if (it == groupOf.cend()) {
            it = groupOf.insert(l.report->matchNumber, out.groups.size());
            out.groups.append(MatchGroup{l.report->matchNumber, {}});
        }
        out.groups[*it].reports.append(*l.report);
    }

    for (const PitScoutingReport &p : pitReports) {
        if (p.teamId != teamId)
            continue;
        out.pitReports.append(p);
        if (p.isOutdated())
            out.outdatedPit.append(p);
    }
    std::stable_sort(out.pitReports.begin(), out.pitReports.end(),
                     [](const PitScoutingReport &a, const PitScoutingReport &b) { return a.timestamp > b.timestamp; });
    return out;
}

QString outdatedBannerText(int count)
{
    return QString::number(count) + QStringLiteral(" outdated ") +
           (count == 1 ? QStringLiteral("report") : QStringLiteral("reports"));
}

QString updatingTaskLabel(int count)
{
    return QStringLiteral("Updating ") + QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? QStringLiteral("Report") : QStringLiteral("Reports"));
}

AllianceSide allianceSide(const QString &alliance)
{
    const QString lower = alliance.toLower();
    if (lower == QLatin1String("red"))
        return AllianceSide::red;
    if (lower == QLatin1String("blue"))
        return AllianceSide::blue;
    return AllianceSide::none;
}

AllianceRows splitByAlliance(const QList<ScoutingReport> &reports)
{
    AllianceRows rows;
    for (const ScoutingReport &r : reports) {
        switch (allianceSide(r.alliance)) {
        case AllianceSide::red: rows.red.append(r); break;
        case AllianceSide::blue: rows.blue.append(r); break;
        case AllianceSide::none: rows.other.append(r); break;
        }
    }
    return rows;
}

QString reportDayText(const DateTime &time)
{
    const QDate day = time.toQDateTime().date();
    return QString::number(day.month()) + QLatin1Char('/') + QString::number(day.day());
}

std::optional<MatchCorrection> correctionFor(const QList<MatchCorrection> &corrections, const QString &matchNumber)
{
    for (const MatchCorrection &c : corrections)
        if (c.matchNumber == matchNumber)
            return c;
    return std::nullopt;
}

std::optional<FrcMatch> scheduledMatch(const QList<FrcMatch> &eventMatches, const QString &matchNumber)
{
    for (const FrcMatch &m : eventMatches)
        if (QString::number(m.matchNumber) == matchNumber)
            return m;
    return std::nullopt;
}

std::optional<FrcMatch> correctionMatch(const QList<MatchCorrection> &corrections,
                                        const QList<FrcMatch> &eventMatches, const QString &matchNumber)
{
    if (const auto mark = correctionFor(corrections, matchNumber)) {
        for (const FrcMatch &m : eventMatches)
            if (m.matchKey == mark->matchKey)
                return m;
    }
    return scheduledMatch(eventMatches, matchNumber);
}

MarkResult markForCorrection(const QList<MatchCorrection> &corrections, const QList<FrcMatch> &eventMatches,
                             const QString &matchNumber)
{
    if (correctionFor(corrections, matchNumber))
        return {std::nullopt, QStringLiteral("Match #%1 is already marked for correction.").arg(matchNumber)};
    const auto match = scheduledMatch(eventMatches, matchNumber);
    QList<MatchCorrection> next = corrections;
    next.append(MatchCorrection{match ? match->matchKey : QStringLiteral("manual_") + matchNumber, matchNumber});
    return {next, QStringLiteral("Match #%1 marked for correction.").arg(matchNumber)};
}

} // namespace quorvel
