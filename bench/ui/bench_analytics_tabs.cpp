// Figures for the Alliance and Predict tabs, offscreen, over 60 teams with 5,000 match and 60 pit
// reports: a rebuild with the Alliance tab shown (statistics list and tab, < 50 ms), one step of
// a tuning slider to the updated Predict tab (< 16 ms), the Predict tab shown and rebuilt with
// 10,000 saved predictions (< 16 ms), and saving one prediction to 10,000 (< 100 ms).
#include "bench_reports.h"
#include "core/app_controller.h"
#include "logic/alliance_recommendation.h"
#include "logic/statistics_list.h"
#include "modules/module_engine.h"
#include "platform/sqlite_preferences_store.h"
#include "screens/analytics/alliance_tab.h"
#include "screens/analytics/predictions_tab.h"
#include "screens/analytics/tuning_sheet.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/device_key_service.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSlider>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace quorvel;
using bench::kStart;
using bench::makeMatchReport;

namespace {

// Builds a controller over a temporary SQLite store, fills it with generated reports and saved
// predictions, and times the analytics tabs and the calculations behind them. A World prepares
// data and services before the timed loop, and its inputs() derives the statistics that the tabs
// are fed. The widget benchmarks call settle() in each round, so that deferred deletions and
// queued events count towards the time. Two benchmarks leave widgets out and time the statistics
// list and the alliance scoring by themselves, which shows how a rebuild's cost divides.
constexpr int kMatchReports = 5000;
constexpr int kTeams = 60;
constexpr int kSaved = 10000;
const QString kTeamId = QStringLiteral("5d6f1c2a-0b9e-4c8d-a7f3-1e2d3c4b5a69");

// Reads find nothing and writes report success without keeping the value, so the services start
// without stored secrets and nothing leaves the process.
class MemorySecrets final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }
};

PitScoutingReport makePit(int i)
{
    PitScoutingReport r;
    r.id = QStringLiteral("pit-%1").arg(i);
    r.teamId = kTeamId;
    r.teamNumber = QString::number(100 + i * 37); // the numbers the match reports use
    r.drivetrainType = QStringLiteral("swerve");
    r.preferredRole = i % 3 == 0 ? QStringLiteral("defense") : QStringLiteral("offense");
    // Two programs per team with different starting positions: for i = 4 they are 4 and (4 + 2) %
    // 5 = 1.
    r.autoPrograms = {AutoProgram{}.withStartingPosition(i % 5).withTarget(QStringLiteral("left-middle")),
                      AutoProgram{}.withAlliance(QStringLiteral("blue")).withStartingPosition((i + 2) % 5)};
    return r;
}

SavedPrediction makeSaved(int i)
{
    SavedPrediction p;
    p.id = QString::number(1000000 + i);
    // A higher index is an older prediction, one minute per step, so a list built from 0 upwards
    // runs from newest to oldest.
    p.timestamp = kStart.addSecs(-i * 60);
    p.redTeamNumbers = {QStringLiteral("254"), QStringLiteral("1678"), QStringLiteral("971")};
    p.blueTeamNumbers = {QStringLiteral("118"), QStringLiteral("148"), QStringLiteral("2056")};
    p.redTotal = 60 + i % 20;
    p.blueTotal = 55 + i % 25;
    p.redWinProb = 0.55;
    return p;
}

// Member order matters: each service takes references to those declared above it, and `store`
// needs the path from `dir`. The controller is declared after the services and the store, so it is
// destroyed before them.
struct World {
    MemorySecrets secrets;
    DeviceKeyService keys{secrets};
    OacService oac{secrets, keys};
    AuthService auth{secrets, oac};
    SyncService sync{auth};
    ChatService chat{auth};
    NotificationService notifications;
    ModuleEngine engine{sync};
    QTemporaryDir dir;
    SqlitePreferencesStore store{dir.filePath(QStringLiteral("p.sqlite"))};
    std::unique_ptr<AppController> controller;
    QList<ScoutingReport> matches;
    QList<PitScoutingReport> pits;

