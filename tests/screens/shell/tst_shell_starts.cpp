// Where the member starts as a page or a sheet opens by key: the focus, with its ring, on the
// control used first. And a sheet belongs to the page that opened it: when another page takes
// its place, the sheet goes with it, and so does the focus.
#include "keyboard_walk.h"
#include "shell_world.h"

#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/tab_order.h"

#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QStringList kMember = kAllViews + QStringList{"sync_data", "submit_match_report", "delete_any_report"};

QWidget *focused() { return QApplication::focusWidget(); }

// The Dashboard's quick actions as shown, in order.
QList<QWidget *> quickActions(QWidget *page)
{
    QList<QWidget *> tiles;
    for (QWidget *tile : page->findChildren<QWidget *>(QStringLiteral("quickAction")))
        if (tile->isVisible())
            tiles.append(tile);
    return tiles;
}

struct StartWorld : ShellWorld {
    explicit StartWorld(bool withTeam = true)
    {
        installKeyboardFocus(*qApp);
        seedMember(kMember, withTeam ? std::optional<TeamData>(sampleTeam()) : std::nullopt);
        prefs.setBool(QStringLiteral("legal_terms_accepted"), true);
        restored();
        showShell();
        shell->activateWindow();
        if (!QTest::qWaitForWindowActive(shell.get()))
            throw std::runtime_error("the shell did not become active");
    }

    // A control of the page shown, reached by Tab.
    QAbstractButton *tabTo(const char *name) const
    {
        auto *button = shell->currentPage()->findChild<QAbstractButton *>(QLatin1String(name));
        if (button)
            button->setFocus(Qt::TabFocusReason);
        return button;
    }
};

} // namespace

