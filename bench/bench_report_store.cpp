// Storage and sync of a season's match reports at 500, 2,000 and 10,000 stored: add one (the
// first after a start, and later ones), update one, add with 2,000 outbox operations waiting,
// apply a pull with nothing or 1% changed, restore at start, and drain 500 queued outbox
// operations; beside them what the targets compare with (writing the stored bytes alone,
// decoding the reply alone, restoring an empty store). The ratios are printed from one run.
#include "bench_reports.h"
#include "report_store_world.h"
#include "base/api_config.h"
#include "core/app_controller.h"
#include "core/encoded_list.h"
#include "core/report_outbox.h"
#include "modules/module_engine.h"
#include "platform/sqlite_preferences_store.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/device_key_service.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <array>
#include <functional>
#include <memory>

namespace quorvel {

struct AppControllerBench {
    static void apply(AppController &controller, ReportSyncResult result)
    {
        // The lists are read on a worker; the apply ends back on this thread.
        QCoro::waitFor(controller.applyPulledReports(std::move(result)));
    }
};

} // namespace quorvel

using namespace quorvel;
using namespace quorvel::bench;

namespace {

// The pull's reply body as the server sends it: {"reports": [{"report_id", "data"}, ...]}.
QByteArray replyBody(const QList<ScoutingReport> &list)
{
    QJsonArray items;
    for (const ScoutingReport &report : list)
        items.append(QJsonObject{{"report_id", report.id}, {"data", report.toJson()}});
    return QJsonDocument(QJsonObject{{"reports", items}}).toJson(QJsonDocument::Compact);
}

// What the gateway hands the run: the reply read into its items.
QList<QJsonObject> readItems(const QByteArray &body)
{
    QList<QJsonObject> items;
    const QJsonArray array = QJsonDocument::fromJson(body).object().value("reports").toArray();
    items.reserve(array.size());
    for (const QJsonValue &value : array)
        items.append(value.toObject());
    return items;
}

// ---- The figures, one function each, used by the benchmarks and by the table ----

// The list stored as this version writes it, so converting the older form (and the log
// checkpoint that follows it) is not counted in an add.
double addOne(int n, int rounds)
{
    World world(n, true);
    world.controller->addScoutingReport(world.controller->sessionWork(),
                                        makeMatchReport(n + 100000)); // the first save builds the pieces
    return msPer(rounds, [&](int i) {
        world.controller->addScoutingReport(world.controller->sessionWork(), makeMatchReport(n + i));
    });
}

// The first add after a start: the file opened again as the program opens it, the lists read,
// and one report added. Each round is a start of its own.
double firstAdd(int n, int rounds)
{
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
        World world(n, true);
        Restarted started(world);
        total += msPer(1, [&](int) {
            started.controller.addScoutingReport(started.controller.sessionWork(), makeMatchReport(n + 100000));
        });
    }
    return total / rounds;
}

// An add to 500 stored reports with `waiting` operations in the outbox: what the outbox's store
// adds to an add. Nothing is sent (no session), so the queue only grows.
double addWithWaiting(int waiting, int rounds)
{
    World world(500, true, waiting);
    world.controller->addScoutingReport(world.controller->sessionWork(),
                                        makeMatchReport(100000)); // stores both in this version's form
    return msPer(rounds, [&](int i) {
        world.controller->addScoutingReport(world.controller->sessionWork(), makeMatchReport(500 + i));
    });
}

double updateOne(int n, int rounds)
{
    World world(n, true);
    ScoutingReport report = world.controller->scoutingReports().at(n / 2);
    world.controller->updateScoutingReport(world.controller->sessionWork(), report);
    return msPer(rounds, [&](int i) {
        report.notes = QStringLiteral("edit %1").arg(i);
        world.controller->updateScoutingReport(world.controller->sessionWork(), report);
    });
}

double encodeAlone(int n, int rounds)
{
    const QList<ScoutingReport> list = reports(n);
    return msPer(rounds, [&](int) { benchmark::DoNotOptimize(encodeWhole(list)); });
}