    explicit World(int saved = 0)
    {
        for (int i = 0; i < kMatchReports; ++i) {
            matches.append(makeMatchReport(i));
            // Puts each report under the team id that inputs() passes to buildAllStats, the same
            // id the pit reports carry.
            matches.last().teamId = kTeamId;
        }
        for (int i = 0; i < kTeams; ++i)
            pits.append(makePit(i));
        QJsonArray list;
        for (int i = 0; i < saved; ++i)
            list.append(makeSaved(i).toJson());
        // Stored before the controller is created, so that restoreLocalState() finds the
        // predictions. With `saved` at 0 this writes an empty array.
        store.setString(QStringLiteral("savedPredictions"),
                        QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        controller = std::make_unique<AppController>(engine, LocalStore(store), sync, auth, chat, notifications, store);
        controller->restoreLocalState();
    }

    // What the page hands a tab at a rebuild: the statistics list is made anew each time.
    AnalyticsInputs inputs() const
    {
        AnalyticsInputs in;
        in.stats = buildAllStats(kTeamId, matches, pits);
        in.matchReports = matches;
        in.pitReports = pits;
        in.ownTeamNumber = QStringLiteral("100");
        return in;
    }
};

void settle()
{
    // processEvents() alone does not carry out deleteLater() requests made outside a running event
    // loop, so they are sent explicitly. Without this, widgets replaced during a rebuild would
    // pile up from round to round and their deletion would go unmeasured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

static void BM_RebuildWithAllianceShown(benchmark::State &state)
{
    World world;
    AllianceTab tab(*world.controller);
    tab.resize(560, 900);
    tab.show();
    for (auto _ : state) {
        // inputs() is called inside the loop on purpose: the time covers deriving the statistics
        // from all the reports as well as updating the tab.
        tab.setInputs(world.inputs());
        settle();
    }
    state.counters["teams"] = kTeams;
}
BENCHMARK(BM_RebuildWithAllianceShown)->Unit(benchmark::kMillisecond);

// The parts of that rebuild side by side: the statistics list alone, and the scoring alone.
static void BM_StatisticsListOnly(benchmark::State &state)
{
    World world;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildAllStats(kTeamId, world.matches, world.pits));
}
BENCHMARK(BM_StatisticsListOnly)->Unit(benchmark::kMillisecond);

static void BM_AllianceScoringOnly(benchmark::State &state)
{
    World world;
    const AnalyticsInputs in = world.inputs();
    // The first team of the list stands in as the own team and the rest are its candidates, while
    // the full list is still passed for comparison. The list must not be empty, since first()
    // requires an element.
    const TeamStats mine = in.stats.first();
    const QList<TeamStats> candidates = in.stats.mid(1);
    for (auto _ : state) {
        const QList<RankingEntry> rankings = buildRankings(mine, candidates, in.stats);
        benchmark::DoNotOptimize(computeRecommended(mine, rankings, in.stats));
    }
}
BENCHMARK(BM_AllianceScoringOnly)->Unit(benchmark::kMillisecond);

static void BM_TuningSliderStep(benchmark::State &state)
{
    World world;
    PredictionsTab tab(*world.controller);
    const AnalyticsInputs in = world.inputs();
    tab.setInputs(in);
    // Fills both sides from the first six teams: indexes 0 to 2 go to the `true` side and 3 to 5
    // to the `false` side. The inputs must therefore hold at least six teams.
    for (int i = 0; i < 3; ++i) {
        tab.setSlot(true, i, in.stats[i]);
        tab.setSlot(false, i, in.stats[i + 3]);
    }
    tab.resize(560, 900);
    tab.show();
    QList<TunedTeam> teams;
    for (int i = 0; i < 6; ++i)
        teams.append({in.stats[i], i < 3});
    // The callback carries each change in the sheet straight to the tab, which is how a slider
    // step reaches the prediction. It holds a reference to `tab`, which is declared earlier and so
    // outlives the sheet.
    TuningSheet sheet(teams, tab.overrides(),
                      [&tab](const QString &n, const TeamOverride &o) { tab.applyTuning(n, o); });
    sheet.resize(560, 700);
    sheet.show();
    settle();
    QSlider *slider = sheet.findChild<QSlider *>(QStringLiteral("tuneSlider"));
    int value = 0;
    for (auto _ : state) {
        // Runs through 1 to 50, then 0, and starts again. Successive values always differ, which
        // matters because QSlider emits no change signal when it is set to the value it already
        // has.
        value = (value + 1) % 51;
        slider->setValue(value);
        settle();
    }
}
BENCHMARK(BM_TuningSliderStep)->Unit(benchmark::kMillisecond);

static void BM_PredictTabWith10000Saved(benchmark::State &state)
{
    World world(kSaved);
    const AnalyticsInputs in = world.inputs();
    for (auto _ : state) {
        // The tab is local to the round, so its construction, first showing and destruction are
        // all part of the time. The inputs are made once outside, which keeps the statistics out
        // of it.
        PredictionsTab tab(*world.controller);
        tab.setInputs(in);
        tab.resize(560, 900);
        tab.show();
        settle();
    }
    // Read back from the controller rather than taken from kSaved, so the figure shows how many
    // predictions were really restored.
    state.counters["saved"] = double(world.controller->savedPredictions().size());
}
BENCHMARK(BM_PredictTabWith10000Saved)->Unit(benchmark::kMillisecond);

static void BM_PredictTabRebuildWith10000Saved(benchmark::State &state)
{
    World world(kSaved);
    const AnalyticsInputs in = world.inputs();
    PredictionsTab tab(*world.controller);
    tab.resize(560, 900);
    tab.show();
    for (auto _ : state) {
        // Here the tab stays alive and shown and gets the same inputs again, so the figure is the
        // cost of an update without that of creating the tab.
        tab.setInputs(in);
        settle();
    }
}
BENCHMARK(BM_PredictTabRebuildWith10000Saved)->Unit(benchmark::kMillisecond);

static void BM_SaveLocalPredictionTo10000(benchmark::State &state)
{
    World world(kSaved);
    int next = 0;
    for (auto _ : state) {
        // `next` is raised here, before the id is built: the first round takes index 10000, a
        // minute older than the oldest stored prediction, and the id "new-1". The prefix keeps new
        // ids apart from the stored ones, which are plain numbers from 1000000.
        SavedPrediction p = makeSaved(kSaved + next++);
        p.id = QStringLiteral("new-%1").arg(next);
        world.controller->saveLocalPrediction(world.controller->sessionWork(), p);
    }
    // Taken after the loop, so it includes what the rounds themselves saved.
    state.counters["saved"] = double(world.controller->savedPredictions().size());
}
BENCHMARK(BM_SaveLocalPredictionTo10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before the application is constructed, and unconditionally, so a platform named in the
    // environment is overridden.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
