// Time from process start to the first page after the loading page (offscreen): the built
// program is started with a private home folder and a prepared preferences file, once with
// 5,000 and with 10,000 stored match reports and once with an empty store. The program reports when that page
// has been laid out (QUORVEL_STARTUP_REPORT) and ends; the figure is the wall time until that
// report, and the program's own count from main() is shown beside it.
#include "bench_reports.h"
#include "core/encoded_list.h"
#include "platform/sqlite_preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace quorvel;
using bench::makeMatchReport;

namespace {

QString programPath()
{
    const QString given = qEnvironmentVariable("QUORVEL_BINARY");
    if (!given.isEmpty())
        return given;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/quorvel"));
}

// A home folder for one kind of start: the preferences file where the program looks for it.
class PreparedHome {
public:
    explicit PreparedHome(int reports)
    {
        QDir root(dir_.path());
        for (const char *sub : {"data", "config", "cache", "run"})
            root.mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString appData = root.filePath(QStringLiteral("data/Quorvel/Quorvel"));
        root.mkpath(appData);
        SqlitePreferencesStore store(QDir(appData).filePath(QStringLiteral("preferences.sqlite")));
        store.setString(QStringLiteral("userId"), QStringLiteral("bench-user"));
        store.setBool(QStringLiteral("onboardingComplete"), true);
        if (reports > 0) {
            QJsonArray list;
            for (int i = 0; i < reports; ++i)
                list.append(makeMatchReport(i).toJson());
            // As this version stores a report list: one element per report.
            store.setArrayText(QStringLiteral("scoutingReports"),
                               *EncodedList<ScoutingReport>::splitArray(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QDir root(dir_.path());
        env.insert(QStringLiteral("HOME"), root.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVEL_STARTUP_REPORT"), QStringLiteral("1"));
        // No session keychain: the program keeps its secrets in memory and does not wait on one.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

private:
    QTemporaryDir dir_;
};

struct Launch {
    double wallMs = -1;
    double mainMs = -1;
    QString page;
};

Launch launchOnce(const PreparedHome &home)
{
    Launch result;
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(programPath(), {});
    if (!process.waitForStarted(10000))
        return result;
    QByteArray out;
    while (timer.elapsed() < 60000) {
        if (!process.waitForReadyRead(1000) && process.state() == QProcess::NotRunning)
            break;
        out += process.readAllStandardOutput();
        const int at = out.indexOf("QUORVEL_STARTUP_MS ");
        if (at >= 0 && out.indexOf('\n', at) > at) {
            result.wallMs = double(timer.nsecsElapsed()) / 1e6;
            const QList<QByteArray> parts = out.mid(at).split('\n').first().split(' ');
            result.mainMs = parts.value(1).toDouble();
            result.page = QString::fromLatin1(parts.value(2)).remove(QStringLiteral("page="));
            break;
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return result;
}

// Mean wall time per number of stored reports, for the ratio printed at the end.
QMap<int, double> meanWallMs;

void BM_StartupToFirstPage(benchmark::State &state)
{
    const int reports = int(state.range(0));
    if (!QFileInfo(programPath()).isExecutable()) {
        state.SkipWithError("the quorvel program was not found (set QUORVEL_BINARY)");
        return;
    }
    PreparedHome home(reports);
    launchOnce(home); // warms the file cache and the font cache
    double mainTotal = 0;
    double wallTotal = 0;
    QString page;
    for (auto _ : state) {
        const Launch launch = launchOnce(home);
        if (launch.wallMs < 0) {
            state.SkipWithError("the program did not report its first page");
            return;
        }
        state.SetIterationTime(launch.wallMs / 1000.0);
        mainTotal += launch.mainMs;
        wallTotal += launch.wallMs;
        page = launch.page;
    }
    state.counters["main_ms"] = benchmark::Counter(mainTotal / double(state.iterations()));
    meanWallMs.insert(reports, wallTotal / double(state.iterations()));
    state.SetLabel(QStringLiteral("%1 reports, page %2").arg(reports).arg(page).toStdString());
}

} // namespace

BENCHMARK(BM_StartupToFirstPage)
    ->Arg(0)
    ->Arg(5000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (meanWallMs.contains(0) && meanWallMs.contains(10000) && meanWallMs.value(0) > 0)
        std::printf("\nfirst page with 10,000 reports / with an empty store: %.2f (limit 1.3)\n",
                    meanWallMs.value(10000) / meanWallMs.value(0));
    return 0;
}
