// The shell's tabs, back action, viewed markers, manual sync, chat badge and the empty case.
#include "shell_world.h"

#include "screens/dashboard/dashboard_page.h"
#include "services/chat_service.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chat_notification_dot.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Sets only what the badge depends on; the other fields keep their defaults.
ChatConversation conversation(const QString &id, qint64 unread, qint64 pings)
{
    ChatConversation c;
    c.id = id;
    c.unreadCount = unread;
    c.pingCount = pings;
    return c;
}

} // namespace

class TstShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Developer mode adds one tab at the end and leaves the first three where they are, so stored
    // indexes keep their meaning.
    void guestSeesExactlyItsTabs_data()
    {
        QTest::addColumn<bool>("devTools");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("plain") << false << QStringList{"Dashboard", "Manual", "Options"};
        QTest::newRow("developer mode") << true << QStringList{"Dashboard", "Manual", "Options", "Dev Tools"};
    }
    void guestSeesExactlyItsTabs()
    {
        QFETCH(bool, devTools);
        QFETCH(QStringList, labels);
        ShellWorld world;
        // No member is seeded, so the controller restores empty stores and the shell shows a
        // guest's tabs. The switch is set before the shell is built; noVisibleTabShowsNotice()
        // covers changing it on a shell already shown.
        world.restored().setDevToolsEnabled(devTools);
        world.showShell();
        QCOMPARE(world.drawerLabels(), labels);
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QVERIFY(qobject_cast<DashboardPage *>(world.shell->currentPage()));
    }

    void storedIndexPastTheEndAndBack()
    {
        ShellWorld world;
        world.restored();
        // A guest has three tabs, indexes 0 to 2, so the stored 7 must fall back to the last one:
        // index 2, "settings".
        world.navigator().setTabIndex(7);
        world.showShell();
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("settings"));
        QCOMPARE(world.openDrawer()->currentIndex(), 2);
        // openDrawer() above left the drawer open. It is closed so that the Escape below is a back
        // action on the page.
        world.shell->drawer()->closeDrawer();

        // Back from any tab but the first goes to the first; from the first it closes the window.
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Escape);
        QCOMPARE(world.navigator().tabIndex(), 0);
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QVERIFY(world.shell->isVisible());
        // The second back uses Alt+Left, so both key bindings are covered: Escape led from the
        // last tab to the first, and this one closes the window.
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(!world.shell->isVisible());
    }

    void visitingTabsRecordsWhatWasSeen()
    {
        ShellWorld world;
        const TeamData team = sampleTeam();
        world.seedMember(kAllViews, team);
        // Three reports and two roster members give different totals, so a count recorded for the
        // wrong tab would show up below. They are stored before restored() so the controller loads
        // them.
        world.storeJson(QStringLiteral("scoutingReports"),
                        QJsonArray{matchReport("r1", team.id).toJson(), matchReport("r2", team.id).toJson(),
                                   matchReport("r3", team.id).toJson()});
        RosterMember ann;
        ann.id = QStringLiteral("u1");
        RosterMember bo;
        bo.id = QStringLiteral("u2");
        world.storeJson(QStringLiteral("roster"), QJsonArray{ann.toJson(), bo.toJson()});
        AppController &controller = world.restored();
        world.showShell();
        // That nothing was recorded cannot be polled for, since it is true from the start. The
        // short wait gives a wrong recording time to happen before the checks.
        QTest::qWait(20);
        QCOMPARE(controller.lastViewedReportCount(), 0);
        QCOMPARE(controller.lastViewedRosterCount(), 0);
        QVERIFY(!controller.settingsEverOpened());

        world.drawerItem(QStringLiteral("Scouting"))->click();
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("scouting"));
        // Recording may come a little after the click, hence the polling. The value is the number
        // of stored items at the visit, 3 here and 2 for the roster.
        QTRY_COMPARE(controller.lastViewedReportCount(), 3);
        world.drawerItem(QStringLiteral("Roster"))->click();
        QTRY_COMPARE(controller.lastViewedRosterCount(), 2);
        // Visiting Scouting and Roster must not mark the settings as opened; only the click on
        // Options below does.
        QVERIFY(!controller.settingsEverOpened());
        world.drawerItem(QStringLiteral("Options"))->click();
        QTRY_VERIFY(controller.settingsEverOpened());
    }

    // Rows with two reasons at once fix which one is told: missing permission comes before
    // offline, offline before cooling down, and cooling down before a sync in progress.
    void manualSyncRefusals_data()
    {
        QTest::addColumn<bool>("maySync");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("coolingDown");
        QTest::addColumn<bool>("autoSyncRunning");
        QTest::addColumn<QString>("text");
        const QString noPermission = QStringLiteral("You do not have permission to sync.");
        const QString offline = QStringLiteral("You are offline — connect to sync.");
        const QString cooling = QStringLiteral("Sync is cooling down. Try again soon.");
        const QString running = QStringLiteral("Sync already in progress.");
        QTest::newRow("no permission") << false << true << false << false << noPermission;
        QTest::newRow("no permission, offline") << false << false << false << false << noPermission;
        QTest::newRow("offline") << true << false << false << false << offline;
        QTest::newRow("offline while cooling down") << true << false << true << false << offline;
        QTest::newRow("cooling down") << true << true << true << false << cooling;
        QTest::newRow("cooling down during a sync") << true << true << true << true << cooling;
        QTest::newRow("automatic sync running") << true << true << false << true << running;
    }
    void manualSyncRefusals()
    {
        QFETCH(bool, maySync);
        QFETCH(bool, online);
        QFETCH(bool, coolingDown);
        QFETCH(bool, autoSyncRunning);
        QFETCH(QString, text);
        ShellWorld world;
        // The sync permission is the only difference between the two lists; the views stay the
        // same, so a refusal cannot come from a missing tab.
        world.seedMember(maySync ? kAllViews + QStringList{kSyncData} : kAllViews);
        AppController &controller = world.bootstrapped();
        world.showShell();
        // The cool-down is earned by a real manual sync, which is waited out. The world's default
        // of 5 s then keeps it in force for the click under test.
        if (coolingDown) {
            world.clickSync();
            QTRY_VERIFY(!world.loadingTasks.isLoading());
            QVERIFY(world.shell->syncCoolingDown());
        }
        // The 800 ms answer keeps the run under way while the click below is made; with an
        // immediate reply it could be over before the refusal is checked.
        if (autoSyncRunning) {
            world.slowAccountSync(std::chrono::milliseconds(800));
            controller.syncRun().kick();
            QTRY_VERIFY(controller.isSyncing());
        }
        // Going offline comes last, because the manual sync that starts the cool-down would itself
        // be refused without a connection.
        if (!online)
            controller.setOnline(false);
        // Read after the set-up, so its own syncs do not count and a refused click must leave the
        // number as it is.
        const int syncsBefore = world.accountSyncs();

        world.clickSync();
        QTRY_COMPARE(world.snackText(), text);
        QCOMPARE(world.accountSyncs(), syncsBefore);
        // The mark and the message rank the reasons differently: offline during a cool-down, the
        // message says offline while the mark still shows "busy".
        if (!online)
            QCOMPARE(world.syncState(), coolingDown ? QStringLiteral("busy") : QStringLiteral("offline"));
        // A delayed run may still be going in the automatic rows; it has to finish before the
        // world it works on is destroyed.
        world.waitForSyncRun();
    }

    void manualSyncRunsThenCoolsDown()
    {
        // The 1000 ms cool-down is longer than the 300 ms reply set below, which leaves a stretch
        // where the sync is over but another is still refused.
        ShellWorld world(std::chrono::milliseconds(1000));
        world.seedMember(kAllViews + QStringList{kSyncData});
        world.bootstrapped();
        world.showShell();
        QCOMPARE(world.syncState(), QStringLiteral("online"));
        world.slowAccountSync(std::chrono::milliseconds(300));
        const int before = world.accountSyncs();

        world.clickSync();
        // Compared without polling: the mark and the title's progress must change within the click
        // itself, before any reply arrives.
        QCOMPARE(world.syncState(), QStringLiteral("busy"));
        QVERIFY(world.shell->titleBar()->title()->showsProgress());
        QCOMPARE(world.shell->findChild<QWidget *>(QStringLiteral("appBarProgressTitle"))->toolTip(),
                 QStringLiteral("Syncing"));
        QTRY_COMPARE(world.accountSyncs(), before + 1);

        // The sync has ended: the task is gone, the cool-down still holds.
        QTRY_VERIFY(!world.loadingTasks.isLoading());
        QVERIFY(!world.shell->titleBar()->title()->showsProgress());
        // "busy" covers both the running sync and the cool-down after it, so the progress title,
        // not this mark, tells the two apart.
        QCOMPARE(world.syncState(), QStringLiteral("busy"));
        world.clickSync();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Sync is cooling down. Try again soon."));

        // The mark's return to "online" is the sign that the cool-down has ended. The next click
        // then brings the count to before + 2, which also shows that the refused click in between
        // sent nothing.
        QTRY_COMPARE(world.syncState(), QStringLiteral("online"));
        world.clickSync();
        QTRY_COMPARE(world.accountSyncs(), before + 2);
        world.waitForSyncRun();
    }

    // The server ended the session: the title bar's mark says so, a manual sync ends with that
    // text and offers to sign in again, and so does the dashboard's banner; both open the sign-in
    // sheet with the account filled in, and signing in there brings the sync back.
    void endedSessionOffersToSignInAgain()
    {
        // The cool-down is kept to 100 ms because the test syncs by hand several times and waits
        // for it to end in between.
        ShellWorld world(std::chrono::milliseconds(100));
        // The account carries the same e-mail as the seeded member, so the address filled into the
        // sheet, with this password, signs in again.
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), kMemberEmail,
                                      QStringLiteral("u1"));
        world.auth.seedOfflineCredential(QStringLiteral("u1"));
        world.seedMember(kAllViews + QStringList{kSyncData}, sampleTeam());
        AppController &c = world.bootstrapped();
        world.showShell();
        QCOMPARE(world.syncState(), QStringLiteral("online"));
        world.auth.standIn.endAllSessions();
        // Ending the sessions on the server does not by itself tell the app. The renewal that
        // fails here does, and the mark is checked right after it.
        QVERIFY(!runTask(world.auth.auth.renewFor(world.auth.auth.sessionWork())));
        QCOMPARE(world.syncState(), QStringLiteral("sessionEnded"));
        QCOMPARE(world.syncIndicator()->toolTip(), SyncRun::sessionEndedText());

        world.clickSync();
        QTRY_COMPARE(world.snackText(), SyncRun::sessionEndedText());
        QTRY_COMPARE(c.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
        world.snack()->findChild<QPushButton *>(QStringLiteral("snackBarAction"))->click();
        // A QPointer becomes null when the sheet is destroyed, so the waits for !sheet below prove
        // that it is gone and not merely hidden.
        QPointer<BottomSheet> sheet = world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet"));
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("loginIdentifier"))->text(), kMemberEmail);
        sheet->dismiss();
        QTRY_VERIFY(!sheet);
        // Waits out the cool-down, so the next click is answered for the ended session and not for
        // having come too soon.
        QTRY_VERIFY(!world.shell->syncCoolingDown());
        world.clickSync();
        QTRY_COMPARE(world.snackText(), SyncRun::sessionEndedText());
        // Offline, it still says what would make a sync go: signing in again, not connecting.
        c.setOnline(false);
        world.clickSync();
        QCOMPARE(world.snackText(), SyncRun::sessionEndedText());
        c.setOnline(true);

        // The dashboard's banner says the same and offers the same way back.
        QVERIFY(qobject_cast<DashboardPage *>(world.shell->currentPage()));
        QTRY_VERIFY(world.shell->findChild<ElidedLabel *>(QStringLiteral("syncErrorText")));
        QCOMPARE(world.shell->findChild<ElidedLabel *>(QStringLiteral("syncErrorText"))->text(),
                 SyncRun::sessionEndedText());
        world.shell->findChild<QPushButton *>(QStringLiteral("syncErrorSignIn"))->click();
        // The first sheet was destroyed, which cleared the pointer. The banner must open a new
        // one, so it is looked up again until it appears.
        QTRY_VERIFY((sheet = world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet"))));
        sheet->findChild<QLineEdit *>(QStringLiteral("loginPassword"))->setText(QStringLiteral("secret"));
        // Taken just before signing in, so the rise can only come from what follows. The check
        // asks for more than this number, not exactly one more, as signing in may lead to more
        // than one request.
        const int syncsBefore = world.accountSyncs();
        sheet->findChild<QPushButton *>(QStringLiteral("loginSignIn"))->click();
        QTRY_VERIFY(!sheet);
        QTRY_VERIFY(world.accountSyncs() > syncsBefore);
        world.waitForSyncRun();
        QVERIFY(!c.syncError());
        QTRY_COMPARE(world.syncState(), QStringLiteral("online"));
        // The banner's button must be gone altogether, not just hidden, since findChild also finds
        // hidden widgets.
        QVERIFY(!world.shell->findChild<QPushButton *>(QStringLiteral("syncErrorSignIn")));
        QTRY_VERIFY(world.snackText() != SyncRun::sessionEndedText()); // the offer went with the session's end
    }

    // A message gone while the pointer is over the window leaves its strip, so nothing under the
    // pointer moves; another page, or the drawer opening, gives the room back at once, and the
    // drawer reaches the window's bottom, its Sign Out in view. A message still shown keeps it.
    void stripGivenBackWhenTheViewChanges_data()
    {
        // "gone" says whether the message is removed before the change, and "kept" whether its
        // strip must still be there afterwards. The first row changes nothing and is the control;
        // the last changes the tab while the message is up.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the same page") << QString() << true << true;
        QTest::newRow("another tab") << QStringLiteral("tab") << true << false;
        QTest::newRow("the drawer opens") << QStringLiteral("drawer") << true << false;
        QTest::newRow("another tab, the message still shown") << QStringLiteral("tab") << false << true;
    }
    void stripGivenBackWhenTheViewChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, gone);
        QFETCH(bool, kept);
        ShellWorld world;
        world.seedMember(kAllViews);
        world.restored();
        Shell &shell = world.showShell();
        shell.resize(900, 1000); // room for every row of the drawer
        QCoreApplication::processEvents();
        SnackBarHost *host = SnackBarHost::ensure(&shell);
        // Stands in for the real pointer with one that is always at the shell's centre, so the
        // strip is held back wherever the machine's own pointer happens to be.
        host->setPointerQuery([&shell] { return shell.mapToGlobal(shell.rect().center()); });
        host->show(QStringLiteral("Saved report for Team 254"));
        QCoreApplication::processEvents();
        // Measured while the message is up. It must be above 0, or the later comparisons with the
        // same room would pass with no strip at all.
        const int room = host->keptRoom();
        QVERIFY(room > 0);
        if (gone)
            host->removeAll();
        QCoreApplication::processEvents();
        // Holds in each row before the change: either the message is still up, or it is gone and
        // the pointer over the window keeps its room. Any loss seen later is therefore due to the
        // change.
        QCOMPARE(host->keptRoom(), room);

        // An empty change matches neither branch and leaves the view alone. Index 1 is a different
        // page, as the shell starts on index 0.
        if (change == QLatin1String("tab"))
            world.navigator().setTabIndex(1);
        else if (change == QLatin1String("drawer"))
            world.openDrawer();
        QCoreApplication::processEvents();
        QCOMPARE(host->keptRoom(), kept ? room : 0);
        if (change == QLatin1String("drawer")) {
            Drawer *drawer = shell.drawer();
            QCOMPARE(drawer->geometry().bottom(), shell.rect().bottom());
            auto *signOut = drawer->findChild<QPushButton *>(QStringLiteral("drawerSignOut"));
            QVERIFY(signOut && signOut->isVisible());
            // The button's bottom edge is mapped into the drawer's coordinates. isVisible() alone
            // would also be true for a button laid out below the drawer's edge.
            QVERIFY(signOut->mapTo(drawer, signOut->rect().bottomLeft()).y() <= drawer->rect().bottom());
        }
    }

    void chatBadgeFollowsConversations()
    {
        ShellWorld world;
        world.seedMember(kAllViews);
        world.restored();
        world.showShell();
        QList<ChatConversation> conversations{conversation("a", 0, 0), conversation("b", 0, 0)};
        // The lambda captures the list by reference, so editing the local list and emitting
        // changed() is enough to make the shell count again.
        world.shell->setConversationSource([&conversations] { return conversations; });
        // With both counters at zero there is no badge widget at all, rather than an empty one.
        QVERIFY(!world.drawerItem(QStringLiteral("Chat"))->iconBadge());

        conversations[1].unreadCount = 3;
        Q_EMIT world.chatService.changed();
        // The badge is fetched again after each change and not carried over, because an update may
        // replace the widget.
        auto *dot = qobject_cast<ChatNotificationDot *>(world.drawerItem(QStringLiteral("Chat"))->iconBadge());
        QVERIFY(dot);
        // Unread messages without a ping give the plain ring; the pill further down appears once
        // there are pings.
        QCOMPARE(dot->state(), ChatNotificationDot::State::ring);
        QCOMPARE(dot->dotSize(), 14.0);

        // The counts are summed over the conversations: unread 0 + 3 = 3 and pings 2 + 1 = 3.
        // Neither conversation has 3 pings by itself, so taking the largest would fail.
        conversations[0].pingCount = 2;
        conversations[1].pingCount = 1;
        Q_EMIT world.chatService.changed();
        dot = qobject_cast<ChatNotificationDot *>(world.drawerItem(QStringLiteral("Chat"))->iconBadge());
        QVERIFY(dot);
        QCOMPARE(dot->unreadCount(), 3);
        QCOMPARE(dot->pingCount(), 3);
        QCOMPARE(dot->state(), ChatNotificationDot::State::pill);
        QVERIFY(!world.drawerItem(QStringLiteral("Roster"))->iconBadge());

        conversations = {conversation("a", 0, 0), conversation("b", 0, 0)};
        Q_EMIT world.chatService.changed();
        QVERIFY(!world.drawerItem(QStringLiteral("Chat"))->iconBadge());
    }

    void noVisibleTabShowsNotice()
    {
        ShellWorld world;
        // The right to sync opens no page, so this member is signed in with permissions and still
        // has no tab.
        world.seedMember({kSyncData});
        AppController &controller = world.restored();
        world.navigator().setTabIndex(3);
        world.showShell();
        auto *notice = world.shell->findChild<QLabel *>(QStringLiteral("noTabsNotice"));
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("No pages are available for your role."));
        QVERIFY(!world.shell->currentPage());
        QVERIFY(world.drawerLabels().isEmpty());
        // With no tab to show, the stored index is left at 3 rather than clamped or reset, so the
        // member's place is not lost.
        QCOMPARE(world.navigator().tabIndex(), 3);

        controller.setDevToolsEnabled(true);
        // The notice is hidden and not deleted, which is why the pointer found earlier can still
        // be used here.
        QVERIFY(!notice->isVisible());
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("devtools"));
        // The developer tab is now the only one, at index 0, and is shown although 3 is stored.
        // Falling back to it must not overwrite the stored index.
        QCOMPARE(world.navigator().tabIndex(), 3);
    }
};

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
