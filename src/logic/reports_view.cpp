/*
 * Derives what a team's list of reports shows, and words the messages and correction marks that go
 * with it. deriveReportsView filters, sorts and groups the reports into a ReportsViewData, and
 * reportsRows flattens that into one list of keyed rows. To avoid copying reports, groups hold
 * positions in the source list, and rows hold positions in the groups or pit reports. The lookups
 * at the end join marks, scheduled matches and reports by match number text.
 */
#include "logic/reports_view.h"

#include "logic/report_corrections.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quorvel {

qint64 matchNumberValue(const QString &matchNumber)
{
    bool ok = false;
    // Text that overflows 64 bits fails the same way as text that is no number. With the value 0,
    // such matches sort ahead of match 1 in deriveReportsView.
    const qint64 value = matchNumber.toLongLong(&ok);
    return ok ? value : 0;
}

// The group must come from this same object, since its rows are positions in this source and mean
// nothing in another derivation.
QList<ScoutingReport> ReportsViewData::reportsOf(const MatchGroup &group) const
{
    QList<ScoutingReport> out;
    out.reserve(group.rows.size());
    for (const qsizetype row : group.rows)
        out.append(source.at(row));
    return out;
}

QList<ReportsRow> reportsRows(const ReportsViewData &data)
{
    QList<ReportsRow> rows;
    if (data.isEmpty())
        return rows;
    // The 3 covers the banner and the two headers.
    rows.reserve(data.groups.size() + data.pitReports.size() + 3);
    if (data.outdatedCount() > 0)
        rows.append({ReportsRowKind::banner, -1, QStringLiteral("banner")});
    // The flag ignores the filter, but deriveReportsView only keeps a filter that names a code
    // from one of the team's reports, so at least one group follows this header.
    if (data.hasMatchReports) {
        rows.append({ReportsRowKind::matchHeader, -1, QStringLiteral("matchHeader")});
        // The "m:" and "p:" prefixes keep keys apart when a match number and a pit report's id are
        // the same text.
        for (qsizetype i = 0; i < data.groups.size(); ++i)
            rows.append({ReportsRowKind::matchGroup, i, QStringLiteral("m:") + data.groups.at(i).matchNumber});
    }
    if (!data.pitReports.isEmpty()) {
        rows.append({ReportsRowKind::pitHeader, -1, QStringLiteral("pitHeader")});
        for (qsizetype i = 0; i < data.pitReports.size(); ++i)
            rows.append({ReportsRowKind::pitReport, i, QStringLiteral("p:") + data.pitReports.at(i).id});
    }
    return rows;
}

