// Navigation requests: tab positions among the visible tabs, the pending fields, which
// operations notify, and what the resets clear.
#include "tst_app_controller_world.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds one permission per id in AppController::tabIds(), each named "view_" plus the id, so
// "analytics" gives "view_analytics". The list follows tabIds(), so the expected indexes in these
// tests shift if a tab is added or moved there.
QStringList allTabPermissions()
{
    QStringList permissions;
    for (const QString &id : AppController::tabIds())
        permissions.append("view_" + id);
    return permissions;
}

// Makes a controller with its local state restored first and the given permissions applied after
// it, waiting for that task to finish. It doesn't bootstrap. The controller belongs to the world,
// so the reference must not outlive it.
AppController &controllerWith(ControllerWorld &world, const QStringList &permissions)
{
    AppController &c = world.make();
    c.restoreLocalState();
    runTask(c.applyServerPermissions(permissions, "scout"));
    return c;
}

// Each call gives a fresh but equal embed, so the tests can pass one to the controller and compare
// the pending one with another by value.
ChatEmbed reportEmbed()
{
    ChatEmbed embed;
    embed.objectType = "match_report";
    embed.objectId = "r1";
    return embed;
}

} // namespace

// Every test function builds its own ControllerWorld, so no pending field or tab index carries
// over from one data row to the next.
class TstAppControllerNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void navigateToTabCountsVisibleTabs_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("index");
        QStringList noAnalytics = allTabPermissions();
        noAnalytics.removeAll("view_analytics");
        const QStringList guest = ServerPermissions::guestDefaults().toList();
        // Indexes count visible tabs from zero. With all tabs shown, analytics is 2 and event 3;
        // hiding analytics moves event down to 2, as the row after a hidden tab expects.
        QTest::newRow("all tabs, analytics") << allTabPermissions() << "analytics" << 2;
        QTest::newRow("all tabs, settings") << allTabPermissions() << "settings" << 9;
        // An expected 5 means the request left the index where the test put it, which is the
        // outcome for a tab that is hidden, unknown or, as with devtools, not reachable even with
        // every permission in the list.
        QTest::newRow("analytics hidden") << noAnalytics << "analytics" << 5;
        QTest::newRow("after a hidden tab") << noAnalytics << "event" << 2;
        QTest::newRow("guest, settings") << guest << "settings" << 2;
        QTest::newRow("guest, manual") << guest << "manual" << 1;
        QTest::newRow("dev tools") << allTabPermissions() << "devtools" << 5;
        QTest::newRow("unknown") << allTabPermissions() << "nowhere" << 5;
    }
    void navigateToTabCountsVisibleTabs()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QString, tab);
        QFETCH(int, index);
        ControllerWorld world;
        AppController &c = controllerWith(world, permissions);
        // The start index 5 differs from the target of every row that reaches its tab (2, 9, 2, 2
        // and 1), so a request that did nothing cannot pass for one that worked. It is set before
        // the spy exists, so only navigateToTab is counted.
        c.setTabIndex(5);
        QSignalSpy changed(&c, &AppController::changed);
        c.navigateToTab(tab);
        QCOMPARE(c.tabIndex(), index);
        QCOMPARE(changed.count(), 1); // also when the tab is hidden
    }

    void scoutingFormRequests()
    {
        ControllerWorld world;
        AppController &c = controllerWith(world, allTabPermissions());
        QSignalSpy changed(&c, &AppController::changed);

        // One call sets the tab, both numbers and the pit flag, yet notifies once.
        c.navigateToScoutingForm(QString("254"), QString("12"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.tabIndex(), 1);
        QCOMPARE(c.pendingScoutTeamNumber(), std::optional<QString>("254"));
        QCOMPARE(c.pendingScoutMatchNumber(), std::optional<QString>("12"));
        QVERIFY(!c.pendingScoutIsPit());

        // The pit request keeps the match number of the earlier request.
        c.setTabIndex(0);
        // The tab was put back to 0 just before, so the 1 below must come from this request and
        // not from the earlier one.
        c.navigateToScoutingPit("1678");
        QCOMPARE(c.tabIndex(), 1);
        QCOMPARE(c.pendingScoutTeamNumber(), std::optional<QString>("1678"));
        QCOMPARE(c.pendingScoutMatchNumber(), std::optional<QString>("12"));
        QVERIFY(c.pendingScoutIsPit());

        // Without arguments everything is cleared, and the scouting tab still selected.
        c.setTabIndex(0);
        // Drops what the tab change and the pit request emitted, so the count of 1 belongs to the
        // next call alone.
        changed.clear();
        c.navigateToScoutingForm();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.tabIndex(), 1);
        QCOMPARE(c.pendingScoutTeamNumber(), std::nullopt);
        QCOMPARE(c.pendingScoutMatchNumber(), std::nullopt);
        QVERIFY(!c.pendingScoutIsPit());

        // Clearing notifies only when something was pending.
        changed.clear();
        // The call without arguments already left both numbers empty and the pit flag false, so
        // there is nothing to clear here.
        c.clearPendingScoutingForm();
        QCOMPARE(changed.count(), 0);
        // Only the pit flag is set, with no team or match number. That alone counts as pending, so
        // the clear that follows must notify.
        c.navigateToScoutingForm(std::nullopt, std::nullopt, true);
        changed.clear();
        c.clearPendingScoutingForm();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!c.pendingScoutIsPit());
    }

    void requestsSetTheirFieldAndTab_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("index");
        // These indexes hold only while all tabs are visible, which is why the test grants every
        // tab permission.
        QTest::newRow("reports") << "reports" << 1;
        QTest::newRow("compare") << "compare" << 2;
        QTest::newRow("drive") << "drive" << 5;
        QTest::newRow("chat") << "chat" << 6;
        QTest::newRow("manual") << "manual" << 7;
    }
    void requestsSetTheirFieldAndTab()
    {
        QFETCH(QString, request);
        QFETCH(int, index);
        ControllerWorld world;
        AppController &c = controllerWith(world, allTabPermissions());
        QSignalSpy changed(&c, &AppController::changed);
        if (request == "reports")
            c.navigateToScoutingReports();
        else if (request == "compare")
            c.navigateToAnalyticsCompare();
        else if (request == "drive")
            c.navigateToDriveWithReminder();
        else if (request == "chat")
            c.navigateToChatWithEmbed(reportEmbed());
        else
            c.navigateToManualTarget("G204");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.tabIndex(), index);
        // All five pending fields are checked in every row: the requested one holds its value and
        // the other four stay empty. For "compare" that means analytics sub-tab 2 and no scouting
        // sub-tab, though both use the same number.
        QCOMPARE(c.pendingScoutingSubTab(), request == "reports" ? std::optional<int>(2) : std::nullopt);
        QCOMPARE(c.analyticsSubTabRequest(), request == "compare" ? std::optional<int>(2) : std::nullopt);
        QCOMPARE(c.pendingDriveAddReminder(), request == "drive");
        QCOMPARE(c.pendingChatEmbed(), request == "chat" ? std::optional<ChatEmbed>(reportEmbed()) : std::nullopt);
        QCOMPARE(c.pendingManualTarget(), request == "manual" ? std::optional<QString>("G204") : std::nullopt);

        // The consumers clear them without a notification.
        c.clearPendingScoutingSubTab();
        c.clearAnalyticsSubTabRequest();
        c.clearPendingDriveAddReminder();
        c.clearPendingChatEmbed();
        c.clearPendingManualTarget();
        // The count is still the 1 from the request itself, so none of the five clears added to
        // it.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!c.pendingScoutingSubTab() && !c.analyticsSubTabRequest() && !c.pendingDriveAddReminder()
                && !c.pendingChatEmbed() && !c.pendingManualTarget());
    }

    void eventMatchesRequestsCountUp()
    {
        ControllerWorld world;
        AppController &c = controllerWith(world, allTabPermissions());
        // Index 4 is not the event tab, which is 3 when all tabs are visible. Finding 4 again at
        // the end shows that the request leaves the choice of tab to others.
        c.setTabIndex(4);
        QSignalSpy changed(&c, &AppController::changed);
        c.requestEventMatches();
        c.requestEventMatches();
        QCOMPARE(changed.count(), 2);
        // The sub-tab request is 2 after the first call and after the second, so its value alone
        // cannot show that a new request came in. The counter can: it goes from 0 to 2 over the
        // two calls.
        QCOMPARE(c.eventMatchesNavSeq(), 2);
        QCOMPARE(c.eventSubTabRequest(), std::optional<int>(2));
        QCOMPARE(c.tabIndex(), 4);
        c.clearEventSubTabRequest();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(c.eventSubTabRequest(), std::nullopt);
        // Clearing the request doesn't turn the counter back, so a page comparing it with the last
        // value it saw doesn't mistake a clear for a new request.
        QCOMPARE(c.eventMatchesNavSeq(), 2);
    }

    void resetsClearTabEmbedAndManualTarget_data()
    {
        QTest::addColumn<bool>("factory");
        QTest::newRow("guest reset") << false;
        QTest::newRow("factory reset") << true;
    }
    void resetsClearTabEmbedAndManualTarget()
    {
        QFETCH(bool, factory);
        ControllerWorld world;
        AppController &c = controllerWith(world, allTabPermissions());
        c.navigateToScoutingForm(QString("254"), QString("12"));
        c.navigateToDriveWithReminder();
        c.navigateToAnalyticsCompare();
        c.requestEventMatches();
        c.navigateToManualTarget("G204");
        // The chat request comes last so that the tab is 6 before the reset; the 0 afterwards can
        // then only come from the reset.
        c.navigateToChatWithEmbed(reportEmbed());
        QCOMPARE(c.tabIndex(), 6);

        if (factory)
            runTask(c.factoryReset());
        else
            runTask(c.performAuthSync()); // signed out and unanswered: back to a guest
        QCOMPARE(c.tabIndex(), 0);
        QCOMPARE(c.pendingChatEmbed(), std::nullopt);
        QCOMPARE(c.pendingManualTarget(), std::nullopt);
        // The other requests wait for their pages.
        QCOMPARE(c.pendingScoutTeamNumber(), std::optional<QString>("254"));
        QVERIFY(c.pendingDriveAddReminder());
        QCOMPARE(c.analyticsSubTabRequest(), std::optional<int>(2));
        QCOMPARE(c.eventSubTabRequest(), std::optional<int>(2));
        // The counter keeps the 1 from the single request above; neither reset sets it back to 0.
        QCOMPARE(c.eventMatchesNavSeq(), 1);
    }
};

// Runs the tests under a QCoreApplication, with an event loop but no GUI. The class is declared in
// this .cpp, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TstAppControllerNavigation)
#include "tst_app_controller_navigation.moc"
