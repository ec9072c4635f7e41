// The scouting inputs: number field, counters, switch, broken parts, the program card and the
// trait pieces. Each reports values; none changes its own value.
#include "models/robot_trait_templates.h"
#include "test_clock.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/bound_step.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/auto_program_card.h"
#include "widgets/scouting/broken_parts_list.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/report_pieces.h"
#include "widgets/scouting/scouting_controls.h"
#include "widgets/scouting/traits_widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QVBoxLayout>
#include <limits>

using namespace quorvel;

// Drives the scouting inputs through their own buttons, chips and fields and compares what they
// report with what they go on showing. Single controls are built bare with a QSignalSpy in the
// owner's place, so a reported value goes nowhere unless the test hands it back through a setter.
// The match and pit editors are different: they take up the values of their controls, and their
// inputs can be compared before and after a key press. Tests on focus or geometry first wait for
// their window, since neither is dependable before it is up.
class TstScoutingControls : public QObject {
    Q_OBJECT

    static QList<qint64> reported(const QSignalSpy &spy)
    {
        // Reads the first argument of each emission and keeps the order, because the typing cases
        // compare whole sequences such as {1, 12} and not just the last value.
        QList<qint64> values;
        for (const auto &args : spy)
            values.append(args.at(0).toLongLong());
        return values;
    }

private Q_SLOTS:
    // QTest calls this once before the first test function, so all the tests here run under the
    // same light theme.
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    void keypadInput()
    {
        // No value is set, so the control starts at 0. Minus is disabled because a count does not
        // go below that, and one click on plus reports 1.
        KeypadInput input(QStringLiteral("Fuel Scored"));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QSignalSpy spy(&input, &KeypadInput::changed);
        QVERIFY(!input.minusButton()->isEnabled());
        input.plusButton()->click();
        QCOMPARE(reported(spy), QList<qint64>{1});

        struct Case {
            const char *typed;
            QList<qint64> values;
        };
        // Reports come per key stroke: "12" gives 1 and then 12. For " 7 " the leading space
        // reports nothing, the digit reports 7 and the trailing space reports 7 again, because the
        // spaces around a number do not count. "-3" reports nothing, not even for its 3, since the
        // text as a whole is no valid count.
        for (const Case &c : {Case{"12", {1, 12}}, Case{" 7 ", {7, 7}}, Case{"-3", {}}, Case{"ab", {}}}) {
            // Emptied before the field is cleared, so the comparison also shows that clearing the
            // field from code reports nothing.
            spy.clear();
            input.field()->setFocus();
            input.field()->clear();
            QTest::keyClicks(input.field(), QString::fromLatin1(c.typed));
            QCOMPARE(reported(spy), c.values);
        }
        // The typed text stays while the field has the focus; a new value shows once it has not.
        QCOMPARE(input.field()->text(), QStringLiteral("ab"));
        input.setValue(5);
        QCOMPARE(input.field()->text(), QStringLiteral("ab"));
        input.field()->clearFocus();
        // The check follows a second setValue with a different number, so it rests on the new
        // value replacing "ab" and says nothing of what losing the focus does alone.
        input.setValue(6);
        QCOMPARE(input.field()->text(), QStringLiteral("6"));
        // Space over the whole number (a field reached by Tab has it selected) would leave a blank
        // where the value still is 6: the number stays.
        input.field()->setFocus(Qt::TabFocusReason);
        // Selects explicitly as well, so that the space is certain to hit a full selection and
        // would replace the whole number if it were let through.
        input.field()->selectAll();
        QTest::keyClick(input.field(), Qt::Key_Space);
        QCOMPARE(input.field()->text(), QStringLiteral("6"));
        // The spy was last emptied before "ab" was typed. This therefore covers both setValue
        // calls and the space too: setting a value from outside must not come back as a report.
        QVERIFY(spy.isEmpty());

        // The top of the range does not wrap round.
        spy.clear();
        // One more than the largest qint64 would be signed overflow. The plus button is disabled
        // there, and click() on a disabled button does nothing, so no report appears.
        input.setValue(std::numeric_limits<qint64>::max());
        QVERIFY(!input.plusButton()->isEnabled());
        input.plusButton()->click();
        QVERIFY(spy.isEmpty());
    }

