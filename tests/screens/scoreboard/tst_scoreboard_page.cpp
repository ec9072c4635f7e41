#include "screens/scoreboard/scoreboard_alliance_panel.h"
#include "screens/scoreboard/scoreboard_climb_selector.h"
#include "screens/scoreboard/scoreboard_counter_chip.h"
#include "screens/scoreboard/scoreboard_page.h"
#include "screens/scoreboard/scoreboard_score_card.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/keyboard_focus.h"

#include "../shell/shell_world.h"
#include "keyboard_walk.h"
#include "screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

Q_DECLARE_METATYPE(quorvel::MatchPeriod)

namespace {

// Sends a left-button press, a drag through `moves` and a release to a climb column.
void dragOver(QWidget *widget, const QPoint &from, const QList<QPoint> &moves)
{
    auto send = [widget](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        const QPointF local(at);
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    QPoint last = from;
    for (const QPoint &at : moves) {
        send(QEvent::MouseMove, at, Qt::LeftButton);
        last = at;
    }
    send(QEvent::MouseButtonRelease, last, Qt::NoButton);
}

} // namespace

class TestScoreboardPage : public QObject {
    Q_OBJECT

    struct PageWorld : ShellWorld {
        std::unique_ptr<ScoreboardPage> page;

        // `redWinsTies`: how an autonomous tie is settled.
        explicit PageWorld(bool redWinsTies = true)
        {
            seedMember(kAllViews, sampleTeam());
            restored();
            page = std::make_unique<ScoreboardPage>(scope());
            page->setCoinFlip([redWinsTies] { return redWinsTies; });
            page->resize(760, 900);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        }

