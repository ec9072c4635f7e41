// Figures for the Matches tab of the event page: a rebuild of the whole tab over 120 matches and
// 720 reports (the 60 played ones covered), and, side by side, the list's derivation as it is
// now (reports read once per rebuild) against the former per-match scans (each played match
// checked twice, each check reading every report).
#include "bench_reports.h"

#include "logic/match_list.h"
#include "../../tests/screens/event/tst_event_matches_tab_world.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kMatches = 120;
constexpr int kPlayed = 60;

QList<FrcMatch> schedule()
{
    QList<FrcMatch> matches;
    for (int i = 1; i <= kMatches; ++i) {
        FrcMatch m = qual(i, i <= kPlayed ? std::optional<qint64>(40 + i) : std::nullopt,
                          i <= kPlayed ? std::optional<qint64>(38 + i) : std::nullopt);
        if (i > kPlayed)
            m.scheduledTime = bench::kStart.addSecs(i * 420);
        matches.append(m);
    }
    return matches;
}

// Six reports for each played match but the last robot of every fifth: 720 reports in all once
// the 60 unplayed matches' six each are added.
QList<ScoutingReport> reports(const QList<FrcMatch> &matches)
{
    QList<ScoutingReport> out;
    for (const FrcMatch &m : matches) {
        QList<ScoutingReport> six = coverage(m);
        if (m.matchNumber % 5 == 0 && m.matchNumber <= kPlayed)
            six.last().teamId = QStringLiteral("other-team");
        out += six;
    }
    return out;
}

void BM_MatchesTabRebuild(benchmark::State &state)
{
    prepareMatchesTests();
    MatchesWorld world;
    const QList<FrcMatch> matches = schedule();
    world.serveMatches(matches);
    world.storeReports(reports(matches));
    world.open();
    AppController &controller = *world.controller;
    for (auto _ : state) {
        Q_EMIT controller.changed();
        QCoreApplication::processEvents();
    }
    state.counters["matches"] = double(controller.eventMatches().size());
    state.counters["reports"] = double(controller.scoutingReports().size());
    state.counters["rebuilds"] = double(world.tab->rebuildCount());
}
BENCHMARK(BM_MatchesTabRebuild)->Unit(benchmark::kMillisecond);

void BM_MatchListDerivation(benchmark::State &state)
{
    const QList<FrcMatch> matches = schedule();
    const QList<ScoutingReport> all = reports(matches);
    const std::optional<QString> team = QStringLiteral("team-1");
    for (auto _ : state)
        benchmark::DoNotOptimize(buildMatchList(matches, all, team));
    state.counters["matches"] = kMatches;
    state.counters["reports"] = double(all.size());
}
BENCHMARK(BM_MatchListDerivation)->Unit(benchmark::kMicrosecond);

// The former derivation: the list's own scan, then the cards' second scan of every played match.
void BM_MatchListDerivationFormer(benchmark::State &state)
{
    const QList<FrcMatch> matches = schedule();
    const QList<ScoutingReport> all = reports(matches);
    const std::optional<QString> team = QStringLiteral("team-1");
    for (auto _ : state) {
        int lacking = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (const FrcMatch &m : sortedMatches(matches))
                if (matchKind(m) == MatchKind::completed && needsScouting(m, all, team))
                    ++lacking;
        benchmark::DoNotOptimize(lacking);
    }
    state.counters["matches"] = kMatches;
    state.counters["reports"] = double(all.size());
}
BENCHMARK(BM_MatchListDerivationFormer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
