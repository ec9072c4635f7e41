// The pit form: programs, traits, checks and the report it submits.
#include "models/robot_trait_templates.h"
#include "screens/scouting/pit_scouting_form.h"
#include "keyboard_walk.h"
#include "scouting_world.h"
#include "text_field_lines.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/tab_order.h"
#include "widgets/scouting/auto_program_card.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/scouting_controls.h"
#include "widgets/scouting/traits_widgets.h"

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

// Drives the pit form through its editor and reads the result from the controller and the scripted
// backend. Each test opens the form in a world of its own; cards and trait rows are fetched again
// from the editor whenever they are needed, because the tests add, change and remove them while
// the form is shown.
class TstPitScoutingForm : public QObject {
    Q_OBJECT

    static PitScoutingForm *openForm(ScoutingWorld &world, int *submitted = nullptr)
    {
        // Restoring comes first, as the form takes the member and the event from the scope. The
        // form starts without a team number; `submitted` may be null if a test does not count
        // submits.
        world.restored();
        return world.show(new PitScoutingForm(world.scope(), QStringLiteral("team-1"), std::nullopt, [submitted] {
            if (submitted)
                ++*submitted;
        }));
    }

    // The alliances in the order of the cards, which lets a test compare the number, order and
    // side of all programs in one go.
    static QStringList alliances(PitInputsEditor *editor)
    {
        QStringList out;
        for (AutoProgramCard *card : editor->programCards())
            out.append(card->program().alliance);
        return out;
    }

private Q_SLOTS:
    void checksBeforeSaving()
    {
        ScoutingWorld noRight(kAllViews);
        PitScoutingForm *form = openForm(noRight);
        // The team number is filled in, so the missing permission is the only reason left to
        // refuse the report.
        form->teamField()->setText(QStringLiteral("254"));
        form->submitButton()->click();
        QTRY_COMPARE(noRight.snackText(), QStringLiteral("No permission to submit reports"));
        QVERIFY(noRight.controller->pitReports().isEmpty());

        ScoutingWorld world;
        form = openForm(world);
        // The notes field is two lines high with its padding counted: no clipped hint, no scroll bar.
        QVERIFY(showsLinesWhole(form->editor()->notes(), 2));
        form->submitButton()->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Enter team number"));
        QVERIFY(world.controller->pitReports().isEmpty());
    }

    // Takes programs, a drivetrain, a climb level and traits through to the stored report, then
    // checks that the form is empty again.
    void programsAndTraitsReachTheReport()
    {
        ScoutingWorld world;
        int submitted = 0;
        PitScoutingForm *form = openForm(world, &submitted);
        PitInputsEditor *editor = form->editor();
        form->teamField()->setText(QStringLiteral("254"));
        // The upper label button selects level 3 at once. The report keeps this as three flags,
        // and a robot that reaches level 3 has the two lower ones set as well.
        editor->climb()->upper()->labelButton()->click();
        // Emits the signal that a member's choice would send; changing the index from code does
        // not emit it.
        editor->drivetrain()->activated(editor->drivetrain()->findText(QStringLiteral("Swerve")));
        editor->addProgramButton()->click();
        editor->mirrorButton()->click();
        // Compares the whole row of cards, so a mirrored program with the wrong side or in the
        // wrong place is noticed.
        QCOMPARE(alliances(editor), QStringList({"red", "blue", "red", "blue", "blue"}));
        editor->programCards().at(2)->positionUp()->click();
        QCOMPARE(editor->programCards().at(2)->program().startingPosition, 1);
        // Removes the card at index 1, so the one edited before moves from index 2 to index 1. Its
        // starting position 1 has to move with it, which shows that the right card went and the
        // edit was kept.
        editor->programCards().at(1)->findChild<QToolButton *>(QStringLiteral("removeProgram"))->click();
        QCOMPARE(alliances(editor), QStringList({"red", "red", "blue", "blue"}));
        QCOMPARE(editor->programCards().at(1)->program().startingPosition, 1);

        // The picker opens on the kit's sheet; a pick is appended, twice is allowed.
        for (int i = 0; i < 2; ++i) {
            editor->traits()->findChild<QPushButton *>(QStringLiteral("addTrait"))->click();
            TraitPickerSheet *picker = nullptr;
            // The sheet opens some time after the click, so it is polled for; the inner
            // parentheses mark the assignment inside the condition as intended.
            QTRY_VERIFY((picker = world.window()->findChild<TraitPickerSheet *>()));
            picker->searchField()->setText(QStringLiteral("Number of Auto Paths"));
            // Picked after the search text has been set, so both rounds take the same trait; the
            // report later has to hold two equal entries.
            picker->selectRow(0);
            QTRY_COMPARE(editor->inputs().traits.size(), i + 1);
            // The old sheet has to be gone before the next round, or findChild() could return it
            // in place of the new one.
            QTRY_VERIFY(!world.window()->findChild<TraitPickerSheet *>());
        }
        QVERIFY(saveScreenshot(world.window(), QStringLiteral("scouting"), QStringLiteral("pit-form")));
        form->submitButton()->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Pit report saved for Team 254"));
        QCOMPARE(world.controller->pitReports().size(), 1);
        const PitScoutingReport r = world.controller->pitReports().first();
        QVERIFY(r.canClimbLevel1 && r.canClimbLevel2 && r.canClimbLevel3);
        QCOMPARE(r.drivetrainType, QStringLiteral("Swerve"));
        // No intake was chosen, and that is stored as an empty string and not as some first entry
        // of the list.
        QCOMPARE(r.intakeMechanism, QString());
        QCOMPARE(r.autoPrograms.size(), 4);
        QCOMPARE(r.traits.size(), 2);
        QCOMPARE(r.traits.at(0), r.traits.at(1));
        // The test never sets a value, so this is the one the trait starts with when it is added.
        QCOMPARE(r.traits.at(0).value, QStringLiteral("2"));
        QCOMPARE(r.eventCode, std::optional<QString>(QStringLiteral("EV")));
        QCOMPARE(r.reportVersion, kCurrentReportVersion);
        QTRY_COMPARE(world.backend().countOf("POST", QStringLiteral("/api/reports/pit")), 1);
        QCOMPARE(submitted, 1);

        // Everything back to the defaults.
        QCOMPARE(form->teamField()->text(), QString());
        QCOMPARE(editor->inputs(), PitInputs());
        // An index of -1 means that nothing is selected, so the next report does not inherit
        // "Swerve".
        QCOMPARE(editor->drivetrain()->currentIndex(), -1);
        // The form must be reset exactly once for each successful submit.
        QCOMPARE(form->resetCount(), 1);
    }

