// The Predict tab: slots and the picker, the run and its record, the history sheet and the
// tuning sheet.
#include "analytics_tab_world.h"
#include "keyboard_walk.h"
#include "core/app_controller.h"
#include "memory_preferences_store.h"
#include "screens/analytics/prediction_sheets.h"
#include "screens/analytics/predictions_tab.h"
#include "screens/analytics/tuning_sheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The tests pick teams by position in this list and expect the picker to list them in the same
// order, so moving or inserting a number changes what they check. "25", "254" and "1257" share
// digits on purpose of the search for "25", which finds exactly those three.
AnalyticsInputs eightTeams()
{
    AnalyticsInputs in;
    in.ownTeamNumber = QStringLiteral("9999");
    const QStringList numbers{"9999", "25", "254", "1257", "118", "971", "999", "7"};
    // Odd positions get "defense", so 25, 1257, 971 and 7 are the ones a search by that role must
    // find. The position also varies the figures: 25 at index 1 gets i % 4 = 1, which agrees with
    // the "actual: L1" that tuning() reads for it.
    for (qsizetype i = 0; i < numbers.size(); ++i)
        in.stats.append(statsOf(numbers[i], i % 2 ? "defense" : "Offense", 3, 3, i % 4, 20 + i, 60 - i));
    in.stats[6].matchCount = 0; // "999" is pit only
    // A count of one pins the picker's wording, which stays plural: "1 matches".
    in.stats[7].matchCount = 1;
    return in;
}

// Red takes entries 0 to 2 and blue 3 to 5, so i = 2 puts 254 in red 3 and 971 in blue 3. The
// input needs at least six teams; 999 and 7 stay out of the slots.
void fill(PredictionsTab *tab, const AnalyticsInputs &in)
{
    for (int i = 0; i < 3; ++i) {
        tab->setSlot(true, i, in.stats[i]);
        tab->setSlot(false, i, in.stats[i + 3]);
    }
}

// The slots in the order they show: red 1 to 3, then blue 1 to 3.
QList<TeamSlot *> slotsShown(PredictionsTab *tab)
{
    QList<TeamSlot *> list;
    // isVisibleTo() asks whether the slot would show if the tab did, so the answer does not depend
    // on the window being on screen.
    for (TeamSlot *slot : tab->findChildren<TeamSlot *>())
        if (slot->isVisibleTo(tab))
            list.append(slot);
    // findChildren() follows the object tree, not the screen, hence the sort. mapTo() brings every
    // slot into the tab's coordinates, since a bare y() is relative to the slot's own parent. Only
    // the height is compared, so the order holds while the slots stand one below the other.
    std::sort(list.begin(), list.end(), [tab](TeamSlot *a, TeamSlot *b) {
        return a->mapTo(tab, QPoint()).y() < b->mapTo(tab, QPoint()).y();
    });
    return list;
}

// An empty result stands for a hidden label, which is how a test checks that the count is gone
// once six slots are filled. The label itself must exist in the tab, shown or not.
QString toGo(PredictionsTab *tab)
{
    QLabel *l = tab->findChild<QLabel *>("teamsToGo");
    return l->isVisibleTo(tab) ? l->text() : QString();
}

} // namespace

