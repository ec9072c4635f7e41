/*
 * Builds the data of the two analytics bar charts and keeps track of the bar under the pointer.
 * The builders append one value per group to each series and choose the axis top from the largest
 * value. Colours and tooltip text depend on the hover mark, whose group and series are set or
 * cleared together by hover and clearHover. When a chart is rebuilt, keepHoverOf carries the mark
 * over by position, not by team.
 */
#include "logic/bar_chart_model.h"

#include "logic/analytics_colours.h"
#include "logic/analytics_overview.h"
#include "logic/shown_numbers.h"

#include <algorithm>
#include <cmath>

namespace quorvel::analytics {

void BarChartModel::hover(int group, int seriesIndex)
{
    if (group < 0 || group >= groupLabels.size() || seriesIndex < 0 || seriesIndex >= series.size()) {
        clearHover();
        return;
    }
    hoveredGroup = group;
    hoveredSeries = seriesIndex;
}

void BarChartModel::clearHover()
{
    hoveredGroup.reset();
    hoveredSeries.reset();
}

bool BarChartModel::isHovered(int group, int seriesIndex) const
{
    // An empty optional equals no number, so nothing is hovered while the mark is clear.
    return hoveredGroup == group && hoveredSeries == seriesIndex;
}

quint32 BarChartModel::barColour(int group, int seriesIndex) const
{
    const quint32 colour = series.value(seriesIndex).colour;
    if (isHovered(group, seriesIndex))
        return colour;
    // Only the alpha is scaled: an opaque 255 at 0.65 becomes 166, and red, green and blue stay as
    // they are.
    const auto alpha = quint32(std::lround(double(colour >> 24) * idleOpacity));
    return (alpha << 24) | (colour & 0x00FFFFFF);
}

QStringList BarChartModel::tooltipLines() const
{
    if (!hoveredGroup || !hoveredSeries)
        return {};
    // Indexing without a check relies on the mark having passed the range test in hover; shrinking
    // the lists later without renewing the mark would break that.
    const Series &s = series.at(*hoveredSeries);
    const QString team = s.teamNumber.isEmpty() ? groupLabels.at(*hoveredGroup) : s.teamNumber;
    return {team, fixedText(s.values.value(*hoveredGroup), 1)};
}

void BarChartModel::keepHoverOf(const BarChartModel &previous)
{
    // Going through hover drops a mark that no longer fits the new lists. An earlier model without
    // a mark leaves this one's unchanged.
    if (previous.hoveredGroup && previous.hoveredSeries)
        hover(*previous.hoveredGroup, *previous.hoveredSeries);
}

BarChartModel topTeamsChartModel(const QList<TeamStats> &teams, quint32 colour)
{
    BarChartModel model;
    BarChartModel::Series one{QString(), colour, {}};
    double highest = 0;
    for (const TeamStats &t : teams) {
        model.groupLabels.append(t.teamNumber);
        one.values.append(t.expectedScore);
        highest = std::max(highest, t.expectedScore);
    }
    model.series = {one};
    model.marksHoveredLabel = true;
    model.axisTop = topTeamsAxisTop(highest);
    return model;
}

BarChartModel compareChartModel(const QList<TeamStats> &shown)
{
    BarChartModel model;
    model.groupLabels = {QStringLiteral("Auto"), QStringLiteral("Teleop"), QStringLiteral("Climb"),
                         QStringLiteral("Defense")};
    model.idleOpacity = 0.7;
    model.barWidth = 10;
    model.hoveredBarWidth = 14;
    double largest = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const TeamStats &t = shown[i];
        // The factors bring small ratings up to a visible height beside fuel counts: a climb level
        // of 2.5 stands at 25 and a defense of 4 at 20. The order must match the group labels
        // above, and the tooltip shows the scaled numbers.
        BarChartModel::Series s{t.teamNumber, compareTeamColour(i, true),
                 {t.avgAutoFuel, t.avgTeleopFuel, t.avgClimbLevel * 10, t.avgDefense * 5}};
        for (double v : s.values)
            largest = std::max(largest, v);
        model.series.append(s);
    }
    model.axisTop = compareAxisTop(largest);
    return model;
}

} // namespace quorvel::analytics
