#pragma once

#include "models/team_stats.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::analytics {

// What the analytics bar charts draw: groups along the bottom axis, one bar per series in each
// group, a fixed value-axis top, and the bar under the pointer, which is drawn in full colour
// (the others faded) and wider, with a two-line tooltip.
struct BarChartModel {
    struct Series {
        QString teamNumber; // empty when the groups themselves are the teams
        quint32 colour = 0;
        QList<double> values; // one per group
    };

    QStringList groupLabels;
    QList<Series> series;
    double axisTop = 10;
    double idleOpacity = 0.65;
    int barWidth = 14;
    int hoveredBarWidth = 18;
    // The groups are the teams: the hovered group's label is drawn bold in the bar's colour.
    bool marksHoveredLabel = false;
    std::optional<int> hoveredGroup;
    std::optional<int> hoveredSeries;

    // Marks the bar under the pointer; a position outside the chart clears the mark.
    void hover(int group, int seriesIndex);
    void clearHover();
    bool isHovered(int group, int seriesIndex) const;
    // The colour a bar is drawn in (ARGB): full for the hovered bar, faded otherwise.
    quint32 barColour(int group, int seriesIndex) const;
    // The team number (first line, bold) and the value with one decimal; empty when no bar is
    // under the pointer.
    QStringList tooltipLines() const;
    // Carries the mark of an earlier model over when the same position still exists.
    void keepHoverOf(const BarChartModel &previous);
};

// The ten best teams' expected scores in one colour, one group per team.
BarChartModel topTeamsChartModel(const QList<TeamStats> &teams, quint32 colour);
// Auto, Teleop, Climb × 10 and Defense × 5 of each shown team, one series per team.
BarChartModel compareChartModel(const QList<TeamStats> &shown);

} // namespace quorvel::analytics
