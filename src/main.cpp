#include "app/end_of_run.h"
#include "app/app_frame.h"
#include "app/app_services.h"
#include "app/desktop_share_service.h"
#include "app/bootstrap_app.h"
#include "app/tray_chat_notifier.h"
#include "widgets/file_picture_picker.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/tooltip_placement.h"
#include "core/app_controller.h"
#include "base/log.h"
#include "platform/connectivity.h"
#include "platform/durable_secure_storage.h"
#include "platform/google_sign_in.h"
#include "platform/keychain_secure_storage.h"
#include "platform/link_source.h"
#include "platform/sqlite_preferences_store.h"
#include "positioning/qt_geo_locator.h"
#include "services/auth_service.h"
#include "services/avatar_loader.h"
#include "services/chat_service.h"
#include "services/deep_link_service.h"
#include "services/issue_report_sender.h"
#include "services/device_key_service.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/remote_image_loader.h"
#include "services/sync_service.h"
#include "services/tile_loader.h"
#include "services/url_preview_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMetaEnum>
#include <QTimer>
#include <cstdio>

using namespace quorvel;

namespace {

// Start-up measurements (test tooling): once the first page after the loading page has been laid
// out, print how long the start took and end the program.
void reportStartupWhenShown(BootstrapApp &root, const QElapsedTimer &sinceStart)
{
    QObject::connect(&root, &BootstrapApp::controllerInstalled, &root, [&root, &sinceStart] {
        QTimer::singleShot(0, &root, [&root, &sinceStart] {
            const AppFrame *frame = root.frame();
            const char *page = frame ? QMetaEnum::fromType<AppFrame::Page>().valueToKey(int(frame->page())) : "none";
            std::printf("QUORVEL_STARTUP_MS %lld page=%s\n", static_cast<long long>(sinceStart.elapsed()),
                        page ? page : "?");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // The program's texts and formats are English (United States) only, whatever the system's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installKeyboardFocus(app);
    installTooltipPlacement(app);

    // A second start hands its link (or just itself) to the running program and ends.
    SingleInstanceLinkSource links(QApplication::arguments());
    if (links.handOverToRunningInstance())
        return 0;
    if (!links.listen())
        qCWarning(lcApp) << "[main] Not listening for links from later starts";

    // Every service, once, for the whole run; the window and everything in it are handed them.
    // The preferences file closes with its store, before the database layer goes with the
    // application object.
    // The report lists are read and decoded in the background while the window is built.
    SqlitePreferencesStore preferences(SqlitePreferencesStore::defaultFilePath(), AppController::storedListDecoders());
    KeychainSecureStorage keychain;
    DurableSecureStorage secureStorage(keychain);
    DeviceKeyService deviceKeys(secureStorage);
    OacService oac(secureStorage, deviceKeys);
    AuthService auth(secureStorage, oac, unavailableGoogleSignIn());
    NetworkLogger networkLogger;
    SyncService sync(auth, networkLogger);
    ChatService chat(auth, &networkLogger);
    TrayChatNotifier trayNotifier;
    NotificationService notifications(&trayNotifier);
    chat.setNotificationService(&notifications);
    DeepLinkService deepLinks;
    LoadingTaskController loadingTasks;
    SystemConnectivity connectivity;
    AvatarLoader avatars(AvatarLoader::defaultCacheDir());
    FilePicturePicker picturePicker;
    DesktopShareService share;
    QtGeoLocator geoLocator;
    IssueReportSender issueReports(IssueReportSender::defaultBase());
    TileLoader tiles(TileLoader::defaultBase(), TileLoader::defaultCacheDir());
    UrlPreviewService linkPreviews;
    RemoteImageLoader chatImages;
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
                               .links = &links,
                               .avatars = &avatars,
                               .picturePicker = &picturePicker,
                               .share = &share,
                               .geoLocator = &geoLocator,
                               .issueReports = &issueReports,
                               .tiles = &tiles,
                               .linkPreviews = &linkPreviews,
                               .chatImages = &chatImages,
                               .secureStorage = &secureStorage};

    int exitCode = 0;
    {
        BootstrapApp root(services);
        QObject::connect(&links, &SingleInstanceLinkSource::activationRequested, &root, [&root] {
            root.showNormal();
            root.raise();
            root.activateWindow();
        });
        root.resize(1100, 720);
        root.show();

        if (qEnvironmentVariableIsSet("QUORVEL_STARTUP_REPORT"))
            reportStartupWhenShown(root, sinceStart);
        // Start-up smoke checks ask the program to close itself after it has shown its window.
        const int quitAfter = qEnvironmentVariableIntValue("QUORVEL_QUIT_AFTER_MS");
        if (quitAfter > 0)
            QTimer::singleShot(quitAfter, &app, &QApplication::quit);

        exitCode = QApplication::exec();
    }
    // The window is gone; the services still live for what the end owes the server.
    finishRun(auth);
    return exitCode;
}
