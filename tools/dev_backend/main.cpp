// The stand-in backend: the backend simulation with the demo season, on 127.0.0.1 only.
//
//   quorvel_dev_backend [port] [--db <file>] [--access-lifetime <seconds>]
//
// The port defaults to 8787; 0 takes any free one. Without --db the state lives in memory and
// is gone when the program ends. Once it listens, the program prints one line to standard
// output: "listening on http://127.0.0.1:<port>".
#include "backend_sim/content.h"
#include "backend_sim/demo_reports.h"
#include "backend_sim/demo_team.h"
#include "backend_sim/events.h"
#include "backend_sim/server.h"
#include "backend_sim/simulation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 defaultPort = 8787;

int fail(const QString &message)
{
    std::fprintf(stderr, "quorvel_dev_backend: %s\n", qPrintable(message));
    return 1;
}

// Global because a signal handler is given nothing but the signal number. The handler writes to
// [1], and the notifier in the event loop watches [0].
int signalPipe[2] = {-1, -1};

// Only write() is called, as it is allowed in a signal handler while quitting a Qt application is
// not. The byte's value does not matter; its arrival wakes the notifier.
void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Ends the event loop on SIGTERM and SIGINT, so that the database is closed cleanly.
void quitOnTermination(QCoreApplication &app)
{
    // The socket pair and the notifier exist before the handlers are installed, so onTermination
    // cannot write to a descriptor of -1. If the pair cannot be made, both signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal carry on where they can, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The season is read from a resource built into the program. A missing one throws, which main()
// turns into a message and exit code 1.
QByteArray demoSeason()
{
    QFile file(QStringLiteral(":/dev_backend/demo_season.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the demo season is missing from the program");
    return file.readAll();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel_dev_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in Quorvel backend with demo data, on 127.0.0.1"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("port"),
                                 QStringLiteral("Port to listen on (default 8787, 0 for any free port)"));
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("Keep the state in this SQLite file"),
                                      QStringLiteral("file"));
    parser.addOption(dbOption);
    // Short-lived access tokens make every request renew first: for trying renewals by hand.
    const QCommandLineOption accessOption(QStringLiteral("access-lifetime"),
                                          QStringLiteral("Seconds an access token lasts (default 900)"),
                                          QStringLiteral("seconds"));
    parser.addOption(accessOption);
    // process() ends the program itself for --help or an unknown option, so the code below sees
    // only options that parsed.
    parser.process(app);
    // A signal that arrives while the data is still loading is not lost: its byte waits in the
    // socket and ends the event loop as soon as it starts.
    quitOnTermination(app);

    quint16 port = defaultPort;
    if (!parser.positionalArguments().isEmpty()) {
        bool ok = false;
        // Read as a wider type and checked before the cast, since 70000 cast straight to quint16
        // would become port 4464.
        const uint asked = parser.positionalArguments().constFirst().toUInt(&ok);
        if (!ok || asked > 65535)
            return fail(QStringLiteral("the port must be a number from 0 to 65535"));
        port = quint16(asked);
    }

    try {
        using namespace quorvel::sim;
        Options options;
        options.databasePath = parser.value(dbOption);
        // Without the option, the default lifetime in Options stays in force.
        if (parser.isSet(accessOption)) {
            bool ok = false;
            const qint64 seconds = parser.value(accessOption).toLongLong(&ok);
            if (!ok || seconds < 1)
                return fail(QStringLiteral("the access lifetime must be a whole number of seconds, 1 or more"));
            options.accessLifetime = seconds;
        }
        // The server belongs to this block, so it is destroyed after app.exec() returns and while
        // app still exists.
        Server server(std::make_unique<Simulation>(options));
        server.setRequestLog(true);
        Events &events = server.simulation().events();
        // The season is loaded before the team and the reports are seeded, and all of it before
        // listening, so the first request already finds the demo data.
        server.simulation().loadSeason(demoSeason(), QDate::currentDate().year());
        DemoTeam::seed(server.simulation());
        DemoReports::seed(server.simulation(), demoSeason());
        server.simulation().content().seedDemo(QDate::currentDate().year());

        // The port returned is the one to print: when 0 was asked for, only bound holds the port
        // the system picked.
        const quint16 bound = server.listenOnLoopback(port);
        if (bound == 0)
            return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
        // These notes go to standard error, which leaves standard output with the one line another
        // program may wait for.
        std::fprintf(stderr, "quorvel_dev_backend: state %s; demo season %d, events %s\n",
                     parser.isSet(dbOption) ? qPrintable(QStringLiteral("in ") + parser.value(dbOption)) : "in memory",
                     events.season(), qPrintable(events.eventCodes().join(QStringLiteral(", "))));
        std::fprintf(stderr, "quorvel_dev_backend: demo team join code %s; its owner signs in as %s / %s\n",
                     qPrintable(DemoTeam::joinCode), qPrintable(DemoTeam::ownerLogin), qPrintable(DemoTeam::ownerPassword));
        std::printf("listening on http://127.0.0.1:%u\n", unsigned(bound));
        // Standard output to a pipe is buffered, so without the flush a program waiting for the
        // line might not see it until this one ends.
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
