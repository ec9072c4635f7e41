// Figures for the application state: the start-up restore of 5,000 match reports, 1,000 pit
// reports and 500 event matches, and adding one match report to 5,000 stored ones against
// serialising and storing that list alone (the add should stay within about 1.5x of it).
#include "bench_reports.h"
#include "core/app_controller.h"
#include "modules/module_engine.h"
#include "platform/sqlite_preferences_store.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/device_key_service.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace quorvel;
using bench::kStart;
using bench::makeMatchReport;

namespace {

// Times an AppController over a real SQLite preferences file in a temporary directory. Fixture
// writes three JSON lists to the store, and controller() stands a controller on that store and on
// the in-memory services. restoreLocalState() then has to run before anything is added, because it
// brings the stored lists into the controller. After the registered benchmarks, main makes a
// separate pass with a fixture of its own, timing the add and the plain store one after the other
// for the printed ratio.
constexpr int kMatchReports = 5000;
constexpr int kPitReports = 1000;
constexpr int kEventMatches = 500;

// Holds the secrets in a hash for the life of the fixture. No method awaits anything, so each task
// is already finished when the call returns and needs no event loop.
class MemorySecrets final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Asking contains() first keeps an absent key (nullopt) apart from a key stored with an
        // empty string.
        if (values_.contains(key))
            co_return values_.value(key);
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        values_.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        // Removing a key that is not there also answers true.
        values_.remove(key);
        co_return true;
    }

private:
    QHash<QString, QString> values_;
};

// The content depends on the index alone, so each run stores the same text. Index 999 gives
// pit-999, team number 1099 and a time 59,940 seconds after kStart; the teamId is the same for
// all.
PitScoutingReport makePitReport(int i)
{
    PitScoutingReport r;
    r.id = QStringLiteral("pit-%1").arg(i);
    r.teamId = QStringLiteral("5d6f1c2a-0b9e-4c8d-a7f3-1e2d3c4b5a69");
    r.teamNumber = QString::number(100 + i);
    r.eventCode = QStringLiteral("2026casj");
    r.timestamp = kStart.addSecs(i * 60);
    r.drivetrainType = QStringLiteral("swerve");
    r.intakeMechanism = QStringLiteral("ground");
    r.canClimbLevel1 = true;
    r.notes = QStringLiteral("Well built; spare parts on hand.");
    // Twelve traits with three different answers: t = 4 gives trait_4 with "answer 1".
    for (int t = 0; t < 12; ++t)
        r.traits.append(RobotTrait{QStringLiteral("trait_%1").arg(t), QStringLiteral("answer %1").arg(t % 3)});
    // One program left at its defaults and one with fields set, so both kinds go through the JSON.
    r.autoPrograms = {AutoProgram{}, AutoProgram{}.withAlliance(QStringLiteral("blue")).withStartingPosition(2)};
    return r;
}

// Keys count from 1, so index 0 is qm1 and index 499 is qm500. The scores repeat with different
// periods: index 40 gives red 120 again, but blue 115.
FrcMatch makeEventMatch(int i)
{
    FrcMatch m;
    m.matchKey = QStringLiteral("2026casj_qm%1").arg(i + 1);
    m.redTeams = {254, 1678, 971};
    m.blueTeams = {118, 148, 2056};
    m.redScore = 120 + i % 40;
    m.blueScore = 110 + i % 35;
    m.scheduledTime = kStart.addSecs(i * 420);
    return m;
}

