// Figures for the analytics bar chart, offscreen, the painted chart and the Qt Charts one it
// replaced side by side in one run: one repaint of the Overview's chart (the ten best of a
// statistics list of 60 teams, and all 60 as bars), and one hover move to another bar with the
// repaint it causes. Each must stay well inside a 16 ms frame.
#include "offscreen_main.h"
#include "bench_reports.h"
#include "qtcharts_bar_chart.h"

#include "logic/bar_chart_model.h"
#include "logic/statistics_list.h"
#include "platform/timings.h"
#include "screens/analytics/analytics_bar_chart.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QBarSeries>
#include <QChart>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

constexpr int kTeams = 60;
constexpr int kMatchReports = 5000;
const QSize kChartSize(560, 220);

// The statistics list of 60 teams from 5,000 match reports, best expected score first.
const QList<TeamStats> &sixtyTeams()
{
    static const QList<TeamStats> stats = [] {
        QList<ScoutingReport> reports;
        for (int i = 0; i < kMatchReports; ++i) {
            reports.append(bench::makeMatchReport(i));
            reports.last().teamId = QStringLiteral("team-1");
        }
        return buildAllStats(QStringLiteral("team-1"), reports, {});
    }();
    return stats;
}

analytics::BarChartModel overviewModel(int bars)
{
    return analytics::topTeamsChartModel(sixtyTeams().mid(0, bars), 0xFF0066B3);
}

// One frame of the widget, painted at once into the window's backing store.
void paintOnce(QWidget &chart, QImage &) { chart.repaint(); }

// The painted chart over `bars` teams: shown, laid out, its bars at their final height.
struct Painted {
    AnalyticsBarChart chart;
    explicit Painted(int bars)
    {
        Timings timings;
        timings.chartAnimation = std::chrono::milliseconds(0);
        Timings::set(timings);
        chart.resize(kChartSize);
        chart.setModel(overviewModel(bars));
        chart.show();
        QCoreApplication::processEvents();
    }
    ~Painted() { Timings::reset(); }
    QWidget &widget() { return chart; }
    QPointF barCentre(int group) { return chart.barRect(group, 0).center(); }
    QWidget &pointerTarget() { return chart; }
    std::optional<int> hovered() const { return chart.model().hoveredGroup; }
};

struct QtCharts {
    bench::QtChartsBarChart chart;
    explicit QtCharts(int bars)
    {
        chart.chart()->setAnimationOptions(QChart::NoAnimation); // the bars at their final height
        chart.resize(kChartSize);
        chart.setModel(overviewModel(bars));
        chart.show();
        QCoreApplication::processEvents();
    }
    QWidget &widget() { return chart; }
    QPointF barCentre(int group)
    {
        const QRectF plot = chart.chart()->plotArea();
        const double slot = plot.width() / double(chart.model().groupLabels.size());
        return chart.mapFromScene(QPointF(plot.left() + slot * (group + 0.5), plot.bottom() - 4));
    }
    QWidget &pointerTarget() { return *chart.viewport(); }
    std::optional<int> hovered() const { return chart.model().hoveredGroup; }
};

template<typename Chart>
void repaint(benchmark::State &state)
{
    Chart chart(int(state.range(0)));
    QImage frame(kChartSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintOnce(chart.widget(), frame);
    state.counters["bars"] = double(chart.chart.model().groupLabels.size());
}

// The pointer moves from one bar onto another, and the chart paints the new look.
template<typename Chart>
void hoverMove(benchmark::State &state)
{
    Chart chart(int(state.range(0)));
    QImage frame(kChartSize, QImage::Format_ARGB32_Premultiplied);
    const QPointF points[2] = {chart.barCentre(2), chart.barCentre(5)};
    int next = 0;
    for (auto _ : state) {
        QMouseEvent move(QEvent::MouseMove, points[next], chart.pointerTarget().mapToGlobal(points[next]), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart.pointerTarget(), &move);
        paintOnce(chart.widget(), frame);
        next = 1 - next;
    }
    if (!chart.hovered())
        state.SkipWithError("the pointer hit no bar");
}

void BM_OverviewChartRepaint_Painted(benchmark::State &state) { repaint<Painted>(state); }
void BM_OverviewChartRepaint_QtCharts(benchmark::State &state) { repaint<QtCharts>(state); }
void BM_OverviewChartHoverMove_Painted(benchmark::State &state) { hoverMove<Painted>(state); }
void BM_OverviewChartHoverMove_QtCharts(benchmark::State &state) { hoverMove<QtCharts>(state); }

// 10: the Overview's chart of a 60-team list; 60: every team as a bar.
BENCHMARK(BM_OverviewChartRepaint_Painted)->Arg(10)->Arg(kTeams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverviewChartRepaint_QtCharts)->Arg(10)->Arg(kTeams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverviewChartHoverMove_Painted)->Arg(10)->Arg(kTeams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverviewChartHoverMove_QtCharts)->Arg(10)->Arg(kTeams)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runOffscreenBenchmarks(argc, argv); }
