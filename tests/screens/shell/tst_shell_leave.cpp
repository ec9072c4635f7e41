// Leaving a page whose state lasts only while it shows (a scored practice match, a running drive
// clock) asks first, whichever way the member leaves (the window's close too); nothing is asked
// with nothing put in.
#include "shell_world.h"

#include "app/close_guard.h"
#include "screens/drive_team/drive_team_mode_page.h"
#include "screens/scoreboard/scoreboard_alliance_panel.h"
#include "screens/scoreboard/scoreboard_counter_chip.h"
#include "screens/scoreboard/scoreboard_page.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// What the member put into the page is still there.
bool stateKept(QWidget *page)
{
    // A scoreboard counts as kept only with both a score and a running clock, so a match running
    // at 0-0 gives false, just as the rows with putIn false expect. The drive page has only its
    // clock to keep. A null page or one of another class gives false.
    if (auto *board = qobject_cast<ScoreboardPage *>(page))
        return board->hasScores() && board->isClockRunning();
    if (auto *drive = qobject_cast<DriveTeamModePage *>(page))
        return drive->clock().running;
    return false;
}

// Sends a real mouse click, so unlike QAbstractButton::click() it passes through the event
// handling a user's click would. A missing button fails the test with its name as the message, but
// QVERIFY2 returns only from this helper.
void click(QWidget *root, const char *name)
{
    auto *button = root->findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// The tests bring a page into a state worth asking about, try to leave, and then either answer the
// question or let the match run out beneath it. Pages and questions are held in QPointers, because
// many checks turn on whether the object still exists. Clocks are moved on by direct calls, not by
// waiting.
class TstShellLeave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // putIn says whether there is something to lose, way names the way out, and leave is the
    // answer given to the question. With putIn false no question is expected, and the test returns
    // before leave is looked at.
    void leavingAsksBeforeDroppingThePage_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("putIn");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("leave");
        QTest::newRow("scored match, Escape, Stay") << "scoreboard" << true << "escape" << false;
        QTest::newRow("scored match, drawer, Leave") << "scoreboard" << true << "drawer" << true;
        QTest::newRow("scored match, back, Leave") << "scoreboard" << true << "back" << true;
        QTest::newRow("scored match, sign-out, Stay") << "scoreboard" << true << "sign out" << false;
        QTest::newRow("match running at 0-0, Escape") << "scoreboard" << false << "escape" << true;
        QTest::newRow("match running at 0-0, sign-out") << "scoreboard" << false << "sign out" << true;
        QTest::newRow("running clock, drawer, Stay") << "drive" << true << "drawer" << false;
        QTest::newRow("running clock, Escape, Leave") << "drive" << true << "escape" << true;
        QTest::newRow("running clock, sign-out, Leave") << "drive" << true << "sign out" << true;
        QTest::newRow("idle clock, drawer") << "drive" << false << "drawer" << true;
        QTest::newRow("scored match, close, Stay") << "scoreboard" << true << "close" << false;
        QTest::newRow("scored match, close, Leave") << "scoreboard" << true << "close" << true;
        QTest::newRow("running clock, close, Stay") << "drive" << true << "close" << false;
        QTest::newRow("running clock, close, Leave") << "drive" << true << "close" << true;
        QTest::newRow("match running at 0-0, close") << "scoreboard" << false << "close" << true;
        QTest::newRow("idle clock, close") << "drive" << false << "close" << true;
        // The program's quit closes its windows first, so it asks the same (a quit that went on
        // would end this test).
        QTest::newRow("scored match, quit, Stay") << "scoreboard" << true << "quit" << false;
        QTest::newRow("running clock, quit, Stay") << "drive" << true << "quit" << false;
    }
    void leavingAsksBeforeDroppingThePage()
    {
        QFETCH(QString, tab);
        QFETCH(bool, putIn);
        QFETCH(QString, way);
        QFETCH(bool, leave);
        ShellWorld world;
        world.seedMember(kAllViews, sampleTeam());
        world.restored();
        Shell &shell = world.showShell();
        // The guard gets a function and not the scope itself, so the scope is fetched when the
        // function is called. It holds world by reference, so world has to outlive the shell's use
        // of the guard.
        new CloseGuard(&shell, [&world] { return &world.scope(); });
        world.navigator().navigateToTab(tab);
        // Turns null when the page is deleted, which tells a dropped page from one that is only
        // hidden.
        QPointer<QWidget> page = shell.currentPage();
        const int tabIndex = world.navigator().tabIndex();
        if (tab == QLatin1String("scoreboard")) {
            // The match is started in either case; only the click on the red fuel counter makes a
            // score. A row with putIn false is therefore a running match at 0-0, which is not
            // worth a question.
            click(page, "startButton");
            if (putIn)
                QTest::mouseClick(page->findChild<AlliancePanel *>(QStringLiteral("redPanel"))->autoFuelChip(),
                                  Qt::LeftButton);
        } else if (putIn) {
            click(page, "driveClockButton");
        }
        // Checks the set-up before leaving is tried; otherwise a click that had no effect would
        // look like a page with nothing to lose.
        QCOMPARE(stateKept(page), putIn);
        // Stay keeps the focus and the match's period too.
        const QPointer<QWidget> focused = shell.focusWidget();
        // The drive page may have no such label, and then this gives an empty string before and
        // after, so the later comparison holds there without a special case.
        const auto period = [&page] {
            auto *name = page->findChild<QLabel *>(QStringLiteral("periodName"));
            return name ? name->text() : QString();
        };
        const QString periodBefore = period();

        // close() returns whether the window closed. With something put in it must return false,
        // since the question has yet to be answered.
        if (way == QLatin1String("close")) {
            QCOMPARE(shell.close(), !putIn);
        } else if (way == QLatin1String("quit")) {
            // Sent directly and kept on the stack, so that its accepted flag can be read
            // afterwards; a refused quit leaves it not accepted.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
            QVERIFY(!quit.isAccepted());
        } else if (way == QLatin1String("escape")) {
            QTest::keyClick(page, Qt::Key_Escape);
        } else if (way == QLatin1String("back")) {
            QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
        } else if (way == QLatin1String("drawer")) {
            world.drawerItem(QStringLiteral("Dashboard"))->click();
        } else {
            click(world.openDrawer(), "drawerSignOut");
        }
        const auto signOutQuestion = [&shell] { return shell.findChild<QDialog *>(QStringLiteral("signOutDialog")); };

        if (!putIn) {
            // Nothing to lose: gone at once, or straight on to the sign-out's own question.
            if (way == QLatin1String("sign out")) {
                QTRY_VERIFY(signOutQuestion());
                QVERIFY(!page->findChild<QDialog *>(QStringLiteral("confirmDialog")));
            } else if (way == QLatin1String("close")) {
                QVERIFY(!shell.isVisible());
            } else {
                // Not polled: with no question in between, the tab has changed and the page has
                // been deleted by the time the key or click returns.
                QCOMPARE(shell.currentTabId(), QStringLiteral("dashboard"));
                QVERIFY(!page);
            }
            return;
        }
        QDialog *question = nullptr;
        // The question is searched for under the page and not under the shell, which keeps it
        // apart from the sign-out's dialog. page is tested first because it could turn null during
        // the polling.
        QTRY_VERIFY(page && (question = page->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
        // The page's own question, as its Reset asks it.
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                 tab == QLatin1String("scoreboard") ? QStringLiteral("Reset the match?")
                                                    : QStringLiteral("Stop the match clock?"));
        auto *stay = question->findChild<QPushButton *>(QStringLiteral("confirmCancel"));
        auto *go = question->findChild<QPushButton *>(QStringLiteral("confirmAccept"));
        QCOMPARE(stay->text(), QStringLiteral("Stay"));
        QCOMPARE(go->text(), QStringLiteral("Leave"));
        QVERIFY(shell.currentPage() == page); // nothing goes while it asks
        QTest::mouseClick(leave ? go : stay, Qt::LeftButton);

        if (!leave) {
            // Lets a departure that was wrongly set going show itself before the page is checked.
            QTest::qWait(20);
            QVERIFY(page && shell.currentPage() == page);
            QVERIFY(stateKept(page));
            QVERIFY(!signOutQuestion());
            QVERIFY(shell.isVisible());
            QCOMPARE(period(), periodBefore);
            // The other two ways go through the drawer, which takes the focus for itself, so the
            // return of the focus to the page is asked only of Escape, back, close and quit.
            if (way != QLatin1String("sign out") && way != QLatin1String("drawer")) {
                QVERIFY(focused && page->isAncestorOf(focused));
                QTRY_COMPARE(shell.focusWidget(), focused.data());
            }
            // The drawer must still mark the tab that was current before the attempt; a row chosen
            // and then given up by Stay must not stay marked.
            QCOMPARE(world.openDrawer()->currentIndex(), tabIndex);
            return;
        }
        if (way == QLatin1String("sign out")) {
            // On to the sign-out's own question; the page goes only with the sign-out.
            QTRY_VERIFY(signOutQuestion());
            return;
        }
        if (way == QLatin1String("close")) {
            // The first close() was refused, so it is the answer Leave that closes the window,
            // with no second call from the test.
            QTRY_VERIFY(!shell.isVisible());
            return;
        }
        // The page is deleted some time after the answer, hence the wait; the current tab is read
        // once that has happened.
        QTRY_VERIFY(!page);
        QCOMPARE(shell.currentTabId(), QStringLiteral("dashboard"));
    }

    // A question open while its cause changes stays true. The drive clock that reaches MATCH OVER
    // under "Stop the match clock?" leaves nothing to ask: the question closes and the way out goes
    // on, as it would have without it.
    void clockRunningOutUnderTheQuestion_data()
    {
        // One row for each kind of way out that has to be taken up again by itself: the window's
        // close, a change of tab, and the sign-out with its own question.
        QTest::addColumn<QString>("way");
        QTest::newRow("close") << "close";
        QTest::newRow("drawer") << "drawer";
        QTest::newRow("sign out") << "sign out";
    }
    void clockRunningOutUnderTheQuestion()
    {
        QFETCH(QString, way);
        ShellWorld world;
        world.seedMember(kAllViews, sampleTeam());
        world.restored();
        Shell &shell = world.showShell();
        new CloseGuard(&shell, [&world] { return &world.scope(); });
        world.navigator().navigateToTab(QStringLiteral("drive"));
        QPointer<DriveTeamModePage> drive = qobject_cast<DriveTeamModePage *>(shell.currentPage());
        QVERIFY(drive);
        // The running clock is all there is to lose here, so when it stops the reason for the
        // question goes with it.
        click(drive, "driveClockButton");
        if (way == QLatin1String("close"))
            QVERIFY(!shell.close());
        else if (way == QLatin1String("drawer"))
            world.drawerItem(QStringLiteral("Dashboard"))->click();
        else
            click(world.openDrawer(), "drawerSignOut");
        // The question may be deleted when it closes by itself, so a plain pointer could be left
        // dangling; the check after MATCH OVER accepts a deleted dialog as well as a hidden one.
        QPointer<QDialog> question;
        QTRY_VERIFY((question = drive->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Stop the match clock?"));

        // Stepping the clock by hand spares the test the length of a match. The limit of 200 steps
        // stops the loop if the clock never ends, and the phase check below then fails instead of
        // the test hanging.
        for (int i = 0; i < 200 && drive->clock().running; ++i)
            drive->clockStep();
        QCOMPARE(drive->clock().phase, QStringLiteral("MATCH OVER"));
        QTRY_VERIFY(!question || !question->isVisible());
        // Nothing was clicked in the question, so whatever happens now is the first attempt going
        // on: the window closes, the dashboard opens or the sign-out asks.
        if (way == QLatin1String("close"))
            QTRY_VERIFY(!shell.isVisible());
        else if (way == QLatin1String("drawer"))
            QTRY_COMPARE(shell.currentTabId(), QStringLiteral("dashboard"));
        else
            QTRY_VERIFY(shell.findChild<QDialog *>(QStringLiteral("signOutDialog")));
    }

    // The scoreboard's match ending under its question leaves the question as true as it was (the
    // scores would still be cleared). The counters and climbs go at the match's end: Stay gives the
    // focus to Save, what the member does next with the match, not to the window's first control;
    // so does the end itself with no question open.
    void stayAfterTheMatchEndedUnderTheQuestion_data()
    {
        // focused is the object name of the control that has the focus when the match ends, one
        // from each group that disappears then. The way "none" ends the match with no question
        // open.
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("way");
        QTest::newRow("fuel counter, close") << "teleopFuelChip"
                                             << "close";
        QTest::newRow("climb column, close") << "climbCells"
                                             << "close";
        QTest::newRow("Pause, close") << "pauseButton"
                                      << "close";
        QTest::newRow("fuel counter, Escape") << "teleopFuelChip"
                                              << "escape";
        QTest::newRow("fuel counter, no question") << "teleopFuelChip"
                                                   << "none";
    }
    void stayAfterTheMatchEndedUnderTheQuestion()
    {
        QFETCH(QString, focused);
        QFETCH(QString, way);
        ShellWorld world;
        world.seedMember(kAllViews, sampleTeam());
        world.restored();
        Shell &shell = world.showShell();
        new CloseGuard(&shell, [&world] { return &world.scope(); });
        world.navigator().navigateToTab(QStringLiteral("scoreboard"));
        QPointer<ScoreboardPage> board = qobject_cast<ScoreboardPage *>(shell.currentPage());
        QVERIFY(board);
        click(board, "startButton");
        // Without this score there would be nothing to clear and so no question. It is made before
        // the periods are skipped, on the counter for the first period.
        QTest::mouseClick(board->findChild<AlliancePanel *>(QStringLiteral("redPanel"))->autoFuelChip(),
                          Qt::LeftButton);
        // Skips only as far as the endgame, where the controls under test are still shown, and
        // leaves the last stretch to toTheEnd().
        while (board->match().period() != MatchPeriod::endgame)
            click(board, "skipButton");
        QWidget *control = board->findChild<QWidget *>(focused);
        QVERIFY(control && control->isVisible());
        control->setFocus(Qt::TabFocusReason);
        // Ticks the match by hand until it has ended, at most 100 times, so a match that never
        // ends fails the comparison and does not hang the test.
        const auto toTheEnd = [&board] {
            for (int i = 0; i < 100 && board->match().period() != MatchPeriod::ended; ++i)
                board->tick();
            QCOMPARE(board->match().period(), MatchPeriod::ended);
        };
        QWidget *save = board->findChild<QWidget *>(QStringLiteral("saveButton"));
        if (way == QLatin1String("none")) {
            toTheEnd();
            // Checked without polling: the focus has to be on Save as soon as the last tick
            // returns.
            QCOMPARE(shell.focusWidget(), save);
            return;
        }

        if (way == QLatin1String("close"))
            QVERIFY(!shell.close());
        else
            QTest::keyClick(board, Qt::Key_Escape);
        QPointer<QDialog> question;
        QTRY_VERIFY((question = board->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
        toTheEnd();
        // The control that had the focus is hidden by now, so Stay cannot simply give the focus
        // back to it; this is the case the test is about.
        QVERIFY(!control->isVisible());
        // Unlike the drive clock's question, this one must stay open with its text unchanged,
        // because the scores are still there to lose after the match has ended.
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Reset the match?"));
        QCOMPARE(question->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(),
                 QStringLiteral("The scores of this match will be cleared."));

        QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmCancel")), Qt::LeftButton);
        // Waits for the dialog to be gone from under the page, so that the focus read below is no
        // longer the dialog's.
        QTRY_VERIFY(!board->findChild<QDialog *>(QStringLiteral("confirmDialog")));
        QVERIFY(shell.isVisible() && shell.currentPage() == board);
        QVERIFY(board->hasScores());
        // Save is the target whichever control had the focus before, and it is polled because the
        // focus may move only after the dialog has gone.
        QTRY_COMPARE(shell.focusWidget(), save);
    }
};

QTEST_MAIN(TstShellLeave)
#include "tst_shell_leave.moc"