        QLabel *label(const char *name) const { return page->findChild<QLabel *>(QLatin1String(name)); }
        QString periodName() const { return label("periodName")->text(); }
        QString clock() const { return label("periodClock")->text(); }
        QPushButton *button(const char *name) const { return page->findChild<QPushButton *>(QLatin1String(name)); }
        // The texts of the banner's buttons on screen, in order.
        QStringList buttons() const
        {
            QStringList texts;
            for (const char *name : {"startButton", "pauseButton", "resumeButton", "skipButton", "stopButton",
                                     "saveButton", "resetButton"})
                if (button(name)->isVisibleTo(page.get()))
                    texts.append(button(name)->text());
            return texts;
        }
        void press(const char *name) const
        {
            QPushButton *b = button(name);
            QVERIFY(b->isVisibleTo(page.get()));
            QTest::mouseClick(b, Qt::LeftButton);
        }
        AlliancePanel *panel(bool red) const
        {
            return page->findChild<AlliancePanel *>(red ? QStringLiteral("redPanel") : QStringLiteral("bluePanel"));
        }
        CounterChip *fuelChip(bool red) const
        {
            AlliancePanel *p = panel(red);
            return p->autoFuelChip()->isVisibleTo(p) ? p->autoFuelChip() : p->teleopFuelChip();
        }
        void tapFuel(bool red, int times = 1) const
        {
            for (int i = 0; i < times; ++i)
                QTest::mouseClick(fuelChip(red), Qt::LeftButton);
        }
        qint64 score(bool red) const
        {
            return page->findChild<ScoreCard *>(red ? QStringLiteral("redScoreCard") : QStringLiteral("blueScoreCard"))
                ->score();
        }
        ClimbCells *cells(bool red, int robot) const { return panel(red)->climbSelector(robot)->cells(); }
        void tapLevel(bool red, int robot, int level) const
        {
            ClimbCells *c = cells(red, robot);
            QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, c->cellRect(level).center());
        }
        // From setup: start, then skip until the period is reached.
        void reach(MatchPeriod period) const
        {
            if (page->match().period() == MatchPeriod::setup)
                press("startButton");
            while (page->match().period() != period && page->match().period() != MatchPeriod::ended)
                press("skipButton");
            QVERIFY(page->match().period() == period);
        }
        BottomSheet *sheet() const { return page->findChild<BottomSheet *>(); }
        QDialog *question() const { return page->findChild<QDialog *>(QStringLiteral("confirmDialog")); }
        // Answers the question that "Reset" asks.
        void answerReset(bool yes) const
        {
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = question()));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                     QStringLiteral("Reset the match?"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(yes ? QStringLiteral("confirmAccept")
                                                                   : QStringLiteral("confirmCancel")),
                              Qt::LeftButton);
            QTRY_VERIFY(!question());
        }
    };

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    void setupOffersOnlyStart()
    {
        PageWorld world;
        QCOMPARE(world.periodName(), QStringLiteral("SETUP"));
        QCOMPARE(world.clock(), QStringLiteral("0:00"));
        QCOMPARE(world.label("previousPeriod")->text(), QString());
        QCOMPARE(world.label("nextPeriod")->text(), QStringLiteral("AUTO →"));
        QCOMPARE(world.buttons(), QStringList{QStringLiteral("Start")});
        QVERIFY(!world.page->isClockRunning());
        for (const bool red : {true, false}) {
            AlliancePanel *panel = world.panel(red);
            QCOMPARE(panel->hubLabel()->text(), QStringLiteral("Hub Inactive"));
            QVERIFY(!panel->autoFuelChip()->isVisibleTo(panel));
            QVERIFY(!panel->teleopFuelChip()->isVisibleTo(panel));
            QVERIFY(!panel->climbSelector(1)->isVisibleTo(panel));
        }
        QCOMPARE(world.score(true), 0);
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("scoreboard-page"), QStringLiteral("setup")));
    }

    // Each period shows its full count, reaches 0:00 and moves on with the following tick; the
    // match is over 167 ticks after "Start" and the clock stops there.
    void clockWalksTheWholeMatch()
    {
        PageWorld world;
        world.press("startButton");
        QCOMPARE(world.periodName(), QStringLiteral("AUTO"));
        QCOMPARE(world.clock(), QStringLiteral("0:20"));
        QCOMPARE(world.label("previousPeriod")->text(), QStringLiteral("← SETUP"));
        QCOMPARE(world.label("nextPeriod")->text(), QStringLiteral("TRANSITION →"));
        QCOMPARE(world.buttons(),
                 (QStringList{QStringLiteral("Pause"), QStringLiteral("Skip"), QStringLiteral("Stop")}));
        QVERIFY(world.page->isClockRunning());

        for (int i = 0; i < 20; ++i)
            world.page->tick();
        QCOMPARE(world.periodName(), QStringLiteral("AUTO"));
        QCOMPARE(world.clock(), QStringLiteral("0:00"));
        world.page->tick();
        QCOMPARE(world.periodName(), QStringLiteral("TRANSITION"));
        QCOMPARE(world.clock(), QStringLiteral("0:10"));

        int ticks = 21;
        while (world.page->match().period() != MatchPeriod::ended && ticks < 500) {
            world.page->tick();
            ++ticks;
        }
        QCOMPARE(ticks, 167);
        QCOMPARE(world.periodName(), QStringLiteral("MATCH OVER"));
        QCOMPARE(world.label("nextPeriod")->text(), QString());
        QCOMPARE(world.clock(), QStringLiteral("0:00"));
        QCOMPARE(world.buttons(), (QStringList{QStringLiteral("Save"), QStringLiteral("Reset")}));
        QVERIFY(!world.page->isClockRunning());
    }

    // The real timer drives the clock; a pause stops it, "Skip" while paused moves on without
    // starting it, and "Resume" starts it again.
    void pauseSkipResumeWithTheRealTimer()
    {
        PageWorld world;
        Timings fast = Timings::current();
        fast.clockTick = std::chrono::milliseconds(5);
        Timings::set(fast);

        world.press("startButton");
        QTRY_VERIFY(world.page->match().secondsLeft() < 18);
        world.press("pauseButton");
        QVERIFY(!world.page->isClockRunning());
        QCOMPARE(world.buttons(),
                 (QStringList{QStringLiteral("Resume"), QStringLiteral("Skip"), QStringLiteral("Stop")}));
        const int frozen = world.page->match().secondsLeft();
        QTest::qWait(50);
        QCOMPARE(world.page->match().secondsLeft(), frozen);

        // Counting goes on while paused.
        world.tapFuel(true);
        QCOMPARE(world.page->match().red().autoFuel, 1);

        world.press("skipButton");
        QCOMPARE(world.periodName(), QStringLiteral("TRANSITION"));
        QCOMPARE(world.clock(), QStringLiteral("0:10"));
        QVERIFY(!world.page->isClockRunning());
        QCOMPARE(world.buttons().first(), QStringLiteral("Resume"));
        QTest::qWait(30);
        QCOMPARE(world.page->match().secondsLeft(), 10);

        world.press("resumeButton");
        QVERIFY(world.page->isClockRunning());
        QCOMPARE(world.buttons().first(), QStringLiteral("Pause"));
        QTRY_VERIFY(world.page->match().secondsLeft() < 10);
    }

    // "Stop" mid-match and "Reset" after it both return to setup with empty alliances and no clock.
    void stopAndResetReturnToSetup()
    {
        PageWorld world;
        world.press("startButton");
        world.tapFuel(true, 3);
        world.tapLevel(false, 2, 1);
        QCOMPARE(world.score(true), 3);
        QCOMPARE(world.score(false), 15);
        world.press("skipButton");
        world.press("stopButton");
        world.answerReset(true);
        QTRY_COMPARE(world.periodName(), QStringLiteral("SETUP"));
        QCOMPARE(world.clock(), QStringLiteral("0:00"));
        QCOMPARE(world.score(true), 0);
        QCOMPARE(world.score(false), 0);
        QVERIFY(!world.page->isClockRunning());
        QCOMPARE(world.buttons(), QStringList{QStringLiteral("Start")});

        world.reach(MatchPeriod::transition);
        world.tapFuel(false, 2);
        world.reach(MatchPeriod::ended); // by "Skip" from the end game: the clock stops there too
        QVERIFY(!world.page->isClockRunning());
        QCOMPARE(world.score(false), 2); // counts stay visible once the match is over
        world.press("resetButton");
        world.answerReset(true);
        QTRY_COMPARE(world.periodName(), QStringLiteral("SETUP"));
        QCOMPARE(world.score(false), 0);
        QCOMPARE(world.page->match().blue(), Alliance());
    }

    // At "Match Over" nothing takes Skip's place, so pressing Skip once too often hits nothing:
    // Skip keeps its place while it holds the focus and does nothing there, and the place stays
    // empty once the focus moves on. "Reset" asks first when the match has scores ("Cancel" keeps
    // them), and not without.
    void resetAtTheEndAsksAndNeverTakesSkipsPlace()
    {
        PageWorld world;
        world.reach(MatchPeriod::endgame);
        world.tapFuel(true, 4);
        QPushButton *skip = world.button("skipButton");
        const QPoint skipCentre = skip->mapTo(world.page.get(), skip->rect().center());
        world.press("skipButton");
        QCOMPARE(world.page->match().period(), MatchPeriod::ended);
        QTest::qWait(10); // laid out anew
        for (const char *name : {"saveButton", "resetButton"}) {
            QPushButton *b = world.button(name);
            QVERIFY2(!QRect(b->mapTo(world.page.get(), QPoint(0, 0)), b->size()).contains(skipCentre), name);
        }
        QWidget *there = world.page->childAt(skipCentre);
        QVERIFY(there);
        QTest::mouseClick(there, Qt::LeftButton, {}, there->mapFrom(world.page.get(), skipCentre));
        QTest::qWait(10);
        QCOMPARE(world.page->match().period(), MatchPeriod::ended);
        QVERIFY(!world.sheet());
        QVERIFY(!world.question());

        world.press("resetButton");
        world.answerReset(false);
        QTest::qWait(20);
        QCOMPARE(world.page->match().period(), MatchPeriod::ended);
        QCOMPARE(world.score(true), 4);
        QCOMPARE(world.buttons(), QStringList({"Save", "Reset"}));
        QVERIFY(!qobject_cast<QPushButton *>(world.page->childAt(skipCentre)));

        world.press("resetButton");
        world.answerReset(true);
        QTRY_COMPARE(world.page->match().period(), MatchPeriod::setup);

        // A match without scores has nothing to lose: reset at once.
        world.reach(MatchPeriod::ended);
        world.press("resetButton");
        QCOMPARE(world.page->match().period(), MatchPeriod::setup);
        QVERIFY(!world.question());
    }

    // The autonomous period ends by the clock under a focused Auto FUEL: the focus goes on to the
    // Teleop FUEL counter in its place, not to the climb column after it, where Enter sets a level.
    void fuelCounterHandsTheFocusToTheNextCounter()
    {
        PageWorld world;
        world.press("startButton");
        world.panel(true)->autoFuelChip()->setFocus(Qt::TabFocusReason);
        while (world.page->match().period() == MatchPeriod::autonomous)
            world.page->tick();
        QCOMPARE(world.page->focusWidget(), world.panel(true)->teleopFuelChip());
        QTest::keyClick(world.page->focusWidget(), Qt::Key_Space);
        QCOMPARE(world.page->match().red().teleopFuel, 1);
    }

    // Return on Skip once per period: when the last period goes, the focus stays on Skip's place,
    // where Return and Space do nothing (neither "Create Match Report" nor "Reset the match?");
    // Tab goes on from there, and the place is left empty.
    void skipByKeysToTheEndLandsOnNothingElse()
    {
        installKeyboardFocus(*qApp);
        PageWorld world;
        world.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.page.get()));
        world.press("startButton");
        world.tapFuel(true, 2);
        QPushButton *skip = world.button("skipButton");
        skip->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 10 && world.page->match().period() != MatchPeriod::ended; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(world.page->match().period(), MatchPeriod::ended);
        QCOMPARE(QApplication::focusWidget(), skip);
        QVERIFY(skip->isVisible());
        for (const auto key : {Qt::Key_Return, Qt::Key_Space})
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::qWait(20);
        QVERIFY(!world.sheet());
        QVERIFY(!world.question());
        QCOMPARE(world.page->match().period(), MatchPeriod::ended);
        QCOMPARE(world.score(true), 2);

        QTest::keyClick(skip, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), world.button("resetButton"));
        QCOMPARE(world.buttons(), QStringList({"Save", "Reset"}));
    }

    // "Stop" clears a match with scores only when the member says so, like "Reset"; the clock
    // runs on while it asks. Without scores it stops at once.
    void stopAsksWhenASideHasScored_data()
    {
        QTest::addColumn<bool>("scored");
        QTest::addColumn<bool>("answer");
        QTest::newRow("scores, kept") << true << false;
        QTest::newRow("scores, cleared") << true << true;
        QTest::newRow("no scores") << false << false;
    }
    void stopAsksWhenASideHasScored()
    {
        QFETCH(bool, scored);
        QFETCH(bool, answer);
        PageWorld world;
        world.reach(MatchPeriod::transition);
        if (scored)
            world.tapFuel(false, 2);
        world.press("stopButton");
        if (!scored) {
            QCOMPARE(world.page->match().period(), MatchPeriod::setup);
            QVERIFY(!world.question());
            return;
        }
        QVERIFY(world.page->isClockRunning());
        world.answerReset(answer);
        if (answer) {
            QTRY_COMPARE(world.page->match().period(), MatchPeriod::setup);
            QCOMPARE(world.score(false), 0);
            QVERIFY(!world.page->isClockRunning());
        } else {
            QTest::qWait(20);
            QCOMPARE(world.page->match().period(), MatchPeriod::transition);
            QCOMPARE(world.score(false), 2);
            QVERIFY(world.page->isClockRunning());
        }
    }

    void hubDecidesWhoCanAddFuel_data()
    {
        QTest::addColumn<MatchPeriod>("period");
        QTest::addColumn<bool>("redWinsAuto");
        QTest::addColumn<bool>("redAdds");
        QTest::addColumn<bool>("blueAdds");
        QTest::newRow("auto") << MatchPeriod::autonomous << true << true << true;
        QTest::newRow("transition") << MatchPeriod::transition << true << true << true;
        QTest::newRow("red won: shift 1") << MatchPeriod::shift1 << true << true << false;
        QTest::newRow("red won: shift 2") << MatchPeriod::shift2 << true << false << true;
        QTest::newRow("red won: shift 3") << MatchPeriod::shift3 << true << true << false;
        QTest::newRow("red won: shift 4") << MatchPeriod::shift4 << true << false << true;
        QTest::newRow("blue won: shift 1") << MatchPeriod::shift1 << false << false << true;
        QTest::newRow("blue won: shift 4") << MatchPeriod::shift4 << false << true << false;
        QTest::newRow("endgame") << MatchPeriod::endgame << false << true << true;
    }
    // The autonomous winner is decided from the fuel counted before "Skip"; taps on a closed
    // hub's counter add nothing.
    void hubDecidesWhoCanAddFuel()
    {
        QFETCH(MatchPeriod, period);
        QFETCH(bool, redWinsAuto);
        QFETCH(bool, redAdds);
        QFETCH(bool, blueAdds);
        // The coin would pick the loser: only the counts may decide.
        PageWorld world(!redWinsAuto);
        world.press("startButton");
        world.tapFuel(redWinsAuto, 2);
        world.tapFuel(!redWinsAuto, 1);
        world.reach(period);

        const bool autoMode = period == MatchPeriod::autonomous;
        for (const bool red : {true, false}) {
            const bool adds = red ? redAdds : blueAdds;
            AlliancePanel *panel = world.panel(red);
            QCOMPARE(panel->hubLabel()->text(), adds ? QStringLiteral("HUB ACTIVE") : QStringLiteral("Hub Inactive"));
            QCOMPARE(world.fuelChip(red), autoMode ? panel->autoFuelChip() : panel->teleopFuelChip());
            const qint64 before = world.fuelChip(red)->value();
            world.tapFuel(red);
            QCOMPARE(world.fuelChip(red)->value(), before + (adds ? 1 : 0));
        }
    }

    // On a closed hub the minus button still lowers a positive count; at 0 it is disabled.
    void closedHubStillLowersItsCount()
    {
        PageWorld world;
        world.press("startButton");
        world.tapFuel(true, 2); // red wins the autonomous period
        world.reach(MatchPeriod::transition);
        world.tapFuel(false, 1);
        world.reach(MatchPeriod::shift1);
        CounterChip *blue = world.fuelChip(false);
        QVERIFY(!blue->incrementsAccepted());
        QVERIFY(blue->minusButton()->isEnabled());
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("scoreboard-page"), QStringLiteral("shift1")));
        QTest::mouseClick(blue->minusButton(), Qt::LeftButton);
        QCOMPARE(world.page->match().blue().teleopFuel, 0);
        QVERIFY(!blue->minusButton()->isEnabled());
        QTest::mouseClick(blue->minusButton(), Qt::LeftButton);
        QCOMPARE(world.page->match().blue().teleopFuel, 0);
        QCOMPARE(world.score(true), 2);
    }

    // Space held on a minus past 0 lowers that count only: the minus keeps the focus.
    void minusAtZeroKeepsTheFocus()
    {
        PageWorld world;
        world.press("startButton");
        world.tapFuel(true, 1);
        world.tapFuel(false, 2);
        world.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.page.get()));
        QToolButton *minus = world.fuelChip(true)->minusButton();
        minus->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), minus);
        QCOMPARE(world.page->match().red().autoFuel, 0);
        QCOMPARE(world.page->match().blue().autoFuel, 2);
    }

    // Autonomous selectors offer "L1" and "—" and set the autonomous climbs, which keep counting
    // once the selectors show the end-game levels; a tap or a drag picks the cell under the pointer.
    void climbSelectors()
    {
        PageWorld world;
        world.press("startButton");
        QCOMPARE(world.cells(true, 1)->cellTexts(), (QStringList{QStringLiteral("L1"), QStringLiteral("—")}));
        world.tapLevel(true, 1, 1);
        world.tapLevel(true, 2, 1);
        world.tapLevel(true, 3, 1);
        QCOMPARE(world.page->match().red().robot3Auto, 1);
        QCOMPARE(world.score(true), 30); // two autonomous climbs count
        world.tapLevel(true, 3, 0);
        QCOMPARE(world.page->match().red().robot3Auto, 0);
        QTest::qWait(200); // lets the cells' fill animations end
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("scoreboard-page"), QStringLiteral("auto")));

        world.reach(MatchPeriod::transition);
        ClimbCells *r1 = world.cells(true, 1);
        QCOMPARE(r1->cellTexts(),
                 (QStringList{QStringLiteral("L3"), QStringLiteral("L2"), QStringLiteral("L1"), QStringLiteral("—")}));
        QCOMPARE(r1->value(), 0);
        QCOMPARE(world.score(true), 30);

        // Down on "—", up through L1 and L2, ending above the column: the top level.
        const QPoint bottom = r1->cellRect(0).center();
        dragOver(r1, bottom, {r1->cellRect(1).center(), r1->cellRect(2).center()});
        QCOMPARE(world.page->match().red().robot1Teleop, 2);
        dragOver(r1, bottom, {r1->cellRect(2).center(), QPoint(bottom.x(), -40)});
        QCOMPARE(world.page->match().red().robot1Teleop, 3);
        QCOMPARE(world.page->match().red().robot1Auto, 1);
        QCOMPARE(world.score(true), 30 + 30);
        QCOMPARE(world.score(false), 0);
    }

    // By keys only, each robot's column is one stop, R1 to R3 of red, then of blue, in the Tab
    // order. Up and Down move the ring from cell to cell without choosing and stay at the top and
    // the bottom; Enter or Space chooses the ringed cell, and the focus stays on the column.
    void climbSelectorsByKeys()
    {
        installKeyboardFocus(*qApp);
        PageWorld world;
        world.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.page.get()));
        world.reach(MatchPeriod::transition);
        QList<QWidget *> columns;
        for (bool red : {true, false})
            for (int robot = 1; robot <= 3; ++robot)
                columns.append(world.cells(red, robot));
        const TabWalk walk = walkTabs(columns.first(), world.page.get());
        QList<QWidget *> reached;
        for (QWidget *stop : walk.stops)
            if (qobject_cast<ClimbCells *>(stop))
                reached.append(stop);
        QCOMPARE(reached, columns.mid(1));
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));

        ClimbCells *r2 = world.cells(true, 2);
        r2->setFocus(Qt::TabFocusReason);
        QCOMPARE(r2->keyboardLevel(), 0);
        QTest::keyClick(r2, Qt::Key_Down);
        QCOMPARE(r2->keyboardLevel(), 0);
        QTest::keyClick(r2, Qt::Key_Up);
        QTest::keyClick(r2, Qt::Key_Up);
        QCOMPARE(r2->keyboardLevel(), 2);
        QCOMPARE(world.page->match().red().robot2Teleop, 0); // moving chooses nothing
        QTest::keyClick(r2, Qt::Key_Return);
        QCOMPARE(world.page->match().red().robot2Teleop, 2);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(r2, Qt::Key_Up);
        QCOMPARE(r2->keyboardLevel(), 3);
        QTest::keyClick(r2, Qt::Key_Space);
        QCOMPARE(world.page->match().red().robot2Teleop, 3);
        QCOMPARE(QApplication::focusWidget(), r2);
        ClimbCells *b3 = world.cells(false, 3);
        b3->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(b3, Qt::Key_Up);
        QTest::keyClick(b3, Qt::Key_Space);
        QCOMPARE(world.page->match().blue().robot3Teleop, 1);
        QCOMPARE(world.page->match().red().robot2Teleop, 3);
        // Reached again after a tap chose another level, the ring starts on that level.
        world.tapLevel(true, 2, 1);
        b3->setFocus(Qt::TabFocusReason);
        r2->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(r2->keyboardLevel(), 1);
    }

    // "Save" clears both fields and "Scout" hands trimmed texts, or none for empty ones, to the
    // scouting form; "Cancel" hands nothing.
    void saveSheetOpensTheScoutingForm()
    {
        PageWorld world;
        world.reach(MatchPeriod::ended);

        world.press("saveButton");
        QVERIFY(world.sheet());
        QCOMPARE(world.sheet()->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(),
                 QStringLiteral("Create Match Report"));
        QTest::mouseClick(world.sheet()->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!world.sheet());
        QVERIFY(!world.navigator().pendingScoutTeamNumber());
        QCOMPARE(world.navigator().tabIndex(), 0);

        world.press("saveButton");
        BottomSheet *sheet = world.sheet();
        auto *team = sheet->findChild<QLineEdit *>(QStringLiteral("teamNumberField"));
        auto *match = sheet->findChild<QLineEdit *>(QStringLiteral("matchNumberField"));
        QTest::keyClicks(team, QStringLiteral(" 254 "));
        QTest::keyClicks(match, QStringLiteral("1x2  ")); // a number field takes no letters
        QCOMPARE(match->text(), QStringLiteral("12  "));
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("scoreboard-page"), QStringLiteral("save-sheet")));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("scoutButton")), Qt::LeftButton);
        QTRY_VERIFY(!world.sheet());
        QCOMPARE(world.navigator().pendingScoutTeamNumber(), std::optional<QString>(QStringLiteral("254")));
        QCOMPARE(world.navigator().pendingScoutMatchNumber(), std::optional<QString>(QStringLiteral("12")));
        QVERIFY(!world.navigator().pendingScoutIsPit());
        QCOMPARE(world.navigator().tabIndex(), int(Navigator::tabIds().indexOf(QStringLiteral("scouting"))));

        // Opened again, the fields start empty; blanks alone count as nothing.
        world.press("saveButton");
        sheet = world.sheet();
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("teamNumberField"))->text(), QString());
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("matchNumberField"))->text(), QString());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("teamNumberField")), QStringLiteral("   "));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("scoutButton")), Qt::LeftButton);
        QVERIFY(!world.navigator().pendingScoutTeamNumber());
        QVERIFY(!world.navigator().pendingScoutMatchNumber());
    }

    // By keys alone: the sheet opens in Team Number, and every stop shows its focus. Return goes
    // on to Match Number, and there to "Scout", where the next Return scouts.
    void saveSheetByKeys()
    {
        installKeyboardFocus(*qApp);
        PageWorld world;
        world.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.page.get()));
        world.reach(MatchPeriod::ended);
        world.button("saveButton")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(world.button("saveButton"), Qt::Key_Return);
        BottomSheet *sheet = world.sheet();
        QVERIFY(sheet);
        auto *team = sheet->findChild<QLineEdit *>(QStringLiteral("teamNumberField"));
        auto *match = sheet->findChild<QLineEdit *>(QStringLiteral("matchNumberField"));
        auto *scout = sheet->findChild<QPushButton *>(QStringLiteral("scoutButton"));
        const auto focused = [] { return QApplication::focusWidget(); };
        QTRY_COMPARE(focused(), team);
        const TabWalk walk = walkTabs(team, sheet);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QCOMPARE(walk.stops,
                 (QList<QWidget *>{match, sheet->findChild<QPushButton *>(QStringLiteral("cancelButton")), scout}));

        team->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(team, QStringLiteral("254"));
        QTest::keyClick(team, Qt::Key_Return);
        QCOMPARE(focused(), match);
        QTest::keyClicks(match, QStringLiteral("12"));
        QTest::keyClick(match, Qt::Key_Return);
        QCOMPARE(focused(), scout);
        QCOMPARE(focusRingTarget(), scout);
        QTest::keyClick(scout, Qt::Key_Return);
        QTRY_VERIFY(!world.sheet());
        QCOMPARE(world.navigator().pendingScoutTeamNumber(), std::optional<QString>(QStringLiteral("254")));
        QCOMPARE(world.navigator().pendingScoutMatchNumber(), std::optional<QString>(QStringLiteral("12")));
    }

    // In the shell: leaving the tab mid-match and coming back starts over, and "Scout" replaces
    // the page while its own sheet is answering.
    void inTheShell()
    {
        ShellWorld world;
        world.seedMember(kAllViews, sampleTeam());
        world.restored();
        Shell &shell = world.showShell();
        world.navigator().navigateToTab(QStringLiteral("scoreboard"));
        QPointer<ScoreboardPage> page = shell.findChild<ScoreboardPage *>();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
        QTest::mouseClick(page->findChild<AlliancePanel *>(QStringLiteral("redPanel"))->autoFuelChip(), Qt::LeftButton);
        page->tick();
        QVERIFY(page->isClockRunning());

        world.navigator().navigateToTab(QStringLiteral("event"));
        QVERIFY(!page);
        world.navigator().navigateToTab(QStringLiteral("scoreboard"));
        page = shell.findChild<ScoreboardPage *>();
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("periodName"))->text(), QStringLiteral("SETUP"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("periodClock"))->text(), QStringLiteral("0:00"));
        QCOMPARE(page->findChild<ScoreCard *>(QStringLiteral("redScoreCard"))->score(), 0);

        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
        while (page->match().period() != MatchPeriod::ended)
            QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("skipButton")), Qt::LeftButton);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        BottomSheet *sheet = shell.findChild<BottomSheet *>();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("teamNumberField")), QStringLiteral("1678"));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("scoutButton")), Qt::LeftButton);
        QVERIFY(!page);
        QCOMPARE(shell.currentTabId(), QStringLiteral("scouting"));
        QCOMPARE(world.navigator().pendingScoutTeamNumber(), std::optional<QString>(QStringLiteral("1678")));
        QTRY_VERIFY(!shell.findChild<BottomSheet *>());
    }

    // A narrow, short page uses the smallest digits.
    void narrowPageScreenshot()
    {
        PageWorld world;
        world.page->resize(340, 480);
        world.reach(MatchPeriod::shift2);
        QCOMPARE(world.label("periodClock")->font().pixelSize(), 36);
        QTest::qWait(200);
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("scoreboard-page"), QStringLiteral("narrow")));
    }
};

QTEST_MAIN(TestScoreboardPage)
#include "tst_scoreboard_page.moc"
