// A start over the device's stored record of its session when that record holds 10, 1,000 and
// 4,000 ended sessions whose logout the server has not heard (a damaged record, or one that is not
// this device's: none has its token in the keyring), and one of about 7 M characters (100,000 of
// them, BM_StartOverHugeRecord). The start is the start-up chain's part that reads the record:
// the SQLite preferences file opened, the device keys, credential and stored session read from a
// keyring in memory, the stored session settled and kept. Counters: written_mb, what the process
// wrote (its write calls) during the start; keyring_reads; record_marks, the record's entries left
// in the file afterwards. Only public calls are used, so the same source builds before and after
// (bench/compare.sh -t bench_session_start).
#include "core_main.h"

#include "logic/session_fingerprint.h"
#include "platform/secure_storage.h"
#include "platform/sqlite_preferences_store.h"
#include "services/auth_service.h"
#include "services/device_key_service.h"
#include "services/oac_service.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QString kRecordKey = QStringLiteral("sessionRecord");
const QString kRefresh = QStringLiteral("a-stored-refresh-token");

// A keyring that answers at once, counting the reads.
class MemoryKeyring final : public SecureStorage {
public:
    QHash<QString, QString> values;
    int reads = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        if (values.contains(key))
            co_return values.value(key);
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        values.remove(key);
        co_return true;
    }
};

// What the process has written through its write calls so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// The record: the session in use (its refresh token in the keyring), then `untold` ended
// sessions' marks whose tokens are not there.
void seedRecord(const QString &path, int untold)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    SqlitePreferencesStore seeding(path);
    QStringList record{sessionFingerprint(kRefresh)};
    record.reserve(untold + 1);
    for (int i = 0; i < untold; ++i)
        record.append(QStringLiteral("untold:") + sessionFingerprint(QStringLiteral("ended-%1").arg(i)));
    seeding.setStringList(kRecordKey, record);
}

void startOverRecord(benchmark::State &state)
{
    const int untold = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.sqlite"));
    double written = 0;
    int reads = 0;
    qsizetype left = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        seedRecord(path, untold);
        MemoryKeyring keyring;
        keyring.values.insert(QStringLiteral("auth_refresh_token"), kRefresh);
        DeviceKeyService keys(keyring);
        OacService oac(keyring, keys);
        AuthService auth(keyring, oac);
        const qint64 before = bytesWritten();
        state.ResumeTiming();

        SqlitePreferencesStore store(path);
        auth.attachSessionRecord(&store);
        QCoro::waitFor(keys.init());
        QCoro::waitFor(oac.init());
        QCoro::waitFor(auth.init());
        auth.settleStoredSession({});
        auth.keepRecord();
        QCoreApplication::processEvents();

        state.PauseTiming();
        written += double(bytesWritten() - before) / 1e6;
        reads += keyring.reads;
        left = store.getStringList(kRecordKey).value_or(QStringList()).size();
        if (!auth.refreshToken()) {
            state.SkipWithError("the stored session was not kept");
            return;
        }
        auth.attachSessionRecord(nullptr);
        ++runs;
        state.ResumeTiming();
    }
    state.counters["written_mb"] = written / runs;
    state.counters["keyring_reads"] = double(reads) / runs;
    state.counters["record_marks"] = double(left);
}

void BM_StartOverRecord(benchmark::State &state) { startOverRecord(state); }
void BM_StartOverHugeRecord(benchmark::State &state) { startOverRecord(state); }

BENCHMARK(BM_StartOverRecord)->Arg(10)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
// About 7 M characters of record. Filtered out where the start over it has no bound.
BENCHMARK(BM_StartOverHugeRecord)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
