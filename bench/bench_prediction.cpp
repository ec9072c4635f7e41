// Figures for the prediction engine and the alliance pick: 60 teams, 5,000 match reports and
// 60 pit reports of 20 autonomous programs and 40 trait answers each. Targets: the statistics
// list under 2 ms; a prediction with 20 same-colour programs a team (8,000 combinations a
// side) under 5 ms; rankings, recommendation and both backup lists under 5 ms; the worst case
// of the recommendation (every candidate B or better, no trio of programs diversified) under
// 16 ms, one frame.
#include "core_main.h"
#include "bench_reports.h"

#include "logic/alliance_recommendation.h"
#include "logic/prediction_run.h"
#include "logic/statistics_list.h"
#include "models/robot_trait_templates.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

constexpr int kMatchReports = 5000;
constexpr int kTeams = 60;
const QString kTeamId = QStringLiteral("5d6f1c2a-0b9e-4c8d-a7f3-1e2d3c4b5a69");

QString teamNumberOf(int i) { return QString::number(100 + (i % kTeams) * 37); } // as in bench_reports.h

const QList<ScoutingReport> &matchReports()
{
    static const QList<ScoutingReport> reports = [] {
        QList<ScoutingReport> out;
        for (int i = 0; i < kMatchReports; ++i) {
            ScoutingReport r = bench::makeMatchReport(i);
            r.disabled = i % 23 == 0;
            r.defenseRating = 1.0 + (i % 9) * 0.5;
            r.driverSkillRating = 1.0 + (i % 7) * 0.5;
            out.append(r);
        }
        return out;
    }();
    return reports;
}

// Even teams carry 20 red programs, odd teams 20 blue ones; every team 40 trait answers.
const QList<PitScoutingReport> &pitReports()
{
    static const QList<PitScoutingReport> reports = [] {
        const QList<RobotTraitTemplate> &catalogue = robotTraitTemplates();
        const QStringList &targets = autoProgramTargets();
        QList<PitScoutingReport> out;
        for (int i = 0; i < kTeams; ++i) {
            PitScoutingReport p;
            p.teamId = kTeamId;
            p.teamNumber = teamNumberOf(i);
            p.canClimbLevel1 = true;
            p.canClimbLevel2 = i % 2 == 0;
            p.canClimbLevel3 = i % 3 == 0;
            p.preferredRole = i % 4 == 0 ? QStringLiteral("defense")
                : i % 4 == 1             ? QStringLiteral("support")
                                         : QStringLiteral("offense");
            for (int t = 0; t < 40; ++t) {
                const RobotTraitTemplate &entry = catalogue.at((i * 11 + t * 5) % catalogue.size());
                p.traits.append({entry.id, entry.values.at((i + t) % entry.values.size())});
            }
            const QString colour = i % 2 == 0 ? QStringLiteral("red") : QStringLiteral("blue");
            for (int a = 0; a < 20; ++a) {
                p.autoPrograms.append(AutoProgram()
                                          .withAlliance(colour)
                                          .withStartingPosition((a * 3 + i) % 11)
                                          .withTarget(targets.at((a + i) % targets.size()))
                                          .withLeavesStartZone(a % 5 != 0)
                                          .withCrossesMidline(a % 4 == 0)
                                          .withPickupCount(a % 6));
            }
            out.append(p);
        }
        return out;
    }();
    return reports;
}

const QList<TeamStats> &statistics()
{
    static const QList<TeamStats> stats = buildAllStats(kTeamId, matchReports(), pitReports());
    return stats;
}

const TeamStats &statsOf(int i)
{
    for (const TeamStats &s : statistics()) {
        if (s.teamNumber == teamNumberOf(i))
            return s;
    }
    std::abort();
}

void BM_BuildAllStats(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<TeamStats> stats = buildAllStats(kTeamId, matchReports(), pitReports());
        if (stats.size() != kTeams)
            state.SkipWithError("wrong team count");
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_BuildAllStats)->Unit(benchmark::kMillisecond);

void BM_RunPrediction(benchmark::State &state)
{
    const std::array<TeamStats, 3> red = {statsOf(0), statsOf(2), statsOf(4)};
    const std::array<TeamStats, 3> blue = {statsOf(1), statsOf(3), statsOf(5)};
    for (auto _ : state)
        benchmark::DoNotOptimize(runPrediction(red, blue, {}));
}
BENCHMARK(BM_RunPrediction)->Unit(benchmark::kMillisecond);

// What the Alliance tab computes at each rebuild, plus the swap sheets of both picks.
void alliancePick(benchmark::State &state, const QList<TeamStats> &list, const TeamStats &mine, int expectedStep6)
{
    QList<TeamStats> candidates;
    for (const TeamStats &s : list) {
        if (s.teamNumber != mine.teamNumber)
            candidates.append(s);
    }
    for (auto _ : state) {
        const QList<RankingEntry> rankings = buildRankings(mine, candidates, list);
        const std::optional<Recommendation> r = computeRecommended(mine, rankings, list);
        if (!r) {
            state.SkipWithError("no recommendation");
            break;
        }
        if (expectedStep6
            && (r->pick1.stats.teamNumber != rankings[0].stats.teamNumber
                || r->pick2.stats.teamNumber != rankings[1].stats.teamNumber)) {
            state.SkipWithError("the worst case found a pair before the last step");
            break;
        }
        benchmark::DoNotOptimize(backupCandidates(mine, list, r->pick2.stats.teamNumber));
        benchmark::DoNotOptimize(backupCandidates(mine, list, r->pick1.stats.teamNumber));
    }
}

void BM_AlliancePick(benchmark::State &state) { alliancePick(state, statistics(), statsOf(7), 0); }
BENCHMARK(BM_AlliancePick)->Unit(benchmark::kMillisecond);

// Every candidate B or better, ratings that pass, roles that never clash, and ten programs a
// team all at one position: no trio diversifies, so every pair is checked at every step up to
// the last one.
void BM_AlliancePickWorstCase(benchmark::State &state)
{
    const QStringList &targets = autoProgramTargets();
    QList<TeamStats> list;
    for (int i = 0; i < kTeams; ++i) {
        TeamStats t;
        t.teamNumber = teamNumberOf(i);
        t.matchCount = 12;
        t.maxClimbLevel = 3;
        t.avgTeleopFuel = 30;
        t.avgDefense = 3.5;
        t.avgDriverSkill = 3.5;
        t.autoPrograms.clear();
        for (int a = 0; a < 10; ++a)
            t.autoPrograms.append(AutoProgram()
                                      .withAlliance(a % 2 ? "blue" : "red")
                                      .withStartingPosition(4)
                                      .withTarget(targets.at((a + i) % 8)));
        list.append(t);
    }
    const TeamStats mine = list[30];
    QList<TeamStats> candidates = list;
    candidates.removeAt(30);
    for (const RankingEntry &r : buildRankings(mine, candidates, list)) {
        if (gradeOrder(r.grade) <= 6) {
            state.SkipWithError("a candidate below B");
            return;
        }
    }
    alliancePick(state, list, mine, 1);
}
BENCHMARK(BM_AlliancePickWorstCase)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
