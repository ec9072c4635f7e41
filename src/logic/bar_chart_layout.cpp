/*
 * Does the geometry of the bar charts: axis ticks, the fit of the bottom labels, the plot
 * rectangle, the bars, the bar under a point and the tooltip's place. frameChart settles the label
 * plan first and gives the plot what is left; a BarChartLayout is then built from a model and a
 * plot rectangle. The layout keeps its own copy of the model, so a hover or value changed
 * afterwards needs a new layout. Drawing positions and hit tests both come from barRect, so they
 * agree.
 */
#include "logic/bar_chart_layout.h"

#include <algorithm>
#include <cmath>

namespace quorvel::analytics {

namespace {

constexpr double kTopMargin = 8; // half a label above the top grid line
constexpr double kRightMargin = 4;
constexpr double kLabelGap = 6; // between neighbouring labels, and under the plot
constexpr double kSmallestScale = 0.8;
constexpr double kLongestTurned = 72;
constexpr double kGroupShare = 0.8; // of a group's width its bars may fill
const double kSin45 = std::sqrt(0.5);

} // namespace

QList<double> valueAxisTicks(double top)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here; the
    // logarithm below needs a positive number.
    if (!(top > 0) || !std::isfinite(top))
        return {0};
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (const double m : {1.0, 2.0, 5.0}) {
        // For a top of 60, raw is 12 and power 10; 1 * 10 is too small and 2 * 10 fits, giving
        // ticks 0, 20, 40 and 60. The small tolerance keeps a rounding error from pushing an exact
        // fit to the next step. If none of the three fits, the step stays at 10 * power.
        if (m * power >= raw - 1e-9) {
            step = m * power;
            break;
        }
    }
    step = std::max(step, 1.0);
    QList<double> ticks;
    // Each tick is multiplied out rather than added to the last, so errors do not pile up, and the
    // tolerance keeps a tick that equals the top.
    for (int i = 0; i * step <= top + 1e-9; ++i)
        ticks.append(i * step);
    return ticks;
}

BottomLabelPlan planBottomLabels(double slot, double widestLabel, double lineHeight)
{
    BottomLabelPlan plan;
    if (widestLabel + kLabelGap <= slot) {
        plan.bandHeight = lineHeight + kLabelGap;
        return plan;
    }
    // A 40 pixel label in a 40 pixel slot gives (40 - 6) / 40 = 0.85, still above the smallest
    // scale, so it stays level.
    const double shrunk = widestLabel > 0 ? (slot - kLabelGap) / widestLabel : 1;
    if (shrunk >= kSmallestScale) {
        plan.scale = shrunk;
        plan.bandHeight = lineHeight * shrunk + kLabelGap;
        return plan;
    }
    // Turned labels stand slot × sin 45° apart, and each needs its line height of that.
    plan.turned = true;
    plan.longest = std::min(widestLabel, kLongestTurned);
    const double needed = lineHeight / kSin45;
    // A line height of 14 needs about 19.8 pixels, so slots of 10 show every 2nd label. The result
    // is at least 1 because `shows` takes a remainder by it; the upper limit keeps the conversion
    // to int in range. Without any slot width, in practice only group 0 is labelled.
    plan.every = slot > 0 ? int(std::clamp(std::ceil(needed / slot - 1e-9), 1.0, 1e6)) : 1000000;
    // The height of a box turned by 45 degrees is its width plus its height, times sin 45°.
    plan.bandHeight = (plan.longest + lineHeight) * kSin45 + kLabelGap;
    return plan;
}

ChartFrame frameChart(QSizeF size, qsizetype groups, double leftAxisWidth, double widestLabel, double lineHeight)
{
    ChartFrame frame;
    // A chart narrower than its axis and margin gets a plot of width 0, not a negative one.
    const double width = std::max(0.0, size.width() - leftAxisWidth - kRightMargin);
    const double slot = groups > 0 ? width / double(groups) : width;
    frame.labels = planBottomLabels(slot, widestLabel, lineHeight);
    const double height = std::max(0.0, size.height() - kTopMargin - frame.labels.bandHeight);
    frame.plot = QRectF(leftAxisWidth, kTopMargin, width, height);
    return frame;
}

BarChartLayout::BarChartLayout(const BarChartModel &model, const QRectF &plot)
    : model_(model)
    , plot_(plot)
{
    const qsizetype groups = model_.groupLabels.size();
    slot_ = groups > 0 ? plot_.width() / double(groups) : 0;
    const qsizetype bars = model_.series.size();
    const double needed = double(bars) * model_.barWidth + double(std::max<qsizetype>(bars - 1, 0)) * kBarGap;
    const double room = slot_ * kGroupShare;
    // Three bars of 10 with two gaps of 4 need 38; in a slot of 30 there is room for 24, so
    // everything shrinks by 24 / 38, about 0.63. The factor is never above 1: bars do not grow to
    // fill a wide group.
    if (needed > room && needed > 0)
        shrink_ = room / needed;
}