    // Programs and traits added once the form is shown, and a card edited: Tab still reaches every
    // control in the order they stand (cards and trait rows before Notes and Submit), each marked.
    void tabOrderFollowsTheForm()
    {
        installKeyboardFocus(*qApp);
        ScoutingWorld world;
        PitScoutingForm *form = openForm(world);
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        PitInputsEditor *editor = form->editor();
        editor->addProgramButton()->click();
        editor->addProgramButton()->click();
        // Editing a card after others were added must not move its controls to another place in
        // the tab order.
        editor->programCards().at(0)->positionUp()->click();
        editor->traits()->findChild<QPushButton *>(QStringLiteral("addTrait"))->click();
        TraitPickerSheet *picker = nullptr;
        QTRY_VERIFY((picker = world.window()->findChild<TraitPickerSheet *>()));
        // Picked by keyboard: the second row, Enter.
        auto *list = picker->findChild<QListWidget *>(QStringLiteral("traitList"));
        list->setFocus(Qt::TabFocusReason);
        // The first row is made current, so that a single Down leads to the second one whatever
        // was selected before.
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        // Read before Return is pressed, as the list goes away together with the sheet.
        const QString second = list->currentItem()->text();
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(editor->traits()->rows().size(), 1);
        // Only the beginning is compared, because a row may show more than the label of the trait.
        QVERIFY(second.startsWith(robotTraitTemplateFor(editor->inputs().traits.first()).label));
        QTRY_VERIFY(!world.window()->findChild<TraitPickerSheet *>());
        // A value chosen by keyboard keeps the focus on its row.
        DropDown *value = editor->traits()->rows().first()->findChild<DropDown *>(QStringLiteral("traitValue"));
        value->setFocus(Qt::TabFocusReason);
        value->setCurrentIndex(1);
        // Setting the index from code does not emit activated(), so it is sent by hand to complete
        // the member's choice.
        Q_EMIT value->activated(1);
        // If the change of value rebuilt the row, the drop-down would be replaced and the focus
        // lost.
        QCOMPARE(QApplication::focusWidget(), value);
        QTRY_VERIFY(editor->programCards().last()->isVisible()); // laid out
        // Lets layout events still waiting be handled, as the reading order is judged by where the
        // controls stand.
        QCoreApplication::processEvents();

        const TabWalk walk = walkTabs(form->teamField(), form);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QVERIFY2(outOfReadingOrder(walk.stops).isEmpty(), qPrintable(outOfReadingOrder(walk.stops)));
        const qsizetype notes = walk.stops.indexOf(editor->notes());
        // The notes must not be the first stop, and Submit has to follow them. A stop that was
        // never reached has index -1 and fails here too.
        QVERIFY(notes > 0 && walk.stops.indexOf(form->submitButton()) > notes);
        // Collects the controls that did not exist when the form was built: those of the trait row
        // and of every program card. They are the ones a tab order fixed at the start would leave
        // at the end.
        QList<QWidget *> added = tabStopsInLayoutOrder(editor->traits()->rows().first());
        for (AutoProgramCard *card : editor->programCards())
            added += tabStopsInLayoutOrder(card);
        for (QWidget *w : std::as_const(added)) {
            // Tab skips disabled controls, so they cannot be among the stops.
            if (!w->isEnabled())
                continue;
            const qsizetype at = walk.stops.indexOf(w);
            QVERIFY2(at >= 0 && at < notes, qPrintable(describe(w)));
        }
    }

    // The store refuses the write, and the form has to come back usable with the team number and
    // the climb level still in place. One click on the upper icon button gives level 1, unlike the
    // label button, which goes to 3.
    void refusedSaveKeepsTheInputs()
    {
        ScoutingWorld world;
        PitScoutingForm *form = openForm(world);
        form->teamField()->setText(QStringLiteral("254"));
        form->editor()->climb()->upper()->iconButton()->click();
        world.prefs.failWrites = true;
        form->submitButton()->click();
        QTRY_VERIFY(world.snackText().startsWith(QStringLiteral("Failed to save pit report: ")));
        // Waited for, since the button is enabled again only when the failed submit has ended; the
        // inputs are compared after that.
        QTRY_VERIFY(form->submitButton()->isEnabled());
        QCOMPARE(form->editor()->inputs().climbLevel, 1);
        QCOMPARE(form->teamField()->text(), QStringLiteral("254"));
    }
};

// Provides main() and the application object that every ScoutingWorld needs for its theme.
QTEST_MAIN(TstPitScoutingForm)
#include "tst_pit_scouting_form.moc"
