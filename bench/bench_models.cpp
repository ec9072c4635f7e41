// Figures for the report models (issue 3): reading and writing the stored JSON arrays of 5,000
// match reports and 1,000 pit reports, against a bare QJsonDocument::fromJson of the same bytes
// (reading should stay within about 2x of it), and TeamStats for 100 teams over 5,000 reports.
#include "core_main.h"
#include "models/pit_scouting_report.h"
#include "models/robot_trait_templates.h"
#include "models/scouting_report.h"
#include "models/team_stats.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Measures how fast stored reports turn from JSON into models and back, and what team statistics
// cost on top. Match and pit reports are generated once from fixed seeds, kept in function-local
// statics and shared by the benchmarks, as are their JSON bytes. Parse-only runs give the floor
// for the read runs over the same bytes. The statistics are computed twice, once searching the
// full lists for each team and once from groups prepared beforehand, so the gap between the two
// shows the cost of the searching.
constexpr int kMatchReports = 5000;
constexpr int kPitReports = 1000;
constexpr int kTeams = 100;

// Numbers run from 100 (i = 0) to 3763 (i = 99), then repeat at i = 100. Match and pit reports
// both use it, which is what lets them be joined by team: 50 match reports and 10 pit reports for
// each.
QString teamNumberOf(int i) { return QString::number(100 + (i % kTeams) * 37); }

QList<ScoutingReport> makeMatchReports()
{
    // The fixed seed gives the same data in each run, so timings can be compared. The draws share
    // one sequence: adding, removing or moving one changes the values after it.
    QRandomGenerator rng(42);
    QList<ScoutingReport> reports;
    reports.reserve(kMatchReports);
    const DateTime start = *DateTime::fromFields(2026, 3, 13, 9, 0, 0, 0, false);
    for (int i = 0; i < kMatchReports; ++i) {
        ScoutingReport r;
        // Builds a distinct id from i in hex, padded with zeros. For i = 1 the parts are 0001 and
        // 000000001eef, since 7919 is 1eef in hex. The product stays within int for 5,000 reports;
        // a far larger count would overflow it.
        r.id = QStringLiteral("3f2b%1-8a1c-4d2e-9f00-%2")
                   .arg(i, 4, 16, QLatin1Char('0'))
                   .arg(i * 7919, 12, 16, QLatin1Char('0'));
        r.teamId = QStringLiteral("5d6f1c2a-0b9e-4c8d-a7f3-1e2d3c4b5a69");
        r.teamNumber = teamNumberOf(i);
        // Six reports share a match: i = 0 to 5 give match 1, i = 6 gives match 2, and the last
        // report falls in match 834.
        r.matchNumber = QString::number(1 + i / 6);
        r.eventCode = QStringLiteral("2026casj");
        r.scoutId = QStringLiteral("user-%1").arg(i % 12);
        r.scoutName = QStringLiteral("Scout %1").arg(i % 12);
        // Local times; every fourth one with microseconds.
        r.timestamp = start.addSecs(i * 45).addMicros(i % 4 == 0 ? 123 : 0);
        r.autoFuelScored = rng.bounded(12);
        r.teleopFuelScored = rng.bounded(60);
        r.autoTowerLevel = rng.bounded(2);
        r.teleopTowerLevel = rng.bounded(4);
        r.autoSuccessful = rng.bounded(2) == 1;
        r.disabled = rng.bounded(20) == 0;
        // bounded(9) gives 0 to 8, so ratings go from 1.0 to 5.0 in half steps.
        r.defenseRating = 1.0 + 0.5 * rng.bounded(9);
        r.driverSkillRating = 1.0 + 0.5 * rng.bounded(9);
        r.supportRating = 1.0 + 0.5 * rng.bounded(9);
        r.agilityRating = 1.0 + 0.5 * rng.bounded(9);
        r.humanPlayerRating = 1.0 + 0.5 * rng.bounded(9);
        if (i % 10 == 0)
            r.brokenParts = {QStringLiteral("Intake"), QStringLiteral("Bumper")};
        r.notes = i % 3 == 0 ? QStringLiteral("Quick cycles, struggled under defence near the hub; climbed late.")
                             : QString();
        r.alliance = i % 2 ? QStringLiteral("red") : QStringLiteral("blue");
        r.reportVersion = 6;
        reports.append(r);
    }
    return reports;
}