double BarChartLayout::groupCentre(int group) const { return plot_.left() + slot_ * (group + 0.5); }

double BarChartLayout::barCentre(int group, int series) const
{
    // Counts from the middle of the group: three series get -1, 0 and 1, two get -0.5 and 0.5. The
    // spacing uses the normal bar width even under hover, so centres do not move.
    const double offset = series - (double(model_.series.size()) - 1) / 2;
    return groupCentre(group) + offset * (model_.barWidth + kBarGap) * shrink_;
}

double BarChartLayout::barWidth(int group, int series) const
{
    return (model_.isHovered(group, series) ? model_.hoveredBarWidth : model_.barWidth) * shrink_;
}

QRectF BarChartLayout::barRect(int group, int series, double value, double axisTop) const
{
    // Negative values and NaN give a bar of height 0 on the base line, and values above the axis
    // top stop at the plot's upper edge.
    const double share = axisTop > 0 && std::isfinite(value) ? std::clamp(value / axisTop, 0.0, 1.0) : 0.0;
    const double height = plot_.height() * share;
    const double width = barWidth(group, series);
    return QRectF(barCentre(group, series) - width / 2, plot_.bottom() - height, width, height);
}

bool BarChartLayout::hits(int group, int series, const QPointF &point) const
{
    // A series with fewer values than groups counts as 0 there; `series` itself must be a valid
    // index.
    const double value = model_.series.at(series).values.value(group);
    const QRectF bar = barRect(group, series, value, model_.axisTop);
    return bar.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(point);
}

std::optional<std::pair<int, int>> BarChartLayout::barAt(const QPointF &point) const
{
    // Slack lets neighbouring bars overlap, so the hovered bar is asked first and the mark does
    // not flicker between two of them.
    if (model_.hoveredGroup && model_.hoveredSeries && hits(*model_.hoveredGroup, *model_.hoveredSeries, point))
        return std::make_pair(*model_.hoveredGroup, *model_.hoveredSeries);
    if (slot_ <= 0)
        return std::nullopt;
    // Only the group under the point and its neighbours can reach it.
    const int near = int(std::floor((point.x() - plot_.left()) / slot_));
    for (int group = std::max(near - 1, 0); group <= near + 1 && group < model_.groupLabels.size(); ++group)
        for (int series = 0; series < model_.series.size(); ++series)
            if (hits(group, series, point))
                return std::make_pair(group, series);
    return std::nullopt;
}

QPointF tooltipPlace(QSizeF tip, const QRectF &hovered, const QList<QRectF> &bars, const QRectF &area, double gap)
{
    const double lowestX = area.left();
    // Clamping needs a lower limit no greater than the upper one, which a tooltip wider than the
    // area would break; such a tooltip starts at the left edge.
    const double highestX = std::max(area.left(), area.right() - tip.width());
    const double centre = hovered.center().x();
    const auto clampX = [&](double x) { return std::clamp(x, lowestX, highestX); };
    // Just above the highest bar under a tooltip at `x`, and no lower than above the hovered one.
    const auto topAt = [&](double x) {
        double top = hovered.top();
        for (const QRectF &bar : bars)
            if (bar.left() < x + tip.width() + gap && bar.right() > x - gap)
                top = std::min(top, bar.top());
        return top - gap - tip.height();
    };
    // The best place is centred, or right beside a bar it must not cover.
    QList<double> candidates{clampX(centre - tip.width() / 2)};
    // These places go through topAt like the centred one, since standing clear of one bar may
    // still put the tooltip over another.
    for (const QRectF &bar : bars) {
        candidates.append(clampX(bar.right() + gap));
        candidates.append(clampX(bar.left() - gap - tip.width()));
    }
    std::optional<QPointF> best;
    for (const double x : std::as_const(candidates)) {
        const double y = topAt(x);
        if (y < area.top())
            continue;
        // Only a strictly nearer place replaces the best, so the first candidate wins a tie.
        if (!best || std::abs(x + tip.width() / 2 - centre) < std::abs(best->x() + tip.width() / 2 - centre))
            best = QPointF(x, y);
    }
    return best.value_or(QPointF(candidates.first(), area.top()));
}

} // namespace quorvel::analytics
