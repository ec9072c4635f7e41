// The keyboard exerciser: the program's whole window, on the stand-in backend with the demo team,
// driven by a seeded random walk of keys while a teammate and the owner act on the server, the
// server is restarted now and then and the window changes size. A memory fault, an abort or a
// sanitizer report ends the run with the seed and the last steps on standard error.
//
//   keyboard_exerciser [--seed N] [--seconds S] [--keys K] [--restart-every S] [--tabs ids]
//                      [--hang-seconds S] [--print-steps]
//
// QUORVEL_DEV_BACKEND_PATH names the stand-in's program (ctest sets it).
#include "crash_trail.h"
#include "desktop_stubs.h"
#include "key_walk.h"
#include "team_mate.h"

#include "../tools/dev_backend_process.h"
#include "fake_geo_locator.h"
#include "fake_secure_storage.h"
#include "recording_share_service.h"

#include "app/app_frame.h"
#include "app/app_services.h"
#include "app/bootstrap_app.h"
#include "base/api_config.h"
#include "core/app_controller.h"
#include "platform/connectivity.h"
#include "platform/durable_secure_storage.h"
#include "platform/google_sign_in.h"
#include "platform/sqlite_preferences_store.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/avatar_loader.h"
#include "services/chat_service.h"
#include "services/content_host.h"
#include "services/deep_link_service.h"
#include "services/device_key_service.h"
#include "services/issue_report_sender.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"
#include "services/tile_loader.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/tooltip_placement.h"
#include "widgets/legal_web_content.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDialog>
#include <QLocale>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>

// Sanitizer reports end the run at the first one, with its stack.
extern "C" const char *__ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
// AddressSanitizer calls this at start-up. The option also catches a local variable used after its
// function has returned, such as one captured by reference in a lambda that outlives it.
extern "C" const char *__asan_default_options() { return "detect_stack_use_after_return=1"; }

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Everything moves faster than for a member, so that an hour of keys meets many syncs, chat
// refreshes, messages and retries.
Timings exerciserTimings()
{
    // Fields not set here keep the defaults of Timings.
    Timings t;
    t.syncInterval = std::chrono::seconds(5);
    t.reachabilityInterval = std::chrono::seconds(3);
    t.requestTimeout = std::chrono::seconds(5);
    t.chatRefresh = std::chrono::seconds(5);
    t.snackBar = std::chrono::milliseconds(1500);
    t.syncCooldown = std::chrono::seconds(1);
    // For both retry pairs the first wait must not exceed the longest one.
    t.keychainRetryFirst = std::chrono::seconds(2);
    t.keychainRetryMax = std::chrono::seconds(5);
    t.outboxBackoffFirst = std::chrono::milliseconds(500);
    t.outboxBackoffMax = std::chrono::seconds(5);
    return t;
}

void pointAt(const QUrl &base)
{
    // All three addresses come from one base. This is called once only, which holds because a
    // restarted backend is given the same port.
    ApiConfig::setBase(base);
    // The path is appended as text, so the base must not end in a slash.
    ContentHost::setBase(QUrl(base.toString() + QStringLiteral("/content")));
    LegalWebContent::setDocumentsBase(QUrl(base.toString() + QStringLiteral("/docs")));
}

// Closes what would keep a nested event loop running, so that the program can end.
void closeEverything()
{
    // Only visible dialogs and menus are closed. The main window is neither, and stays until its
    // block in main() ends.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->reject();
        else if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
            menu->close();
    }
}

} // namespace

