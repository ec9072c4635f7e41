// Figures for the preferences store: one large value, and many small writes then removals.
#include "core_main.h"
#include "platform/sqlite_preferences_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using quorvel::SqlitePreferencesStore;

// Times the SQLite-backed store at two extremes: one very long string written and read back, and
// 1,500 small keys set and then removed. Each benchmark works in its own temporary directory, so
// no data passes between them.
static void BM_LargeValueWriteRead(benchmark::State &state)
{
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    const QString value(5 * 1024 * 1024, QLatin1Char('x'));
    for (auto _ : state) {
        store.setString(QStringLiteral("scoutingReports"), value);
        benchmark::DoNotOptimize(store.getString(QStringLiteral("scoutingReports")));
    }
    // Opens the same file through a second store, so the check reads what the first one left
    // there. It runs after the timed loop.
    SqlitePreferencesStore reopened(dir.filePath(QStringLiteral("p.sqlite")));
    if (reopened.getString(QStringLiteral("scoutingReports"))->size() != value.size())
        state.SkipWithError("value did not survive");
}
BENCHMARK(BM_LargeValueWriteRead)->Unit(benchmark::kMillisecond);

static void BM_SmallWritesThenRemovals(benchmark::State &state)
{
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    for (auto _ : state) {
        for (int i = 0; i < 1500; ++i)
            store.setString(QStringLiteral("event:2026demo:k%1").arg(i), QStringLiteral("v%1").arg(i));
        // Removing the same keys leaves none of them behind, so the next iteration inserts afresh
        // instead of overwriting.
        for (int i = 0; i < 1500; ++i)
            store.remove(QStringLiteral("event:2026demo:k%1").arg(i));
    }
}
BENCHMARK(BM_SmallWritesThenRemovals)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