class TstShellStarts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Escape from another page lands on the Dashboard with the focus and its ring on the first
    // quick action, also after the member last used the mouse: the next Tab goes on from there.
    void escapeBackToTheDashboardStartsOnItsFirstAction_data()
    {
        QTest::addColumn<bool>("clickedBefore");
        QTest::newRow("after Tab") << false;
        QTest::newRow("after a click") << true;
    }
    void escapeBackToTheDashboardStartsOnItsFirstAction()
    {
        QFETCH(bool, clickedBefore);
        StartWorld world;
        world.navigator().navigateToTab(QStringLiteral("settings"));
        QWidget *first = nullptr;
        for (QWidget *w : tabStopsInLayoutOrder(world.shell->currentPage()))
            if (!first && w->isVisible() && qobject_cast<QAbstractButton *>(w))
                first = w;
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        if (clickedBefore) {
            // A click on the title bar's name: no control moves, the keyboard's ring goes.
            QTest::mouseClick(world.shell->findChild<QLabel *>(QStringLiteral("appBarAppName")), Qt::LeftButton);
            QVERIFY(!focusRingTarget());
            first->setFocus(Qt::MouseFocusReason);
        }
        QTest::keyClick(first, Qt::Key_Escape);
        QTRY_COMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QWidget *page = world.shell->currentPage();
        QPointer<QWidget> firstAction;
        QTRY_VERIFY((firstAction = quickActions(page).value(0)));
        QTRY_COMPARE(focused(), firstAction.data());
        QVERIFY(firstAction);
        QCOMPARE(focusRingTarget(), firstAction.data());
        QTest::keyClick(firstAction, Qt::Key_Tab);
        QCOMPARE(focused(), quickActions(page).value(1));
    }

    // "Set Up Team" by key opens the Team Setup sheet with the focus in the join code: what the
    // member types goes there, and Return joins. "Set Up Team" went with the join: the focus
    // starts on the Dashboard's first action, not on the title bar.
    void setUpTeamStartsInTheJoinCode()
    {
        StartWorld world(false);
        world.setAccount(StandInSync::defaultAccount()); // after a join the server has the team
        ScriptedReply joined =
            ScriptedReply::json(200,
                                QJsonDocument(QJsonObject{{"success", true},
                                                          {"team", StandInSync::defaultTeam()},
                                                          {"role", "scout"},
                                                          {"permissions", QJsonArray::fromStringList(kMember)}}));
        world.auth.backend.queueReply("POST", QStringLiteral("/api/teams/join"), joined);
        QAbstractButton *setUp = world.tabTo("welcomeButton");
        QVERIFY(setUp);
        QCOMPARE(setUp->text(), QStringLiteral("Set Up Team"));
        QTest::keyClick(setUp, Qt::Key_Return);
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = world.shell->window()->findChild<BottomSheet *>(QStringLiteral("teamSetupSheet"))));
        auto *code = sheet->findChild<QLineEdit *>(QStringLiteral("teamJoinCode"));
        QTRY_COMPARE(focused(), code);
        QTest::keyClicks(focused(), QStringLiteral("demo42"));
        QCOMPARE(code->text(), QStringLiteral("DEMO42"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_COMPARE(world.auth.backend.countOf("POST", QStringLiteral("/api/teams/join")), 1);
        QTRY_VERIFY(!world.shell->window()->findChild<BottomSheet *>(QStringLiteral("teamSetupSheet")));
        QPointer<QWidget> firstAction;
        QTRY_VERIFY((firstAction = quickActions(world.shell->currentPage()).value(0)));
        QTRY_COMPARE(world.shell->window()->focusWidget(), firstAction.data());
        QCOMPARE(focusRingTarget(), firstAction.data());
    }

    // The shell shown while the member goes by keys (the first run ended by a key) starts on the
    // page's first control with its ring, not on nothing.
    void shownAfterKeysStartsOnThePage()
    {
        installKeyboardFocus(*qApp);
        QWidget before;
        auto *button = new QPushButton(QStringLiteral("Skip for now"), &before);
        before.show();
        before.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&before));
        button->setFocus(Qt::TabFocusReason); // the member's last move was by key
        ShellWorld world;
        world.seedMember(kMember);
        world.restored();
        Shell &shell = world.showShell();
        shell.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        QWidget *setUp = shell.currentPage()->findChild<QWidget *>(QStringLiteral("welcomeButton"));
        QVERIFY(setUp);
        QTRY_COMPARE(shell.focusWidget(), setUp);
        QCOMPARE(focusRingTarget(), setUp);
    }

    // "Delete All Match Reports?" open on Options while another page takes its place (here the
    // navigator, as a notice or a changed role would): the sheet goes with Options, answering
    // nothing, and the focus starts on the page shown.
    void aSheetGoesWithItsPage()
    {
        StartWorld world;
        world.navigator().navigateToTab(QStringLiteral("settings"));
        QWidget *deleteRow = world.shell->currentPage()->findChild<QWidget *>(QStringLiteral("deleteAllMatchRow"));
        QVERIFY(deleteRow);
        deleteRow->setFocus(Qt::TabFocusReason);
        QTest::keyClick(deleteRow, Qt::Key_Return);
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = world.shell->window()->findChild<BottomSheet *>()));
        QTRY_VERIFY(sheet->isAncestorOf(focused()));

        world.navigator().setTabIndex(0);
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QVERIFY(!sheet || sheet->isFinished());
        QTRY_VERIFY(!sheet);
        QWidget *page = world.shell->currentPage();
        QPointer<QWidget> firstAction;
        QTRY_VERIFY((firstAction = quickActions(page).value(0)));
        // Where the window's keys go (the window may have lost its activation meanwhile).
        QTRY_COMPARE(world.shell->window()->focusWidget(), firstAction.data());
        QTest::qWait(20);
        for (const RecordedRequest &r : world.auth.backend.requests())
            QVERIFY2(r.method != "DELETE", qPrintable(r.path));
    }
};

QTEST_MAIN(TstShellStarts)
#include "tst_shell_starts.moc"
