// The session-switch exerciser: one copy of the program at a time (no window) on the stand-in
// backend, with three members of different teams, driven by a seeded random walk of sign-ins
// (some by a join link), sign-outs, guest choices, resets, account deletions, quits, kills,
// token expiry and the server losing its sessions, while syncs, delete-alls, report saves, team
// joins and leaves, chat loads and sends, uploads, Dev Tools' Generate, renewals and sheets
// open over the window run, the network and the keyring answering at a random pace. After every step (and at
// every change the copy announces) it checks what must always hold; see RequestWatch and
// Invariants. The first broken promise ends the run with the seed and the last steps.
//
//   sessions_exerciser [--seed N] [--seconds S] [--steps K] [--delay-ms D] [--keyring-pace-ms P]
//                      [--pause-ms M] [--print-steps]
//
// QUORVEL_EXERCISER_SEED, QUORVEL_EXERCISER_SECONDS and QUORVEL_EXERCISER_STEPS, where set, win
// over the command line: a longer run of the tests ctest lists needs no edit of them.
#include "invariants.h"
#include "tell_watch.h"
#include "walk.h"
#include "world.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtGlobal>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct Options {
    WorldOptions world;
    qint64 seconds = 60;
    qint64 steps = 0;
    int pauseMs = 120;
    bool printSteps = false;
};

Options readOptions(QApplication &app)
{
    QCommandLineParser parser;
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the walk (default: a new one)"),
                                  QStringLiteral("n"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long to walk"), QStringLiteral("s"),
                                     QStringLiteral("60"));
    const QCommandLineOption steps(QStringLiteral("steps"), QStringLiteral("Stop after this many steps (0: no bound)"),
                                   QStringLiteral("k"), QStringLiteral("0"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("The stand-in's answers take up to this long there and back"),
                                   QStringLiteral("ms"), QStringLiteral("400"));
    const QCommandLineOption pace(QStringLiteral("keyring-pace-ms"),
                                  QStringLiteral("A paced keyring answers each job within this"), QStringLiteral("ms"),
                                  QStringLiteral("60"));
    const QCommandLineOption pause(QStringLiteral("pause-ms"), QStringLiteral("Up to this long between two steps"),
                                   QStringLiteral("ms"), QStringLiteral("120"));
    const QCommandLineOption echo(QStringLiteral("print-steps"), QStringLiteral("Print every step as it is taken"));
    parser.addOptions({seed, seconds, steps, delay, pace, pause, echo});
    parser.addHelpOption();
    parser.process(app);

    const auto value = [&parser](const QCommandLineOption &option, const char *variable) {
        const QString set = qEnvironmentVariable(variable);
        return set.isEmpty() ? parser.value(option) : set;
    };
    Options options;
    const QString seedText = value(seed, "QUORVEL_EXERCISER_SEED");
    options.world.seed = !seedText.isEmpty() ? seedText.toULongLong()
                                             : QRandomGenerator::system()->generate64() % 1000000000ULL;
    options.world.delayMs = parser.value(delay).toInt();
    options.world.keyringPaceMs = parser.value(pace).toInt();
    options.seconds = value(seconds, "QUORVEL_EXERCISER_SECONDS").toLongLong();
    options.steps = value(steps, "QUORVEL_EXERCISER_STEPS").toLongLong();
    options.pauseMs = parser.value(pause).toInt();
    options.printSteps = parser.isSet(echo);
    return options;
}

int report(const World &world, const Options &options, qint64 steps)
{
    QStringList seen;
    for (auto it = world.ledger.seen.cbegin(); it != world.ledger.seen.cend(); ++it)
        seen.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    std::printf("checked: %s\n", qPrintable(seen.join(QStringLiteral(", "))));
    // Out before the leak sanitizer's check at exit, which ends the program without flushing.
    const auto flushed = qScopeGuard([] { std::fflush(stdout); });
    if (!world.verdict.failed()) {
        std::printf("sessions exerciser: %lld steps, %d erasing ends, %lld reports saved: every promise kept\n",
                    static_cast<long long>(steps), world.ledger.epoch, static_cast<long long>(world.ledger.reports.size()));
        return 0;
    }
    std::fprintf(stderr, "\nsessions exerciser: seed %llu broke a promise at step %lld:\n  %s\n",
                 static_cast<unsigned long long>(options.world.seed), static_cast<long long>(steps),
                 qPrintable(*world.verdict.first()));
    if (world.verdict.count() > 1)
        std::fprintf(stderr, "  (and %d more after it)\n", world.verdict.count() - 1);
    std::fprintf(stderr, "the last steps:\n");
    for (const QString &line : world.trail.lines())
        std::fprintf(stderr, "  %s\n", qPrintable(line));
    std::fprintf(stderr,
                 "replay: sessions_exerciser --seed %llu --steps %lld --seconds %lld --delay-ms %d --keyring-pace-ms %d "
                 "--pause-ms %d\n",
                 static_cast<unsigned long long>(options.world.seed), static_cast<long long>(steps),
                 static_cast<long long>(options.seconds) * 2, options.world.delayMs, options.world.keyringPaceMs,
                 options.pauseMs);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The member's sheets need widgets, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = readOptions(app);
    std::printf("sessions exerciser: seed %llu, %lld s\n", static_cast<unsigned long long>(options.world.seed),
                static_cast<long long>(options.seconds));
    std::fflush(stdout);

    World world(options.world);
    Invariants invariants(world);
    world.trail.setEcho(options.printSteps);
    world.onDeviceChanged = [&invariants](const QString &where) { invariants.checkBelongs(where); };
    world.onKeyringRemoval = [&invariants](const QString &key, const QString &value) {
        invariants.checkRemoval(key, value);
    };
    world.onKeyringWrite = [&invariants](const QString &key, const QString &held, const QString &value) {
        invariants.checkOverwrite(key, held, value);
    };
    if (!world.startDevice())
        world.verdict.fail(QStringLiteral("the first start of the copy did not end"));

    Walk walk(world);
    QElapsedTimer clock;
    clock.start();
    qint64 steps = 0;
    while (!world.verdict.failed() && clock.elapsed() < options.seconds * 1000
           && (options.steps <= 0 || steps < options.steps)) {
        ++steps;
        world.trail.note(QStringLiteral("#%1 %2").arg(steps).arg(walk.step()));
        world.pump(std::chrono::milliseconds(world.steps().bounded(options.pauseMs + 1)));
        world.restoreDeletedMembers();
        if (!world.verdict.failed())
            invariants.checkAll(QStringLiteral("after step %1").arg(steps));
    }

    // The weather clears and the network lets go: what was owed settles, and still holds.
    if (!world.verdict.failed()) {
        world.setWeather(World::Weather::clear);
        world.releaseAnswers();
        world.pump(std::chrono::milliseconds(1500));
        // What the server has not heard yet is told within a few syncs.
        if (Device *device = world.device())
            world.pumpUntil([device] { return !device->auth.hasUntoldEnds(); }, std::chrono::milliseconds(10000));
        invariants.checkAll(QStringLiteral("at the end"));
        if (!world.verdict.failed())
            world.tells().checkAllTold();
    }
    return report(world, options, steps);
}