double syncApply(int n, int rounds, int changedPercent)
{
    World world(n);
    QList<ScoutingReport> server = reports(n);
    QList<QByteArray> bodies;
    for (int r = 0; r < rounds; ++r) {
        if (changedPercent > 0)
            for (int i = r % 100; i < n; i += 100 / changedPercent)
                server[i].teleopFuelScored += 1;
        bodies.append(replyBody(server));
    }
    return msPer(rounds, [&](int r) {
        ReportSyncResult result;
        result.matchReports = readItems(bodies.at(r));
        AppControllerBench::apply(*world.controller, result);
    });
}

double decodeAlone(int n, int rounds)
{
    const QByteArray body = replyBody(reports(n));
    return msPer(rounds, [&](int) {
        QList<ScoutingReport> list;
        for (const QJsonObject &item : readItems(body))
            list.append(ScoutingReport::fromJson(item.value("data").toObject()));
        benchmark::DoNotOptimize(list);
    });
}

double restore(int n, int rounds, bool asElements = false)
{
    World world(n, asElements);
    return msPer(rounds, [&](int) { benchmark::DoNotOptimize(world.restore()); });
}

QCoro::Task<ReportOpResult> accept(PendingReportOp) { co_return ReportOpResult{true, 201, std::nullopt}; }

double outboxDrain(int queued, int rounds)
{
    World world(0);
    return msPer(rounds, [&](int) {
        ReportOutbox outbox([](SessionWork, PendingReportOp op) { return accept(std::move(op)); },
                            [&world](const QList<QByteArray> &elements, ListChange change) {
                                world.store.setArrayText(QStringLiteral("pendingReportOps"), elements, change);
                            });
        QList<PendingReportOp> ops;
        for (int i = 0; i < queued; ++i) {
            const ScoutingReport report = makeMatchReport(i);
            ops.append(PendingReportOp{ReportKind::match, ReportChange::create, report.id, report.toJson()});
        }
        outbox.queue(ops, false);
        QFuture<void> done = outbox.flush();
        while (!done.isFinished())
            QCoreApplication::processEvents();
    });
}

constexpr int kSizes[] = {500, 2000, 10000};

void addArgs(benchmark::internal::Benchmark *b)
{
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Iterations(5);
}

} // namespace

#define QUORVEL_BENCH(name, expr)                                                                                      \
    static void name(benchmark::State &state)                                                                          \
    {                                                                                                                  \
        const int n = int(state.range(0));                                                                             \
        for (auto _ : state) {                                                                                         \
            const double ms = (expr);                                                                                  \
            state.SetIterationTime(ms / 1e3);                                                                          \
        }                                                                                                              \
    }                                                                                                                  \
    BENCHMARK(name)->Apply(addArgs)->UseManualTime();

QUORVEL_BENCH(BM_AddOneReport, addOne(n, 10))
QUORVEL_BENCH(BM_FirstAddAfterAStart, firstAdd(n, 3))
QUORVEL_BENCH(BM_UpdateOneReport, updateOne(n, 10))
QUORVEL_BENCH(BM_WriteStoredBytesAlone, writeAlone(n, 10))
QUORVEL_BENCH(BM_WriteOneElementAlone, writeElementAlone(n, 10))
QUORVEL_BENCH(BM_WriteWhatAnAddStores, writeAddAlone(n, 10))
QUORVEL_BENCH(BM_EncodeWholeList, encodeAlone(n, 3))
QUORVEL_BENCH(BM_SyncApplyNothingChanged, syncApply(n, 3, 0))
QUORVEL_BENCH(BM_SyncApplyOnePercentChanged, syncApply(n, 3, 1))
QUORVEL_BENCH(BM_DecodeReplyAlone, decodeAlone(n, 3))
QUORVEL_BENCH(BM_RestoreAtStart, restore(n, 3))
QUORVEL_BENCH(BM_RestoreAtStartFromElements, restore(n, 3, true))