// Every test builds its own AnalyticsTabWorld and tab, so slots, tuning and saved predictions set
// in one are not relied on in another.
class TstPredictionsTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Follows one tab from six empty slots to a full line-up and back to one empty slot. The later
    // steps build on the pick of 254 made through the sheet, so their order matters.
    void barAndPicker()
    {
        AnalyticsTabWorld world;
        const AnalyticsInputs in = eightTeams();
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, in);
        QCOMPARE(toGo(tab), "6 more teams to go");
        QVERIFY(!tab->findChild<QPushButton *>("runPrediction")->isVisibleTo(tab));
        QVERIFY(!tab->findChild<QToolButton *>("historyButton")->isVisibleTo(tab));

        // A tap on the first red slot opens the picker; "25" finds 25, 254 and 1257.
        QTest::mouseClick(tab->findChildren<TeamSlot *>().first(), Qt::LeftButton);
        BottomSheet *sheet = world.openSheet();
        auto *picker = sheet->findChild<PredTeamPickerSheet *>();
        // No slot is filled yet, so nothing is held back from the list.
        QCOMPARE(picker->listedNumbers().size(), 8);
        typeInto(picker->searchField(), "25");
        QCOMPARE(picker->listedNumbers(), QStringList({"25", "254", "1257"}));
        typeInto(picker->searchField(), "DEFENSE"); // roles in any case
        QCOMPARE(picker->listedNumbers(), QStringList({"25", "1257", "971", "7"}));
        picker->searchField()->clear();
        // The subtitles are read from the labels and not from listedNumbers(), so pending events
        // run first.
        QCoreApplication::processEvents();
        QStringList subtitles = labelsIn(picker, "pickerSubtitle");
        QCOMPARE(subtitles.size(), 8);
        // With the search cleared the list is back in input order, so rows 6 and 7 are teams 999
        // and 7, the two whose match counts eightTeams() changed.
        QVERIFY(subtitles[6].endsWith(" · pit only"));
        QVERIFY(subtitles[7].endsWith(" · 1 matches"));
        for (QWidget *line : picker->findChildren<QWidget *>("pickerLine"))
            if (line->property("teamNumber") == "254")
                QTest::mouseClick(line, Qt::LeftButton);
        QTRY_VERIFY(!world.openSheet());
        // The first TeamSlot found was the one clicked, and it is red 1. An empty slot tests as
        // false here, as the last check of this test uses.
        QCOMPARE(tab->redSlots()[0]->teamNumber, "254");
        QCOMPARE(toGo(tab), "5 more teams to go");

        // Another slot's team is never offered; the slot's own is.
        for (const TeamStats &t : tab->offeredFor(false, 0))
            QVERIFY(t.teamNumber != "254");
        // The slot's own team does not move to the front: red 1 holds 254, yet its offer still
        // begins with 9999.
        QCOMPARE(tab->offeredFor(true, 0).first().teamNumber, "9999");
        bool offered = false;
        for (const TeamStats &t : tab->offeredFor(true, 0))
            offered = offered || t.teamNumber == "254";
        QVERIFY(offered);

        // setSlot() does not go through the picker's filter. Red 2 and 3 get 1257 and 118, then
        // blue 1 and 2 get 25 and 254, although 254 is in red 1 too. The count goes by filled
        // slots and not by different teams: 3 + 2 = 5, so one is to go, in the singular.
        for (int i = 0; i < 2; ++i)
            tab->setSlot(true, i + 1, in.stats[i + 3]);
        tab->setSlot(false, 0, in.stats[1]);
        tab->setSlot(false, 1, in.stats[2]);
        QCOMPARE(toGo(tab), "1 more team to go");
        tab->setSlot(false, 2, in.stats[7]);
        QVERIFY(tab->findChild<QPushButton *>("runPrediction")->isVisibleTo(tab));
        // The count and the run button take turns: with the sixth slot filled the label is hidden,
        // which toGo() gives as an empty string.
        QCOMPARE(toGo(tab), QString());

        // The close mark empties a slot.
        QTest::mouseClick(tab->findChildren<TeamSlot *>().first()->findChild<QToolButton *>("clearSlot"),
                          Qt::LeftButton);
        QTRY_VERIFY(!tab->redSlots()[0]);
    }

    // The picker opened on a filled slot and closed, again and again, leaves the team's number as
    // it was: its text is held as often as before, never let go once too often (which freed it
    // while the Teams tab's cards still showed it).
    void pickerOnAFilledSlotKeepsItsTeam()
    {
        AnalyticsTabWorld world;
        const AnalyticsInputs in = eightTeams();
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, in);
        tab->setSlot(true, 0, in.stats[2]);
        // This copy shares its text with the slot's team and is itself one of the holders. It
        // lives to the end of the test, so it counts the same in both readings.
        QString number = tab->redSlots()[0]->teamNumber;
        // Reads the reference count that Qt keeps with a shared string's data. The capture by
        // reference matters, as a captured copy would raise the count. The text must be on the
        // heap: a QStringLiteral has no counted block, and d_ptr() would be null. eightTeams()
        // builds its numbers from plain character literals, which do allocate one.
        const auto holders = [&number] { return number.data_ptr().d_ptr()->ref_.loadRelaxed(); };
        const int before = holders();
        // Three rounds let a small error add up: one holder too few per round would leave the
        // count three below the first reading.
        for (int round = 0; round < 3; ++round) {
            QTest::mouseClick(slotsShown(tab).first(), Qt::LeftButton);
            BottomSheet *sheet = world.openSheet();
            QVERIFY(sheet);
            QCOMPARE(sheet->findChild<PredTeamPickerSheet *>()->listedNumbers().size(), 8);
            sheet->dismiss();
            // The sheet must be gone before the next round, or openSheet() could return the old
            // one.
            QTRY_VERIFY(!world.openSheet());
        }
        // Widgets given to deleteLater() keep their copies of the number until the deletion runs.
        // Asking for DeferredDelete events by type runs them now, so that leftover copies are not
        // counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Equality checks both directions: a higher count means a copy was kept, a lower one that
        // the text was released too often.
        QCOMPARE(holders(), before);
        QCOMPARE(tab->redSlots()[0]->teamNumber, QStringLiteral("254"));
    }

    // Opened by key on a filled slot, the picker starts on the team in it, with its ring; Tab
    // from the search also goes to that team, not to the first one listed. Enter there keeps it.
    void pickerOnAFilledSlotOpensOnItsTeam()
    {
        installKeyboardFocus(*qApp);
        AnalyticsTabWorld world;
        const AnalyticsInputs in = eightTeams();
        auto *tab = world.showTabBetweenControls<PredictionsTab>(&makePredictionsTab, in);
        world.window()->activateWindow();
        // QApplication::focusWidget() gives null while no window of the application is active, so
        // the key steps below must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        const auto focused = [] { return QApplication::focusWidget(); };
        tab->setSlot(true, 0, in.stats[2]); // 254, third of the eight listed
        TeamSlot *slot = slotsShown(tab).first();
        slot->setFocus(Qt::TabFocusReason);
        QTest::keyClick(slot, Qt::Key_Return);
        PredTeamPickerSheet *picker = nullptr;
        // The sheet may not be there in the first polls; the && tests that before findChild() is
        // called on it, and the assignment is tried again with each poll.
        QTRY_VERIFY(world.openSheet() && (picker = world.openSheet()->findChild<PredTeamPickerSheet *>()));
        // A filled slot starts on its team's line, whereas byKeysOnly() finds the focus in the
        // search when the slot is empty.
        QTRY_COMPARE(focused()->property("teamNumber").toString(), QStringLiteral("254"));
        QCOMPARE(focusRingTarget(), focused());
        // Puts the focus back in the search so that Tab is tried from there; 254 must be reached
        // past 9999 and 25, which are listed before it.
        picker->searchField()->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(picker->searchField(), Qt::Key_Tab);
        QCOMPARE(focused()->property("teamNumber").toString(), QStringLiteral("254"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY(!world.openSheet());
        QCOMPARE(tab->redSlots()[0]->teamNumber, QStringLiteral("254"));
    }

    // A whole prediction by keys only. The six slots are stops in the order shown, each with its
    // ring. Enter on a slot opens the picker with the focus in its search, where Enter takes the
    // first team listed; or Tab reaches the lines, Down moves and Space takes one. The focus comes
    // back to the filled slot, whose close mark is the next stop, then the next slot. With six in,
    // "Run Prediction" follows and Enter runs it; Enter on a close mark empties its slot and
    // leaves the focus on it.
    void byKeysOnly()
    {
        installKeyboardFocus(*qApp);
        AnalyticsTabWorld world;
        const AnalyticsInputs in = eightTeams();
        auto *tab = world.showTabBetweenControls<PredictionsTab>(&makePredictionsTab, in);
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        const auto focused = [] { return QApplication::focusWidget(); };

        QList<TeamSlot *> shown = slotsShown(tab);
        QCOMPARE(shown.size(), 6);
        const TabWalk walk = walkTabs(shown.first(), tab);
        // The walk starts on the first slot, so its first five stops are slots two to six. Empty
        // slots have no close mark to stop at, which is why they follow one another directly here.
        QCOMPARE(walk.stops.mid(0, 5), (QList<QWidget *>(shown.cbegin() + 1, shown.cend())));
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QVERIFY2(outOfReadingOrder(walk.stops).isEmpty(), qPrintable(outOfReadingOrder(walk.stops)));

        shown.first()->setFocus(Qt::TabFocusReason);
        QStringList chosen;
        // Each round ends with the focus on the next slot, so the following Enter needs no
        // setFocus(). The first round takes 25 through the search; the others take the second team
        // listed, always stepping over 9999. That gives 254 and 1257 for red, then 118, 971 and
        // 999 for blue.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(focused(), Qt::Key_Return);
            PredTeamPickerSheet *picker = nullptr;
            QTRY_VERIFY(world.openSheet() && (picker = world.openSheet()->findChild<PredTeamPickerSheet *>()));
            QTRY_COMPARE(focused(), picker->searchField());
            if (i == 0) {
                QTest::keyClicks(focused(), QStringLiteral("25"));
                chosen.append(picker->listedNumbers().first());
                QTest::keyClick(focused(), Qt::Key_Return);
            } else {
                chosen.append(picker->listedNumbers().at(1));
                // Tab goes to the first line and Down to the second, which is why at(1) was noted
                // as the choice.
                QTest::keyClick(focused(), Qt::Key_Tab);
                QTest::keyClick(focused(), Qt::Key_Down);
                QCOMPARE(focused()->property("teamNumber").toString(), chosen.last());
                QCOMPARE(focusRingTarget(), focused());
                QTest::keyClick(focused(), Qt::Key_Space);
            }
            QTRY_VERIFY(!world.openSheet());
            // The slots are looked up again after each pick instead of trusting pointers from
            // before it.
            shown = slotsShown(tab);
            QTRY_COMPARE(focused(), shown.at(i));
            // Rounds 0 to 2 are red and 3 to 5 blue, so i = 4 checks blueSlots()[1].
            QCOMPARE((i < 3 ? tab->redSlots()[i] : tab->blueSlots()[i - 3])->teamNumber, chosen.last());
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused()->objectName(), QStringLiteral("clearSlot"));
            QVERIFY(shown.at(i)->isAncestorOf(focused()));
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        QCOMPARE(chosen.size(), 6);
        // The last Tab of the sixth round had no slot left to go to and lands on the run button,
        // which shows now that all six are filled.
        QCOMPARE(focused(), tab->findChild<QPushButton *>("runPrediction"));
        QCOMPARE(focusRingTarget(), focused());
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY(world.openSheet() && world.openSheet()->findChild<PredictionResultSheet *>());
        QCOMPARE(world.controller->savedPredictions().size(), 1);
        // mid(3) is the blue half of the choice: 118, 971 and 999, in slot order.
        QCOMPARE(world.controller->savedPredictions()[0].blueTeamNumbers, chosen.mid(3));
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_VERIFY(!world.openSheet());

        // Closing the result has to return the focus to the run button; one step back from there
        // is the close mark of the sixth slot.
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused()->objectName(), QStringLiteral("clearSlot"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY(!tab->blueSlots()[2]);
        QCOMPARE(focused(), slotsShown(tab).last());
        QCOMPARE(toGo(tab), "1 more team to go");
    }

    // Checks the saved record in the controller's list and in the preferences store, then the
    // order after a second run.
    void runSavesOneRecordFirst()
    {
        AnalyticsTabWorld world;
        const AnalyticsInputs in = eightTeams();
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, in);
        fill(tab, in);
        QTest::mouseClick(tab->findChild<QPushButton *>("runPrediction"), Qt::LeftButton);
        // Read straight after the click without polling, so the record has to be in the list by
        // the time the click returns. This is a copy and still holds the first record after the
        // second run.
        const QList<SavedPrediction> saved = world.controller->savedPredictions();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].redTeamNumbers, QStringList({"9999", "25", "254"}));
        QCOMPARE(saved[0].blueTeamNumbers, QStringList({"1257", "118", "971"}));
        // The expected figures come from running the same calculation on the same six teams. A
        // change to the formula therefore passes here; what is checked is that the tab hands over
        // the right teams in the right order and saves the result unaltered.
        const PredictionRun expected = runPrediction({in.stats[0], in.stats[1], in.stats[2]},
                                                     {in.stats[3], in.stats[4], in.stats[5]}, {});
        QCOMPARE(saved[0].redTotal, expected.prediction.redTotal());
        QCOMPARE(saved[0].blueTotal, expected.prediction.blueTotal());
        QCOMPARE(saved[0].redWinProb, expected.prediction.redWinProb());
        // Stored as the list's first entry.
        const QJsonArray stored = QJsonDocument::fromJson(world.prefs.getText("savedPredictions").value_or(QByteArray())).array();
        QCOMPARE(stored.first().toObject().value("id").toString(), saved[0].id);

        BottomSheet *sheet = world.openSheet();
        QVERIFY(sheet && sheet->findChild<PredictionResultSheet *>());
        QCOMPARE(sheet->options().initialSize, std::optional<double>(0.8));
        QTRY_VERIFY(tab->findChild<QToolButton *>("historyButton")->isVisibleTo(tab));
        sheet->dismiss();
        QTRY_VERIFY(!world.openSheet());

        // A second run saves one more record, first.
        QTest::mouseClick(tab->findChild<QPushButton *>("runPrediction"), Qt::LeftButton);
        QCOMPARE(world.controller->savedPredictions().size(), 2);
        // The new record goes in front and needs an id of its own, because deleting from the
        // history goes by id.
        QVERIFY(world.controller->savedPredictions()[0].id != saved[0].id);
    }

    // The result sheet must not depend on the save: a refused write gives an error message with
    // the store's reason, and the sheet opens all the same.
    void refusedSaveStillShowsResult()
    {
        AnalyticsTabWorld world;
        const AnalyticsInputs in = eightTeams();
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, in);
        fill(tab, in);
        // Set after the tab is built and filled, so that the save is what meets the refusal.
        world.prefs.failWrites = true;
        QTest::mouseClick(tab->findChild<QPushButton *>("runPrediction"), Qt::LeftButton);
        QVERIFY(world.snackText().startsWith("Failed to save prediction: "));
        QVERIFY(world.snackText().contains("write refused by test"));
        QVERIFY(world.snackIsError());
        QVERIFY(world.openSheet() && world.openSheet()->findChild<PredictionResultSheet *>());
    }

    // Saves four records, of which the history sheet lists three, and checks what a swipe and
    // "clear all" do to the listed and the unlisted ones.
    void historySwipeDeletesOnlyThatId()
    {
        AnalyticsTabWorld world;
        TestClock &clock = *world.clock;
        // Each save goes to the front of the list, so with the old one saved last the order is
        // old, 3, 2, 1. The sheet leaves out "old", which makes rows[1] the record with id 2.
        for (const char *id : {"1", "2", "3"}) {
            SavedPrediction p;
            p.id = id;
            p.timestamp = clock.now().addSecs(-60);
            p.redTeamNumbers = QStringList{"1", "2", "3"};
            p.blueTeamNumbers = QStringList{"4", "5", "6"};
            p.redTotal = 63.2;
            p.blueTotal = 48.9;
            world.controller->saveLocalPrediction(world.controller->sessionWork(), p);
        }
        SavedPrediction old;
        old.id = "old";
        old.timestamp = clock.now().addSecs(-1800);
        world.controller->saveLocalPrediction(world.controller->sessionWork(), old);
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, eightTeams());
        QTest::mouseClick(tab->findChild<QToolButton *>("historyButton"), Qt::LeftButton);
        BottomSheet *sheet = world.openSheet();
        QCOMPARE(sheet->options().initialSize, std::optional<double>(0.5));
        QList<RecentPredictionRow *> rows = sheet->findChildren<RecentPredictionRow *>();
        QCOMPARE(rows.size(), 3); // the one saved 1800 s ago is not listed
        // The totals are rounded to whole points, red first: 63.2 gives 63 and 48.9 gives 49, with
        // an en dash between them.
        QCOMPARE(labelsIn(rows[0], "recentResult"), QStringList{QString("63") + QChar(0x2013) + "49"});

        // Drags a row by dx pixels from a point 10 pixels inside its right edge. In a row 400
        // wide, dx = -300 goes from x = 390 to x = 90.
        auto drag = [](QWidget *row, int dx) {
            const QPoint start(row->width() - 10, row->height() / 2);
            QTest::mousePress(row, Qt::LeftButton, {}, start);
            // The move is built by hand so that it carries the left button as held down, and sent
            // directly to the row so that it arrives even where the point lies beyond the row's
            // edge.
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)), row->mapToGlobal(QPointF(start + QPoint(dx, 0))),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(row, &move);
            QTest::mouseRelease(row, Qt::LeftButton, {}, start + QPoint(dx, 0));
        };
        drag(rows[1], rows[1]->width() / 2); // start to end: nothing
        QCOMPARE(world.controller->savedPredictions().size(), 4);
        // Three quarters of the width towards the start, far enough to count as a delete.
        drag(rows[1], -rows[1]->width() * 3 / 4);
        QStringList left;
        for (const SavedPrediction &p : world.controller->savedPredictions())
            left.append(p.id);
        // "old" is still there: a record too old for the sheet stays saved, and a delete must not
        // drop it along the way.
        QCOMPARE(left, QStringList({"old", "3", "1"}));
        QVERIFY(!rows[1]->isVisibleTo(sheet));

        QTest::mouseClick(sheet->findChild<QPushButton *>("clearAllPredictions"), Qt::LeftButton);
        QTRY_VERIFY(!world.openSheet());
        // Unlike the swipe, this empties the whole list, including "old", which the sheet never
        // showed. With nothing saved the history button goes as well.
        QVERIFY(world.controller->savedPredictions().isEmpty());
        QTRY_VERIFY(!tab->findChild<QToolButton *>("historyButton")->isVisibleTo(tab));
    }

    // Sets and clears overrides through the sheet's controls and reads them back from the tab. A
    // team has an entry in overrides() only while at least one of its fields is set.
    void tuning()
    {
        AnalyticsTabWorld world;
        AnalyticsInputs in = eightTeams();
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, in);
        // Serves as a witness for "Reset all" at the end: the sheet does not list team 7, so its
        // entry must survive.
        tab->applyTuning("7", TeamOverride{12.0, {}, {}, {}, {}}); // a team in no slot
        tab->setSlot(true, 0, in.stats[1]);
        tab->setSlot(false, 0, in.stats[2]);
        QToolButton *tune = tab->findChild<QToolButton *>("tuneButton");
        QTest::mouseClick(tune, Qt::LeftButton);
        auto *sheet = world.openSheet()->findChild<TuningSheet *>();
        QCOMPARE(world.openSheet()->options().initialSize, std::optional<double>(0.72));
        // One section for each filled slot, red before blue: 25, then 254. An override alone does
        // not bring team 7 into the sheet.
        QList<QWidget *> sections = sheet->findChildren<QWidget *>("tuningSection");
        QCOMPARE(sections.size(), 2);
        QWidget *first = sections[0];
        QCOMPARE(first->property("teamNumber").toString(), "25");

        // Finds a chip by its label within one section, since both sections carry the same labels.
        // The cast on the null gives both returns one type, which the lambda's deduced return type
        // needs.
        auto chip = [](QWidget *section, const QString &label) {
            for (QPushButton *b : section->findChildren<QPushButton *>("tuneChip"))
                if (b->property("label").toString() == label)
                    return b;
            return static_cast<QPushButton *>(nullptr);
        };
        QTest::mouseClick(chip(first, "None"), Qt::LeftButton);
        // "None" is a set value of 0, not an unset field: it overrides the team's actual L1.
        QCOMPARE(tab->overrides().value("25").climbLevel, std::optional<qint64>(0));
        QVERIFY(tune->property("highlighted").toBool());
        QCOMPARE(labelsIn(first, "climbHint"), QStringList{"override"});
        // A second click on the chosen chip unsets the field. It was the only one set, so the
        // whole entry goes and the hint shows the actual level again.
        QTest::mouseClick(chip(first, "None"), Qt::LeftButton);
        QVERIFY(!tab->overrides().contains("25"));
        QCOMPARE(labelsIn(first, "climbHint"), QStringList{"actual: L1"});

        // A slider sets its field; its reset icon, the last set field, drops the team's entry.
        QSlider *teleop = nullptr;
        for (QSlider *s : first->findChildren<QSlider *>("tuneSlider"))
            if (s->property("label") == "Teleop scoring")
                teleop = s;
        // Moving the slider from code stands in for a drag; the override has to follow the
        // slider's value change.
        teleop->setValue(90);
        QCOMPARE(tab->overrides().value("25").teleopFuel, std::optional<double>(90));
        QVERIFY(labelsIn(first, "sliderValue").contains("90.0"));
        QToolButton *reset = nullptr;
        // The section has several reset icons, shown just for fields that are set. Teleop is the
        // only one set at this point, so the visible icon is its own.
        for (QToolButton *b : first->findChildren<QToolButton *>("resetField"))
            if (b->isVisibleTo(first))
                reset = b;
        QTest::mouseClick(reset, Qt::LeftButton);
        QVERIFY(!tab->overrides().contains("25"));

        // "Reset all" clears the listed teams only.
        QTest::mouseClick(chip(sections[1], "L3"), Qt::LeftButton);
        QVERIFY(tab->overrides().contains("254"));
        QTest::mouseClick(sheet->findChild<QPushButton *>("resetAll"), Qt::LeftButton);
        QVERIFY(!tab->overrides().contains("254"));
        QVERIFY(tab->overrides().contains("7"));
        // The button stays highlighted because team 7 still has an entry, even though no team in
        // the sheet is tuned any more.
        QVERIFY(tune->property("highlighted").toBool());
    }

    // With six empty slots the sheet still opens and shows a hint in place of the sections.
    void noTeamsToTune()
    {
        AnalyticsTabWorld world;
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, eightTeams());
        QTest::mouseClick(tab->findChild<QToolButton *>("tuneButton"), Qt::LeftButton);
        QCOMPARE(labelsIn(world.openSheet(), "noTeamsToTune"), QStringList{"Add teams to tune"});
    }

    // Takes pictures for looking at and compares nothing. The steps share one tab, so each picture
    // depends on those before it.
    void pictures()
    {
        QUORVEL_PICTURES_ON_DEMAND();
        AnalyticsTabWorld world;
        const AnalyticsInputs in = eightTeams();
        auto *tab = world.showTab<PredictionsTab>(&makePredictionsTab, in);
        tab->setSlot(true, 0, in.stats[0]);
        // A team seen only in the pits, in the middle blue slot, shows a line-up with gaps. fill()
        // then replaces it with 118.
        tab->setSlot(false, 1, in.stats[6]);
        saveScreenshot(world.window(), "analytics", "predict_tab_partial");
        fill(tab, in);
        saveScreenshot(world.window(), "analytics", "predict_tab_full");
        QTest::mouseClick(tab->findChildren<TeamSlot *>().first(), Qt::LeftButton);
        // Gives the sheet time to come to rest before the picture; the same wait after dismiss()
        // lets it leave before the next click.
        QTest::qWait(400);
        saveScreenshot(world.window(), "analytics", "predict_picker");
        world.openSheet()->dismiss();
        QTest::qWait(400);
        QTest::mouseClick(tab->findChild<QPushButton *>("runPrediction"), Qt::LeftButton);
        QTest::qWait(400);
        saveScreenshot(world.window(), "analytics", "predict_result");
        world.openSheet()->dismiss();
        QTest::qWait(400);
        QTest::mouseClick(tab->findChild<QToolButton *>("tuneButton"), Qt::LeftButton);
        QTest::qWait(400);
        saveScreenshot(world.window(), "analytics", "predict_tuning");
        world.openSheet()->dismiss();
        QTest::qWait(400);
        // Works only after the run above, as the history button is hidden until a prediction has
        // been saved.
        QTest::mouseClick(tab->findChild<QToolButton *>("historyButton"), Qt::LeftButton);
        QTest::qWait(400);
        saveScreenshot(world.window(), "analytics", "predict_history");
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the slots in the order they
// are declared. The .moc include after it is required because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TstPredictionsTab)
#include "tst_predictions_tab.moc"
