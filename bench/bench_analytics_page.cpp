// Figures for the analytics page over 60 teams, 5,000 match reports and 60 pit reports: a
// rebuild with each tab shown when nothing changed, a rebuild of the Teams tab after one team's
// numbers changed, and a switch to the Teams tab.
#include "offscreen_main.h"
#include "bench_reports.h"

#include "../tests/support/run_task.h"
#include "core/app_controller.h"

#include "../tests/screens/analytics/analytics_world.h"
#include "screens/analytics/analytics_page.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kMatchReports = 5000;

// The page's data: 5,000 match reports over 60 teams and one pit report for each of them.
struct AnalyticsFixture {
    QList<ScoutingReport> matches;
    QList<PitScoutingReport> pits;
};

AnalyticsFixture analyticsFixture()
{
    AnalyticsFixture f;
    f.matches.reserve(kMatchReports);
    for (int i = 0; i < kMatchReports; ++i) {
        ScoutingReport r = bench::makeMatchReport(i);
        r.teamId = QStringLiteral("team-1");
        r.defenseRating = double(i % 6);
        r.driverSkillRating = double(i % 5 + 1);
        r.disabled = i % 23 == 0;
        f.matches.append(r);
    }
    for (int t = 0; t < 60; ++t) {
        PitScoutingReport p;
        p.id = QStringLiteral("pit-%1").arg(t);
        p.teamId = QStringLiteral("team-1");
        p.teamNumber = QString::number(100 + t * 37);
        p.drivetrainType = t % 2 ? QStringLiteral("Swerve") : QStringLiteral("Tank");
        p.preferredRole = t % 5 == 0 ? QStringLiteral("defense") : QStringLiteral("offense");
        p.canClimbLevel2 = t % 3 == 0;
        p.traits = {RobotTrait{QStringLiteral("intake_power"), QStringLiteral("Powerful")}};
        p.autoPrograms = {AutoProgram().withAlliance(QStringLiteral("red")),
                          AutoProgram().withAlliance(QStringLiteral("blue")).withStartingPosition(2)};
        f.pits.append(p);
    }
    return f;
}

// Runs what the page left for later: replaced widgets go, slides end.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The page with the tab shown; each round rebuilds it over the same reports, as a notification
// that changes no report does, and lets the replaced widgets go.
void rebuildWithTab(benchmark::State &state, int tab)
{
    const AnalyticsFixture f = analyticsFixture();
    AnalyticsWorld world(f.matches, f.pits);
    AnalyticsPage &page = world.open();
    page.showTab(tab);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        page.rebuild();
        settle();
    }
    state.counters["teams"] = double(page.inputs().stats.size());
    state.counters["match_reports"] = double(page.inputs().matchReports.size());
    state.counters["pit_reports"] = double(page.inputs().pitReports.size());
}

void BM_AnalyticsRebuildOverview(benchmark::State &state) { rebuildWithTab(state, AnalyticsPage::overviewTab); }
BENCHMARK(BM_AnalyticsRebuildOverview)->Unit(benchmark::kMillisecond);

void BM_AnalyticsRebuildTeams(benchmark::State &state) { rebuildWithTab(state, AnalyticsPage::teamsTab); }
BENCHMARK(BM_AnalyticsRebuildTeams)->Unit(benchmark::kMillisecond);

// The Teams tab shown; each round one match report of one team gets another score (untimed) and
// the page rebuilds: new statistics, that team's card and maybe the order change.
void BM_AnalyticsTeamsOneTeamChanged(benchmark::State &state)
{
    const AnalyticsFixture f = analyticsFixture();
    AnalyticsWorld world(f.matches, f.pits);
    AnalyticsPage &page = world.open();
    page.showTab(AnalyticsPage::teamsTab);
    settle();
    ScoutingReport edited = f.matches.first();
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edited.teleopFuelScored = 200 + (++round % 2) * 300;
        runTask(world.controller->updateScoutingReport(world.controller->sessionWork(), edited));
        state.ResumeTiming();
        page.rebuild();
        settle();
    }
    state.counters["teams"] = double(page.inputs().stats.size());
}
BENCHMARK(BM_AnalyticsTeamsOneTeamChanged)->Unit(benchmark::kMillisecond);

// Each round opens a new page (untimed) and switches to the Teams tab: every card is made.
void BM_AnalyticsFirstSwitchToTeams(benchmark::State &state)
{
    const AnalyticsFixture f = analyticsFixture();
    AnalyticsWorld world(f.matches, f.pits);
    for (auto _ : state) {
        state.PauseTiming();
        world.page.reset();
        world.open();
        settle();
        state.ResumeTiming();
        world.page->showTab(AnalyticsPage::teamsTab);
        settle();
    }
    state.counters["teams"] = double(world.page->inputs().stats.size());
}
BENCHMARK(BM_AnalyticsFirstSwitchToTeams)->Unit(benchmark::kMillisecond);

// Each round leaves for the Overview tab (untimed) and comes back to the Teams tab.
void BM_AnalyticsSwitchToTeams(benchmark::State &state)
{
    const AnalyticsFixture f = analyticsFixture();
    AnalyticsWorld world(f.matches, f.pits);
    AnalyticsPage &page = world.open();
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        page.showTab(AnalyticsPage::overviewTab);
        settle();
        state.ResumeTiming();
        page.showTab(AnalyticsPage::teamsTab);
        settle();
    }
    state.counters["teams"] = double(page.inputs().stats.size());
}
BENCHMARK(BM_AnalyticsSwitchToTeams)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runOffscreenBenchmarks(argc, argv); }
