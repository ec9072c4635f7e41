// The drive-team page: the match clock, the reminder list it filters, the add sheet, deletes and
// the add request other pages leave in the controller.
#include "screenshots.h"
#include "text_field_lines.h"
#include "../shell/shell_world.h"

#include "screens/drive_team/drive_team_add_sheet.h"
#include "screens/drive_team/drive_team_mode_page.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The stamp comes from the process-wide Clock at the moment of the call, so a reminder built after
// a world's clock has moved carries the later time. The id is taken as given, which lets the tests
// name the cards they expect instead of reading ids back.
DriveReminder reminder(const QString &id, const QString &text, const QString &phase)
{
    return DriveReminder{id, text, phase, Clock::instance().now()};
}

// One of each phase, in stored order.
const QList<DriveReminder> &fourPhases()
{
    // Being static, the list is built on the first call and reused by later tests, so its four
    // createdAt stamps date from that first call. The tests that use it compare ids, phases and
    // layout and leave the stamps alone. The stored order matters, because the filter tests expect
    // the cards in this same order.
    static const QList<DriveReminder> list{
        reminder("r-all", "Call out the timer", "all"), reminder("r-auto", "Leave the zone", "auto"),
        reminder("r-teleop", "Cycle the left side", "teleop"), reminder("r-end", "Climb at 0:20", "endgame")};
    return list;
}

// Fixture for one drive-team page. The usual order is storeReminders(), then open(), then the
// clock and card helpers. Members are destroyed in reverse order and before the base, so the
// window takes its page down while the ShellWorld parts that the page was given through scope()
// still exist.
struct DriveWorld : ShellWorld {
    std::unique_ptr<QWidget> window;
    // The window owns the page as its parent; this pointer only watches it. It turns null when a
    // test deletes the page early, and the window does not delete it a second time, because a
    // QObject leaves its parent's child list when it is destroyed.
    QPointer<DriveTeamModePage> page;

    DriveWorld() { seedMember(kAllViews, sampleTeam()); }

    // Writes the list straight into the stored JSON, bypassing the controller. It has to run
    // before open(), whose restore step is what reads the stores; the tests here call it right
    // after building the world.
    void storeReminders(const QList<DriveReminder> &reminders)
    {
        QJsonArray array;
        for (const DriveReminder &r : reminders)
            array.append(r.toJson());
        storeJson(QStringLiteral("driveReminders"), array);
    }

    // The page alone in a window, on a controller restored from the stores.
    DriveTeamModePage &open(QSize size = QSize(720, 640))
    {
        // A test may have restored the controller already, to leave a request in its navigator
        // before the page exists. Restoring again here would put another controller in its place,
        // so an existing one is kept.
        if (!controller)
            restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new DriveTeamModePage(scope(), window.get());
        layout->addWidget(page);
        window->resize(size);
        window->show();
        // QVERIFY works by returning from a void function, which is not possible here because a
        // page reference is returned. The exception stops the test before it goes on with a page
        // that never reached the screen.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the page was not shown");
        return *page;
    }

    template<typename T>
    T *child(const QString &name) const
    {
        // The lookup is by object name and gives null when nothing matches. The accessors below
        // use the result at once, so a renamed widget in the page breaks them with a null pointer
        // and not with a readable test failure.
        return page->findChild<T *>(name);
    }
    QString phaseText() const { return child<QLabel>("drivePhasePill")->text(); }
    QString clockText() const { return child<QLabel>("driveClockText")->text(); }
    QPushButton *clockButton() const { return child<QPushButton>("driveClockButton"); }
    // Calls the page's tick handler directly, so a whole match of 154 ticks takes no waiting.
    // While the clock runs, ticks from the page's own timer change the same state, so tests that
    // count exact steps go from one step to the next without waiting in between.
    void steps(int n) const
    {
        for (int i = 0; i < n; ++i)
            page->clockStep();
    }

