#pragma once

// The analytics bar chart as it was built on Qt Charts, kept only so the benchmark can set the
// painted chart beside it. Not part of the application.
#include "logic/bar_chart_model.h"

#include <QChartView>
#include <QList>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QLabel;
class QValueAxis;

namespace quorvel::bench {

// A bar chart of the analytics tabs on QtCharts: the model's groups along the bottom, one bar set
// per series, the model's fixed axis top, faint horizontal grid lines only. The bar under the
// pointer is drawn in full colour and shows a two-line tooltip (the team in bold, the value);
// changes animate over 150 ms at an even pace.
class QtChartsBarChart : public QChartView {
    Q_OBJECT
public:
    explicit QtChartsBarChart(QWidget *parent = nullptr);

    // New bars; the bar under the pointer stays marked when its position still exists.
    void setModel(analytics::BarChartModel model);
    const analytics::BarChartModel &model() const { return model_; }
    // The pointer moved onto a bar, or off every bar (group or series outside the chart).
    void hoverBar(int group, int seriesIndex);
    QBarSeries *series() const { return series_; }
    QLabel *tooltip() const { return tooltip_; }

Q_SIGNALS:
    void hoverChanged();

protected:
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildSets();
    void applyColours();
    void placeTooltip();

    analytics::BarChartModel model_;
    QBarSeries *series_ = nullptr;
    QBarCategoryAxis *axisX_ = nullptr;
    QValueAxis *axisY_ = nullptr;
    QList<QBarSet *> sets_;
    QLabel *tooltip_ = nullptr;
};

} // namespace quorvel::bench