ReportsViewData deriveReportsView(const QList<ScoutingReport> &matchReports, const QList<PitScoutingReport> &pitReports,
                                  const QString &teamId, const std::optional<QString> &eventFilter)
{
    ReportsViewData out;
    out.source = matchReports;
    // A few distinct codes among thousands of reports: a set keeps the list short before sorting.
    QSet<QString> codes;
    for (const ScoutingReport &r : matchReports) {
        if (r.teamId != teamId)
            continue;
        // From here to the end of the loop the event filter plays no part, so the outdated count
        // and the offered codes stay the same whichever event is chosen.
        out.hasMatchReports = true;
        if (r.isOutdated())
            out.outdatedMatch.append(r);
        if (r.eventCode && !r.eventCode->isEmpty())
            codes.insert(*r.eventCode);
    }
    out.eventCodes = QStringList(codes.cbegin(), codes.cend());
    std::sort(out.eventCodes.begin(), out.eventCodes.end());

    // A filter whose last report went away falls back to every event.
    if (eventFilter && codes.contains(*eventFilter))
        out.eventFilter = eventFilter;

    // Holds the parsed number beside the row, so that sorting does not parse the text again at
    // each comparison.
    struct Listed {
        qint64 number;
        qsizetype row;
    };
    QList<Listed> listed;
    listed.reserve(matchReports.size());
    for (qsizetype i = 0; i < matchReports.size(); ++i) {
        const ScoutingReport &r = matchReports.at(i);
        // With a filter in force, a report without an event code never passes; without one it is
        // listed like the others.
        if (r.teamId == teamId && (!out.eventFilter || r.eventCode == out.eventFilter))
            listed.append({matchNumberValue(r.matchNumber), i});
    }
    // Stable, so reports of the same match keep their source order. Sorting by value puts "2"
    // before "10", which sorting by text would not.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) { return a.number < b.number; });
    out.listedCount = int(listed.size());

    // Maps a match number's text to its position in out.groups; a position stays valid while that
    // list grows. Sorted numbers "2", "2", "10" give group 0 with two rows and group 1 with one.
    // The texts "7" and "07" sort as equals but form separate groups.
    QHash<QString, qsizetype> groupOf;
    groupOf.reserve(listed.size());
    for (const Listed &l : listed) {
        const QString &number = matchReports.at(l.row).matchNumber;
        auto it = groupOf.constFind(number);
        if (it == groupOf.cend()) {
            // The size is read before the append, so it is the position the new group is about to
            // take. Reassigning the iterator lets the line after the branch serve new and known
            // numbers alike.
            it = groupOf.insert(number, out.groups.size());
            out.groups.append(MatchGroup{number, {}});
        }
        out.groups[*it].rows.append(l.row);
    }

    // Positions are sorted in place of the reports themselves, which are copied once at the end.
    // The event filter does not apply to pit reports.
    QList<qsizetype> pits;
    for (qsizetype i = 0; i < pitReports.size(); ++i) {
        const PitScoutingReport &p = pitReports.at(i);
        if (p.teamId != teamId)
            continue;
        pits.append(i);
        if (p.isOutdated())
            out.outdatedPit.append(p);
    }
    // Pit reports with equal timestamps keep their source order.
    std::stable_sort(pits.begin(), pits.end(),
                     [&](qsizetype a, qsizetype b) { return pitReports.at(a).timestamp > pitReports.at(b).timestamp; });
    out.pitReports.reserve(pits.size());
    for (const qsizetype i : pits)
        out.pitReports.append(pitReports.at(i));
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

QString updateAllMessage(const UpdateAllOutcome &outcome)
{
    const auto reports = [](int n) { return n == 1 ? QStringLiteral("1 report") : QStringLiteral("%1 reports").arg(n); };
    // Waiting reports are already part of updated, so they do not add to the total. With 3
    // updated, 1 of them waiting, and 1 refused, the text is "Updated 3 of 4 reports. Not updated:
    // 1 refused by the server. 1 will be sent when the server can be reached."
    QString text = outcome.failed() == 0
        ? QStringLiteral("Updated %1.").arg(reports(outcome.updated))
        : QStringLiteral("Updated %1 of %2.").arg(outcome.updated).arg(reports(outcome.total()));
    if (outcome.failed() > 0) {
        QStringList why;
        if (outcome.refused > 0)
            why.append(QStringLiteral("%1 refused by the server").arg(outcome.refused));
        if (outcome.vanished > 0)
            why.append(QStringLiteral("%1 no longer on this device").arg(outcome.vanished));
        text += QStringLiteral(" Not updated: ") + why.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    if (outcome.waiting > 0)
        text += QStringLiteral(" %1 will be sent ").arg(outcome.waiting)
            + (outcome.waitsForSignIn ? QStringLiteral("when you sign in again.")
                                      : QStringLiteral("when the server can be reached."));
    return text;
}

AllianceSide allianceSide(const QString &alliance)
{
    // More lenient than correctionFlags, which accepts only the exact lower-case names: a report
    // with "Red" is shown on the red side here but belongs to neither side there.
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
    // No report is dropped: one without a recognised alliance goes to other, and each list keeps
    // the order of the input.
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
    // The mark's key is tried first because matches of different levels can share a number, and
    // scheduledMatch would return whichever comes first. A key such as "manual_7" that names no
    // event match falls through to the lookup by number.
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
    // A mark set by a check blocks this as well as one made by hand. The empty optional means the
    // caller's list stays as it is, which differs from an empty list.
    if (correctionFor(corrections, matchNumber))
        return {std::nullopt, QStringLiteral("Match #%1 is already marked for correction.").arg(matchNumber)};
    const auto match = scheduledMatch(eventMatches, matchNumber);
    QList<MatchCorrection> next = corrections;
    // The final true marks it as made by hand, which is what lets it survive
    // correctionsAfterCheck. If match 7 is not scheduled, the key is "manual_7", the form that
    // correctionsAfterResolving looks for once the match is known.
    next.append(MatchCorrection{match ? match->matchKey : manualMarkKey(matchNumber), matchNumber, true});
    return {next, QStringLiteral("Match #%1 marked for correction.").arg(matchNumber)};
}

} // namespace quorvel
