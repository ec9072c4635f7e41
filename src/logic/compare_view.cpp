/*
 * Builds the team comparison cards and the rules of the team picker from a statistics list and the
 * selected team numbers. The caller first narrows the list to the shown teams, then hands that
 * result to the card builder, which makes one row per metric. Within a row, values, fills, texts
 * and best marks run parallel, so one index means the same team in each of them. The picker
 * functions keep no selection of their own; the caller passes it in and stores what comes back.
 */
#include "logic/compare_view.h"

#include "logic/analytics_overview.h"
#include "logic/shown_numbers.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace quorvel::analytics {

QList<TeamStats> shownCompareTeams(const QList<TeamStats> &stats, const QStringList &selected)
{
    // The set only answers membership, so a number selected twice still shows its team once per
    // statistics entry.
    const QSet<QString> chosen(selected.begin(), selected.end());
    QList<TeamStats> shown;
    for (const TeamStats &s : stats)
        if (chosen.contains(s.teamNumber))
            shown.append(s);
    return shown;
}

QList<bool> bestMarks(const QList<double> &values)
{
    QList<bool> marks(values.size(), false);
    if (values.isEmpty())
        return marks;
    const double best = *std::max_element(values.begin(), values.end());
    const auto holders = std::count(values.begin(), values.end(), best);
    // Equality is exact, on the raw values and not their rounded texts: 3, 5, 4 marks the 5, while
    // 3, 5, 5 marks nothing. A single shown team holds every mark.
    if (holders == 1)
        marks[values.indexOf(best)] = true;
    return marks;
}

double barFill(double value, double scale)
{
    // Written as a negation so that a NaN scale also ends here; a row whose values are all 0 gets
    // empty bars instead of a division by zero.
    if (!(scale > 0))
        return 0;
    return std::clamp(value / scale, 0.0, 1.0);
}

namespace {

using Text = std::function<QString(double)>;

// Without a max the bars are relative to the largest shown value, so 10 and 5 fill 1.0 and 0.5.
// With a max of 5 the bar is absolute, and a lone 4 fills 0.8 instead of the whole bar.
MetricRow metricRow(const QString &label, const QList<double> &values, const Text &text,
                    std::optional<double> max = std::nullopt, bool bold = false)
{
    MetricRow row;
    row.label = label;
    row.bold = bold;
    row.values = values;
    // The empty check is needed because max_element returns the end iterator for an empty list,
    // which must not be dereferenced.
    const double largest = values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
    const double scale = max.value_or(largest);
    for (double v : values) {
        row.fills.append(barFill(v, scale));
        row.texts.append(text(v));
    }
    row.best = bestMarks(values);
    return row;
}

QList<double> valuesOf(const QList<TeamStats> &shown, const std::function<double(const TeamStats &)> &field)
{
    QList<double> values;
    values.reserve(shown.size());
    for (const TeamStats &s : shown)
        values.append(field(s));
    return values;
}

} // namespace

QList<MetricSection> compareSections(const QList<TeamStats> &shown)
{
    const Text oneDecimal = [](double v) { return fixedText(v, 1); };
    const Text outOfFive = [](double v) { return fixedText(v, 1) + QStringLiteral("/5"); };
    // Reliability is held on the 0..5 scale like the other skills and turned back into a
    // percentage only for its text: a disable rate of 0.25 gives 3.75, a bar of 0.75 and "75%".
    const Text percentOfFive = [](double v) { return wholeText(v / 5 * 100) + QStringLiteral("%"); };
    // Reads one field from every shown team in list order, which keeps the team positions equal
    // across all rows.
    const auto of = [&shown](auto field) { return valuesOf(shown, field); };

    MetricSection scoring{QStringLiteral("Scoring"), QStringLiteral("bar_chart"), {}};
    scoring.rows = {
        metricRow(QStringLiteral("Auto Avg"), of([](const TeamStats &s) { return s.avgAutoFuel; }), oneDecimal),
        metricRow(QStringLiteral("Teleop Avg"), of([](const TeamStats &s) { return s.avgTeleopFuel; }), oneDecimal),
        metricRow(QStringLiteral("Total Score"), of([](const TeamStats &s) { return s.expectedScore; }), oneDecimal,
                  std::nullopt, true),
    };
    MetricSection endgame{QStringLiteral("Endgame"), QStringLiteral("upgrade"), {}};
    endgame.rows = {
        metricRow(QStringLiteral("Max Climb"), of([](const TeamStats &s) { return double(s.maxClimbLevel); }),
                  [](double v) { return QStringLiteral("L") + wholeText(v); }),
        metricRow(QStringLiteral("Avg Climb"), of([](const TeamStats &s) { return s.avgClimbLevel; }),
                  [](double v) { return fixedText(v, 2); }),
        metricRow(QStringLiteral("Climb Rate"), of([](const TeamStats &s) { return s.climbRate; }),
                  [](double v) { return wholeText(v * 100) + QStringLiteral("%"); }),
    };
    MetricSection skills{QStringLiteral("Skills"), QStringLiteral("speed"), {}};
    skills.rows = {
        metricRow(QStringLiteral("Defense"), of([](const TeamStats &s) { return s.avgDefense; }), outOfFive, 5.0),
        metricRow(QStringLiteral("Driver"), of([](const TeamStats &s) { return s.avgDriverSkill; }), outOfFive, 5.0),
        metricRow(QStringLiteral("Reliability"), of([](const TeamStats &s) { return (1 - s.disableRate) * 5; }),
                  percentOfFive, 5.0),
    };
    return {scoring, endgame, skills};
}

QList<TeamStats> pickerMatches(const QList<TeamStats> &stats, const QString &query)
{
    if (query.isEmpty())
        return stats;
    QList<TeamStats> found;
    // The query may sit anywhere in the number: "25" finds both "254" and "1258".
    for (const TeamStats &s : stats)
        if (s.teamNumber.contains(query))
            found.append(s);
    return found;
}

QString pickerBadgeText(qsizetype selectedCount)
{
    return QString::number(selectedCount) + QStringLiteral(" / ") + QString::number(kMaxCompared);
}

bool pickerRowEnabled(const QStringList &selected, const QString &teamNumber)
{
    // Chosen rows stay enabled at the limit so that they can still be removed; this must agree
    // with what pickerToggled accepts.
    return selected.contains(teamNumber) || selected.size() < kMaxCompared;
}

QString pickerSubtitle(const TeamStats &stats)
{
    return QStringLiteral("Avg ") + fixedText(stats.expectedScore, 1) + QStringLiteral(" pts · ")
        + matchCountText(stats.matchCount);
}

QString pickerNoMatchText(const QString &query)
{
    return QStringLiteral("No teams match \"") + query + QStringLiteral("\"");
}

// Works on its own copy of the selection, so the caller must keep the returned list. Adding a new
// number at the limit returns the selection unchanged.
QStringList pickerToggled(QStringList selected, const QString &teamNumber)
{
    if (selected.contains(teamNumber))
        selected.removeAll(teamNumber);
    else if (selected.size() < kMaxCompared)
        selected.append(teamNumber);
    return selected;
}

qsizetype rankOf(const QList<TeamStats> &stats, const QString &teamNumber)
{
    // The rank is purely the position in the given list, so it means something only if the caller
    // passes the full list in ranking order and not a filtered one.
    for (qsizetype i = 0; i < stats.size(); ++i)
        if (stats[i].teamNumber == teamNumber)
            return i + 1;
    return 0;
}

} // namespace quorvel::analytics
