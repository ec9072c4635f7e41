// Figures for the Reports sub-tab: the list's derivation over 5,000 match and 500 pit reports,
// a rebuild of the view with its cards collapsed, how many rebuilds a burst of notifications
// makes, and, side by side, "Update All" over 200 outdated of 2,000 stored reports against the
// same 200 updates with no view shown.
#include "bench_reports.h"

#include "../../tests/screens/scouting/scouting_world.h"
#include "logic/reports_view.h"
#include "run_task.h"
#include "screens/reports/reports_view.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The pit reports and the views take their team from the generator's first match report, so all of
// them carry the id that report has.
const QString kTeamId = bench::makeMatchReport(0).teamId;

// Spreads the outdated reports evenly through the list instead of bunching them at one end.
// `outdated` must not exceed `count`, because the step between two of them would then be zero.
QList<ScoutingReport> matchReports(int count, int outdated)
{
    QList<ScoutingReport> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        ScoutingReport r = bench::makeMatchReport(i);
        // The step is count / outdated: 2000 and 200 give 10, so reports 0, 10, 20 up to 1990 get
        // the old version, 200 in all. The inner max keeps the division valid when no outdated
        // reports are wanted, and the second condition then marks none.
        if (i % (count / std::max(outdated, 1)) == 0 && outdated > 0)
            r.reportVersion = 5;
        out.append(r);
    }
    return out;
}

QList<PitScoutingReport> pitReports(int count)
{
    QList<PitScoutingReport> out;
    for (int i = 0; i < count; ++i) {
        PitScoutingReport p;
        p.id = QStringLiteral("pit-%1").arg(i);
        p.teamId = kTeamId;
        p.teamNumber = QString::number(100 + i);
        // One minute apart, so no two pit reports share a timestamp.
        p.timestamp = bench::kStart.addSecs(i * 60);
        p.drivetrainType = QStringLiteral("Swerve");
        out.append(p);
    }
    return out;
}

void BM_DeriveReportsView(benchmark::State &state)
{
    // Both lists are built before the loop, so only the derivation is timed. 5000 and 50 give a
    // step of 100.
    const QList<ScoutingReport> matches = matchReports(5000, 50);
    const QList<PitScoutingReport> pits = pitReports(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(deriveReportsView(matches, pits, kTeamId, std::nullopt));
    state.counters["match_reports"] = 5000;
    state.counters["pit_reports"] = 500;
}
BENCHMARK(BM_DeriveReportsView)->Unit(benchmark::kMillisecond);

// A test world whose storage holds the given reports. Both lists are written before restored() is
// called, so they are in place by the time the world restores.
struct ViewWorld {
    ScoutingWorld world;
    ViewWorld(const QList<ScoutingReport> &matches, const QList<PitScoutingReport> &pits)
    {
        world.storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(matches));
        world.storeJson(QStringLiteral("pitReports"), PitScoutingReport::listToJson(pits));
        world.restored();
    }
};

void BM_ReportsViewRebuild(benchmark::State &state)
{
    ViewWorld w(matchReports(5000, 50), pitReports(500));
    ReportsView *view = w.world.show(new ReportsView(w.world.scope(), kTeamId));
    for (auto _ : state) {
        view->rebuild();
        // Handled inside the timed loop, so events the rebuild posted count towards its cost.
        QCoreApplication::processEvents();
    }
    state.counters["cards"] = double(view->cards().size());
}
BENCHMARK(BM_ReportsViewRebuild)->Unit(benchmark::kMillisecond)->Iterations(10);

// Ten notifications in one turn of the event loop: the counter is the rebuilds they made.
void BM_ReportsViewNotifications(benchmark::State &state)
{
    ViewWorld w(matchReports(600, 6), pitReports(60));
    ReportsView *view = w.world.show(new ReportsView(w.world.scope(), kTeamId));
    // Rebuilds made while the view was opened are left out of the counter.
    const int before = view->rebuildCount();
    int bursts = 0;
    for (auto _ : state) {
        // No events are processed between the ten signals, so a view that merges queued requests
        // can answer them all with one rebuild.
        for (int i = 0; i < 10; ++i)
            Q_EMIT w.world.controller->changed();
        QCoreApplication::processEvents();
        ++bursts;
    }
    // Over 20 bursts, 20 rebuilds give 1 and 200 rebuilds give 10. The max guards the division
    // when no burst ran.
    state.counters["rebuilds_per_burst"] = double(view->rebuildCount() - before) / std::max(bursts, 1);
}
BENCHMARK(BM_ReportsViewNotifications)->Unit(benchmark::kMillisecond)->Iterations(20);

// Puts the 200 reports back to an older version (not timed).
void makeOutdated(AppController &controller, const QList<ScoutingReport> &outdated)
{
    // Each report is copied, so the caller's list stays as it was and can be used again in the
    // next iteration.
    for (ScoutingReport r : outdated) {
        r.reportVersion = 5;
        runTask(controller.updateScoutingReport(controller.sessionWork(), r));
    }
    // Handles the events these updates posted now, so they don't spill into the timed part that
    // follows.
    QCoreApplication::processEvents();
}

// Selects by isOutdated() rather than by position, so the "outdated" counter reports what the data
// really holds.
QList<ScoutingReport> outdatedOf(const QList<ScoutingReport> &all)
{
    QList<ScoutingReport> out;
    for (const ScoutingReport &r : all)
        if (r.isOutdated())
            out.append(r);
    return out;
}

void BM_UpdateAllWithView(benchmark::State &state)
{
    const QList<ScoutingReport> all = matchReports(2000, 200);
    const QList<ScoutingReport> outdated = outdatedOf(all);
    ViewWorld w(all, {});
    ReportsView *view = w.world.show(new ReportsView(w.world.scope(), kTeamId));
    for (auto _ : state) {
        // Every iteration leaves the reports upgraded, so they must be made outdated again before
        // the next one, off the clock.
        state.PauseTiming();
        makeOutdated(*w.world.controller, outdated);
        // Brings the view up to the reset reports before updateAll() starts, still untimed.
        view->rebuild();
        state.ResumeTiming();
        runTask(view->updateAll());
        QCoreApplication::processEvents(); // the rebuild the updates asked for
    }
    state.counters["outdated"] = double(outdated.size());
    state.counters["stored"] = double(all.size());
}
BENCHMARK(BM_UpdateAllWithView)->Unit(benchmark::kMillisecond)->Iterations(5);

// Uses the same data and the same untimed reset as BM_UpdateAllWithView, so the two figures can be
// compared directly.
void BM_UpdatesWithoutView(benchmark::State &state)
{
    const QList<ScoutingReport> all = matchReports(2000, 200);
    const QList<ScoutingReport> outdated = outdatedOf(all);
    ViewWorld w(all, {});
    for (auto _ : state) {
        state.PauseTiming();
        makeOutdated(*w.world.controller, outdated);
        state.ResumeTiming();
        for (const ScoutingReport &r : outdated)
            runTask(w.world.controller->updateScoutingReport(w.world.controller->sessionWork(), r.upgraded()));
        // Kept in the timed part because the run with the view processes its events there too.
        QCoreApplication::processEvents();
    }
    state.counters["outdated"] = double(outdated.size());
    state.counters["stored"] = double(all.size());
}
BENCHMARK(BM_UpdatesWithoutView)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, since that is when Qt picks its platform
    // plugin. With "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a live QApplication, so it is created before any benchmark runs and outlives
    // them all. It also takes Qt's own arguments out of argv before the benchmark library parses
    // the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