    // Reminder cards on screen, in list order (replaced cards are hidden at once, new ones show
    // on the next turn of the event loop).
    QList<QWidget *> cards() const
    {
        // This turn of the event loop lets freshly built cards become visible before they are
        // counted. Without it a rebuilt list would look empty: the old cards are already hidden
        // and the new ones are not shown yet. It also means that calling cards() or shownIds() can
        // run other pending events.
        QCoreApplication::processEvents();
        QList<QWidget *> shown;
        for (QWidget *card : page->findChildren<QWidget *>("reminderCard"))
            if (!card->isHidden())
                shown.append(card);
        return shown;
    }
    QStringList shownIds() const
    {
        QStringList ids;
        for (QWidget *card : cards())
            ids.append(card->property("reminderId").toString());
        return ids;
    }
    // isHidden() reads the label's own flag and not whether its ancestors are on screen, so the
    // answer is what the page decided for this text.
    bool noRemindersShown() const { return !child<QLabel>("noRemindersText")->isHidden(); }

    // Reads the ids from the stored JSON and not from the controller, so a test that compares them
    // proves that a change was written out and not merely held in memory.
    QStringList storedIds() const
    {
        QStringList ids;
        for (const QJsonValue &v : storedArray(QStringLiteral("driveReminders")))
            ids.append(v.toObject().value("id").toString());
        return ids;
    }

    // The search starts at the window and uses nothing of the page, so it still works after a test
    // has deleted the page. Finished sheets are skipped because the object can outlive its
    // closing, and the content's name keeps other kinds of sheet out of the count.
    QList<BottomSheet *> addSheets() const
    {
        QList<BottomSheet *> open;
        for (BottomSheet *sheet : window->findChildren<BottomSheet *>())
            if (!sheet->isFinished() && sheet->content() && sheet->content()->objectName() == "addReminderSheet")
                open.append(sheet);
        return open;
    }
    int sheetCount() const { return int(addSheets().size()); }
    // Returns null unless exactly one add sheet is open right after the click, so a button that
    // opens none or two shows up in the caller's QVERIFY. No event loop turn is needed here,
    // unlike for a request that arrives through the navigator.
    BottomSheet *openAddSheet()
    {
        child<QPushButton>("addReminderButton")->click();
        const QList<BottomSheet *> sheets = addSheets();
        return sheets.size() == 1 ? sheets.first() : nullptr;
    }
};

template<typename T>
T *inSheet(BottomSheet *sheet, const QString &name)
{
    return sheet->content()->findChild<T *>(name);
}

} // namespace

class TstDriveTeamModePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    // Every phase counts down to 0:00 and the next tick enters the next one: 154 ticks in all.
    void clockWalksThroughTheMatch()
    {
        DriveWorld world;
        world.open();
        QCOMPARE(world.phaseText(), QStringLiteral("SETUP"));
        // The idle clock shows 150 seconds, which is the sum of the phase lengths walked through
        // below: 15 for auto, 5 for the transition, 105 for teleop and 25 for the end game.
        QCOMPARE(world.clockText(), QStringLiteral("2:30"));
        QCOMPARE(world.clockButton()->text(), QStringLiteral("Start Match"));
        QVERIFY(!world.page->isTimerActive());

        world.clockButton()->click();
        QCOMPARE(world.phaseText(), QStringLiteral("AUTO"));
        QCOMPARE(world.clockText(), QStringLiteral("0:15"));
        QCOMPARE(world.clockButton()->text(), QStringLiteral("Stop"));
        QVERIFY(world.page->isTimerActive());

        struct Mark {
            int ticks; // since "Start Match"
            const char *phase;
            const char *clock;
        };
        // The marks come in pairs around each change: the tick that reaches 0:00 and the next one,
        // which loads the new phase at its full length. Auto uses ticks 1 to 15, tick 16 enters
        // the transition, 22 teleop, 128 the end game, and 154 ends the match. The mark at 200
        // shows that 46 further ticks change nothing.
        const Mark marks[] = {{15, "AUTO", "0:00"},      {16, "TRANSITION", "0:05"},  {21, "TRANSITION", "0:00"},
                              {22, "TELEOP", "1:45"},    {127, "TELEOP", "0:00"},     {128, "END GAME", "0:25"},
                              {153, "END GAME", "0:00"}, {154, "MATCH OVER", "0:00"}, {200, "MATCH OVER", "0:00"}};
        int done = 0;
        for (const Mark &m : marks) {
            // Marks count from the start of the match, so only the difference is stepped. From
            // mark 22 to mark 127 that is 105 ticks, which takes teleop from 1:45 to 0:00. The
            // marks must therefore stay in ascending order.
            world.steps(m.ticks - done);
            done = m.ticks;
            QCOMPARE(world.phaseText(), QString::fromLatin1(m.phase));
            QCOMPARE(world.clockText(), QString::fromLatin1(m.clock));
        }
        QVERIFY(!world.page->isTimerActive());
        QCOMPARE(world.clockButton()->text(), QStringLiteral("Start Match"));

        // A new match from MATCH OVER, then "Stop" mid-match.
        world.clockButton()->click();
        QCOMPARE(world.phaseText(), QStringLiteral("AUTO"));
        QCOMPARE(world.clockText(), QStringLiteral("0:15"));
        // Teleop starts at tick 22, so 30 ticks land eight seconds into it, well away from a phase
        // change. Stopping there must return to the setup state and must not pause the match.
        world.steps(30);
        QCOMPARE(world.phaseText(), QStringLiteral("TELEOP"));
        world.clockButton()->click();
        QCOMPARE(world.phaseText(), QStringLiteral("SETUP"));
        QCOMPARE(world.clockText(), QStringLiteral("2:30"));
        QVERIFY(!world.page->isTimerActive());
        world.steps(3); // a stopped clock does not count
        QCOMPARE(world.clockText(), QStringLiteral("2:30"));
    }

    // The real timer steps the clock at the clock-tick period; stopping or leaving the page ends it.
    void timerDrivesTheClockUntilStopped()
    {
        DriveWorld world;
        // The current timings are copied so that only the tick period differs. The scoped override
        // is in place before the page opens, so the short period holds whether the page reads it
        // when it is built or when the clock starts.
        Timings t = Timings::current();
        t.clockTick = std::chrono::milliseconds(5);
        ScopedTimings fast(t);
        world.open();
        world.clockButton()->click();
        // From 0:15 this takes three real ticks. The comparison is "at most" because several 5 ms
        // ticks can pass between two polls, so an exact value could be missed.
        QTRY_VERIFY_WITH_TIMEOUT(world.page->clock().secondsLeft <= 12, 5000);
        world.clockButton()->click();
        // Thirty milliseconds are six tick periods. A timer that survived "Stop" would have moved
        // the clock off 2:30 by then.
        QTest::qWait(30);
        QCOMPARE(world.clockText(), QStringLiteral("2:30"));

        world.clockButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(world.page->clock().secondsLeft <= 13, 5000);
        delete world.page; // leaving the tab while the clock runs
        QTest::qWait(30);
        // The window is still alive, so this finds a timer that was parented to it and outlived
        // the page. The wait before it gives such a leftover tick the chance to reach the deleted
        // page and fail the test.
        QVERIFY(world.window->findChildren<QTimer *>().isEmpty());
    }

    // On the real timer the clock runs through every phase to "MATCH OVER" and the timer, whose
    // own tick ends the match, is gone afterwards.
    void realTimerReachesMatchOver()
    {
        DriveWorld world;
        Timings t = Timings::current();
        t.clockTick = std::chrono::milliseconds(1);
        ScopedTimings fast(t);
        world.open();
        world.clockButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(world.phaseText(), QStringLiteral("MATCH OVER"), 10000);
        QCOMPARE(world.clockText(), QStringLiteral("0:00"));
        QVERIFY(!world.page->isTimerActive());
        // Polled and not checked once, because the last tick runs inside the timer's own timeout
        // signal. An object that is still emitting is normally removed by a deferred delete, which
        // needs another turn of the event loop.
        QTRY_VERIFY(world.page->findChildren<QTimer *>().isEmpty());
        QCOMPARE(world.clockButton()->text(), QStringLiteral("Start Match"));
    }

    // Stopped: every reminder, plain. Running: "all" and the phase's own, bold on tinted cards.
    void runningClockFiltersReminders()
    {
        DriveWorld world;
        world.storeReminders(fourPhases());
        world.open();
        const QStringList everything{"r-all", "r-auto", "r-teleop", "r-end"};
        QCOMPARE(world.shownIds(), everything);
        QWidget *first = world.cards().first();
        QCOMPARE(first->findChild<QLabel *>("reminderPhase")->text(), QStringLiteral("ALL"));
        // The card shows the stored phase in capitals, so "endgame" reads "ENDGAME" here, while
        // the clock's pill writes the same phase as "END GAME". The two texts are separate and are
        // compared separately.
        QCOMPARE(world.cards().last()->findChild<QLabel *>("reminderPhase")->text(), QStringLiteral("ENDGAME"));
        QVERIFY(!first->findChild<QWidget *>("reminderTitle")->font().bold());
        QVERIFY(!first->property("tinted").toBool());

        world.clockButton()->click();
        QCOMPARE(world.shownIds(), (QStringList{"r-all", "r-auto"}));
        // The cards are fetched again because starting the clock rebuilds the list. The pointer
        // taken before the click belongs to a replaced card and must not be used from here on.
        QVERIFY(world.cards().first()->findChild<QWidget *>("reminderTitle")->font().bold());
        QVERIFY(world.cards().first()->property("tinted").toBool());

        // Sixteen ticks enter the transition, which has no reminders of its own and already shows
        // those for teleop. The later steps add up to the first tick of each phase: 16 + 6 = 22
        // for teleop, + 106 = 128 for the end game and + 26 = 154 for the end.
        world.steps(16);
        QCOMPARE(world.phaseText(), QStringLiteral("TRANSITION"));
        QCOMPARE(world.shownIds(), (QStringList{"r-all", "r-teleop"}));
        world.steps(6);
        QCOMPARE(world.phaseText(), QStringLiteral("TELEOP"));
        QCOMPARE(world.shownIds(), (QStringList{"r-all", "r-teleop"}));
        world.steps(106);
        QCOMPARE(world.phaseText(), QStringLiteral("END GAME"));
        QCOMPARE(world.shownIds(), (QStringList{"r-all", "r-end"}));
        world.steps(26);
        QCOMPARE(world.phaseText(), QStringLiteral("MATCH OVER"));
        // The finished match counts as a stopped clock: the filter is lifted and the cards lose
        // their tint, just as before the start.
        QCOMPARE(world.shownIds(), everything);
        QVERIFY(!world.cards().first()->property("tinted").toBool());
    }

    // "No reminders yet" only when none is stored; a phase without reminders shows an empty list.
    void emptyListVersusNoReminders()
    {
        {
            // The inner block destroys this world before the next one is built, so two worlds with
            // their own stores do not live side by side.
            DriveWorld world;
            world.open();
            QVERIFY(world.noRemindersShown());
            world.clockButton()->click();
            QVERIFY(world.noRemindersShown());
        }
        DriveWorld world;
        world.storeReminders({reminder("r-auto", "Leave the zone", "auto")});
        world.open();
        world.clockButton()->click();
        // Tick 22 is the first of teleop, where the single "auto" reminder no longer matches. The
        // list is empty because of the filter and not because nothing is stored, so the hint must
        // stay hidden.
        world.steps(22);
        QCOMPARE(world.phaseText(), QStringLiteral("TELEOP"));
        QVERIFY(world.shownIds().isEmpty());
        QVERIFY(!world.noRemindersShown());
    }

    // A delete takes effect at once, without confirmation, and the clock keeps running.
    void deleteWhileRunningKeepsTheClock()
    {
        DriveWorld world;
        world.storeReminders({reminder("a", "First", "all"), reminder("b", "Second", "all")});
        world.open();
        world.clockButton()->click();
        world.steps(3);
        // The clock was stepped from 0:15 to 0:12 before this click. Deleting rebuilds the cards,
        // and the checks below make sure that the rebuild neither resets the clock nor stops its
        // timer: it still reads 0:12 and the next step gives 0:11.
        world.cards().first()->findChild<QToolButton *>("deleteReminderButton")->click();
        QCOMPARE(world.shownIds(), QStringList{"b"});
        QCOMPARE(world.storedIds(), QStringList{"b"});
        QVERIFY(world.addSheets().isEmpty());
        QVERIFY(world.page->isTimerActive());
        QCOMPARE(world.clockText(), QStringLiteral("0:12"));
        world.steps(1);
        QCOMPARE(world.clockText(), QStringLiteral("0:11"));
    }

    void addSheet_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chip"); // empty: leave the default
        QTest::addColumn<QString>("text"); // empty: nothing is added
        QTest::addColumn<QString>("phase");
        QTest::newRow("default phase all") << "Watch the bump"
                                           << ""
                                           << "Watch the bump"
                                           << "all";
        // Spaces and line breaks are removed at both ends only, so the text keeps its inner
        // spaces. The chip labelled "End" stores the phase as "endgame".
        QTest::newRow("trimmed, end game") << "  \n Climb at 0:20  \n"
                                           << "phaseChip_endgame"
                                           << "Climb at 0:20"
                                           << "endgame";
        QTest::newRow("teleop") << "Cycle left"
                                << "phaseChip_teleop"
                                << "Cycle left"
                                << "teleop";
        // A chosen chip does not make up for a missing text: after trimming nothing is left, so
        // nothing is stored. The phase column is not read for this row, because the test returns
        // before comparing it.
        QTest::newRow("blanks only are not added") << "   \n\t "
                                                   << "phaseChip_auto"
                                                   << ""
                                                   << "";
    }
    void addSheet()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chip);
        QFETCH(QString, text);
        QFETCH(QString, phase);
        DriveWorld world;
        world.open();
        BottomSheet *sheet = world.openAddSheet();
        QVERIFY(sheet);
        QStringList labels;
        for (ReminderPhaseChip *c : sheet->content()->findChildren<ReminderPhaseChip *>())
            labels.append(c->text());
        QCOMPARE(labels, (QStringList{"All", "Auto", "Teleop", "End"}));
        QVERIFY(inSheet<ReminderPhaseChip>(sheet, "phaseChip_all")->isChecked());
        // Two lines high with the field's padding counted: the hint is whole, no scroll bar.
        QVERIFY(showsLinesWhole(inSheet<QPlainTextEdit>(sheet, "reminderTextField"), 2));

        inSheet<QPlainTextEdit>(sheet, "reminderTextField")->setPlainText(typed);
        if (!chip.isEmpty())
            QTest::mouseClick(inSheet<ReminderPhaseChip>(sheet, chip), Qt::LeftButton);
        // The clock moves 90 seconds between opening the sheet and confirming, so the createdAt
        // check below tells the two moments apart. The stamp must be the time of the confirmation.
        world.clock->advanceMs(90000);
        inSheet<QPushButton>(sheet, "confirmAddReminderButton")->click();

        const QList<DriveReminder> stored = world.controller->driveReminders();
        if (text.isEmpty()) {
            QVERIFY(stored.isEmpty());
            // The pointers are compared, so this demands that the very same sheet is still open
            // for the user to go on typing, and not that a new one has replaced it.
            QCOMPARE(world.addSheets(), QList<BottomSheet *>{sheet});
            return;
        }
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().text, text);
        QCOMPARE(stored.first().phase, phase);
        QCOMPARE(stored.first().createdAt, world.clock->now());
        // Parsing text that is not a UUID gives a null one, so the null check also covers a
        // malformed id. The version check then requires a randomly generated UUID, which needs no
        // counter in the stored list.
        const QUuid id(stored.first().id);
        QVERIFY(!id.isNull());
        QCOMPARE(id.version(), QUuid::Random);
        QCOMPARE(world.storedIds(), QStringList{stored.first().id});
        QVERIFY(world.addSheets().isEmpty());
        QCOMPARE(world.shownIds(), QStringList{stored.first().id});
    }

    // One chip at a time; the highlight fades to the new choice. "Cancel" adds nothing.
    void chipsSelectOneAndCancelAddsNothing()
    {
        DriveWorld world;
        world.open();
        BottomSheet *sheet = world.openAddSheet();
        QVERIFY(sheet);
        auto *all = inSheet<ReminderPhaseChip>(sheet, "phaseChip_all");
        auto *autoChip = inSheet<ReminderPhaseChip>(sheet, "phaseChip_auto");
        // The highlight is animated, so its value is polled, while the checked state below must
        // change at once with the click. Waiting for 1.0 first makes sure that the later fade to
        // 0.0 starts from a full highlight.
        QTRY_COMPARE(all->highlight(), 1.0);
        QTest::mouseClick(autoChip, Qt::LeftButton);
        QVERIFY(autoChip->isChecked());
        QVERIFY(!all->isChecked());
        QTRY_COMPARE(autoChip->highlight(), 1.0);
        QTRY_COMPARE(all->highlight(), 0.0);
        QTest::mouseClick(autoChip, Qt::LeftButton); // tapping the selected chip keeps it
        QVERIFY(autoChip->isChecked());

        inSheet<QPlainTextEdit>(sheet, "reminderTextField")->setPlainText("Not this one");
        inSheet<QPushButton>(sheet, "cancelReminderButton")->click();
        QVERIFY(world.addSheets().isEmpty());
        QVERIFY(world.controller->driveReminders().isEmpty());
    }

    // A request left before the page opens, and one arriving while it is shown: each is taken
    // at once and opens the sheet once, on the next turn of the event loop. A second page made
    // after the first took the request opens nothing.
    void pendingAddRequestOpensTheSheetOnce()
    {
        DriveWorld world;
        world.restored();
        world.navigator().navigateToDriveWithReminder();
        world.open();
        QVERIFY(!world.navigator().pendingDriveAddReminder());
        QTRY_COMPARE(world.sheetCount(), 1);
        // The second page is a child of the window and is destroyed with it, but it is not in the
        // layout. It stays alive through the rest of this test, so the second request further down
        // is made with two pages present and must still open a single sheet.
        new DriveTeamModePage(world.scope(), world.window.get());
        world.navigator().navigateToTab("drive"); // other announcements
        Q_EMIT world.navigator().driveAddReminderRequested();
        Q_EMIT world.controller->changed();
        QTest::qWait(20);
        QCOMPARE(world.sheetCount(), 1);
        world.addSheets().first()->dismiss();
        QTRY_VERIFY(world.addSheets().isEmpty());

        world.navigator().navigateToDriveWithReminder();
        QVERIFY(!world.navigator().pendingDriveAddReminder());
        // The request is already taken at this point but the sheet is not there yet: opening is
        // put off to the event loop. The extra processEvents() after the sheet appears would bring
        // out a second one queued by the other page.
        QVERIFY(world.addSheets().isEmpty());
        QTRY_COMPARE(world.sheetCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(world.sheetCount(), 1);
    }

    // A page that is gone before the next frame opens nothing.
    void pendingRequestDroppedWithThePage()
    {
        DriveWorld world;
        world.open();
        world.navigator().navigateToDriveWithReminder();
        // The request has been taken and the opening is pending when the page goes. The wait then
        // runs the event loop, where a callback not tied to the page's lifetime would open a sheet
        // or touch the deleted page.
        delete world.page;
        QTest::qWait(20);
        QVERIFY(world.addSheets().isEmpty());
    }

    // Another page's request through the shell: the drive tab opens with the sheet over it.
    void requestFromAnotherTabThroughTheShell()
    {
        DriveWorld world;
        world.restored();
        Shell &shell = world.showShell();
        world.navigator().navigateToDriveWithReminder();
        QTRY_VERIFY(qobject_cast<DriveTeamModePage *>(shell.currentPage()));
        QTRY_VERIFY(!shell.findChildren<BottomSheet *>().isEmpty());
        // This test goes through showShell() and not open(), so the fixture's window and page are
        // null. The sheet is therefore looked up from the shell, because addSheets() would have no
        // window to search.
        BottomSheet *sheet = shell.findChildren<BottomSheet *>().first();
        QCOMPARE(sheet->content()->objectName(), QStringLiteral("addReminderSheet"));
        QVERIFY(!world.navigator().pendingDriveAddReminder());
    }

    void clockSizesByPageSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("clockPixels");
        QTest::addColumn<int>("pillPixels");
        QTest::addColumn<int>("spacing");
        // The other two rows each change one dimension of this one. Less height shrinks the clock
        // from 64 to 52 pixels and the spacing from 20 to 12 but leaves the pill alone; less width
        // shrinks the clock to 48 and the pill to 14 and keeps the spacing.
        QTest::newRow("wide") << QSize(720, 640) << 64 << 18 << 20;
        QTest::newRow("short") << QSize(720, 460) << 52 << 18 << 12;
        QTest::newRow("narrow") << QSize(340, 640) << 48 << 14 << 20;
    }
    void clockSizesByPageSize()
    {
        QFETCH(QSize, size);
        QFETCH(int, clockPixels);
        QFETCH(int, pillPixels);
        QFETCH(int, spacing);
        DriveWorld world;
        world.open(size);
        // Guards the checks that follow: if the layout's minimum had held the window larger than
        // asked, they would measure another size class. The window's layout has no margins, so the
        // page and the window are equally large.
        QCOMPARE(world.page->size(), size);
        QCOMPARE(world.child<QLabel>("driveClockText")->font().pixelSize(), clockPixels);
        QCOMPARE(world.child<QLabel>("drivePhasePill")->font().pixelSize(), pillPixels);
        QCOMPARE(world.child<QWidget>("driveClockCard")->layout()->spacing(), spacing);
    }

    // At 480 x 320 the page scrolls (the window is not held taller) and every reminder, one with a
    // long unbroken word too, keeps its delete button inside the card; resized back and forth, the
    // clock's button never lies over the clock.
    void smallWindowAndLongWord()
    {
        DriveWorld world;
        world.storeReminders(fourPhases()
                             + QList<DriveReminder>{reminder("r-long", QString(90, QLatin1Char('W')), "teleop")});
        world.open(QSize(480, 320));
        // A layout enforces its minimum on the window, so a hint above 320 would mean the page
        // cannot shrink and scrolls too late. The actual height is printed because a plain failure
        // would not tell how far off it is.
        QVERIFY2(world.window->minimumSizeHint().height() <= 320,
                 qPrintable(QString::number(world.window->minimumSizeHint().height())));
        auto *scroll = world.child<QScrollArea>("driveScroll");
        QCOMPARE(world.cards().size(), 5);
        QCoreApplication::processEvents();
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        for (QWidget *card : world.cards()) {
            auto *remove = card->findChild<QToolButton *>("deleteReminderButton");
            // The button's rectangle is mapped into the card's coordinates before the test, as it
            // may sit in a nested widget. The next check does the same for the card's right edge,
            // so neither button nor card is cut off at the side.
            QVERIFY(card->rect().contains(QRect(remove->mapTo(card, QPoint()), remove->size())));
            QVERIFY(card->mapTo(scroll->widget(), QPoint(card->width(), 0)).x() <= scroll->viewport()->width());
        }
        // The last one scrolls into view.
        QWidget *last = world.cards().last()->findChild<QToolButton *>("deleteReminderButton");
        scroll->ensureWidgetVisible(last);
        QVERIFY(scroll->viewport()->rect().contains(QRect(last->mapTo(scroll->viewport(), QPoint()), last->size())));

        // Small and large sizes alternate so that an arrangement kept from the previous size shows
        // up as an overlap. Rectangles from geometry() are relative to the parent, so comparing
        // them relies on the clock, pill and button sharing one parent widget.
        for (const QSize size :
             {QSize(480, 900), QSize(480, 320), QSize(1100, 720), QSize(480, 320), QSize(340, 320)}) {
            world.window->resize(size);
            QCoreApplication::processEvents();
            const QRect time = world.child<QLabel>("driveClockText")->geometry();
            const QRect pill = world.child<QLabel>("drivePhasePill")->geometry();
            const QRect button = world.clockButton()->geometry();
            QVERIFY2(!button.intersects(time) && !time.intersects(pill),
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
            QCOMPARE(world.window->size(), size);
        }
    }

    // A list that could not be stored is reported instead of passing silently.
    void failedSaveIsReported()
    {
        DriveWorld world;
        world.open();
        // Writes start to fail only after the page is open, so restoring and showing it are
        // unaffected and the first failing write is the one caused by confirming the reminder.
        world.prefs.failWrites = true;
        BottomSheet *sheet = world.openAddSheet();
        QVERIFY(sheet);
        inSheet<QPlainTextEdit>(sheet, "reminderTextField")->setPlainText("Watch the bump");
        inSheet<QPushButton>(sheet, "confirmAddReminderButton")->click();
        SnackBarHost *host = SnackBarHost::of(world.window.get());
        QVERIFY(host && host->current());
        QCOMPARE(host->current()->text(), QStringLiteral("Could not save the reminders on this device"));
        QVERIFY(host->current()->isError());
    }

    void screenshots()
    {
        QUORVEL_PICTURES_ON_DEMAND();
        DriveWorld world;
        world.storeReminders(
            fourPhases()
            + QList<DriveReminder>{reminder(
                "r-long",
                "If the blue alliance plays defence on our side of the field, switch to the far loading lane early",
                "teleop")});
        world.open(QSize(720, 760));
        QVERIFY(saveScreenshot(world.window.get(), "screens", "drive_team_setup"));
        world.clockButton()->click();
        // Teleop starts at tick 22 with 1:45, so 40 ticks show it 18 seconds in, at 1:27, with the
        // cards filtered and tinted.
        world.steps(40);
        QVERIFY(saveScreenshot(world.window.get(), "screens", "drive_team_teleop"));
        world.window->resize(340, 600);
        QVERIFY(saveScreenshot(world.window.get(), "screens", "drive_team_narrow"));
        world.window->resize(720, 760);
        BottomSheet *sheet = world.openAddSheet();
        QVERIFY(sheet);
        inSheet<QPlainTextEdit>(sheet, "reminderTextField")
            ->setPlainText(
                "Climb at 0:20.\nCall the climb early if the red alliance is already at the tower.\nSecond driver "
                "watches the timer.\nLast line scrolls.");
        QTest::mouseClick(inSheet<ReminderPhaseChip>(sheet, "phaseChip_endgame"), Qt::LeftButton);
        // The chip highlight fades over time, so a picture taken straight after the click could
        // catch it halfway. The text set above has four lines in a field two lines high, which
        // shows it scrolling.
        QTest::qWait(200);
        QVERIFY(saveScreenshot(world.window.get(), "screens", "drive_team_add_sheet"));
    }
};

QTEST_MAIN(TstDriveTeamModePage)
#include "tst_drive_team_mode_page.moc"