// Returns 0 when the walk reaches its end and 2 when the backend does not start. A fault does not
// return from here at all: the process dies with the trail printed.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvelExerciser"));
    // A fixed locale keeps dates and numbers on the screen the same on every machine, whatever its
    // settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    QCommandLineParser parser;
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the walk"), QStringLiteral("n"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("How long to walk"),
                                           QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption keysOption(QStringLiteral("keys"), QStringLiteral("Stop after this many keys"),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption restartOption(QStringLiteral("restart-every"),
                                           QStringLiteral("Restart the stand-in this often (0: never)"),
                                           QStringLiteral("s"), QStringLiteral("45"));
    const QCommandLineOption hangOption(QStringLiteral("hang-seconds"),
                                        QStringLiteral("A step that takes longer is a hang"), QStringLiteral("s"),
                                        QStringLiteral("120"));
    const QCommandLineOption echoOption(QStringLiteral("print-steps"), QStringLiteral("Print every step"));
    const QCommandLineOption tabsOption(QStringLiteral("tabs"),
                                        QStringLiteral("Jump through the drawer to these tabs only (ids, by commas)"),
                                        QStringLiteral("ids"));
    parser.addOptions({seedOption, secondsOption, keysOption, restartOption, hangOption, echoOption, tabsOption});
    parser.addHelpOption();
    // Ends the program here for --help or an unknown option, before anything has been started.
    parser.process(app);

    KeyWalk::Options options;
    // A drawn seed stays below a thousand million, short enough to type again from the printed
    // line. A seed given by hand may use all 64 bits.
    options.seed = parser.isSet(seedOption) ? parser.value(seedOption).toULongLong()
                                            : QRandomGenerator::system()->generate64() % 1000000000ULL;
    // Text that is not a number reads as 0, and with 0 seconds the walk finishes at its first
    // step.
    options.seconds = parser.value(secondsOption).toLongLong();
    options.maxKeys = parser.value(keysOption).toLongLong();
    // The ids go without the "drawerTab_" prefix. Empty parts are dropped, so "a,,b," gives two
    // ids, and an empty value leaves the list empty, which allows every tab.
    if (parser.isSet(tabsOption))
        options.tabs = parser.value(tabsOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int restartEvery = parser.value(restartOption).toInt();
    const int hangSeconds = parser.value(hangOption).toInt();
    std::printf("keyboard exerciser: seed %llu, %lld s\n", static_cast<unsigned long long>(options.seed),
                static_cast<long long>(options.seconds));
    // Flushed at once, since output to a pipe is buffered and a dying process would take the seed
    // with it.
    std::fflush(stdout);
    // Installed before the services and the window exist, so that a fault while they are built is
    // reported with the seed too.
    trail::install(options.seed);
    trail::setEcho(parser.isSet(echoOption));

    installKeyboardFocus(app);
    installTooltipPlacement(app);
    // Set before the services are built, so that one reading its timings in its constructor
    // already gets the short ones.
    Timings::set(exerciserTimings());

    // A checking allocator preloaded for this program is not the stand-in's: it starts on the
    // plain one, in time.
    qunsetenv("LD_PRELOAD");
    // Held in an optional so that the restart below can destroy the process and build another in
    // the same place.
    std::optional<DevBackendProcess> backend;
    backend.emplace(QStringList());
    if (!backend->ready()) {
        std::fprintf(stderr, "keyboard exerciser: the stand-in backend did not start\n");
        return 2;
    }
    // Kept for the restarts: with the port unchanged, the addresses given to the services below
    // stay valid.
    const quint16 port = backend->port();
    pointAt(backend->base());

    UrlCatcher urls;
    const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                              QStringLiteral("file")};
    // QDesktopServices calls the handler by the slot's name, so "open" must go on matching
    // UrlCatcher::open.
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &urls, "open");
    // Declared after urls and schemes and so destroyed before them; no handler is left pointing at
    // a dead object.
    const auto unsetUrls = qScopeGuard([&schemes] {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    });

    // Preferences, avatars and tiles all live in this directory, which is removed at the end, so
    // that no run inherits files from another. It is declared ahead of the objects that use it and
    // outlives them.
    QTemporaryDir data;
    SqlitePreferencesStore preferences(data.filePath(QStringLiteral("preferences.sqlite")),
                                       AppController::storedListDecoders());
    FakeSecureStorage keyring;
    // From here on each service is built from ones declared above it. Destruction runs the other
    // way round, so this order must be kept when a service is added.
    DurableSecureStorage secureStorage(keyring);
    DeviceKeyService deviceKeys(secureStorage);
    OacService oac(secureStorage, deviceKeys);
    AuthService auth(secureStorage, oac, unavailableGoogleSignIn());
    NetworkLogger networkLogger;
    SyncService sync(auth, networkLogger);
    ChatService chat(auth, &networkLogger);
    SilentNotifier notifier;
    NotificationService notifications(&notifier);
    chat.setNotificationService(&notifications);
    DeepLinkService deepLinks;
    LoadingTaskController loadingTasks;
    SystemConnectivity connectivity;
    AvatarLoader avatars(data.filePath(QStringLiteral("avatars")));
    RecordingShareService share;
    FakeGeoLocator geoLocator;
    IssueReportSender issueReports(backend->base());
    TileLoader tiles(QUrl(backend->base().toString() + QStringLiteral("/tiles")), data.filePath(QStringLiteral("tiles")));
    // Designated initializers must follow the order in which AppServices declares its members.
    const AppServices services{.preferences = preferences,
                               .deviceKeys = deviceKeys,
                               .oac = oac,
                               .auth = auth,
                               .networkLogger = networkLogger,
                               .sync = sync,
                               .chat = chat,
                               .notifications = notifications,
                               .deepLinks = deepLinks,
                               .loadingTasks = loadingTasks,
                               .connectivity = connectivity,
                               .avatars = &avatars,
                               .share = &share,
                               .geoLocator = &geoLocator,
                               .issueReports = &issueReports,
                               .tiles = &tiles,
                               .secureStorage = &secureStorage};

    // These totals stand outside the block because the walk and the teammate are gone by the time
    // the last line prints them.
    int restarts = 0;
    qint64 keys = 0;
    int mateActs = 0;
    {
        // The window, the walk, the teammate and the timers end with this block, before the
        // summary is printed. A fault in their destructors therefore still prevents the line that
        // says nothing went wrong.
        BootstrapApp root(services);
        root.resize(1100, 720);
        root.show();
        root.activateWindow();

        KeyWalk walk(root, auth, options);
        // The same seed drives the teammate's choices and its name.
        TeamMate mate(options.seed);
        const auto restart = [&](const QString &why) {
            walk.note(QStringLiteral("the stand-in starts afresh (%1)").arg(why));
            // The old process goes first, as the new one needs its port.
            backend.reset();
            backend.emplace(QStringList(), port);
            // Counted even when the new process does not come up. That failure is only noted, and
            // the walk goes on against a server that does not answer.
            ++restarts;
            if (!backend->ready())
                walk.note(QStringLiteral("the stand-in did not start again"));
        };
        QObject::connect(&mate, &TeamMate::acted, &walk, &KeyWalk::note);
        // The walk is the context object here, so the connection ends when the walk is destroyed.
        QObject::connect(&mate, &TeamMate::ownerLost, &walk, [&] { restart(QStringLiteral("the owner cannot sign in")); });
        QTimer restarter;
        // Zero or a negative number leaves the timer off; the teammate can still ask for a
        // restart.
        if (restartEvery > 0) {
            QObject::connect(&restarter, &QTimer::timeout, &walk, [&] { restart(QStringLiteral("now and then")); });
            restarter.start(std::chrono::seconds(restartEvery));
        }
        QTimer ending;
        // finished() may be emitted inside a dialog's nested event loop, so the ending is left to
        // a timer, which lets that loop unwind first.
        QObject::connect(&walk, &KeyWalk::finished, &app, [&] {
            // Stopped first, so that no restart cuts off the act that the ending waits for.
            restarter.stop();
            closeEverything();
            // The teammate's act under way ends first: an exchange cut off by the exit would leave
            // its coroutine suspended for good. Not quit(): that asks the window to close, and
            // typed work left by the walk would hold it open with its question.
            mate.stop();
            // Looks every 50 ms and gives up at the 600th look, 30 seconds on, if the teammate is
            // still busy. An idle teammate ends the program at the first look.
            QObject::connect(&ending, &QTimer::timeout, &app, [&mate, &ending, left = 600]() mutable {
                if (mate.busy() && --left > 0)
                    return;
                ending.stop();
                QCoreApplication::exit(0);
            });
            ending.start(50);
        });
        // A line now and then, to follow a long run.
        QTimer progress;
        QObject::connect(&progress, &QTimer::timeout, &walk, [&walk, &restarts] {
            std::printf("keyboard exerciser: %lld keys, %d server restarts so far\n", static_cast<long long>(walk.keys()),
                        restarts);
            std::fflush(stdout);
        });
        // With the default of 60 seconds this never fires; it serves runs longer than five
        // minutes.
        progress.start(std::chrono::minutes(5));
        walk.start();
        mate.start(std::chrono::milliseconds(1500));
        // Watching starts last, so that a slow start-up does not count as a hang. From here the
        // walk's steps have to keep calling alive().
        trail::watch(hangSeconds);
        QApplication::exec();
        // No step calls alive() once the walk is done, so watching stops before the teardown.
        trail::stopWatching();
        keys = walk.keys();
        mateActs = mate.acts();
    }
    // The seconds are those asked for, not measured; with --keys the walk may have ended sooner.
    std::printf("keyboard exerciser: seed %llu, %lld keys in %lld s, %d teammate acts, %d server restarts; "
                "nothing went wrong\n",
                static_cast<unsigned long long>(options.seed), static_cast<long long>(keys),
                static_cast<long long>(options.seconds), mateActs, restarts);
    return 0;
}