static void BM_AddWithOutboxDepth(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(addWithWaiting(int(state.range(0)), 20) / 1e3);
}
BENCHMARK(BM_AddWithOutboxDepth)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

static void BM_OutboxDrain500(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(outboxDrain(500, 1) / 1e3);
}
BENCHMARK(BM_OutboxDrain500)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The targets, side by side from one run.
static void printTargets()
{
    std::printf("\n%-44s %10s %10s %10s\n", "ms per operation", "500", "2,000", "10,000");
    const auto row = [](const char *name, const std::function<double(int)> &figure) {
        double values[3];
        for (int i = 0; i < 3; ++i)
            values[i] = figure(kSizes[i]);
        std::printf("%-44s %10.2f %10.2f %10.2f\n", name, values[0], values[1], values[2]);
        return std::array<double, 3>{values[0], values[1], values[2]};
    };
    const auto add = row("add one report (a later add)", [](int n) { return addOne(n, 100); });
    const auto first = row("first add after a start", [](int n) { return firstAdd(n, 5); });
    row("update one report", [](int n) { return updateOne(n, 100); });
    const auto write = row("write the whole list's bytes alone", [](int n) { return writeAlone(n, 20); });
    const auto element = row("write one element alone (an add's report)", [](int n) { return writeElementAlone(n, 20); });
    const auto stores = row("write a report and an operation (what an add stores)",
                            [](int n) { return writeAddAlone(n, 20); });
    row("encode the whole list (for comparison)", [](int n) { return encodeAlone(n, 3); });
    const auto same = row("sync apply, nothing changed", [](int n) { return syncApply(n, 5, 0); });
    row("sync apply, 1% changed", [](int n) { return syncApply(n, 5, 1); });
    const auto decode = row("decode the reply alone", [](int n) { return decodeAlone(n, 5); });
    const auto restored = row("restore at start (one stored text)", [](int n) { return restore(n, 5); });
    row("restore at start (stored as elements)", [](int n) { return restore(n, 5, true); });
    const double empty = restore(0, 5);
    std::printf("%-44s %10.2f\n", "restore at start, empty store", empty);
    std::printf("%-44s %10.2f\n", "outbox drain of 500 queued operations", outboxDrain(500, 3));
    const double emptyOutbox = addWithWaiting(0, 50);
    const double deepOutbox = addWithWaiting(2000, 50);
    std::printf("%-44s %10.2f\n", "add at outbox depth 0 (500 stored)", emptyOutbox);
    std::printf("%-44s %10.2f\n", "add at outbox depth 2,000 (500 stored)", deepOutbox);

    std::printf("\nTargets at 10,000 stored:\n");
    std::printf("  add one / write the whole list alone  %.2f (limit 3.0); add one %.2f ms (limit 20 ms)\n",
                add[2] / write[2], add[2]);
    std::printf("  add one / write one element alone     %.2f\n", add[2] / element[2]);
    std::printf("  first add / write the whole list alone %.2f (limit 3.0); first add / later add %.2f\n",
                first[2] / write[2], first[2] / add[2]);
    std::printf("  first add / write what an add stores   %.2f at 500, %.2f at 2,000, %.2f at 10,000 (limit 3.0)\n",
                first[0] / stores[0], first[1] / stores[1], first[2] / stores[2]);
    std::printf("  add at outbox depth 2,000 - depth 0   %.2f ms\n", deepOutbox - emptyOutbox);
    std::printf("  sync apply unchanged / decode alone  %.2f (limit 1.2)\n", same[2] / decode[2]);
    std::printf("  restore 10,000 / restore empty       %.2f (limit 1.3; the whole first page: bench_startup)\n",
                restored[2] / empty);
    std::printf("  add at 10,000 / add at 500           %.2f (limit 2.0)\n", add[2] / add[0]);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The outbox tries to send what is added; nothing listens here, so nothing leaves the machine.
    ApiConfig::setBase(QUrl(QStringLiteral("http://127.0.0.1:1")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTargets();
    return 0;
}