QList<PitScoutingReport> makePitReports()
{
    // Has its own generator, so changing the match reports leaves the pit data as it was.
    QRandomGenerator rng(7);
    const auto &catalogue = robotTraitTemplates();
    QList<PitScoutingReport> reports;
    reports.reserve(kPitReports);
    const DateTime start = *DateTime::fromFields(2026, 3, 12, 15, 0, 0, 0, false);
    for (int i = 0; i < kPitReports; ++i) {
        PitScoutingReport r;
        r.id = QStringLiteral("9a1b%1-2c3d-4e5f-8a9b-%2")
                   .arg(i, 4, 16, QLatin1Char('0'))
                   .arg(i * 104729, 12, 16, QLatin1Char('0'));
        r.teamId = QStringLiteral("5d6f1c2a-0b9e-4c8d-a7f3-1e2d3c4b5a69");
        r.teamNumber = teamNumberOf(i);
        r.eventCode = QStringLiteral("2026casj");
        r.scoutId = QStringLiteral("user-%1").arg(i % 12);
        r.scoutName = QStringLiteral("Scout %1").arg(i % 12);
        r.timestamp = start.addSecs(i * 60);
        r.drivetrainType = QStringLiteral("Swerve");
        r.intakeMechanism = QStringLiteral("Over the bumper");
        r.canClimbLevel1 = true;
        // The two higher levels are drawn independently, so a robot may have level 3 without level
        // 2.
        r.canClimbLevel2 = rng.bounded(2) == 1;
        r.canClimbLevel3 = rng.bounded(4) == 0;
        r.autoCapability = 1 + rng.bounded(5);
        r.preferredRole = QStringLiteral("offense");
        r.estimatedAutoFuel = rng.bounded(10);
        r.estimatedTeleopFuel = rng.bounded(50);
        for (int t = 0; t < 12; ++t) {
            // The modulo keeps both indexes in range whatever the catalogue's size, but the
            // catalogue and each entry's value list must not be empty. For i = 2 and t = 3 the
            // index is 26 + 21 = 47, wrapped to the size.
            const RobotTraitTemplate &entry = catalogue.at((i * 13 + t * 7) % catalogue.size());
            r.traits.append({entry.id, entry.values.at(t % entry.values.size())});
        }
        r.notes = QStringLiteral("Robust swerve base, two shooters, needs a battery swap each match.");
        AutoProgram left;
        left.alliance = QStringLiteral("red");
        left.startingPosition = 3;
        left.target = QStringLiteral("left-middle");
        left.pickupCount = 2;
        left.notes = QStringLiteral("two-piece");
        r.autoPrograms = {left, left.withAlliance(QStringLiteral("blue")).withTarget(QStringLiteral("climb"))};
        r.reportVersion = 6;
        reports.append(r);
    }
    return reports;
}

// Built on the first call and then kept for the life of the process, so references and pointers to
// its elements stay valid while the benchmarks run.
const QList<ScoutingReport> &matchReports()
{
    static const QList<ScoutingReport> reports = makeMatchReports();
    return reports;
}
const QList<PitScoutingReport> &pitReports()
{
    static const QList<PitScoutingReport> reports = makePitReports();
    return reports;
}
// The stored form: one JSON array as text, as in the preferences entries.
const QByteArray &matchBytes()
{
    // The first call may also build the reports themselves, which is why the read benchmarks fetch
    // the bytes before their timed loop.
    static const QByteArray bytes =
        QJsonDocument(ScoutingReport::listToJson(matchReports())).toJson(QJsonDocument::Compact);
    return bytes;
}
const QByteArray &pitBytes()
{
    static const QByteArray bytes =
        QJsonDocument(PitScoutingReport::listToJson(pitReports())).toJson(QJsonDocument::Compact);
    return bytes;
}