// T needs a toJson() whose result a QJsonArray accepts. An empty list gives "[]".
template<typename T>
QString arrayText(const QList<T> &list)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(element.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The services a controller stands on, with nothing reachable behind them.
struct Services {
    // Members are built in the order declared and each service takes ones above it, so moving a
    // line up past what it uses would hand over an unbuilt object.
    MemorySecrets secrets;
    DeviceKeyService keys{secrets};
    OacService oac{secrets, keys};
    AuthService auth{secrets, oac};
    SyncService sync{auth};
    ChatService chat{auth};
    NotificationService notifications;
    ModuleEngine engine{sync};
};

struct Fixture {
    // The directory comes before the store because the store's file lies in it. Destruction runs
    // the other way, so the store is gone before the directory is deleted.
    QTemporaryDir dir;
    SqlitePreferencesStore store{dir.filePath(QStringLiteral("p.sqlite"))};
    Services services;

    Fixture()
    {
        QList<ScoutingReport> reports;
        for (int i = 0; i < kMatchReports; ++i)
            reports.append(makeMatchReport(i));
        QList<PitScoutingReport> pits;
        for (int i = 0; i < kPitReports; ++i)
            pits.append(makePitReport(i));
        QList<FrcMatch> matches;
        for (int i = 0; i < kEventMatches; ++i)
            matches.append(makeEventMatch(i));
        // These keys and the array format have to match what the restore reads; the size check in
        // BM_RestoreAtStart reports a mismatch.
        store.setString(QStringLiteral("scoutingReports"), arrayText(reports));
        store.setString(QStringLiteral("pitReports"), arrayText(pits));
        store.setString(QStringLiteral("eventMatches"), arrayText(matches));
    }

    // Each call makes a new controller over the same store and services, so the fixture has to
    // outlive it.
    std::unique_ptr<AppController> controller()
    {
        return std::make_unique<AppController>(services.engine, LocalStore(store), services.sync, services.auth,
                                               services.chat, services.notifications, store);
    }
};

// Writes under a key of its own, leaving the list stored under scoutingReports as it was.
void storeListAlone(PreferencesStore &store, const QList<ScoutingReport> &reports)
{
    const QString text =
        QString::fromUtf8(QJsonDocument(ScoutingReport::listToJson(reports)).toJson(QJsonDocument::Compact));
    store.setString(QStringLiteral("benchScoutingReports"), text);
}

} // namespace

static void BM_RestoreAtStart(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        // Building and destroying the controller count in the figure; opening the database does
        // not, as the fixture did that once.
        auto controller = fixture.controller();
        controller->restoreLocalState();
        if (controller->scoutingReports().size() != kMatchReports || controller->pitReports().size() != kPitReports
            || controller->eventMatches().size() != kEventMatches)
            state.SkipWithError("the lists did not load");
    }
}
BENCHMARK(BM_RestoreAtStart)->Unit(benchmark::kMillisecond);

static void BM_AddScoutingReportTo5000(benchmark::State &state)
{
    Fixture fixture;
    auto controller = fixture.controller();
    controller->restoreLocalState();
    // The fixture used indices 0 to 4999, so new reports go on from 5000. The list grows by one
    // each iteration and is not reset.
    int next = kMatchReports;
    for (auto _ : state)
        controller->addScoutingReport(controller->sessionWork(), makeMatchReport(next++));
}
BENCHMARK(BM_AddScoutingReportTo5000)->Unit(benchmark::kMillisecond);

static void BM_SerialiseAndStore5000(benchmark::State &state)
{
    Fixture fixture;
    QList<ScoutingReport> reports;
    for (int i = 0; i < kMatchReports; ++i)
        reports.append(makeMatchReport(i));
    for (auto _ : state) {
        // The size before the append is the next free index, 5000 the first time. The report is
        // made inside the timing, as it is in the add benchmark.
        reports.append(makeMatchReport(int(reports.size())));
        storeListAlone(fixture.store, reports);
    }
}
BENCHMARK(BM_SerialiseAndStore5000)->Unit(benchmark::kMillisecond);

// The same two measured side by side, so the ratio is printed as one figure.
static void printAddRatio()
{
    constexpr int rounds = 20;
    Fixture fixture;
    auto controller = fixture.controller();
    controller->restoreLocalState();
    // Copied before the first add, so both loops start from the same 5,000 reports and end at
    // 5,020.
    QList<ScoutingReport> reports = controller->scoutingReports();

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        controller->addScoutingReport(controller->sessionWork(), makeMatchReport(kMatchReports + i));
    // Nanoseconds for all rounds become milliseconds for one: 300,000,000 ns over 20 rounds is 15
    // ms.
    const double add = double(timer.nsecsElapsed()) / rounds / 1e6;

    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        // The same indices as in the add loop, 5000 to 5019, so both sides handle equal reports.
        reports.append(makeMatchReport(kMatchReports + i));
        storeListAlone(fixture.store, reports);
    }
    const double alone = double(timer.nsecsElapsed()) / rounds / 1e6;
    std::printf("addScoutingReport with 5000 stored: %.2f ms; serialising and storing the list alone: %.2f ms; "
                "ratio %.2f (limit about 1.5)\n",
                add, alone, add / alone);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Not a registered benchmark, so it runs whatever benchmark filter is given on the command
    // line.
    printAddRatio();
    return 0;
}