    // A count past the digits the field was made for widens it: the whole number shows, none of
    // its first digits scrolled out of view; the field narrows again with the count.
    void keypadFieldShowsTheWholeCount_data()
    {
        // 999 and 1000 sit on either side of a change in digit count, and the largest value has 19
        // digits. The commas belong to the row names only: the field is expected to show
        // QString::number(value), which has no separators.
        QTest::addColumn<qint64>("value");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("314") << qint64(314);
        QTest::newRow("999") << qint64(999);
        QTest::newRow("1,000") << qint64(1000);
        QTest::newRow("1,314") << qint64(1314);
        QTest::newRow("the largest") << std::numeric_limits<qint64>::max();
    }
    // Sets the value on an unfocused field, asks the style how much room is left for text and
    // measures the number against it. Going back to a single digit at the end then shows that the
    // extra width is given up again.
    void keypadFieldShowsTheWholeCount()
    {
        QFETCH(qint64, value);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *input = new KeypadInput(QStringLiteral("Fuel Scored"), &window);
        layout->addWidget(input);
        window.resize(480, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        input->field()->clearFocus(); // a focused field keeps what is typed in it
        // Taken before the value under test is set, while the field still shows its starting
        // number: this is the width it has to return to.
        const int narrowest = input->field()->width();
        input->setValue(value);
        // A changed size hint reaches the geometry through a posted layout request, so without
        // this the width read below could still be the old one.
        QCoreApplication::processEvents();
        QLineEdit *field = input->field();
        QCOMPARE(field->text(), QString::number(value));
        // The room the style leaves for the text (the field's padding and border off) holds the
        // number and the cursor after it: nothing scrolls out of view.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        // initFrom does not fill in the frame's line width, yet the style uses it to work out the
        // contents rectangle. QLineEdit takes it from the same pixel metric, so the measured room
        // matches the one the field draws its text in.
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect room = field->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                               .marginsRemoved(field->textMargins());
        const int needed = field->fontMetrics().horizontalAdvance(field->text()) + 1;
        QVERIFY2(needed <= room.width(), qPrintable(QStringLiteral("%1 > %2").arg(needed).arg(room.width())));
        // One digit, like the starting value, so the width must come back to exactly the one noted
        // at the start.
        input->setValue(7);
        QCoreApplication::processEvents();
        QCOMPARE(input->field()->width(), narrowest);
    }

    void counterAndRating()
    {
        Counter counter(QStringLiteral("Tower Level (0–3)"), 0, 3);
        QSignalSpy spy(&counter, &Counter::changed);
        counter.setValue(3);
        // At the upper bound both buttons of the upper step are off: the icon, which moves by one,
        // and the label, which jumps to the bound it names.
        QVERIFY(!counter.upper()->iconButton()->isEnabled());
        QVERIFY(!counter.upper()->labelButton()->isEnabled());
        QCOMPARE(counter.upper()->labelButton()->text(), QStringLiteral("3"));
        // The label reports the lower bound, 0, and the icon reports one step down, 2. That 2 is
        // counted from 3 and not from the 0 just reported, because the counter's own value has not
        // moved in between.
        counter.lower()->labelButton()->click();
        counter.lower()->iconButton()->click();
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(spy.at(1).at(0).toInt(), 2);
        QCOMPARE(counter.value(), 3); // reported, not kept

        RatingCounter rating(QStringLiteral("Defense"));
        QSignalSpy rated(&rating, &RatingCounter::changed);
        // Ratings move by halves between 1 and 5, so the upper icon takes 4.5 to 5.0.
        rating.setValue(4.5);
        rating.upper()->iconButton()->click();
        QCOMPARE(rated.takeFirst().at(0).toDouble(), 5.0);
        rating.setValue(1.0);
        QVERIFY(!rating.lower()->iconButton()->isEnabled());
        QVERIFY(!rating.lower()->labelButton()->isEnabled());
        // A half is written with its decimal and a whole rating without one: 2.5 shows as "2.5",
        // but 3.0 as "3".
        rating.setValue(2.5);
        QCOMPARE(rating.shownValue(), QStringLiteral("2.5"));
        rating.setValue(3.0);
        QCOMPARE(rating.shownValue(), QStringLiteral("3"));
    }

    // A key held past a counter's or a rating's bound changes that control only: its step keeps
    // the focus, looking disabled and doing nothing, and is disabled once the focus moves on.
    void keyPastTheBoundKeepsTheFocus_data()
    {
        // The number of steps follows from the starting values set in the test. Tower level goes
        // from 1 to 3 in two presses, while its label buttons jump to their bound in one. Defense
        // goes 4, 4.5, 5 and the human player rating 2, 1.5, 1, two presses each. The program
        // position needs one, from 9 to its top of 10.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("steps"); // presses that reach the bound
        QTest::addColumn<int>("key");
        QTest::newRow("Tower Level + from 1") << "tower+" << 2 << int(Qt::Key_Space);
        QTest::newRow("Tower Level + by Enter") << "tower+" << 2 << int(Qt::Key_Return);
        QTest::newRow("Tower Level - from 1") << "tower-" << 1 << int(Qt::Key_Space);
        QTest::newRow("Tower Level's 3") << "tower3" << 1 << int(Qt::Key_Space);
        QTest::newRow("Tower Level's 0") << "tower0" << 1 << int(Qt::Key_Space);
        QTest::newRow("Defense + from 4") << "defense+" << 2 << int(Qt::Key_Space);
        QTest::newRow("Human Player - from 2") << "humanPlayer-" << 2 << int(Qt::Key_Space);
        QTest::newRow("Fuel Scored - from 1") << "autoFuel-" << 1 << int(Qt::Key_Space);
        QTest::newRow("pit Climb Level + from 2") << "climb+" << 1 << int(Qt::Key_Space);
        QTest::newRow("pit Auto Capability - from 2") << "autoCapability-" << 1 << int(Qt::Key_Space);
        QTest::newRow("pit Est. Teleop Fuel - from 1") << "estTeleop-" << 1 << int(Qt::Key_Space);
        QTest::newRow("program Position + from 9") << "position+" << 1 << int(Qt::Key_Space);
    }
    // Puts both editors in one window, presses the chosen step up to its bound and then three
    // times more. The complete inputs of both editors are compared, so a key that strays into a
    // neighbouring control shows up wherever it lands.
    void keyPastTheBoundKeepsTheFocus()
    {
        QFETCH(QString, control);
        QFETCH(int, steps);
        QFETCH(int, key);
        // Runs again for each data row on the same application, so the call has to bear being
        // repeated.
        installKeyboardFocus(*qApp);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *match = new MatchInputsEditor(false, &window);
        auto *pit = new PitInputsEditor(false, &window);
        column->addWidget(match);
        column->addWidget(pit);
        MatchInputs matchStart;
        // The jump to 0 starts from 2, where a plain step down would give 1. From 1 both would end
        // at 0 and the test could not tell them apart.
        matchStart.teleopTower = control == "tower0" ? 2 : 1;
        matchStart.defense = 4;
        matchStart.humanPlayer = 2;
        matchStart.autoFuel = 1;
        match->setInputs(matchStart);
        PitInputs pitStart;
        pitStart.climbLevel = 2;
        pitStart.autoCapability = 2;
        pitStart.estTeleopFuel = 1;
        pitStart.programs = {AutoProgram().withStartingPosition(9)};
        pit->setInputs(pitStart);
        window.show();
        window.activateWindow();
        // Looked up once shown: the program cards the inputs replaced are gone by then.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The position step is looked up by object name because it sits inside a program card.
        // There is just one program, so the first match is the right one.
        const QHash<QString, QAbstractButton *> stepsByName{
            {"tower+", match->towerLevel()->upper()->iconButton()},
            {"tower-", match->towerLevel()->lower()->iconButton()},
            {"tower3", match->towerLevel()->upper()->labelButton()},
            {"tower0", match->towerLevel()->lower()->labelButton()},
            {"defense+", match->rating(0)->upper()->iconButton()},
            {"humanPlayer-", match->rating(4)->lower()->iconButton()},
            {"autoFuel-", match->autoFuel()->minusButton()},
            {"climb+", pit->climb()->upper()->iconButton()},
            {"autoCapability-", pit->autoCapability()->lower()->iconButton()},
            {"estTeleop-", pit->estTeleopFuel()->minusButton()},
            {"position+", pit->findChild<QAbstractButton *>(QStringLiteral("positionUp"))}};
        // A control name that is not in the table gives null, and the check below ends the row
        // there instead of letting it crash on the focus call.
        QAbstractButton *step = stepsByName.value(control);
        QVERIFY(step);

        step->setFocus(Qt::TabFocusReason);
        // Keys go to whatever has the focus, as from a real keyboard, and not straight to the
        // step. Otherwise a focus that had wandered off would go unnoticed.
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        const MatchInputs matchAtBound = match->inputs();
        const PitInputs pitAtBound = pit->inputs();
        // Guards against an empty success: if the keys had done nothing at all, the comparisons
        // after the extra presses would pass as well.
        QVERIFY(matchAtBound != matchStart || pitAtBound != pitStart);
        // Qt moves the focus on when a focused widget is disabled. Were the step simply disabled
        // at its bound, these presses would work the next control in the Tab order.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), step);
        QCOMPARE(match->inputs(), matchAtBound);
        QCOMPARE(pit->inputs(), pitAtBound);
        QVERIFY(isStepHeldAtBound(step));
        QCOMPARE(focusRingTarget(), step);

        // Once the focus has moved on, the step at its bound is disabled as any other.
        QTest::keyClick(step, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != step);
        QVERIFY(!step->isEnabled());
        QVERIFY(!isStepHeldAtBound(step));
    }

    // The click reports true, the opposite of the current state. As nobody passes that back,
    // value() must still be false.
    void toggleReportsWithoutChanging()
    {
        ToggleRow toggle(QStringLiteral("Can Climb"));
        QSignalSpy spy(&toggle, &ToggleRow::changed);
        toggle.toggle()->click();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QVERIFY(!toggle.value());
    }

    void brokenParts()
    {
        BrokenPartsList list;
        list.setSelected({QStringLiteral("Shooter")});
        QVERIFY(list.addDropDown());
        // A selected part is no longer offered, so the same part cannot be added twice.
        QVERIFY(!list.addableNames().contains(QStringLiteral("Shooter")));
        QSignalSpy added(&list, &BrokenPartsList::added);
        // Emits the drop-down's signal directly, which saves opening the popup. Index 0 counts
        // among the parts still on offer, and with only Shooter taken the first of those is
        // Intake.
        list.addDropDown()->activated(0);
        QCOMPARE(added.takeFirst().at(0).toString(), QStringLiteral("Intake"));

        QStringList all{"Intake", "Drivetrain", "Shooter", "Climber", "Controls", "Sensors", "Network Issues", "Other"};
        list.setSelected(all);
        // With all eight parts selected there is nothing left to add and addDropDown() returns
        // null. Callers have to check for that and ask again after setSelected, as the drop-down
        // comes back once a part is free.
        QVERIFY(!list.addDropDown());
        all.removeAll(QStringLiteral("Sensors"));
        list.setSelected(all);
        QVERIFY(list.addDropDown());
        QCOMPARE(list.addableNames(), QStringList{QStringLiteral("Sensors")});
    }

    // By keyboard: the list opens on its first part, highlighted; Enter takes it, Down the next.
    void addPartByKeyboard_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("part");
        QTest::newRow("Enter at once") << 0 << "Intake";
        QTest::newRow("one Down") << 1 << "Drivetrain";
    }
    void addPartByKeyboard()
    {
        QFETCH(int, downs);
        QFETCH(QString, part);
        BrokenPartsList list;
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QSignalSpy added(&list, &BrokenPartsList::added);
        // Nothing is selected yet, so the drop-down exists and offers the full list, with Intake
        // in row 0 and Drivetrain in row 1.
        DropDown *add = list.addDropDown();
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
        QAbstractItemView *popup = add->view();
        // The popup need not be up when the key call returns, hence the wait. From here on keys
        // are sent to its view, which handles them while it is open.
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->currentIndex().row(), 0);
        // Being current and being selected are separate states in an item view. Both are checked,
        // since the row has to look chosen before Enter takes it.
        QVERIFY(popup->selectionModel()->isSelected(popup->currentIndex()));
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        // One Enter must add one part: handling the key both in the view and in the drop-down
        // would show up here as a second report.
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.takeFirst().at(0).toString(), part);
    }

    // A part added once the list is shown: its remove button comes in the Tab order where it
    // stands, before the drop-down.
    void addedPartInTabOrder()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("Before"), &window);
        auto *list = new BrokenPartsList(&window);
        auto *after = new QPushButton(QStringLiteral("After"), &window);
        column->addWidget(before);
        column->addWidget(list);
        column->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Qt's Tab order follows the order of creation unless told otherwise. The remove button is
        // created only now, after the "After" button, so it would come last if the list did not
        // put it in its place.
        list->setSelected({QStringLiteral("Shooter")});
        // Lets the new row be laid out and shown before Tab is pressed, because Tab passes over
        // hidden widgets.
        QCoreApplication::processEvents();
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("removePart"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list->addDropDown());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }

    void allianceChipEasesBetweenLooks()
    {
        Timings timings;
        timings.allianceChipEase = std::chrono::milliseconds(20);
        const test::ScopedTimings shortEase(timings);
        AllianceToggleChip chip(QStringLiteral("Red"), redAllianceColor());
        chip.setSelected(true); // hidden: at once
        QCOMPARE(chip.selection(), 1.0);
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        // Read straight after the call, with no event loop in between, so the ease has had no
        // chance to finish and the value must still be nearer 1 than 0. The waiting comparison
        // then runs the loop until it ends.
        chip.setSelected(false);
        QVERIFY(chip.selection() > 0.5); // not yet: it eases
        // The fuzzy comparison of doubles leaves no tolerance around zero, so the ease has to land
        // on exactly 0.0.
        QTRY_COMPARE(chip.selection(), 0.0);
        chip.setSelected(true);
        QTRY_COMPARE(chip.selection(), 1.0);
    }

    void programCardBounds()
    {
        struct Case {
            AutoProgram program;
            bool posDown, posUp, pickDown, pickUp;
        };
        // Position 10 is the top, and a stored 12 beyond it can still be stepped down. Position 0
        // and 5 pickups are the opposite ends. In the last case 2 pickups lie well inside the
        // range, yet both pickup steps are off because the program does not leave its start zone.
        const Case cases[] = {
            {AutoProgram().withStartingPosition(10), true, false, false, true},
            {AutoProgram().withStartingPosition(12), true, false, false, true},
            {AutoProgram().withStartingPosition(0).withPickupCount(5), false, true, true, false},
            {AutoProgram().withLeavesStartZone(false).withPickupCount(2), false, true, false, false},
        };
        for (const Case &c : cases) {
            AutoProgramCard card(c.program, QStringLiteral("Program 1"));
            QCOMPARE(card.positionDown()->isEnabled(), c.posDown);
            QCOMPARE(card.positionUp()->isEnabled(), c.posUp);
            QCOMPARE(card.pickupsDown()->isEnabled(), c.pickDown);
            QCOMPARE(card.pickupsUp()->isEnabled(), c.pickUp);
        }
    }

    void programCardStayingInTheZone()
    {
        // Three pickups would leave room for a step up, so the silence of that button can only
        // come from leavesStartZone being false.
        const AutoProgram stays = AutoProgram().withLeavesStartZone(false).withCrossesMidline(true).withPickupCount(3);
        AutoProgramCard card(stays, QStringLiteral("Program 1"));
        QSignalSpy spy(&card, &AutoProgramCard::changed);
        card.crossesMidline()->click();
        card.pickupsUp()->click();
        QVERIFY(spy.isEmpty());
        // The spy is still empty at this point, so the first report taken is the one from this
        // click. It carries the whole program, not just the changed field.
        card.leavesZone()->click();
        const AutoProgram back = spy.takeFirst().at(0).value<AutoProgram>();
        QVERIFY(back.leavesStartZone);
        QVERIFY(back.crossesMidline); // kept while inert
        QCOMPARE(back.pickupCount, 3);
        // An unknown alliance reads as blue; "Blue" stores "blue".
        AutoProgramCard odd(AutoProgram().withAlliance(QStringLiteral("green")), QStringLiteral("Program 2"));
        QSignalSpy oddSpy(&odd, &AutoProgramCard::changed);
        // The second chip is "Blue". It must report even though "green" already reads as blue,
        // since that is how the stored text gets replaced by a known one.
        odd.findChildren<AllianceToggleChip *>().at(1)->click();
        QCOMPARE(oddSpy.takeFirst().at(0).value<AutoProgram>().alliance, QStringLiteral("blue"));
    }

    void programNotesKeepTheirFocus()
    {
        AutoProgramCard card(AutoProgram(), QStringLiteral("Program 1"));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Hands every report straight back to the card, closing the loop as an owner would.
        // setProgram then runs while the notes are being typed. If it rebuilt or refilled the
        // field, the focus or some of the letters of "left side" would be lost.
        connect(&card, &AutoProgramCard::changed, &card, &AutoProgramCard::setProgram);
        card.notesField()->setFocus();
        QTest::keyClicks(card.notesField(), QStringLiteral("left side"));
        QVERIFY(card.notesField()->hasFocus());
        QCOMPARE(card.program().notes, QStringLiteral("left side"));
    }

    void traitPicker()
    {
        TraitPickerSheet picker;
        // Lower-case "hub" finds "HUB" at the start, in the middle and after "Auto", so the search
        // ignores case and matches anywhere in the label.
        picker.searchField()->setText(QStringLiteral("hub"));
        QCOMPARE(picker.shownLabels(),
                 QStringList({"HUB Accuracy", "HUB Scoring Speed", "HUB Shooting Range", "Inactive HUB Strategy",
                              "HUB Opening Targeting", "Auto HUB Scoring"}));
        Chip *autonomous = nullptr;
        for (Chip *chip : picker.categoryChips())
            if (chip->text() == QLatin1String("Autonomous"))
                autonomous = chip;
        QVERIFY(autonomous);
        // The category narrows the search result and does not replace it: of the six labels found
        // for "hub", one is in this category.
        autonomous->click();
        QCOMPARE(picker.shownLabels(), QStringList{QStringLiteral("Auto HUB Scoring")});
        autonomous->click(); // a second tap returns to "All"
        QVERIFY(picker.categoryChips().first()->isSelected());
        // Six again and not the whole catalogue, because the search text still applies after the
        // category is dropped.
        QCOMPARE(picker.shownLabels().size(), 6);

        picker.searchField()->setText(QStringLiteral("Misfeed Recovery"));
        QSignalSpy picked(&picker, &TraitPickerSheet::picked);
        // The row is counted in the narrowed list. The reported trait already has an answer, "Slow
        // Recovery", so picking needs no second step to give it one.
        picker.selectRow(0);
        QCOMPARE(picked.takeFirst().at(0).value<RobotTrait>().value, QStringLiteral("Slow Recovery"));
    }

    // Every catalogue row has room for its label over its answers, with the category beside
    // them: nothing overlaps or is cut, wide or narrow.
    void traitPickerRowsDoNotOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 640;
        QTest::newRow("narrow") << 360;
    }
    void traitPickerRowsDoNotOverlap()
    {
        QFETCH(int, width);
        TraitPickerSheet picker;
        picker.resize(width, 700);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QListWidget *list = picker.list();
        // Makes sure that the unfiltered catalogue is loaded: with an empty list the loop below
        // would check nothing and pass.
        QVERIFY(list->count() > 100);
        const QFont base = list->font();
        // The least height for each line of text comes from the kit's fonts, derived from the
        // list's own font, so the limits follow the font in use and no pixel numbers are fixed
        // here.
        const int labelHeight = QFontMetrics(textFont(TextStyle::body, QFont::Medium, base)).height();
        const int valuesHeight = QFontMetrics(textFont(TextStyle::bodySmall, QFont::Normal, base)).height();
        // Starts as a null rectangle, which intersects nothing, so the first row passes the
        // overlap check.
        QRect previous;
        for (int i = 0; i < list->count(); ++i) {
            const QRect row = list->visualItemRect(list->item(i));
            // The row's text serves as the failure message, naming the offending entry among more
            // than a hundred.
            const QByteArray what = list->item(i)->text().toUtf8();
            QVERIFY2(!row.intersects(previous), what);
            QVERIFY2(row.width() >= list->viewport()->width() - 1, what);
            previous = row;
            const TraitPickerSheet::RowParts parts = picker.rowParts(i);
            QVERIFY2(row.contains(parts.label) && row.contains(parts.values) && row.contains(parts.category), what);
            QVERIFY2(parts.label.height() >= labelHeight && parts.values.height() >= valuesHeight, what);
            QVERIFY2(parts.label.bottom() < parts.values.top(), what);
            QVERIFY2(!parts.category.intersects(parts.label) && !parts.category.intersects(parts.values), what);
            // The category must not squeeze the label: the label keeps more than 213 pixels at 640
            // wide and more than 120 at 360.
            QVERIFY2(parts.label.width() > width / 3, what);
            // The category reads whole.
            const QString category = robotTraitTemplates().at(i).category;
            const QFontMetrics categoryMetrics(textFont(TextStyle::labelSmall, QFont::Medium, base));
            // elidedText returns the text unchanged when it fits, so equality means that nothing
            // was cut off.
            QVERIFY2(categoryMetrics.elidedText(category, Qt::ElideRight, parts.category.width()) == category, what);
        }
    }

    void traitsSectionAndReadView()
    {
        TraitsSection section;
        section.setTraits({});
        // isHidden() tells whether the label itself was hidden. isVisible() would not do, because
        // the section is never shown and it would be false in both states.
        QVERIFY(!section.findChild<QLabel *>(QStringLiteral("noTraits"))->isHidden());
        section.setTraits({RobotTrait{QStringLiteral("no-such-id"), QStringLiteral("Sometimes")}});
        QVERIFY(section.findChild<QLabel *>(QStringLiteral("noTraits"))->isHidden());
        QCOMPARE(section.rows().size(), 1);
        DropDown *values = section.rows().first()->values();
        // No template belongs to this id, so there are no other answers to offer. The stored one
        // becomes the only entry, which keeps it from being lost or replaced.
        QCOMPARE(values->count(), 1);
        QCOMPARE(values->currentText(), QStringLiteral("Sometimes"));

        TraitsReadView view({RobotTrait{QStringLiteral("no-such-id"), QStringLiteral("Sometimes")}});
        QStringList texts;
        for (ElidedLabel *l : view.findChildren<ElidedLabel *>())
            texts.append(l->text());
        // With no template to supply a label the id itself is shown. The two trailing spaces are
        // part of that label's text, so the comparison needs them.
        QCOMPARE(texts, QStringList({"no-such-id  ", "Sometimes"}));
    }

    void ratingDotsAndChips()
    {
        RatingDots four(QStringLiteral("Defense"), 4.0);
        QCOMPARE(four.valueText(), QStringLiteral("4/5"));
        // A dot is 2 when full, 1 when half and 0 when empty, so the dots add up to twice the
        // rating: 8 for 4.0 and 5 for 2.5.
        QCOMPARE(four.dots(), QList<int>({2, 2, 2, 2, 0}));
        RatingDots half(QStringLiteral("Defense"), 2.5);
        QCOMPARE(half.valueText(), QStringLiteral("2.5/5"));
        QCOMPARE(half.dots(), QList<int>({2, 2, 1, 0, 0}));
        // Only red is recognised, in whatever case it is written here. An unknown name such as
        // "purple" falls back to blue, the same rule the program card follows.
        QCOMPARE(allianceChipText(QStringLiteral("RED")), QStringLiteral("Red Alliance"));
        QCOMPARE(allianceChipText(QStringLiteral("purple")), QStringLiteral("Blue Alliance"));
    }
};

QTEST_MAIN(TstScoutingControls)
#include "tst_scouting_controls.moc"
