// The shell keeps the member on the tab they are on by what it is, when a sync changes the tabs
// they may see (a role changed, removed from the team); when that tab goes away they land on the
// Dashboard and are told why.
#include "shell_world.h"

#include "logic/tab_gone.h"
#include "screens/dashboard/dashboard_page.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPointer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QStringList without(QStringList permissions, const QStringList &gone)
{
    for (const QString &p : gone)
        permissions.removeAll(p);
    return permissions;
}

const QStringList kTeamless{QStringLiteral("view_dashboard"), QStringLiteral("view_manual"),
                            QStringLiteral("view_settings")};

} // namespace

class TstShellTabGone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabKeptByWhatItIs_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("team");
        QTest::addColumn<QString>("notice"); // empty: the same page stays
        QTest::newRow("removed from the team on the Scoreboard")
            << "scoreboard"
            << "viewer" << kTeamless << false << "You are no longer on Team 9999, so Scoreboard is not available.";
        QTest::newRow("removed from the team on Options") << "settings"
                                                          << "viewer" << kTeamless << false << "";
        QTest::newRow("role lowered on the Roster") << "roster"
                                                    << "scout" << without(kAllViews, {"view_roster"}) << true
                                                    << "Your role is now Scout, so Roster is not available.";
        QTest::newRow("a tab before it gone, on the Roster")
            << "roster"
            << "scout" << without(kAllViews, {"view_analytics", "view_event"}) << true << "";
        QTest::newRow("tabs before it come back, on the Chat") << "chat"
                                                               << "admin" << kAllViews << true << "";
        QTest::newRow("the Event's permission gone, role unchanged")
            << "event"
            << "admin" << without(kAllViews, {"view_event"}) << true << "Event is not available any more.";
    }
    void tabKeptByWhatItIs()
    {
        QFETCH(QString, shown);
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, team);
        QFETCH(QString, notice);
        ShellWorld world;
        // The member starts with fewer tabs before the chat when it is the chat that stays.
        world.seedMember(notice.isEmpty() && shown == u"chat" ? without(kAllViews, {"view_analytics"}) : kAllViews,
                         sampleTeam());
        world.prefs.setString(QStringLiteral("serverRole"), QStringLiteral("admin"));
        AppController &controller = world.restored();
        Shell &shell = world.showShell();
        world.navigator().navigateToTab(shown);
        QCOMPARE(shell.currentTabId(), shown);
        QPointer<QWidget> page = shell.currentPage();
        // The member is on the page by keyboard.
        QWidget *first = page->nextInFocusChain();
        while (first != page && !(first->focusPolicy() & Qt::TabFocus))
            first = first->nextInFocusChain();
        first->setFocus();

        QJsonObject account = StandInSync::defaultAccount();
        account.insert(QStringLiteral("role"), role);
        account.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(permissions));
        if (!team)
            account.insert(QStringLiteral("team"), QJsonValue::Null);
        world.setAccount(account);
        runTask(controller.performAuthSync(controller.sessionWork()));
        QCOMPARE(controller.currentTeam().has_value(), team);

        if (notice.isEmpty()) {
            QCOMPARE(shell.currentTabId(), shown);
            QVERIFY(page && shell.currentPage() == page); // not made again either
            QVERIFY(world.snackText().isEmpty());
        } else {
            QCOMPARE(shell.currentTabId(), QStringLiteral("dashboard"));
            QVERIFY(!page);
            QCOMPARE(world.snackText(), notice);
            // The keys go on in the Dashboard: for a member without a team, at "Set Up Team".
            QWidget *focused = shell.focusWidget();
            QVERIFY(focused && shell.currentPage()->isAncestorOf(focused));
            QVERIFY(!qobject_cast<QAbstractScrollArea *>(focused));
            if (!team)
                QCOMPARE(focused->objectName(), QStringLiteral("welcomeButton"));
        }
        // The navigator and the drawer follow the tab shown, so the next request and the back
        // keys count from it.
        const int at = int(shell.visibleTabIds().indexOf(shell.currentTabId()));
        QCOMPARE(world.navigator().tabIndex(), at);
        QCOMPARE(world.openDrawer()->currentIndex(), at);
        shell.drawer()->closeDrawer();
        world.navigator().navigateToTab(QStringLiteral("manual"));
        QCOMPARE(shell.currentTabId(), QStringLiteral("manual"));
    }

    // A tab chosen in the drawer while the page asks first ("Reset the match?") is the tab the
    // member gets, also when a sync changed the tabs before the answer.
    void tabChosenWhileAskingIsKeptByWhatItIs()
    {
        ShellWorld world;
        world.seedMember(kAllViews, sampleTeam());
        AppController &controller = world.restored();
        Shell &shell = world.showShell();
        world.navigator().navigateToTab(QStringLiteral("scoreboard"));
        QPointer<QWidget> board = shell.currentPage();
        board->findChild<QAbstractButton *>(QStringLiteral("startButton"))->click();
        board->findChild<QAbstractButton *>(QStringLiteral("autoFuelChip"))->click();
        world.drawerItem(QStringLiteral("Roster"))->click();
        QDialog *question = nullptr;
        QTRY_VERIFY((question = board->findChild<QDialog *>(QStringLiteral("confirmDialog"))));

        QJsonObject account = StandInSync::defaultAccount();
        account.insert(QStringLiteral("permissions"),
                       QJsonArray::fromStringList(without(kAllViews, {"view_analytics", "view_event"})));
        world.setAccount(account);
        runTask(controller.performAuthSync(controller.sessionWork()));
        QCOMPARE(shell.currentPage(), board.data()); // still asking
        question->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
        QTRY_COMPARE(shell.currentTabId(), QStringLiteral("roster"));
    }

    // A member without a team holds no role the drawer could name.
    void drawerNamesNoRoleWithoutATeam()
    {
        ShellWorld world;
        world.seedMember(kTeamless);
        world.auth.storage.values.remove(QStringLiteral("auth_email"));
        runTask(world.auth.auth.init()); // as a sign-in that did not learn the address
        world.restored();
        world.showShell();
        Drawer *drawer = world.openDrawer();
        auto *subtitle = drawer->findChild<QWidget *>(QStringLiteral("drawerSubtitle"));
        QVERIFY(subtitle);
        QCOMPARE(subtitle->property("text").toString(), QStringLiteral("No team"));
        QVERIFY(!drawer->findChild<QWidget *>(QStringLiteral("drawerTeamLine")));
    }
};

QTEST_MAIN(TstShellTabGone)
#include "tst_shell_tab_gone.moc"
