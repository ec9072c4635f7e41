// The scouting page takes the navigator's requests: sub-tabs and pre-filled form targets.
#include "swipe.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/scouting_drafts.h"
#include "screens/scouting/scouting_page.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "scouting_world.h"
#include "widgets/scouting/pit_inputs_editor.h"

#include "platform/timings.h"
#include "widgets/kit/sliding_pager.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

using namespace quorvel;
using namespace quorvel::test;

class TstScoutingPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formTargetFillsTheMatchForm()
    {
        ScoutingWorld world;
        world.restored();
        auto *page = world.show(new ScoutingPage(world.scope()));
        QCOMPARE(page->currentSubTab(), int(ScoutingPage::matchTab));
        world.navigator().navigateToScoutingForm(QStringLiteral("254"), QStringLiteral("12"));
        QTRY_COMPARE(page->currentSubTab(), int(ScoutingPage::matchTab));
        QCOMPARE(page->matchForm()->teamField()->text(), QStringLiteral("254"));
        QCOMPARE(page->matchForm()->matchField()->text(), QStringLiteral("12"));

        // The pit flag: Pit with the team, and a fresh, empty match form.
        world.navigator().navigateToScoutingForm(QStringLiteral("254"), std::nullopt, true);
        QTRY_COMPARE(page->currentSubTab(), int(ScoutingPage::pitTab));
        QCOMPARE(page->pitForm()->teamField()->text(), QStringLiteral("254"));
        QCOMPARE(page->matchForm()->teamField()->text(), QString());
        QCOMPARE(page->matchForm()->matchField()->text(), QString());

        // A form that keeps its identity keeps its inputs across rebuilds.
        page->pitForm()->editor()->setObjectName(QStringLiteral("kept"));
        Q_EMIT world.controller->changed();
        QCOMPARE(page->pitForm()->editor()->objectName(), QStringLiteral("kept"));

        // Dropping the target starts both forms afresh.
        QPointer<PitScoutingForm> oldPit = page->pitForm();
        world.navigator().clearPendingScoutingForm();
        QVERIFY(page->pitForm() != oldPit.data());
        QCOMPARE(page->pitForm()->teamField()->text(), QString());
        QVERIFY(saveScreenshot(world.window(), QStringLiteral("scouting"), QStringLiteral("page")));
    }

    // A half-filled form survives a visit to another tab through the drawer, auto-filled values
    // and all, without fetching again; a sign-out forgets it.
    void formsKeepTheirContentAcrossTabs()
    {
        ScoutingWorld world;
        world.storeMatches({playedMatch(16, {9042, 2, 3}, {4, 5, 6})});
        world.serveDetails(16, QStringLiteral("red"), QJsonObject{{"endGameTowerRobot1", "High"}});
        world.restored();
        world.showShell();
        world.drawerItem(QStringLiteral("Scouting"))->click();
        auto page = [&world] { return world.shell->findChild<ScoutingPage *>(); };
        QTRY_VERIFY(page() && page()->matchForm() && page()->pitForm());
        MatchScoutingForm *form = page()->matchForm();
        typeInto(form->teamField(), QStringLiteral("9042"));
        typeInto(form->matchField(), QStringLiteral("16"));
        QTRY_VERIFY(form->editor()->autoFilledMark());
        MatchInputs typed = form->editor()->inputs();
        typed.notes = QStringLiteral("slow intake");
        typed.teleopFuel = 12;
        form->editor()->setInputs(typed);
        typeInto(page()->pitForm()->teamField(), QStringLiteral("7"));

        world.drawerItem(QStringLiteral("Dashboard"))->click();
        QTRY_VERIFY(!page());
        world.drawerItem(QStringLiteral("Scouting"))->click();
        QTRY_VERIFY(page() && page()->matchForm() && page()->pitForm());
        form = page()->matchForm();
        QCOMPARE(form->teamField()->text(), QStringLiteral("9042"));
        QCOMPARE(form->matchField()->text(), QStringLiteral("16"));
        QCOMPARE(form->editor()->inputs(), typed);
        QVERIFY(form->editor()->autoFilledMark());
        QCOMPARE(page()->pitForm()->teamField()->text(), QStringLiteral("7"));
        QTest::qWait(20);
        QCOMPARE(world.detailsRequests(), 1);

        // What one member typed is not there for the next.
        const QString teamId = world.controller->currentTeam()->id;
        world.drawerItem(QStringLiteral("Dashboard"))->click();
        QTRY_VERIFY(!page());
        runTask(world.controller->factoryReset());
        QVERIFY(!ScoutingDrafts::of(world.scope()).takeMatch(teamId, QStringLiteral("match-null-null")));
    }

    void subTabRequestIsTakenOnce()
    {
        ScoutingWorld world;
        world.restored();
        auto *page = world.show(new ScoutingPage(world.scope()));
        world.navigator().navigateToScoutingReports();
        QVERIFY(!world.navigator().pendingScoutingSubTab());
        QTRY_COMPARE(page->currentSubTab(), int(ScoutingPage::reportsTab));
        page->showSubTab(ScoutingPage::matchTab);
        Q_EMIT world.controller->changed();
        QTest::qWait(10);
        QCOMPARE(page->currentSubTab(), int(ScoutingPage::matchTab));
    }

    // Opened on Reports, the forms are made after the slide to the list, or at once when the
    // member turns to a form before that.
    void formsOfAPageOpenedOnReportsComeLater()
    {
        for (const bool leaveEarly : {false, true}) {
            ScoutingWorld world;
            Timings timings = Timings::current();
            timings.subTabSlide = std::chrono::milliseconds(20);
            Timings::set(timings);
            world.restored();
            world.navigator().navigateToScoutingReports();
            // Looked at before any turn of the event loop, so a slow machine cannot race the timer.
            auto *fresh = new ScoutingPage(world.scope());
            QVERIFY(fresh->findChild<QWidget *>(QStringLiteral("scoutingReportsView")));
            QVERIFY(!fresh->matchForm() && !fresh->pitForm());
            Q_EMIT world.controller->changed(); // as the shell's marking of the reports as seen does
            QVERIFY(!fresh->matchForm() && !fresh->pitForm());
            auto *page = world.show(fresh);
            if (leaveEarly) {
                page->showSubTab(ScoutingPage::pitTab);
                QVERIFY(page->matchForm() && page->pitForm());
                QPointer<PitScoutingForm> pit = page->pitForm();
                QTest::qWait(int(Timings::current().subTabSlide.count()) + 60);
                QCOMPARE(page->pitForm(), pit.data()); // the timer made nothing again
            } else {
                QTRY_VERIFY(page->matchForm() && page->pitForm());
            }
        }
    }

    void swipeAndTapSlideBetweenSubTabs()
    {
        ScoutingWorld world;
        // The slides are waited for: short ones.
        Timings timings = Timings::current();
        timings.subTabSlide = std::chrono::milliseconds(20);
        Timings::set(timings);
        world.restored();
        auto *page = world.show(new ScoutingPage(world.scope()));
        SlidingPager *pager = page->pager();
        const auto swipe = [pager](int dx) { test::swipe(pager, dx); };
        // Right to left moves on a sub-tab, tab bar included; the form slides into view.
        swipe(-pager->width() / 2);
        QCOMPARE(page->currentSubTab(), int(ScoutingPage::pitTab));
        QTRY_VERIFY(page->pitForm()->isVisible());
        QTRY_VERIFY(!page->matchForm()->isVisible());
        // Left to right goes back; nothing lies before Match.
        swipe(pager->width() / 2);
        QCOMPARE(page->currentSubTab(), int(ScoutingPage::matchTab));
        swipe(pager->width() / 2);
        QTRY_COMPARE(pager->offset(), double(ScoutingPage::matchTab));
        QCOMPARE(page->currentSubTab(), int(ScoutingPage::matchTab));
        // A tap on a tab slides too.
        page->findChild<QTabBar *>(QStringLiteral("scoutingTabBar"))->setCurrentIndex(ScoutingPage::reportsTab);
        QVERIFY(pager->isMoving());
        QTRY_COMPARE(pager->offset(), double(ScoutingPage::reportsTab));
    }

    // After its Submit a form drops the target and stays, empty and back at its top; asking for
    // the same target again fills the form.
    void submittedFormStaysForTheNextTarget()
    {
        ScoutingWorld world;
        world.restored();
        auto *page = world.show(new ScoutingPage(world.scope()), QSize(560, 600));
        for (const bool pit : {false, true}) {
            const std::optional<QString> match = pit ? std::nullopt : std::optional(QStringLiteral("12"));
            const auto form = [page, pit]() -> ScoutingFormBase * {
                return pit ? static_cast<ScoutingFormBase *>(page->pitForm()) : page->matchForm();
            };
            const auto team = [page, pit] { return (pit ? page->pitForm()->teamField() : page->matchForm()->teamField())->text(); };
            world.navigator().navigateToScoutingForm(QStringLiteral("254"), match, pit);
            QTRY_COMPARE(page->currentSubTab(), int(pit ? ScoutingPage::pitTab : ScoutingPage::matchTab));
            QCOMPARE(team(), QStringLiteral("254"));
            ScoutingFormBase *submitted = form();
            QScrollBar *bar = submitted->findChild<QScrollArea *>()->verticalScrollBar();
            bar->setValue(bar->maximum());
            QVERIFY(bar->value() > 0);
            submitted->submit();
            QTRY_COMPARE(world.snackText(), (pit ? QStringLiteral("Pit report saved for Team 254")
                                                 : QStringLiteral("Saved report for Team 254")));
            QVERIFY(!world.navigator().pendingScoutTeamNumber());
            QCOMPARE(form(), submitted);
            QCOMPARE(team(), QString());
            QCOMPARE(bar->value(), 0);
            world.navigator().navigateToScoutingForm(QStringLiteral("254"), match, pit);
            QCOMPARE(team(), QStringLiteral("254"));
        }
        // Typed without a target: the emptied match form is back at its top too.
        world.navigator().navigateToScoutingForm(QStringLiteral("254"), QStringLiteral("12"), false);
        page->matchForm()->submit();
        QTRY_COMPARE(page->matchForm()->teamField()->text(), QString());
        page->matchForm()->teamField()->setText(QStringLiteral("1893"));
        page->matchForm()->matchField()->setText(QStringLiteral("3"));
        QScrollBar *bar = page->matchForm()->findChild<QScrollArea *>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        page->matchForm()->submit();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Saved report for Team 1893"));
        QCOMPARE(page->matchForm()->teamField()->text(), QString());
        QCOMPARE(bar->value(), 0);
    }

    void noTeamShowsOnlyTheHint()
    {
        ScoutingWorld world(kAllViews, false);
        world.restored();
        world.navigator().navigateToScoutingReports();
        auto *page = world.show(new ScoutingPage(world.scope()));
        auto *hint = page->findChild<QLabel *>(QStringLiteral("scoutingNoTeam"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Please create or join a team first"));
        QVERIFY(!page->matchForm());
        QCOMPARE(world.navigator().pendingScoutingSubTab(), std::optional<int>(2)); // still waiting
    }

    void noEventShowsTheWarning()
    {
        ScoutingWorld world(kAllViews, true, false);
        world.restored();
        auto *page = world.show(new ScoutingPage(world.scope()));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("scoutingNoEvent"))->isVisible());
    }
};

QTEST_MAIN(TstScoutingPage)
#include "tst_scouting_page.moc"
