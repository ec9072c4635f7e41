// A delete-all of 1,000, 5,000 and 20,000 match reports, from the Options danger zone's call to
// its last answer, against the stand-in backend (answering from a thread of its own, as a server
// in another process would), over a real SQLite preferences file opened as a start opens it, with
// the slice pacing shrunk to 1 ms. Counters: first_call_ms, the GUI thread's time inside the call
// before it first waits (the list emptied and the deletions stored); stall_ms and stall_cpu_ms,
// the longest GUI-thread gap over the whole delete-all and the CPU time in it; cpu_per_report_ms,
// the GUI thread's CPU time over the whole delete-all per report. Only the controller's public
// calls are used, so the same source builds before and after (bench/compare.sh).
#include "bench_reports.h"
#include "core_main.h"
#include "server_thread.h"
#include "ui/heartbeat.h"

#include "core/app_controller.h"
#include "core/encoded_list.h"
#include "modules/module_engine.h"
#include "platform/sqlite_preferences_store.h"
#include "services/chat_service.h"
#include "services/notification_service.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "test_clock.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

Timings shrunkPacing()
{
    Timings t;
    t.batchDeleteSlice = std::chrono::milliseconds(1);
    t.syncInterval = std::chrono::hours(1);
    return t;
}

// A signed-in member's device with `count` match reports stored, the program started on it.
struct DeleteWorld {
    ScopedTimings timings{shrunkPacing()};
    AuthWorld server;
    QTemporaryDir dir;
    std::unique_ptr<SqlitePreferencesStore> store;
    SyncService sync{server.auth};
    ModuleEngine engine{sync};
    ChatService chat{server.auth};
    NotificationService notifications;
    std::unique_ptr<AppController> controller;

    explicit DeleteWorld(int count)
    {
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        {
            SqlitePreferencesStore seeding(path);
            QList<ScoutingReport> list;
            list.reserve(count);
            for (int i = 0; i < count; ++i)
                list.append(bench::makeMatchReport(i));
            const QByteArray whole = QJsonDocument(ScoutingReport::listToJson(list)).toJson(QJsonDocument::Compact);
            seeding.setArrayText(QStringLiteral("scoutingReports"), *EncodedList<ScoutingReport>::splitArray(whole));
            seeding.setString(QStringLiteral("accountId"), QStringLiteral("u1"));
        }
        server.seedTokens(QStringLiteral("u1"));
        server.backend.setReply("DELETE", QStringLiteral("/api/reports/match/*"),
                                ScriptedReply::json(200, QByteArray("{}")));
        store = std::make_unique<SqlitePreferencesStore>(path, AppController::storedListDecoders());
        controller =
            std::make_unique<AppController>(engine, LocalStore(*store), sync, server.auth, chat, notifications, *store);
        controller->restoreLocalState();
    }
};

void BM_DeleteAll(benchmark::State &state)
{
    const int n = int(state.range(0));
    bench::Heartbeat hb;
    double firstCall = 0, cpu = 0, stall = 0, stallCpu = 0, wall = 0;
    int runs = 0;
    for (auto _ : state) {
        DeleteWorld w(n);
        if (w.controller->scoutingReports().size() != n) {
            state.SkipWithError("the reports were not restored");
            return;
        }
        bench::ServerThread serverThread(w.server.backend);
        bench::settleUntimed();
        std::optional<decltype(w.controller->deleteAllMatchReports(w.controller->sessionWork()))> run;
        const qint64 cpuBefore = bench::Heartbeat::threadCpu();
        qint64 cpuAtEnd = -1;
        const bench::Measured m = bench::measure(
            hb,
            [&] {
                QElapsedTimer call;
                call.start();
                run.emplace(w.controller->deleteAllMatchReports(w.controller->sessionWork()));
                firstCall += double(call.nsecsElapsed()) / 1e6;
            },
            [&] {
                if (cpuAtEnd < 0 && run->isReady())
                    cpuAtEnd = bench::Heartbeat::threadCpu();
                return cpuAtEnd >= 0;
            });
        cpu += double(cpuAtEnd - cpuBefore) / 1e6;
        stall = std::max(stall, m.stallMs);
        stallCpu = std::max(stallCpu, m.stallCpuMs);
        wall += m.wallMs;
        ++runs;
        state.SetIterationTime(m.wallMs / 1e3);
        if (!m.settled || !w.controller->pendingReportOps().isEmpty()) {
            state.SkipWithError("the delete-all did not delete everything");
            return;
        }
    }
    state.counters["first_call_ms"] = firstCall / runs;
    state.counters["cpu_per_report_ms"] = cpu / runs / n;
    state.counters["stall_ms"] = stall;
    state.counters["stall_cpu_ms"] = stallCpu;
    state.counters["wall_ms"] = wall / runs;
}

BENCHMARK(BM_DeleteAll)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
