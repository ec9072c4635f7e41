// The new-conversation sheet: the direct pick, choosing for a group with the button's two
// states, chosen members that a search hides, the chips, the name, and no match.
#include "chat_page_world.h"
#include "keyboard_walk.h"

#include "widgets/kit/chip.h"
#include "widgets/kit/keyboard_focus.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;


namespace {

// The order offered here is neither by id nor by username, so the tests can tell it apart from
// sorted output: rows come back as u-ada, u-bo, u-zed, while chips keep the order of this list.
// Moving an entry changes the chips that later tests expect.
QList<RosterMember> teammates()
{
    return {rosterEntry(QStringLiteral("u-zed"), QStringLiteral("zed"), QString()),
            rosterEntry(QStringLiteral("u-ada"), QStringLiteral("ada_l"), QStringLiteral("Ada Lindqvist")),
            rosterEntry(QStringLiteral("u-bo"), QStringLiteral("bo"), QStringLiteral("Bo"))};
}

// Reads the first argument of the newest emission. The spy must hold at least one, since last() on
// an empty list is not allowed, so callers compare its size first.
NewChatDraft lastDraft(const QSignalSpy &spy) { return spy.last().at(0).value<NewChatDraft>(); }

} // namespace

// Each test builds its own sheet from teammates(), so no choice carries over from one to the next.
// Most drive the sheet directly and catch its result with a spy on drafted; the last one goes
// through open() and takes the result from the task instead.
class TstNewChatSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void directModeEndsOnATap()
    {
        NewChatSheet sheet(NewChatMode::directMessage, teammates());
        QSignalSpy drafted(&sheet, &NewChatSheet::drafted);
        QCOMPARE(sheet.searchField()->placeholderText(), QStringLiteral("Search teammate usernames"));
        // A null accessor is how this mode shows that it has neither a name field nor a button:
        // one pick already completes the draft.
        QVERIFY(!sheet.groupNameField());
        QVERIFY(!sheet.createButton());
        // Offered as zed, ada, bo and shown as ada, bo, zed, so the sheet sorts its rows itself.
        QCOMPARE(sheet.shownMemberIds(), (QStringList{"u-ada", "u-bo", "u-zed"}));
        QTest::mouseClick(sheet.rowFor(QStringLiteral("u-bo")), Qt::LeftButton);
        QCOMPARE(drafted.size(), 1);
        QCOMPARE(lastDraft(drafted),
                 (NewChatDraft{NewChatMode::directMessage, {QStringLiteral("u-bo")}, std::nullopt}));
    }

    void groupNeedsTwoAndKeepsChoicesThroughASearch()
    {
        NewChatSheet sheet(NewChatMode::groupChat, teammates());
        // Needed for the later check of noMatchLabel(): isVisible() is true only when the
        // ancestors are shown as well.
        sheet.show();
        QSignalSpy drafted(&sheet, &NewChatSheet::drafted);
        QCOMPARE(sheet.searchField()->placeholderText(), QStringLiteral("Search usernames to add"));
        QCOMPARE(sheet.groupNameField()->placeholderText(), QStringLiteral("Optional group name"));
        QCOMPARE(sheet.createButton()->text(), QStringLiteral("Pick at least 2 usernames"));
        QVERIFY(!sheet.createButton()->isEnabled());

        // This choice goes through the box and the next one through the row. Either way the member
        // must be toggled exactly once; a second toggle would undo the choice.
        sheet.rowFor(QStringLiteral("u-zed"))->checkBox()->click();
        QCOMPARE(sheet.chosenIds(), QSet<QString>{"u-zed"});
        QVERIFY(sheet.rowFor(QStringLiteral("u-zed"))->checkBox()->isChecked());
        QCOMPARE(sheet.createButton()->text(), QStringLiteral("Pick at least 2 usernames"));
        QVERIFY(!sheet.createButton()->isEnabled());
        // Called directly because click() does nothing on a disabled button. With one member
        // chosen, submitGroup() has to hold back the draft by its own check.
        sheet.submitGroup();
        QCOMPARE(drafted.size(), 0);

        // " ADA " finds Ada by her display name; zed is hidden yet stays chosen, chip and all.
        sheet.searchField()->setText(QStringLiteral(" ADA "));
        QCOMPARE(sheet.shownMemberIds(), QStringList{"u-ada"});
        QTest::mouseClick(sheet.rowFor(QStringLiteral("u-ada")), Qt::LeftButton);
        // The search filters rows, not choices. If the set were read from the visible rows, u-zed
        // would be lost here and the button would stay disabled at one.
        QCOMPARE(sheet.chosenIds(), (QSet<QString>{"u-zed", "u-ada"}));
        // Chips in the order the members were offered.
        QCOMPARE(sheet.chipLabels(), (QStringList{"zed", "ada_l"}));
        QCOMPARE(sheet.createButton()->text(), QStringLiteral("Create group chat"));
        QVERIFY(sheet.createButton()->isEnabled());

        sheet.searchField()->setText(QStringLiteral("nobody"));
        QVERIFY(sheet.shownMemberIds().isEmpty());
        QVERIFY(sheet.noMatchLabel()->isVisible());
        QCOMPARE(sheet.noMatchLabel()->text(), QStringLiteral("No teammate usernames match your search."));
        // No row is left, yet both choices stand, so the button can still be pressed below.
        QCOMPARE(sheet.chosenIds().size(), 2);

        // A name of spaces gives no title; the ids come sorted.
        sheet.groupNameField()->setText(QStringLiteral("   "));
        sheet.createButton()->click();
        QCOMPARE(drafted.size(), 1);
        // Chosen as u-zed, then u-ada, but drafted as u-ada, u-zed: the draft follows neither the
        // order of the taps nor that of the chips.
        QCOMPARE(lastDraft(drafted), (NewChatDraft{NewChatMode::groupChat,
                                                   {QStringLiteral("u-ada"), QStringLiteral("u-zed")}, std::nullopt}));
        // The sheet stays usable after a draft, so a second press emits again, now with the spaces
        // around the name trimmed.
        sheet.groupNameField()->setText(QStringLiteral("  Pit crew "));
        sheet.createButton()->click();
        QCOMPARE(lastDraft(drafted).groupName, std::optional<QString>(QStringLiteral("Pit crew")));
    }

    void chipRemovesAChoice()
    {
        NewChatSheet sheet(NewChatMode::groupChat, teammates());
        sheet.show();
        // Bo is tapped first on purpose of the order check: the chip strip must still put Ada
        // before him.
        sheet.tapMember(QStringLiteral("u-bo"));
        sheet.tapMember(QStringLiteral("u-ada"));
        // Hidden chips would be counted too, so the two taps must leave exactly two chip objects
        // behind.
        auto chips = sheet.findChildren<Chip *>(QStringLiteral("newChatChip"));
        QCOMPARE(chips.size(), 2);
        Q_EMIT chips.first()->closeClicked(); // "ada_l": offered before "bo"
        QCOMPARE(sheet.chosenIds(), QSet<QString>{"u-bo"});
        QVERIFY(!sheet.rowFor(QStringLiteral("u-ada"))->checkBox()->isChecked());
        QCOMPARE(sheet.createButton()->text(), QStringLiteral("Pick at least 2 usernames"));
    }

    // A chip goes by Backspace or Delete; the focus moves to the chip left, then to the name field
    // before the strip, whose text a Delete held down leaves alone.
    void chipsGoByKeys()
    {
        installKeyboardFocus(*qApp);
        NewChatSheet sheet(NewChatMode::groupChat, teammates());
        sheet.show();
        sheet.activateWindow();
        // Without an active window QApplication::focusWidget() stays null, and the focus checks
        // below could not pass.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        sheet.tapMember(QStringLiteral("u-bo"));
        sheet.tapMember(QStringLiteral("u-ada"));
        sheet.groupNameField()->setText(QStringLiteral("Pit crew"));
        QCoreApplication::processEvents();
        // Looks the chips up anew on each call, because a removal makes earlier pointers unusable.
        // The visibility test leaves out chips that are hidden but still exist.
        const auto chips = [&sheet] {
            QList<Chip *> shown;
            for (Chip *c : sheet.findChildren<Chip *>(QStringLiteral("newChatChip")))
                if (c->isVisible())
                    shown.append(c);
            return shown;
        };
        QCOMPARE(chips().size(), 2);
        chips().first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chips().first(), Qt::Key_Backspace);
        QCOMPARE(sheet.chosenIds(), QSet<QString>{"u-bo"});
        // The choice changes at once, but the strip and the focus may settle only in the event
        // loop, hence the retrying checks.
        QTRY_COMPARE(chips().size(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), chips().first());

        // A press without its release, as when the key is held down: the repeats that follow reach
        // whatever has the focus by then.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(chips().first(), &press);
        QVERIFY(sheet.chosenIds().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), sheet.groupNameField());
        // Delete removes the character after the cursor. At the end of the text it would do
        // nothing, and the check below would prove nothing.
        sheet.groupNameField()->setCursorPosition(0);
        for (int i = 0; i < 3; ++i) {
            // The last argument marks the event as an auto-repeat. If the field took these three,
            // "Pit crew" would shrink to " crew".
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        }
        QCOMPARE(sheet.groupNameField()->text(), QStringLiteral("Pit crew"));
        QCOMPARE(sheet.createButton()->text(), QStringLiteral("Pick at least 2 usernames"));
    }

    // In a group each member's row is one stop with its ring, its box only showing the choice:
    // Space or Enter ticks the row the ring is on, and the ring stays there as the chips come;
    // Down goes on to the next row.
    void memberRowsByKeys()
    {
        installKeyboardFocus(*qApp);
        NewChatSheet sheet(NewChatMode::groupChat, teammates());
        sheet.resize(420, 600);
        sheet.show();
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QList<QWidget *> rows;
        for (const QString &id : sheet.shownMemberIds())
            rows.append(sheet.rowFor(id));
        // The walk starts at the name field, so the rows must be its first stops, in shown order.
        // A box with a stop of its own would push the rows apart; stops after the rows are not
        // compared.
        const TabWalk walk = walkTabs(sheet.groupNameField(), &sheet);
        QCOMPARE(walk.stops.mid(0, rows.size()), rows);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));

        QWidget *first = rows.first();
        sheet.groupNameField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet.groupNameField(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Space);
        QCOMPARE(sheet.chosenIds(), QSet<QString>{sheet.shownMemberIds().first()});
        QVERIFY(sheet.rowFor(sheet.shownMemberIds().first())->checkBox()->isChecked());
        QTRY_COMPARE(sheet.chipLabels().size(), 1);
        // Checked only once the chip exists, since its arrival is the moment the focus could be
        // drawn away from the row.
        QCOMPARE(QApplication::focusWidget(), first);
        QCOMPARE(focusRingTarget(), first);
        QTest::keyClick(first, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows.at(1));
        QCOMPARE(focusRingTarget(), rows.at(1));
        QTest::keyClick(rows.at(1), Qt::Key_Return);
        QCOMPARE(sheet.chosenIds().size(), 2);
        QCOMPARE(focusRingTarget(), rows.at(1));
    }

    void openEndsWithTheDraftOrNothing()
    {
        ChatPageWorld w;
        QWidget *host = w.show(new QWidget);
        // The task is kept and run later, because it ends only when the sheet does; the test has
        // to tap a member first.
        auto picked = NewChatSheet::open(host, NewChatMode::directMessage, teammates());
        QTRY_VERIFY(w.newChatSheet());
        w.newChatSheet()->tapMember(QStringLiteral("u-zed"));
        const std::optional<NewChatDraft> draft = runTask(std::move(picked));
        QVERIFY(draft);
        QCOMPARE(draft->memberIds, QStringList{"u-zed"});

        auto dismissed = NewChatSheet::open(host, NewChatMode::groupChat, teammates());
        QTRY_VERIFY(w.newChatSheet());
        // Dismissing ends the task as well, with nullopt, so a caller is not left waiting when
        // nothing was chosen.
        BottomSheet::of(w.newChatSheet())->dismiss();
        QCOMPARE(runTask(std::move(dismissed)), std::nullopt);
    }
};

QTEST_MAIN(TstNewChatSheet)
#include "tst_new_chat_sheet.moc"
