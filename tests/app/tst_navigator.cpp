// Navigation requests: tab positions among the visible tabs, the pending requests and their
// signals, taking a request once (also by a page made after it), and what the resets clear.
#include "../core/tst_app_controller_world.h"

#include "app/navigator.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Built from the navigator's own list of ids, so a tab added there is granted here too. The
// positions written in the tables below are fixed numbers, though, and shift if the order of that
// list changes.
QStringList allTabPermissions()
{
    QStringList permissions;
    for (const QString &id : Navigator::tabIds())
        permissions.append("view_" + id);
    return permissions;
}

// The permissions are applied after the restore, so the given list is what a test starts from.
// Callers declare the world before the navigator that uses the returned controller, so the
// navigator is destroyed first.
AppController &controllerWith(ControllerWorld &world, const QStringList &permissions)
{
    AppController &c = world.make();
    c.restoreLocalState();
    runTask(c.applyServerPermissions(permissions, "scout"));
    return c;
}

// Gives an equal embed at each call, so a test can compare a pending embed with a fresh one by
// value.
ChatEmbed reportEmbed()
{
    ChatEmbed embed;
    embed.objectType = "match_report";
    embed.objectId = "r1";
    return embed;
}

// The kinds of request a page takes, each with its request, its signal and its take.
struct Kind {
    // A lambda without captures converts to this plain function pointer, which keeps a Kind cheap
    // to copy into a page.
    void (*request)(Navigator &);
    // Without parameters, so one type fits the signals of all kinds and serves both connect and
    // QSignalSpy. The request for a tab carries an index and is checked apart.
    void (Navigator::*signal)();
    // True only when the take gave the very value the request had set; a wrong value counts as
    // nothing received.
    bool (*take)(Navigator &);
};

// A name that no branch matches falls through to the manual target, so a new kind needs its branch
// before the last return.
Kind kindNamed(const QString &name)
{
    if (name == "reports")
        return {[](Navigator &n) { n.navigateToScoutingReports(); }, &Navigator::scoutingSubTabRequested,
                [](Navigator &n) { return n.takePendingScoutingSubTab() == 2; }};
    if (name == "compare")
        return {[](Navigator &n) { n.navigateToAnalyticsCompare(); }, &Navigator::analyticsSubTabRequested,
                [](Navigator &n) { return n.takeAnalyticsSubTabRequest() == 2; }};
    // The one kind that selects no tab: it asks for sub-tab 2 of the event page and leaves the
    // position alone.
    if (name == "event")
        return {[](Navigator &n) { n.requestEventMatches(); }, &Navigator::eventMatchesRequested,
                [](Navigator &n) { return n.takeEventSubTabRequest() == 2; }};
    // This request carries no value, so the flag that the take returns is the whole answer.
    if (name == "drive")
        return {[](Navigator &n) { n.navigateToDriveWithReminder(); }, &Navigator::driveAddReminderRequested,
                [](Navigator &n) { return n.takePendingDriveAddReminder(); }};
    // An empty optional differs from one holding an embed, so a take with nothing pending gives
    // false.
    if (name == "chat")
        return {[](Navigator &n) { n.navigateToChatWithEmbed(reportEmbed()); }, &Navigator::chatEmbedRequested,
                [](Navigator &n) { return n.takePendingChatEmbed() == std::optional<ChatEmbed>(reportEmbed()); }};
    return {[](Navigator &n) { n.navigateToManualTarget("G204"); }, &Navigator::manualTargetRequested,
            [](Navigator &n) { return n.takePendingManualTarget() == std::optional<QString>("G204"); }};
}

void request(Navigator &navigator, const QString &name) { kindNamed(name).request(navigator); }

