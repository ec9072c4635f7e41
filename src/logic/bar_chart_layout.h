#pragma once

#include "logic/bar_chart_model.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <utility>

namespace quorvel::analytics {

// Values the left axis labels: 0 and the multiples of one step (1, 2 or 5 × a power of ten, at
// least 1 so every label is a whole number) up to the top, at most five steps.
QList<double> valueAxisTicks(double top);

// How the bottom axis labels fit under groups `slot` pixels wide, as a chart library does it:
// level at full size; level in a smaller font (down to 80 %); turned by 45 degrees; turned and
// thinned to every n-th label. Widths and heights are those of the full-size font.
struct BottomLabelPlan {
    double scale = 1;
    bool turned = false;
    int every = 1;
    double bandHeight = 0; // room under the plot for the labels
    // Turned labels longer than this are cut short, so one odd label cannot squeeze the plot.
    double longest = 0;

    bool shows(int group) const { return group % every == 0; }
};
BottomLabelPlan planBottomLabels(double slot, double widestLabel, double lineHeight);

// Where everything sits in a chart of `size`: the plot (bars and grid lines) right of the left
// axis labels and above the bottom ones.
struct ChartFrame {
    QRectF plot;
    BottomLabelPlan labels;
};
ChartFrame frameChart(QSizeF size, qsizetype groups, double leftAxisWidth, double widestLabel, double lineHeight);

// The bars of a model inside a plot: groups share the width evenly; each group's bars stand side
// by side around its centre at the model's widths (the hovered one wider, growing about its own
// centre so its neighbours stay put), all narrowed together when a group is too tight for them.
class BarChartLayout {
public:
    BarChartLayout(const BarChartModel &model, const QRectF &plot);

    double slotWidth() const { return slot_; }
    double groupCentre(int group) const;
    double barCentre(int group, int series) const;
    double barWidth(int group, int series) const;
    // The bar standing `value` high against an axis running to `axisTop`, held inside the plot.
    QRectF barRect(int group, int series, double value, double axisTop) const;
    // The bar under the point (with a few pixels of slack around it, so thin and short bars can
    // be reached), the hovered bar first since it is drawn wider; none off every bar.
    std::optional<std::pair<int, int>> barAt(const QPointF &point) const;

    static constexpr double kBarGap = 4; // between the bars of one group
    static constexpr double kCornerRadius = 4;
    static constexpr double kSlack = 4;

private:
    bool hits(int group, int series, const QPointF &point) const;

    BarChartModel model_;
    QRectF plot_;
    double slot_ = 0;
    double shrink_ = 1;
};

// Where the hovered bar's tooltip of `tip` size goes inside `area` (its top left corner): `gap`
// above the hovered bar and above every bar it would lie over, so it never hides a taller
// neighbour; as near the hovered bar's centre as that allows. With no room above the bars
// anywhere, centred over the hovered bar at the top of `area`.
QPointF tooltipPlace(QSizeF tip, const QRectF &hovered, const QList<QRectF> &bars, const QRectF &area, double gap);

} // namespace quorvel::analytics
