// A member on the stand-in backend program goes through the Options tab: module switches, the
// match time zone, the location picker with tiles the program draws, the invitation, an issue
// report to the program, deleting all pit reports, and leaving the team.
#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "dev_backend_world.h"
#include "fake_connectivity.h"
#include "fake_geo_locator.h"
#include "memory_preferences_store.h"
#include "modules/module_engine.h"
#include "platform/clock.h"
#include "recording_share_service.h"
#include "screens/options/general_card.h"
#include "screens/options/invite_sheet.h"
#include "screens/options/location_picker_page.h"
#include "screens/options/report_issue_sheet.h"
#include "screens/options/settings_page.h"
#include "screens/options/settings_parts.h"
#include "screens/options/time_zone_sheet.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "services/chat_service.h"
#include "services/deep_link_service.h"
#include "services/issue_report_sender.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"
#include "services/notification_service.h"
#include "services/tile_loader.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/tile_map_view.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

void clickRow(QWidget *root, const QString &name)
{
    auto *row = root->findChild<SettingsRow *>(name);
    QVERIFY2(row, qPrintable(name));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
}

// Waits up to three seconds for a confirmation sheet below root and presses its accept button. It
// returns a bool so that the caller can wrap it in QVERIFY, which then ends the test slot itself
// and not just this helper.
bool accept(QWidget *root)
{
    if (!QTest::qWaitFor([root] { return root->findChild<ConfirmSheet *>() != nullptr; }, 3000))
        return false;
    root->findChild<ConfirmSheet *>()->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
    return true;
}

} // namespace

class TstDevBackendOptionsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySectionAgainstTheProgram()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());

        // The objects from here on are passed to later ones by reference or address, so the order
        // of declaration matters: locals are destroyed in reverse, and the shell goes before the
        // services it uses.
        DevBackendMember member;
        MemoryPreferencesStore prefs;
        NetworkLogger networkLogger;
        ChatService chat(member.auth, &networkLogger);
        NotificationService notifications;
        DeepLinkService deepLinks;
        LoadingTaskController loadingTasks;
        FakeConnectivity connectivity;
        RecordingShareService share;
        FakeGeoLocator geo;
        // A fixed position makes the saved location name predictable further down.
        geo.position = GeoPoint{21.3069, -157.8583};
        IssueReportSender issues(server.base());
        // The tiles come from the test program, so no public map server is needed.
        TileLoader tiles(QUrl(server.base().toString() + QStringLiteral("/tiles")), QString());
        ModuleEngine engine(member.sync);
        AppController controller(engine, LocalStore(prefs), member.sync, member.auth, chat, notifications, prefs);
        // The controller is started up before the account exists, as on a first launch.
        runTask(controller.bootstrap());
        const AuthResult registered = runTask(
            member.auth.registerAccount(QStringLiteral("robin@example.org"), QStringLiteral("Tidewater-Gears-2026")));
        // Compared as int so that a failure prints both values.
        QCOMPARE(int(registered.type), int(AuthResultType::success));
        const auto created = runTask(
            controller.createTeam(controller.sessionWork(), QStringLiteral("Tidewater Gears"), QStringLiteral("8123")));
        // The result is an optional error text: no value means that the team was created.
        QVERIFY2(!created, qPrintable(created.value_or(QString())));
        controller.setUsername(QStringLiteral("robin"));

        // Designated initializers must keep the order in which the struct declares its fields, so
        // a new service has to be slotted in at the matching place.
        AppScope scope(controller, AppServices{.preferences = prefs,
                                               .deviceKeys = member.keys,
                                               .oac = member.oac,
                                               .auth = member.auth,
                                               .networkLogger = networkLogger,
                                               .sync = member.sync,
                                               .chat = chat,
                                               .notifications = notifications,
                                               .deepLinks = deepLinks,
                                               .loadingTasks = loadingTasks,
                                               .connectivity = connectivity,
                                               .share = &share,
                                               .geoLocator = &geo,
                                               .issueReports = &issues,
                                               .tiles = &tiles});
        Shell shell(scope);
        shell.resize(1000, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        scope.navigator().navigateToTab(QStringLiteral("settings"));
        // Navigation may take a few turns of the event loop, so the cast is polled first and the
        // pointer taken once the page is known to be there.
        QTRY_VERIFY(qobject_cast<SettingsPage *>(shell.currentPage()));
        auto *page = qobject_cast<SettingsPage *>(shell.currentPage());
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("options_top")));

        // The creator may switch modules: the program stores the list.
        QVERIFY(controller.hasPermission(QStringLiteral("edit_modules")));
        // The first module has to start switched on, since the click flips it and the wait expects
        // it off. The rows are looked up again at each poll, so rebuilt ones are seen too.
        page->generalCard()->moduleRows().at(0)->toggle()->click();
        QTRY_VERIFY(!page->generalCard()->moduleRows().at(0)->toggle()->isChecked());

        // Match time zone.
        clickRow(&shell, QStringLiteral("timeZoneRow"));
        TimeZoneSheet *zones = nullptr;
        QTRY_VERIFY((zones = shell.findChild<TimeZoneSheet *>()));
        QTest::keyClicks(zones->searchField(), QStringLiteral("india"));
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("options_time_zone")));
        // Picks the first row left by the search, so the typed text decides which zone is chosen.
        zones->choose(0);
        // The offset is kept in minutes: India is at UTC+5:30, and 5 * 60 + 30 = 330.
        QCOMPARE(controller.timeZoneOffset(), std::optional<int>(330));

        // The location picker draws the program's tiles around the position found.
        clickRow(&shell, QStringLiteral("locationRow"));
        LocationPickerPage *picker = nullptr;
        QTRY_VERIFY((picker = shell.findChild<LocationPickerPage *>()));
        // The pin comes from the fake locator without a click on the map.
        QTRY_VERIFY(picker->pin().has_value());
        // At least as many tiles must be decoded as are in view; more is fine. This also keeps the
        // picture below from showing a half-drawn map.
        QTRY_VERIFY_WITH_TIMEOUT(picker->map()->decodedCount() >= picker->map()->visibleTiles().size(), 20000);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("options_location")));
        picker->saveButton()->click();
        // The name is made from the coordinates with five decimals, so 21.3069 becomes 21.30690
        // and -157.8583 becomes -157.85830.
        QTRY_COMPARE(controller.locationName(), std::optional<QString>(QStringLiteral("21.30690, -157.85830")));

        // The invitation.
        page->ensureVisible(0, page->widget()->height());
        clickRow(&shell, QStringLiteral("inviteTeammatesRow"));
        InviteSheet *invite = nullptr;
        QTRY_VERIFY((invite = shell.findChild<InviteSheet *>()));
        invite->copyButton()->click();
        // The recording service keeps the copied text, so the check does not depend on the
        // desktop's clipboard.
        QCOMPARE(share.clipboard(), invite->link());
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("options_invite")));
        // The sheet is closed here so that it does not stay over the page during the next steps.
        BottomSheet::of(invite)->dismiss();

        // An issue report reaches the program.
        clickRow(&shell, QStringLiteral("reportIssueRow"));
        ReportIssueSheet *report = nullptr;
        QTRY_VERIFY((report = shell.findChild<ReportIssueSheet *>()));
        report->descriptionField()->setPlainText(QStringLiteral("The map could use a scale bar."));
        report->submitButton()->click();
        // The sheet reports success after a round trip to the program, hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(report->isSubmitted(), 10000);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("options_issue_sent")));
        report->doneButton()->click();

        // Deleting all pit reports empties the list here and on the program.
        PitScoutingReport pit;
        pit.id = QStringLiteral("pit-e2e-1");
        pit.teamNumber = QStringLiteral("254");
        pit.timestamp = Clock::instance().now();
        runTask(controller.addPitReport(controller.sessionWork(), pit));
        // The report must have left the outbox before the deletion. Otherwise the program would
        // have nothing to delete, and the empty list checked later would prove little.
        QTRY_VERIFY_WITH_TIMEOUT(controller.pendingReportOps().isEmpty(), 10000);
        // The issue sheet has to be gone before a row of the page underneath is clicked.
        QTRY_VERIFY(!shell.findChild<ReportIssueSheet *>());
        clickRow(&shell, QStringLiteral("deleteAllPitRow"));
        QVERIFY(accept(&shell));
        // Both conditions are needed in the same poll: an empty task list alone could also mean
        // that the deletion has not begun.
        QTRY_VERIFY_WITH_TIMEOUT(loadingTasks.tasks().isEmpty() && controller.pitReports().isEmpty(), 10000);
        // Asks the program directly instead of reading the controller's list, which was already
        // seen to be empty.
        const auto left = runTask(member.sync.fetchPitReports(member.auth.sessionWork(), std::nullopt));
        // A failed fetch gives no value, so it cannot pass for an empty list.
        QVERIFY(left.has_value());
        QCOMPARE(left->size(), 0);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("options_danger_zone")));

        // Leaving the team.
        clickRow(&shell, QStringLiteral("leaveTeamRow"));
        QVERIFY(accept(&shell));
        // The controller drops the team first; the page then has to offer the row for joining or
        // creating one.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.currentTeam(), 10000);
        QTRY_VERIFY(shell.findChild<SettingsRow *>(QStringLiteral("joinOrCreateTeamRow")));
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("options_no_team")));
        // A sync still running here would use services that are about to be destroyed with this
        // scope.
        QVERIFY(QTest::qWaitFor([&] { return !controller.syncRun().isRunning(); }, 20000));
    }
};

// The shell is made of widgets, so the slot needs the QApplication that this macro sets up.
QTEST_MAIN(TstDevBackendOptionsPage)
#include "tst_dev_backend_options_page.moc"