// A page as the consumers are written: it takes its request while it is built and whenever the
// request's signal comes, and counts what it got.
class TakingPage : public QObject {
public:
    // Shows both ways a request reaches a page: one made earlier is taken by the call in the
    // constructor, a later one through the signal. The connection ends with the page, since the
    // page is its receiver.
    TakingPage(Navigator &navigator, const QString &kind)
        : navigator_(navigator)
        , kind_(kindNamed(kind))
    {
        connect(&navigator, kind_.signal, this, &TakingPage::takeRequest);
        takeRequest();
    }
    int received = 0;

private:
    // Each connected page runs this for the same signal. The first take empties the request, so
    // the pages called after it find nothing and their counts stay.
    void takeRequest()
    {
        if (kind_.take(navigator_))
            ++received;
    }
    // Held by reference: the navigator has to outlive the page, which the tests ensure by
    // declaring it first.
    Navigator &navigator_;
    Kind kind_;
};

} // namespace

class TstNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The test starts from position 5, so a row that expects 5 says that the request left the
    // position unchanged: the hidden tab, the developer tools and the unknown id.
    void navigateToTabCountsVisibleTabs_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("index");
        QStringList noAnalytics = allTabPermissions();
        noAnalytics.removeAll("view_analytics");
        const QStringList guest = ServerPermissions::guestDefaults().toList();
        QTest::newRow("all tabs, analytics") << allTabPermissions() << "analytics" << 2;
        QTest::newRow("all tabs, settings") << allTabPermissions() << "settings" << 9;
        QTest::newRow("analytics hidden") << noAnalytics << "analytics" << 5;
        // With every tab visible, event is at 3; without analytics, which sits at 2 before it,
        // event moves up to 2.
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
        Navigator n(controllerWith(world, permissions));
        // Set before the spy exists, so that only the signal of the request below is counted.
        n.setTabIndex(5);
        QSignalSpy requested(&n, &Navigator::tabRequested);
        n.navigateToTab(tab);
        QCOMPARE(n.tabIndex(), index);
        QCOMPARE(requested.count(), 1); // also when the tab is hidden
        // The signal carries the position that results, which is the old 5 when nothing could be
        // selected.
        QCOMPARE(requested.first().first().toInt(), index);
    }

    // A request never selects the developer tools, developer mode on or off; the tabs before
    // them count as before.
    void navigateNeverSelectsDevTools()
    {
        ControllerWorld world;
        AppController &c = controllerWith(world, allTabPermissions());
        Navigator n(c);
        n.setTabIndex(1);
        n.navigateToTab(QStringLiteral("devtools"));
        QCOMPARE(n.tabIndex(), 1);
        c.setDevToolsEnabled(true);
        n.navigateToTab(QStringLiteral("devtools"));
        QCOMPARE(n.tabIndex(), 1);
        n.navigateToTab(QStringLiteral("settings"));
        QCOMPARE(n.tabIndex(), 9);
    }

    // The permissions are read at each request: a change of role moves the same id.
    void navigateToTabFollowsThePermissions()
    {
        ControllerWorld world;
        AppController &c = controllerWith(world, allTabPermissions());
        Navigator n(c);
        n.navigateToTab("event");
        QCOMPARE(n.tabIndex(), 3);
        // Only dashboard and event remain visible, so event drops from 3 to 1 without a new
        // navigator being made.
        runTask(c.applyServerPermissions({"view_dashboard", "view_event"}, "scout"));
        n.navigateToTab("event");
        QCOMPARE(n.tabIndex(), 1);
    }

    // The steps share one navigator on purpose: each starts from what the one before left pending,
    // so their order matters.
    void scoutingFormRequests()
    {
        ControllerWorld world;
        Navigator n(controllerWith(world, allTabPermissions()));
        QSignalSpy form(&n, &Navigator::scoutingFormRequested);
        QSignalSpy tab(&n, &Navigator::tabRequested);

        n.navigateToScoutingForm(QString("254"), QString("12"));
        QCOMPARE(form.count(), 1);
        QCOMPARE(tab.count(), 1);
        QCOMPARE(n.tabIndex(), 1);
        QCOMPARE(n.pendingScoutTeamNumber(), std::optional<QString>("254"));
        QCOMPARE(n.pendingScoutMatchNumber(), std::optional<QString>("12"));
        QVERIFY(!n.pendingScoutIsPit());

        // The pit request keeps the match number of the earlier request.
        n.setTabIndex(0);
        n.navigateToScoutingPit("1678");
        // The position was put back to 0 before the request, so 1 shows that the pit request
        // selects the scouting tab by itself.
        QCOMPARE(n.tabIndex(), 1);
        QCOMPARE(n.pendingScoutTeamNumber(), std::optional<QString>("1678"));
        QCOMPARE(n.pendingScoutMatchNumber(), std::optional<QString>("12"));
        QVERIFY(n.pendingScoutIsPit());

        // Without arguments everything is cleared, and the scouting tab still selected.
        n.setTabIndex(0);
        form.clear();
        tab.clear();
        n.navigateToScoutingForm();
        QCOMPARE(form.count(), 1);
        QCOMPARE(tab.count(), 1);
        QCOMPARE(n.tabIndex(), 1);
        QCOMPARE(n.pendingScoutTeamNumber(), std::nullopt);
        QCOMPARE(n.pendingScoutMatchNumber(), std::nullopt);
        QVERIFY(!n.pendingScoutIsPit());

        // Clearing announces only when something was pending.
        form.clear();
        // The request without arguments left no team, match or pit flag, so there is nothing to
        // clear and no signal.
        n.clearPendingScoutingForm();
        QCOMPARE(form.count(), 0);
        // The pit flag alone, with neither team nor match, is enough to count as pending.
        n.navigateToScoutingForm(std::nullopt, std::nullopt, true);
        // Drops the signal of the request itself, so the count below is that of the clearing
        // alone.
        form.clear();
        n.clearPendingScoutingForm();
        QCOMPARE(form.count(), 1);
        QVERIFY(!n.pendingScoutIsPit());
    }

    // The event request has no row here because it selects no tab; eventMatchesRequestsCountUp
    // covers it.
    void requestsSetTheirFieldAndTab_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("index");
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
        Navigator n(controllerWith(world, allTabPermissions()));
        QSignalSpy own(&n, kindNamed(request).signal);
        QSignalSpy tab(&n, &Navigator::tabRequested);
        // The request is announced before its tab is selected, so a page the tab change makes
        // finds it pending.
        std::optional<bool> pendingWhenTabSelected;
        // Reads the count at the moment the tab is announced. If no tab is announced the optional
        // stays empty, and the comparison with true fails as well.
        connect(&n, &Navigator::tabRequested, this, [&] { pendingWhenTabSelected = own.count() == 1; });
        ::request(n, request);
        // The local string named request hides the function of that name, hence the leading colons
        // in the call above.
        QCOMPARE(own.count(), 1);
        QCOMPARE(tab.count(), 1);
        QCOMPARE(pendingWhenTabSelected, std::optional<bool>(true));
        QCOMPARE(n.tabIndex(), index);
        // Each row checks all five fields, so a request that also set another one's field would
        // fail: for drive, the other four must be empty.
        QCOMPARE(n.pendingScoutingSubTab(), request == "reports" ? std::optional<int>(2) : std::nullopt);
        QCOMPARE(n.analyticsSubTabRequest(), request == "compare" ? std::optional<int>(2) : std::nullopt);
        QCOMPARE(n.pendingDriveAddReminder(), request == "drive");
        QCOMPARE(n.pendingChatEmbed(), request == "chat" ? std::optional<ChatEmbed>(reportEmbed()) : std::nullopt);
        QCOMPARE(n.pendingManualTarget(), request == "manual" ? std::optional<QString>("G204") : std::nullopt);

        // The consumers clear them without announcing anything.
        n.clearPendingScoutingSubTab();
        n.clearAnalyticsSubTabRequest();
        n.clearPendingDriveAddReminder();
        n.clearPendingChatEmbed();
        n.clearPendingManualTarget();
        QCOMPARE(own.count(), 1);
        QCOMPARE(tab.count(), 1);
        QVERIFY(!n.pendingScoutingSubTab() && !n.analyticsSubTabRequest() && !n.pendingDriveAddReminder()
                && !n.pendingChatEmbed() && !n.pendingManualTarget());
    }

    void eventMatchesRequestsCountUp()
    {
        ControllerWorld world;
        Navigator n(controllerWith(world, allTabPermissions()));
        n.setTabIndex(4);
        QSignalSpy requested(&n, &Navigator::eventMatchesRequested);
        QSignalSpy tab(&n, &Navigator::tabRequested);
        n.requestEventMatches();
        n.requestEventMatches();
        QCOMPARE(requested.count(), 2);
        QCOMPARE(tab.count(), 0);
        // The sub-tab asked for is 2 both times, so only this counter tells the second request
        // from the first. Clearing the sub-tab leaves it at 2.
        QCOMPARE(n.eventMatchesNavSeq(), 2);
        QCOMPARE(n.eventSubTabRequest(), std::optional<int>(2));
        QCOMPARE(n.tabIndex(), 4);
        n.clearEventSubTabRequest();
        QCOMPARE(requested.count(), 2);
        QCOMPARE(n.eventSubTabRequest(), std::nullopt);
        QCOMPARE(n.eventMatchesNavSeq(), 2);
    }

    // A page made after a request takes it while it is built; a second page made after that finds
    // nothing. A request made while both are there reaches exactly one of them.
    void requestIsTakenOnce_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"reports", "compare", "event", "drive", "chat", "manual"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void requestIsTakenOnce()
    {
        QFETCH(QString, kind);
        ControllerWorld world;
        Navigator n(controllerWith(world, allTabPermissions()));
        // No page is connected yet, so the signal goes unheard and the request has to stay
        // pending.
        request(n, kind);

        TakingPage first(n, kind);
        QCOMPARE(first.received, 1);
        TakingPage second(n, kind);
        QCOMPARE(second.received, 0);
        // A direct take confirms that the request is gone, not merely missed by the second page.
        QVERIFY(!kindNamed(kind).take(n));

        // Qt calls directly connected slots in the order of connection, so the first page takes
        // the request and the second, called for the same signal, gets nothing.
        request(n, kind);
        QCOMPARE(first.received, 2); // the first to hear it
        QCOMPARE(second.received, 0);
        QVERIFY(!kindNamed(kind).take(n));
        // A page made now finds nothing left.
        TakingPage third(n, kind);
        QCOMPARE(third.received, 0);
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
        Navigator n(c);
        n.navigateToScoutingForm(QString("254"), QString("12"));
        n.navigateToDriveWithReminder();
        n.navigateToAnalyticsCompare();
        n.requestEventMatches();
        n.navigateToManualTarget("G204");
        // Comes last because each request that selects a tab replaces the position: chat's 6 is
        // what the resets must bring back to 0.
        n.navigateToChatWithEmbed(reportEmbed());
        QCOMPARE(n.tabIndex(), 6);

        QSignalSpy tab(&n, &Navigator::tabRequested);
        if (factory)
            runTask(c.factoryReset());
        else
            runTask(c.performAuthSync(c.sessionWork())); // signed out and unanswered: back to a guest
        QCOMPARE(n.tabIndex(), 0);
        QCOMPARE(tab.count(), 0); // the controller announces the reset
        QCOMPARE(n.pendingChatEmbed(), std::nullopt);
        QCOMPARE(n.pendingManualTarget(), std::nullopt);
        // The other requests wait for their pages.
        QCOMPARE(n.pendingScoutTeamNumber(), std::optional<QString>("254"));
        QVERIFY(n.pendingDriveAddReminder());
        QCOMPARE(n.analyticsSubTabRequest(), std::optional<int>(2));
        QCOMPARE(n.eventSubTabRequest(), std::optional<int>(2));
        // One event request was made, and the reset does not set the counter back.
        QCOMPARE(n.eventMatchesNavSeq(), 1);
    }
};

// Needs no widgets or display: the pages here are plain objects, so a core application is enough.
QTEST_GUILESS_MAIN(TstNavigator)
#include "tst_navigator.moc"
