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

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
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
        const DraftTeam team{world.controller->currentTeam()->id, world.controller->currentTeam()->teamNumber};
        world.drawerItem(QStringLiteral("Dashboard"))->click();
        QTRY_VERIFY(!page());
        runTask(world.controller->factoryReset());
        QVERIFY(!ScoutingDrafts::of(world.scope()).takeMatch(team, QStringLiteral("EV")));
    }

    // "Pit Report" or "Scout Team" for another team while the form holds what the member typed
    // (from the Event tab, or while the page is shown) asks first: "Discard" gives the fresh
    // form for the new target, "Keep Editing" keeps what was typed and withdraws the request, so
    // asking for that target again asks again.
    void typedFormHandedANewTarget_data()
    {
        QTest::addColumn<bool>("pit");
        QTest::addColumn<bool>("fromEventTab");
        QTest::addColumn<bool>("discard");
        QTest::newRow("Pit Report from the Event tab, kept") << true << true << false;
        QTest::newRow("Pit Report from the Event tab, replaced") << true << true << true;
        QTest::newRow("Pit Report on the shown page, kept") << true << false << false;
        QTest::newRow("Scout Team from the Event tab, kept") << false << true << false;
        QTest::newRow("Scout Team from the Event tab, replaced") << false << true << true;
        QTest::newRow("Scout Team on the shown page, replaced") << false << false << true;
    }
    void typedFormHandedANewTarget()
    {
        QFETCH(bool, pit);
        QFETCH(bool, fromEventTab);
        QFETCH(bool, discard);
        ScoutingWorld world;
        world.restored();
        world.showShell();
        world.drawerItem(QStringLiteral("Scouting"))->click();
        auto page = [&world] { return world.shell->findChild<ScoutingPage *>(); };
        QTRY_VERIFY(page() && page()->matchForm() && page()->pitForm());
        const auto teamText = [&] { return (pit ? page()->pitForm()->teamField() : page()->matchForm()->teamField())->text(); };
        PitInputs pitTyped;
        MatchInputs matchTyped;
        if (pit) {
            page()->showSubTab(ScoutingPage::pitTab);
            typeInto(page()->pitForm()->teamField(), QStringLiteral("7"));
            pitTyped = page()->pitForm()->editor()->inputs();
            pitTyped.notes = QStringLiteral("loose belt");
            pitTyped.programs.removeLast();
            page()->pitForm()->editor()->setInputs(pitTyped);
        } else {
            typeInto(page()->matchForm()->teamField(), QStringLiteral("9042"));
            typeInto(page()->matchForm()->matchField(), QStringLiteral("3"));
            matchTyped = page()->matchForm()->editor()->inputs();
            matchTyped.notes = QStringLiteral("slow intake");
            page()->matchForm()->editor()->setInputs(matchTyped);
        }
        if (fromEventTab) {
            world.drawerItem(QStringLiteral("Event"))->click();
            QTRY_VERIFY(!page());
        }
        const auto request = [&] {
            world.navigator().navigateToScoutingForm(QStringLiteral("254"),
                                                     pit ? std::nullopt : std::optional(QStringLiteral("12")), pit);
        };
        const auto answer = [&](bool yes) {
            QDialog *dialog = nullptr;
            QTRY_VERIFY(page() && (dialog = page()->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Discard changes?"));
            // Behind the question, the form it is about.
            QTRY_COMPARE(page()->currentSubTab(), int(pit ? ScoutingPage::pitTab : ScoutingPage::matchTab));
            dialog->findChild<QPushButton *>(yes ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel"))->click();
            QTRY_VERIFY(!page()->findChild<QDialog *>(QStringLiteral("confirmDialog")));
        };
        request();
        answer(discard);
        if (!discard) {
            QCOMPARE(teamText(), pit ? QStringLiteral("7") : QStringLiteral("9042"));
            if (pit)
                QCOMPARE(page()->pitForm()->editor()->inputs(), pitTyped);
            else
                QCOMPARE(page()->matchForm()->editor()->inputs(), matchTyped);
            QVERIFY(!world.navigator().pendingScoutTeamNumber());
            Q_EMIT world.controller->changed(); // a rebuild asks nothing
            QTest::qWait(20);
            QVERIFY(!page()->findChild<QDialog *>(QStringLiteral("confirmDialog")));
            request(); // asked for again: asked again
            answer(true);
        }
        QCOMPARE(teamText(), QStringLiteral("254"));
        if (pit)
            QCOMPARE(page()->pitForm()->editor()->inputs(), PitInputs());
        else
            QCOMPARE(page()->matchForm()->matchField()->text(), QStringLiteral("12"));
        QCOMPARE(world.navigator().pendingScoutTeamNumber(), std::optional(QStringLiteral("254")));
    }

    // Nothing to ask about: a target for the very numbers the form holds keeps it as it is, and so
    // does a target for the other form or none at all (the dashboard's "Scout"); a form holding
    // only what it was given makes way at once.
    void formsKeptWithoutAQuestion()
    {
        ScoutingWorld world;
        world.storeMatches({playedMatch(16, {1, 2, 3}, {9042, 5, 6})});
        world.serveDetails(16, QStringLiteral("blue"), QJsonObject{{"endGameTowerRobot1", "High"}});
        world.restored();
        auto *page = world.show(new ScoutingPage(world.scope()));
        typeInto(page->pitForm()->teamField(), QStringLiteral("254"));
        PitInputs pitTyped = page->pitForm()->editor()->inputs();
        pitTyped.notes = QStringLiteral("loose belt");
        page->pitForm()->editor()->setInputs(pitTyped);
        typeInto(page->matchForm()->teamField(), QStringLiteral("9042"));

        world.navigator().navigateToScoutingPit(QStringLiteral("254"));
        QTRY_COMPARE(page->currentSubTab(), int(ScoutingPage::pitTab));
        QCOMPARE(page->pitForm()->editor()->inputs(), pitTyped);
        QCOMPARE(page->matchForm()->teamField()->text(), QStringLiteral("9042")); // the other form's target
        world.navigator().navigateToScoutingForm();
        QCOMPARE(page->pitForm()->editor()->inputs(), pitTyped);
        QCOMPARE(page->matchForm()->teamField()->text(), QStringLiteral("9042"));
        QTest::qWait(20);
        QVERIFY(!page->findChild<QDialog *>(QStringLiteral("confirmDialog")));

        // Given, not typed: a pre-filled form, auto-filled values and all, is replaced at once.
        page->matchForm()->clear();
        world.navigator().navigateToScoutingForm(QStringLiteral("9042"), QStringLiteral("16"));
        QTRY_VERIFY(page->matchForm()->editor()->autoFilledMark());
        QCOMPARE(page->matchForm()->editor()->inputs().alliance, QStringLiteral("blue"));
        world.navigator().navigateToScoutingForm(QStringLiteral("148"), QStringLiteral("5"));
        QCOMPARE(page->matchForm()->teamField()->text(), QStringLiteral("148"));
        QVERIFY(!page->findChild<QDialog *>(QStringLiteral("confirmDialog")));
    }

    // A form auto-filled from event EV's match belongs to EV: with EV2 selected the same target
    // gives a fresh form that looks the match up in EV2 (whose matches are not loaded, and says
    // so); the EV form comes back, typed and auto-filled values and all, with EV.
    void aKeptFormBelongsToItsEvent()
    {
        ScoutingWorld world;
        world.storeMatches({playedMatch(16, {1, 2, 3}, {9042, 5, 6})});
        world.serveDetails(16, QStringLiteral("blue"), QJsonObject{{"endGameTowerRobot1", "High"}});
        world.restored();
        world.showShell();
        world.navigator().navigateToScoutingForm(QStringLiteral("9042"), QStringLiteral("16"));
        auto page = [&world] { return world.shell->findChild<ScoutingPage *>(); };
        QTRY_VERIFY(page() && page()->matchForm() && page()->matchForm()->editor()->autoFilledMark());
        MatchInputs typed = page()->matchForm()->editor()->inputs();
        QCOMPARE(typed.alliance, QStringLiteral("blue"));
        typed.notes = QStringLiteral("slow intake");
        page()->matchForm()->editor()->setInputs(typed);

        world.drawerItem(QStringLiteral("Event"))->click();
        QTRY_VERIFY(!page());
        runTask(world.controller->selectEvent(world.controller->sessionWork(), QStringLiteral("EV2")));
        QVERIFY(world.controller->eventMatches().isEmpty());
        world.drawerItem(QStringLiteral("Scouting"))->click();
        QTRY_VERIFY(page() && page()->matchForm());
        MatchScoutingForm *form = page()->matchForm();
        QCOMPARE(form->teamField()->text(), QStringLiteral("9042"));
        QCOMPARE(form->matchField()->text(), QStringLiteral("16"));
        QCOMPARE(form->editor()->inputs(), MatchInputs());
        QVERIFY(!form->editor()->autoFilledMark());
        QTRY_VERIFY(form->noMatchDataLabel()->isVisible());

        world.drawerItem(QStringLiteral("Event"))->click();
        QTRY_VERIFY(!page());
        runTask(world.controller->selectEvent(world.controller->sessionWork(), QStringLiteral("EV")));
        world.drawerItem(QStringLiteral("Scouting"))->click();
        QTRY_VERIFY(page() && page()->matchForm());
        form = page()->matchForm();
        QCOMPARE(form->editor()->inputs(), typed);
        QVERIFY(form->editor()->autoFilledMark());
        QVERIFY(!form->noMatchDataLabel()->isVisible());
        QTest::qWait(20);
        QCOMPARE(world.detailsRequests(), 1);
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