void BM_ParseOnly_MatchReports(benchmark::State &state)
{
    const QByteArray &bytes = matchBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    // Parse-only and read runs count the same bytes, so their throughput figures can be compared
    // directly.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseOnly_MatchReports)->Unit(benchmark::kMillisecond);

void BM_Read_MatchReports(benchmark::State &state)
{
    const QByteArray &bytes = matchBytes();
    for (auto _ : state) {
        // The JSON parse is inside the timed part. Subtracting the parse-only time leaves the cost
        // of building the models.
        const QList<ScoutingReport> reports = ScoutingReport::listFromJson(QJsonDocument::fromJson(bytes).array());
        // Catches entries dropped while reading, which would otherwise make the run look faster.
        if (reports.size() != kMatchReports)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(reports);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Read_MatchReports)->Unit(benchmark::kMillisecond);

void BM_Write_MatchReports(benchmark::State &state)
{
    const QList<ScoutingReport> &reports = matchReports();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(ScoutingReport::listToJson(reports)).toJson(QJsonDocument::Compact));
    // matchBytes() was made by the same expression as the timed one, so its size is the amount
    // written per iteration. It is called after the loop, so building it is not timed.
    state.SetBytesProcessed(state.iterations() * matchBytes().size());
}
BENCHMARK(BM_Write_MatchReports)->Unit(benchmark::kMillisecond);

void BM_ParseOnly_PitReports(benchmark::State &state)
{
    const QByteArray &bytes = pitBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseOnly_PitReports)->Unit(benchmark::kMillisecond);

void BM_Read_PitReports(benchmark::State &state)
{
    const QByteArray &bytes = pitBytes();
    for (auto _ : state) {
        // As for match reports, parse and conversion are timed together, to be set against the pit
        // parse-only run.
        const QList<PitScoutingReport> reports =
            PitScoutingReport::listFromJson(QJsonDocument::fromJson(bytes).array());
        if (reports.size() != kPitReports)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(reports);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Read_PitReports)->Unit(benchmark::kMillisecond);

void BM_Write_PitReports(benchmark::State &state)
{
    const QList<PitScoutingReport> &reports = pitReports();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(PitScoutingReport::listToJson(reports)).toJson(QJsonDocument::Compact));
    state.SetBytesProcessed(state.iterations() * pitBytes().size());
}
BENCHMARK(BM_Write_PitReports)->Unit(benchmark::kMillisecond);

// As the analytics page does it: for each team, its match reports and its first pit report.
void BM_TeamStats_100Teams_FilterPerTeam(benchmark::State &state)
{
    const QList<ScoutingReport> &reports = matchReports();
    const QList<PitScoutingReport> &pits = pitReports();
    QStringList teams;
    for (int i = 0; i < kTeams; ++i)
        teams.append(teamNumberOf(i));
    for (auto _ : state) {
        QList<TeamStats> stats;
        stats.reserve(kTeams);
        for (const QString &team : teams) {
            QList<ScoutingReport> own;
            // Scans the whole list for each team: 100 times 5,000 is 500,000 string comparisons
            // per iteration, plus copying the 50 matches found for each team.
            for (const ScoutingReport &r : reports) {
                if (r.teamNumber == team)
                    own.append(r);
            }
            // Stays null when a team has no pit report. With this data the first 100 pit reports
            // cover the teams in order, so the search for team i stops at the report with index i.
            const PitScoutingReport *pit = nullptr;
            for (const PitScoutingReport &p : pits) {
                if (p.teamNumber == team) {
                    pit = &p;
                    break;
                }
            }
            stats.append(TeamStats::fromData(pit, own, team));
        }
        // Highest expected score first. std::sort is not stable, so teams with equal scores may
        // come out in any order.
        std::sort(stats.begin(), stats.end(),
                  [](const TeamStats &a, const TeamStats &b) { return a.expectedScore > b.expectedScore; });
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_TeamStats_100Teams_FilterPerTeam)->Unit(benchmark::kMillisecond);

// The computation alone, over reports already grouped by team.
void BM_TeamStats_100Teams_Grouped(benchmark::State &state)
{
    QHash<QString, QList<ScoutingReport>> byTeam;
    // operator[] inserts an empty list the first time a team is seen. Grouping happens before the
    // timed loop and so does not count.
    for (const ScoutingReport &r : matchReports())
        byTeam[r.teamNumber].append(r);
    // Points into the static list behind pitReports(), which must not change while these pointers
    // are in use.
    QHash<QString, const PitScoutingReport *> pitByTeam;
    for (const PitScoutingReport &p : pitReports()) {
        // insert() would replace an earlier entry, so the check is what keeps the first report of
        // a team, the same choice as in the per-team search.
        if (!pitByTeam.contains(p.teamNumber))
            pitByTeam.insert(p.teamNumber, &p);
    }
    for (auto _ : state) {
        QList<TeamStats> stats;
        stats.reserve(byTeam.size());
        // value() gives a null pointer for a team without a pit report. Hash order is arbitrary,
        // and the result is left unsorted here, unlike in the per-team benchmark.
        for (auto it = byTeam.cbegin(); it != byTeam.cend(); ++it)
            stats.append(TeamStats::fromData(pitByTeam.value(it.key()), it.value(), it.key()));
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_TeamStats_100Teams_Grouped)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
