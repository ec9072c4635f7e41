#pragma once

#include "logic/bar_chart_layout.h"
#include "logic/bar_chart_model.h"

#include <QFont>
#include <QList>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace quorvel {

// A bar chart of the analytics tabs, painted by hand: the model's groups along the bottom, the
// bars of each group side by side with rounded tops, the model's fixed axis top with whole-number
// labels on the left, faint horizontal grid lines only. The bar under the pointer is drawn wider
// and in full colour with a two-line tooltip (the team in bold, the value); when the groups are
// the teams, that team's label turns bold in the bar's colour. Bottom labels that do not fit
// side by side shrink a little, then turn by 45 degrees, then thin out. New values move there
// over 150 ms at an even pace.
class AnalyticsBarChart : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsBarChart(QWidget *parent = nullptr);

    // New bars; the bar under the pointer stays marked when its position still exists.
    void setModel(analytics::BarChartModel model);
    const analytics::BarChartModel &model() const { return model_; }
    // The pointer moved onto a bar, or off every bar (group or series outside the chart).
    void hoverBar(int group, int seriesIndex);
    QLabel *tooltip() const { return tooltip_; }

    // What is drawn, for checks: the plot and the labels' arrangement at the current size, each
    // group's label as drawn (empty where thinned out), and a bar at its final value.
    const analytics::ChartFrame &frame() const { return frame_; }
    QStringList drawnLabels() const;
    QRectF barRect(int group, int seriesIndex) const;
    bool isAnimating() const;

    QSize sizeHint() const override { return {320, 220}; }
    QSize minimumSizeHint() const override { return {120, 120}; }

Q_SIGNALS:
    void hoverChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void placeTooltip();
    void showTooltip();
    void pointAt(const QPointF &point);
    double shownValue(int group, int seriesIndex) const;
    double shownTop() const;
    QFont labelFont(bool bold) const;
    QString labelText(int group) const;
    void paintGrid(QPainter &p);
    void paintBars(QPainter &p, const analytics::BarChartLayout &layout);
    void paintGroupLabels(QPainter &p, const analytics::BarChartLayout &layout);

    analytics::BarChartModel model_;
    analytics::ChartFrame frame_;
    QList<double> ticks_;
    // Where the animation started: each series' values and the axis top.
    QList<QList<double>> fromValues_;
    double fromTop_ = 10;
    double progress_ = 1;
    QVariantAnimation *animation_ = nullptr;
    QLabel *tooltip_ = nullptr;
};

// The Overview's chart of the ten best teams' expected scores.
class TopTeamsChart : public AnalyticsBarChart {
    Q_OBJECT
public:
    explicit TopTeamsChart(QWidget *parent = nullptr);
    void setTeams(const QList<TeamStats> &teams, const QColor &colour);
    std::optional<int> touchedIndex() const { return model().hoveredGroup; }
};

// The Compare tab's grouped chart: Auto, Teleop, Climb and Defense per shown team.
class CompareChart : public AnalyticsBarChart {
    Q_OBJECT
public:
    explicit CompareChart(QWidget *parent = nullptr);
    void setTeams(const QList<TeamStats> &shown);
    std::optional<int> touchedGroup() const { return model().hoveredGroup; }
    std::optional<int> touchedRod() const { return model().hoveredSeries; }
};

} // namespace quorvel
