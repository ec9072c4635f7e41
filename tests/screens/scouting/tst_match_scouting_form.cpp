// The match form: submitting a report and the official-score auto-fill.
#include "screens/scouting/match_scouting_form.h"
#include "scouting_world.h"
#include "text_field_lines.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/scouting_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace quorvel;
using namespace quorvel::test;

// Each test builds its own ScoutingWorld, so no stored report, scripted reply or request count
// carries over to the next. Saving and fetching finish after the click or key that starts them,
// which is why their results are polled with the QTRY macros, while plain compares follow once the
// awaited sign has been seen.
class TstMatchScoutingForm : public QObject {
    Q_OBJECT

    static MatchScoutingForm *openForm(ScoutingWorld &world, std::optional<QString> team = std::nullopt,
                                       std::optional<QString> match = std::nullopt, int *submitted = nullptr)
    {
        // The stored state has to be loaded before the form is built, since the form reads the
        // member, the event and the matches from the scope. `submitted` may be null; otherwise the
        // callback adds one to it, so the counter has to outlive the last submit.
        world.restored();
        return world.show(new MatchScoutingForm(world.scope(), QStringLiteral("team-1"), team, match, [submitted] {
            if (submitted)
                ++*submitted;
        }));
    }

private Q_SLOTS:
    // Both number fields are left empty, yet the message is about the permission: that check comes
    // before the one for missing numbers. Neither the local store nor the backend may see a
    // report.
    void withoutPermissionNothingIsStored()
    {
        ScoutingWorld world(kAllViews);
        MatchScoutingForm *form = openForm(world);
        form->submitButton()->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("No permission to submit reports"));
        QVERIFY(world.controller->scoutingReports().isEmpty());
        QCOMPARE(world.backend().countOf("POST", QStringLiteral("/api/reports/match")), 0);
    }

    // Only the team number is typed, so this covers the case of one number present and the other
    // missing; both are needed to submit.
    void missingNumbers()
    {
        ScoutingWorld world;
        MatchScoutingForm *form = openForm(world);
        QVERIFY(showsLinesWhole(form->editor()->notes(), 3));
        typeInto(form->teamField(), QStringLiteral("254"));
        form->submitButton()->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Enter team number and match number"));
        QVERIFY(world.controller->scoutingReports().isEmpty());
    }

    // Follows one report from the inputs through the local store to the backend, then checks that
    // the form is back at its defaults for the next one.
    void submitStoresSendsAndEmpties()
    {
        ScoutingWorld world;
        int submitted = 0;
        MatchScoutingForm *form = openForm(world, std::nullopt, std::nullopt, &submitted);
        // The spaces must be trimmed from the team number, while the match number is kept as
        // typed: "07" is stored as "07", not as 7.
        typeInto(form->teamField(), QStringLiteral(" 971 "));
        typeInto(form->matchField(), QStringLiteral("07"));
        form->editor()->blueChip()->click();
        // The label button of the upper control goes straight to level 3, whereas its icon button
        // moves one level at a time; keyboardOnlyReport gets level 1 from a single press of the
        // latter.
        form->editor()->towerLevel()->upper()->labelButton()->click();
        form->editor()->rating(0)->upper()->iconButton()->click();
        // Text that looks like markup has to reach the report unchanged, character for character.
        form->editor()->notes()->setPlainText(QStringLiteral("<b>fast</b>"));
        QVERIFY(saveScreenshot(world.window(), QStringLiteral("scouting"), QStringLiteral("match-form")));
        form->submitButton()->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Saved report for Team 971"));
        QCOMPARE(world.controller->scoutingReports().size(), 1);
        // Taken as a copy, so the checks below do not depend on the controller's list staying as
        // it is.
        const ScoutingReport r = world.controller->scoutingReports().first();
        QCOMPARE(r.teamNumber, QStringLiteral("971"));
        QCOMPARE(r.matchNumber, QStringLiteral("07"));
        QCOMPARE(r.alliance, QStringLiteral("blue"));
        QCOMPARE(r.teleopTowerLevel, 3);
        QCOMPARE(r.defenseRating, 3.5);
        QCOMPARE(r.notes, QStringLiteral("<b>fast</b>"));
        QCOMPARE(r.eventCode, std::optional<QString>(QStringLiteral("EV")));
        QCOMPARE(r.scoutName, std::optional<QString>(QStringLiteral("Ann Lee")));
        QCOMPARE(r.teamId, QStringLiteral("team-1"));
        // Polled on its own, because the message tells of the local save and the request may still
        // be on its way at that moment.
        QTRY_COMPARE(world.backend().countOf("POST", QStringLiteral("/api/reports/match")), 1);
        QCOMPARE(submitted, 1);
        QCOMPARE(form->teamField()->text(), QString());
        QCOMPARE(form->matchField()->text(), QString());
        QCOMPARE(form->editor()->inputs(), MatchInputs());
        // The form may stay busy for a while after it has been emptied; waiting here lets the
        // submit end before the world is destroyed.
        QTRY_VERIFY(!form->isSubmitting());
    }

    // A whole report by keyboard alone: Tab reaches every control the form has, in the order they
    // stand; Space and Enter work them; Enter on Submit submits.
    void keyboardOnlyReport()
    {
        installKeyboardFocus(*qApp);
        ScoutingWorld world;
        MatchScoutingForm *form = openForm(world);
        // Key focus needs an active window: without this QApplication::focusWidget() could be null
        // and the walk below would fail at its first step.
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        // The expected stops are gathered from the widget tree and not listed by hand, so a
        // control added to the form later is covered by itself. isVisibleTo() also counts controls
        // that are merely scrolled out of view, and a widget with a focus proxy is left out
        // because the proxy takes the focus in its place.
        QSet<QWidget *> reachable;
        for (QWidget *w : form->findChildren<QWidget *>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(form) && !w->focusProxy()
                && !w->isAncestorOf(form->teamField())) // the scrolling card around the inputs
                reachable.insert(w);

        MatchInputsEditor *editor = form->editor();
        form->teamField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->teamField(), QStringLiteral("254"));
        // The walk starts on the team field, so it counts as visited from the beginning; it is not
        // put into `order`, which holds only what Tab has reached.
        QSet<QWidget *> visited{form->teamField()};
        QList<QWidget *> order;
        // The bound of 200 steps ends the loop if Tab runs in a circle that never meets Submit;
        // Submit is then missing from `visited` and reported below.
        while (!form->submitButton()->hasFocus() && order.size() < 200) {
            QWidget *at = QApplication::focusWidget();
            QTest::keyClick(at, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            // Every Tab must move the focus and keep it inside the form. This also covers the
            // notes, where a text edit could take Tab as a character and hold the focus.
            QVERIFY(now && now != at && form->isAncestorOf(now));
            visited.insert(now);
            order.append(now);
            // Each control is worked at the moment the focus lands on it, so the report is filled
            // in during the same pass that records the order. Keys go to the focused widget only;
            // no mouse click is used.
            if (now == form->matchField())
                QTest::keyClicks(now, QStringLiteral("12"));
            else if (now == editor->blueChip() || now == editor->canClimb()->toggle())
                QTest::keyClick(now, Qt::Key_Space);
            else if (now == editor->towerLevel()->upper()->iconButton())
                QTest::keyClick(now, Qt::Key_Return);
            else if (now == editor->notes())
                QTest::keyClicks(now, QStringLiteral("quick"));
            else if (now == editor->autoFuel()->field())
                QTest::keyClicks(now, QStringLiteral("5"));
        }
        QStringList missed;
        // Class and object name are collected for the failure message, so that it names every
        // control left out and not just the first.
        for (QWidget *w : reachable - visited)
            missed.append(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName());
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char(' '))));
        // Each control comes after the one above or before it on its row.
        const auto at = [&order](QWidget *w) { return order.indexOf(w); };
        QVERIFY(at(editor->redChip()) < at(editor->blueChip()));
        QVERIFY(at(editor->autoFuel()->field()) < at(editor->autoFuel()->plusButton()));
        QVERIFY(at(editor->blueChip()) < at(editor->canClimb()->toggle()));
        QVERIFY(at(editor->canClimb()->toggle()) < at(editor->towerLevel()->upper()->iconButton()));
        QVERIFY(at(editor->notes()) < at(form->clearButton()));

        QTest::keyClick(form->submitButton(), Qt::Key_Return);
        QTRY_COMPARE(world.snackText(), QStringLiteral("Saved report for Team 254"));
        // The values belong to the keys pressed during the walk: Space on the blue chip and on the
        // climb toggle, Return once on the upper tower button, "5" in the fuel field. The climb
        // toggle is a yes or no in the editor and is stored as auto tower level 1.
        const ScoutingReport r = world.controller->scoutingReports().first();
        QCOMPARE(r.matchNumber, QStringLiteral("12"));
        QCOMPARE(r.alliance, QStringLiteral("blue"));
        QCOMPARE(r.autoFuelScored, 5);
        QCOMPARE(r.autoTowerLevel, 1);
        QCOMPARE(r.teleopTowerLevel, 1);
        QCOMPARE(r.notes, QStringLiteral("quick"));
    }

    // Submit by key in a short window: the emptied form goes back to its top, and the focus, which
    // Submit would hold out of view there, goes to the first field with the next report.
    void submitKeepsTheFocusInView()
    {
        installKeyboardFocus(*qApp);
        ScoutingWorld world;
        world.restored();
        // Shown directly and not through openForm(), which would use the default height of 900; at
        // 360 the form is taller than its window and has to scroll.
        auto *form = world.show(
            new MatchScoutingForm(world.scope(), QStringLiteral("team-1"), std::nullopt, std::nullopt, [] {}),
            QSize(480, 360));
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        typeInto(form->teamField(), QStringLiteral("254"));
        typeInto(form->matchField(), QStringLiteral("12"));
        auto *scroll = form->findChild<QScrollArea *>();
        // True only if the whole widget lies inside the viewport; one that is cut off at an edge
        // does not count.
        const auto inView = [scroll](QWidget *w) {
            return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint()), w->size()));
        };
        form->submitButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(inView(form->submitButton()));
        // Proves that Submit really stands below the first screenful. Without this the later check
        // for a scroll value of 0 could pass although nothing had moved.
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        QTest::keyClick(form->submitButton(), Qt::Key_Return);
        QTRY_COMPARE(world.snackText(), QStringLiteral("Saved report for Team 254"));
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), 0);
        // Asks the application for the focused widget and not the form, so a focus lost to nothing
        // or to a widget outside the form is noticed as well.
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now && form->isAncestorOf(now));
        QVERIFY2(inView(now), qPrintable(now->objectName()));
        QCOMPARE(now, form->teamField());
        // Typed without setting the focus first: the next report can be started straight after
        // Enter.
        QTest::keyClicks(now, QStringLiteral("971"));
        QCOMPARE(form->teamField()->text(), QStringLiteral("971"));
    }

    // A failed write must leave all inputs in place so that the member can try again. The callback
    // runs only after a successful save: `submitted` stays 0 after the first click and is 1 after
    // the second.
    void refusedSaveKeepsTheInputs()
    {
        ScoutingWorld world;
        int submitted = 0;
        MatchScoutingForm *form = openForm(world, QStringLiteral("254"), QStringLiteral("3"), &submitted);
        form->editor()->canClimb()->toggle()->click();
        world.prefs.failWrites = true;
        form->submitButton()->click();
        // Only the start is compared, since the rest of the text is the reason for the failure.
        QTRY_VERIFY(world.snackText().startsWith(QStringLiteral("Failed to save report: ")));
        QVERIFY(world.snackIsError());
        // The second click would have no effect on a disabled button, so its return is awaited
        // before the retry.
        QTRY_VERIFY(form->submitButton()->isEnabled());
        QCOMPARE(form->teamField()->text(), QStringLiteral("254"));
        QVERIFY(form->editor()->inputs().autoCanClimb);
        QCOMPARE(submitted, 0);
        world.prefs.failWrites = false;
        form->submitButton()->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Saved report for Team 254"));
        QCOMPARE(submitted, 1);
    }

    void autofillFromTheOfficialDetails()
    {
        // Two entries carry the number 18, and the first is unplayed and without team 1072. The
        // form has to pass over it and find 1072 on the blue side of the played one, which decides
        // both the alliance it sets and the path it asks for.
        ScoutingWorld world;
        world.storeMatches(
            {playedMatch(18, {1, 2, 3}, {4, 5, 6}, false), playedMatch(18, {11, 12, 13}, {1072, 15, 16})});
        // Team 1072 stands first in the blue list, so the fields ending in Robot1 are its own.
        // "LOW" and "Mid" are written in different cases on purpose: the levels are read without
        // regard to case, giving a climb in auto and teleop level 2.
        world.serveDetails(18, QStringLiteral("blue"),
                           QJsonObject{{"autoTowerRobot1", "LOW"},
                                       {"endGameTowerRobot1", "Mid"},
                                       {"hubScore", QJsonObject{{"autoPoints", 30}, {"teleopPoints", 90}}}});
        MatchScoutingForm *form = openForm(world);
        typeInto(form->teamField(), QStringLiteral("1072"));
        typeInto(form->matchField(), QStringLiteral("18"));
        QTRY_VERIFY(form->editor()->autoFilledMark());
        // The numbers are typed digit by digit, so the form passes through pairs such as 1072 and
        // match 1. None of these may cause a request; only the finished pair does.
        QCOMPARE(world.detailsRequests(), 1);
        QCOMPARE(world.backend().countOf("GET", ScoutingWorld::detailsPath(18, QStringLiteral("blue"))), 1);
        const MatchInputs inputs = form->editor()->inputs();
        QCOMPARE(inputs.alliance, QStringLiteral("blue"));
        QVERIFY(inputs.autoCanClimb);
        QCOMPARE(inputs.teleopTower, 2);
        QCOMPARE(inputs.autoFuel, 0); // alliance hub points are not one robot's fuel
        QCOMPARE(inputs.teleopFuel, 0);
        QVERIFY(form->editor()->blueChip()->isSelected());

        // Retyping the same pair asks nothing; a hand change of the tower drops the mark.
        typeInto(form->teamField(), QStringLiteral("1072"));
        // That a request does not come cannot be polled for, so the test gives an unwanted one
        // some time to show up before it counts.
        QTest::qWait(50);
        QCOMPARE(world.detailsRequests(), 1);
        // Changes the filled-in tower level as a member would; from then on the value is no longer
        // purely the official one.
        form->editor()->towerLevel()->lower()->iconButton()->click();
        QVERIFY(!form->editor()->autoFilledMark());
        // After Clear the same pair is fetched again.
        form->clear();
        typeInto(form->teamField(), QStringLiteral("1072"));
        typeInto(form->matchField(), QStringLiteral("18"));
        QTRY_COMPARE(world.detailsRequests(), 2);
    }

    // Started with an event selected and no matches stored: the start's sync loads them, and the
    // auto-fill works without a visit to the Event tab. While they cannot be loaded the form says
    // so, and fills in once they arrive.
    void autofillAfterAStartWithAnEventSelected_data()
    {
        // One row per course of the start: the matches arrive with the first sync, or that request
        // fails and a later sync brings them.
        QTest::addColumn<bool>("loadedAtStart");
        QTest::newRow("matches load at start") << true;
        QTest::newRow("matches come later") << false;
    }
    void autofillAfterAStartWithAnEventSelected()
    {
        QFETCH(bool, loadedAtStart);
        // Nothing is put into the stored matches here, so the form depends entirely on what the
        // sync loads from the backend.
        ScoutingWorld world;
        const QString matchesPath = QStringLiteral("/api/events/EV/matches");
        const ScriptedReply matches =
            ScriptedReply::json(200, QJsonObject{{"matches", QJsonArray{playedMatch(16, {9042, 2, 3}, {4, 5, 6}).toJson()}}});
        // The 503 makes only the matches fail. The details reply is scripted in both rows, so a
        // request that came too early would be answered and counted.
        world.backend().setReply("GET", matchesPath, loadedAtStart ? matches : ScriptedReply::json(503, QByteArray("{}")));
        world.serveDetails(16, QStringLiteral("red"), QJsonObject{{"endGameTowerRobot1", "High"}});
        // bootstrapped() is used in place of restored(), because the matches have to come from the
        // sync that runs at the start.
        AppController &c = world.bootstrapped();
        QCOMPARE(c.selectedEventCode(), std::optional<QString>("EV"));
        // In the first row this waits until the matches are there. In the second it holds at once,
        // as the list starts empty.
        QTRY_COMPARE(c.eventMatches().isEmpty(), !loadedAtStart);
        auto *form = world.show(new MatchScoutingForm(world.scope(), c.currentTeam()->id, std::nullopt, std::nullopt, {}));
        typeInto(form->teamField(), QStringLiteral("9042"));
        typeInto(form->matchField(), QStringLiteral("16"));
        if (!loadedAtStart) {
            QTRY_VERIFY(form->noMatchDataLabel()->isVisible());
            QCOMPARE(form->noMatchDataLabel()->text(), QStringLiteral("Match data is not available yet."));
            // Without the matches the form cannot know which alliance the team played for, so it
            // must not ask for details yet.
            QCOMPARE(world.detailsRequests(), 0);
            // The reply is exchanged before the sync is started again, so that this run gets the
            // matches. Nothing is typed afterwards: their arrival alone has to set off the
            // auto-fill.
            world.backend().setReply("GET", matchesPath, matches);
            runTask(c.syncRun().kick());
            world.waitForSyncRun();
        }
        QTRY_VERIFY(form->editor()->autoFilledMark());
        QCOMPARE(form->editor()->inputs().teleopTower, 3);
        QVERIFY(!form->noMatchDataLabel()->isVisible());
        // Holds for both rows: waiting for the matches must not lead to a second request for the
        // same pair.
        QCOMPARE(world.detailsRequests(), 1);
    }

    // Two cases in turn: a match without a result, for which nothing is asked, and a played match
    // whose details cannot be read, for which one request is made and its answer ignored.
    void autofillPassesOverWhatItCannotUse()
    {
        ScoutingWorld world;
        world.storeMatches({playedMatch(18, {1, 2, 3}, {1072, 5, 6}, false)});
        // The tower value is a number where the form expects a level name such as "LOW", so the
        // answer counts as unreadable.
        world.serveDetails(18, QStringLiteral("blue"), QJsonObject{{"autoTowerRobot1", 3}});
        MatchScoutingForm *form = openForm(world, QStringLiteral("1072"), QStringLiteral("18"));
        QTest::qWait(100);
        QCOMPARE(world.detailsRequests(), 0); // no played match 18
        // The same match, now with scores. The state is restored once more and a second form
        // opened, as the first one was built while the match was still unplayed.
        world.storeMatches({playedMatch(18, {1, 2, 3}, {1072, 5, 6})});
        world.restored();
        auto *second = world.show(new MatchScoutingForm(world.scope(), QStringLiteral("team-1"), QStringLiteral("1072"),
                                                        QStringLiteral("18"), {}));
        QTRY_COMPARE(world.detailsRequests(), 1); // both initial numbers: tried once after the first frame
        QTest::qWait(50);
        // Compared with a default MatchInputs as a whole, so the alliance must not be taken over
        // either when the rest of the details is of no use.
        QCOMPARE(second->editor()->inputs(), MatchInputs()); // unreadable details change nothing
        Q_UNUSED(form);
    }

    // However the first fetch ends, an edit made while it ran is followed by a fetch of the pair
    // now typed, and only that pair's answer is applied.
    void staleAutofillIsDropped_data()
    {
        // Each row is one way for the request for match 18 to end: with usable details, with an
        // error status, or with status 200 and no body to parse.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("answered") << 200 << QByteArray(R"({"endGameTowerRobot1": "high"})");
        QTest::newRow("server error") << 500 << QByteArray(R"({"detail": "boom"})");
        QTest::newRow("empty answer") << 200 << QByteArray();
    }
    void staleAutofillIsDropped()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScoutingWorld world;
        // Team 1072 plays red in match 18 and blue in match 19, so the alliance as well as the
        // tower level shows which answer was applied.
        world.storeMatches({playedMatch(18, {1072, 2, 3}, {4, 5, 6}), playedMatch(19, {7, 8, 9}, {1072, 10, 11})});
        ScriptedReply first = ScriptedReply::json(status, body);
        // Long enough for the match number to be changed while this request is still running.
        first.delay = std::chrono::milliseconds(300);
        world.backend().setReply("GET", ScoutingWorld::detailsPath(18, QStringLiteral("red")), first);
        world.serveDetails(19, QStringLiteral("blue"), QJsonObject{{"endGameTowerRobot1", "low"}});
        MatchScoutingForm *form = openForm(world);
        typeInto(form->teamField(), QStringLiteral("1072"));
        typeInto(form->matchField(), QStringLiteral("18"));
        // The edit must fall into the running fetch. Typed any earlier, 19 could replace 18 before
        // anything was asked, and the request count of 2 would not be reached.
        QTRY_VERIFY(form->isAutofillRunning());
        typeInto(form->matchField(), QStringLiteral("19"));
        QTRY_COMPARE(world.detailsRequests(), 2);
        QTRY_VERIFY(form->editor()->autoFilledMark());
        // In the "answered" row the dropped reply says "high", which would give level 3 on the red
        // side; blue and level 1 can only come from match 19.
        QCOMPARE(form->editor()->inputs().alliance, QStringLiteral("blue"));
        QCOMPARE(form->editor()->inputs().teleopTower, 1); // match 19's answer, not 18's
    }
};

// Supplies main() with the application object, which has to exist before a ScoutingWorld is built,
// as its constructor applies the theme to qApp.
QTEST_MAIN(TstMatchScoutingForm)
#include "tst_match_scouting_form.moc"
