// A member on the stand-in backend program unlocks the developer tools from the Options tab and
// goes through each of their tabs: live frame figures, the request log of the real exchanges,
// the self-checks, and test data generated into the program.
#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "dev_backend_app.h"
#include "platform/timings.h"
#include "screens/devtools/devtools_page.h"
#include "screens/devtools/generate_dialog.h"
#include "screens/devtools/network_tab.h"
#include "screens/devtools/options_tab.h"
#include "screens/devtools/performance_tab.h"
#include "screens/devtools/sandbox_tab.h"
#include "screens/options/hold_to_unlock_tile.h"
#include "screens/options/settings_page.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "test_clock.h"
#include "theme/app_theme.h"
#include "widgets/kit/snack_bar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

// A single slot walks through the tools in a fixed order, since each step uses what came before:
// the unlock makes the tab visible, and generating data leaves fresh exchanges for the request
// log. The page starts on the performance view, and selectTab then takes 3 for options, 1 for
// network and 2 for the sandbox. The casts of currentView depend on these positions.
class TstDevBackendDevtools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unlockAndUseEveryTab()
    {
        // The waits are shortened before the app and shell exist. With the hold at 100 ms the
        // unlock takes a moment instead of its normal time, and ScopedTimings keeps these values
        // in force until the slot ends.
        Timings t;
        t.longPress = std::chrono::milliseconds(50);
        t.unlockHold = std::chrono::milliseconds(100);
        t.testDataPushPause = std::chrono::milliseconds(5);
        ScopedTimings timings(t);
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());

        DevBackendApp app;
        AppController &controller = app.controller;
        // The helper returns an error text, and an empty one means success, so QVERIFY2 can print
        // the reason directly.
        const QString founded = app.registerWithNewTeam(
            QStringLiteral("devi@example.org"), QStringLiteral("Tidewater-Gears-2026"),
            QStringLiteral("Tidewater Gears"), QStringLiteral("8123"));
        QVERIFY2(founded.isEmpty(), qPrintable(founded));

        AppScope &scope = app.scope;
        Shell shell(scope);
        shell.resize(1000, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));

        // The unlock: a long press on the factory-reset row of the Options tab.
        scope.navigator().navigateToTab(QStringLiteral("settings"));
        QTRY_VERIFY(qobject_cast<SettingsPage *>(shell.currentPage()));
        auto *tile = shell.findChild<HoldToUnlockTile *>();
        QVERIFY(tile);
        // The row can lie below the visible part of the page, so it is scrolled into view before
        // the mouse events are sent.
        qobject_cast<QScrollArea *>(shell.currentPage())->ensureWidgetVisible(tile);
        // The press is left open while the test polls. Letting go before devToolsEnabled turns
        // true would cut the hold short, so the release comes after the wait.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(20, tile->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(controller.devToolsEnabled(), 3000);
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(20, tile->height() / 2));

        // A request never opens them; the drawer does, by the tab's position.
        QTRY_VERIFY(shell.visibleTabIds().contains(QStringLiteral("devtools")));
        // The position is looked up instead of written as a number, because the list of visible
        // tabs has just changed with the unlock.
        scope.navigator().setTabIndex(int(shell.visibleTabIds().indexOf(QStringLiteral("devtools"))));
        DevToolsPage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<DevToolsPage *>(shell.currentPage())));
        // The frame figure needs painted frames to count. An idle window paints none, so five
        // repaints are asked for, 30 ms apart, with the event loop running in between.
        for (int i = 0; i < 5; ++i) {
            shell.update();
            QTest::qWait(30);
        }
        auto *performance = qobject_cast<PerformanceTab *>(page->currentView());
        QTRY_VERIFY(performance->fpsText() != QStringLiteral("0.0"));
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("devtools_performance")));

        // Options: generate 1 team and 1 match into the program.
        page->selectTab(3);
        auto *options = qobject_cast<OptionsTab *>(page->currentView());
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("devtools_options")));
        options->tap(QStringLiteral("Generate All Reports"));
        GenerateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = options->findChild<GenerateDialog *>()));
        // The dialog is kept to the smallest run. One match yields six match reports and one team
        // yields one pit report, which is the text awaited below.
        dialog->teamsField()->setText(QStringLiteral("1"));
        dialog->matchesField()->setText(QStringLiteral("1"));
        QVERIFY(saveScreenshot(dialog, QStringLiteral("dev-backend"), QStringLiteral("devtools_generate_dialog")));
        dialog->findChild<QPushButton *>(QStringLiteral("generate"))->click();
        // The message bar may have no current message yet. The condition then yields an empty
        // string, which does not match, and the polling goes on for up to 15 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(SnackBarHost::of(&shell) && SnackBarHost::of(&shell)->current()
                                      ? SnackBarHost::of(&shell)->current()->text()
                                      : QString(),
                                  QStringLiteral("Generated 6 match reports, 1 pit report"), 15000);
        // Generating data also selects its event, so the controller must now be on XXXX.
        QCOMPARE(controller.selectedEventCode(), std::optional<QString>(QStringLiteral("XXXX")));
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("devtools_options_generated")));

        // Network: the exchanges just made, credentials masked.
        page->selectTab(1);
        auto *network = qobject_cast<NetworkTab *>(page->currentView());
        QTRY_VERIFY(!app.networkLogger.entries().isEmpty());
        // The entry is copied, so its id stays usable even if another request is logged meanwhile.
        const NetworkEntry newest = app.networkLogger.entries().first();
        network->toggle(newest.id);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("devtools_network")));
        // Header names ignore case, so the key is compared that way. The expected value is one
        // fixed text, so the log shows neither the token nor its length.
        for (const NetworkEntry &e : app.networkLogger.entries())
            for (auto it = e.requestHeaders.cbegin(); it != e.requestHeaders.cend(); ++it)
                if (it.key().compare(QStringLiteral("authorization"), Qt::CaseInsensitive) == 0)
                    QCOMPARE(it.value(), QStringLiteral("Bearer ••••••••"));

        // Sandbox: every self-check passes on this healthy state.
        page->selectTab(2);
        auto *sandbox = qobject_cast<SandboxTab *>(page->currentView());
        sandbox->runAll();
        // The results are read right after runAll, with no wait, so the checks must have finished
        // when it returns. A failing one is named by its title.
        for (const SelfCheck &c : sandbox->checks())
            QVERIFY2(c.status == CheckStatus::pass, qPrintable(c.title));
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("devtools_sandbox")));
        sandbox->openPopup(QStringLiteral("Invite Teammates Sheet"));
        // Nothing is polled here; the fixed pause gives the popup time to open before the picture
        // is taken.
        QTest::qWait(300);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("devtools_sandbox_invite")));
    }
};

QTEST_MAIN(TstDevBackendDevtools)
#include "tst_dev_backend_devtools.moc"
