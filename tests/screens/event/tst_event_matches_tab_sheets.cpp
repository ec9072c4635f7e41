/*
 * Checks the sheets that open from a match card, from the upcoming or completed match to the
 * reminder choices and the choice of a robot to scout, and the way from there to the scouting
 * form. Most tests open the tab alone and read the open sheet and the navigator's pending request.
 * Two run the whole shell, because the closing message is shown by the scouting page after the
 * event tab is gone. A press inside a sheet may replace or close it, so the sheet is asked for
 * again after each step.
 */
#include "tst_event_matches_tab_world.h"

#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/scouting_page.h"

#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

// Both helpers below look inside the sheet that is open at that moment, so a test has to open one
// before it calls them.
class TestEventMatchesTabSheets : public QObject {
    Q_OBJECT

    static QString timeLine(const MatchesWorld &world)
    {
        // A sheet without a time line gives an empty string, and the tests use that to check that
        // no time is shown. A sheet must be open.
        auto *line = world.sheet()->content()->findChild<QLabel *>(QStringLiteral("sheetTimeLine"));
        return line ? line->text() : QString();
    }
    // T has to match the button's class, since findChild() looks for both type and name. QVERIFY2
    // returns only from this helper: if the button is missing, the test is marked as failed but
    // the caller goes on with its next line.
    template<typename T>
    static void clickIn(const MatchesWorld &world, const QString &name)
    {
        T *button = world.sheet()->content()->findChild<T *>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }

private Q_SLOTS:
    void initTestCase() { prepareMatchesTests(); }

    // An unscheduled match: "Scheduled: TBD"; its bell leads to the reminder sheet, which shows no
    // time and whose choices live only as long as the sheet.
    void upcomingSheetAndReminders()
    {
        MatchesWorld world;
        // Without scores the match counts as upcoming, and without a scheduled time it shows
        // "TBD".
        world.serveMatches({qual(7)});
        world.open();
        world.clickCard(QStringLiteral("Qual 7"));
        QCOMPARE(world.sheetName(), QStringLiteral("upcomingMatchSheet"));
        QCOMPARE(world.sheet()->content()->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(),
                 QStringLiteral("Qual 7"));
        QCOMPARE(timeLine(world), QStringLiteral("Scheduled: TBD"));
        QCOMPARE(world.sheet()->content()->findChildren<QWidget *>(QStringLiteral("allianceRow")).size(), 2);
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_matches_upcoming_sheet"));

        // The bell swaps the match's sheet for the reminder sheet, so everything read from here on
        // comes from the new one.
        clickIn<QToolButton>(world, QStringLiteral("setReminderButton"));
        QCOMPARE(world.sheetName(), QStringLiteral("reminderSheet"));
        // The reminder sheet leaves the line out for a match without a time, where the match's
        // sheet says "TBD".
        QCOMPARE(timeLine(world), QString());
        QList<NotifyTimeCard *> cards = world.sheet()->content()->findChildren<NotifyTimeCard *>();
        QStringList texts;
        for (NotifyTimeCard *c : cards)
            texts.append(c->text());
        QCOMPARE(texts, (QStringList{"5 min", "10 min", "15 min", "30 min"}));
        // A click toggles a card. The first and third are clicked once and stay selected; the
        // fourth is clicked twice and ends up unselected; the second is never touched.
        QTest::mouseClick(cards.at(0), Qt::LeftButton);
        QTest::mouseClick(cards.at(2), Qt::LeftButton);
        QTest::mouseClick(cards.at(3), Qt::LeftButton);
        QTest::mouseClick(cards.at(3), Qt::LeftButton);
        QCOMPARE((QList<bool>{cards[0]->isSelected(), cards[1]->isSelected(), cards[2]->isSelected(),
                              cards[3]->isSelected()}),
                 (QList<bool>{true, false, true, false}));
        QTest::qWait(250); // the selection's animation
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_matches_reminder_sheet"));
        // Taken after the choices are made, so the comparison below covers the press on "Done" and
        // the closing of the sheet.
        const int prefWrites = world.prefs.writeCount;
        clickIn<QPushButton>(world, QStringLiteral("reminderDoneButton"));
        QVERIFY(!world.sheet());
        QCOMPARE(world.prefs.writeCount, prefWrites); // nothing stored

        // From an hour up the text gives whole hours and drops the rest: 150 minutes is 2 hours
        // and 30 minutes and reads "2 hr".
        QCOMPARE(NotifyTimeCard::timeText(60), QStringLiteral("1 hr"));
        QCOMPARE(NotifyTimeCard::timeText(150), QStringLiteral("2 hr"));
    }

    // The same time is worded a little differently in the two sheets: the match's sheet has a
    // colon after "Scheduled", the reminder sheet has none.
    void scheduledTimesInTheSheets()
    {
        MatchesWorld world;
        FrcMatch m = qual(8);
        m.scheduledTime = at(QStringLiteral("2025-03-05T14:30:00"));
        world.serveMatches({m});
        world.open();
        world.clickCard(QStringLiteral("Qual 8"));
        QCOMPARE(timeLine(world), QStringLiteral("Scheduled: Mar 5 2:30 PM"));
        clickIn<QToolButton>(world, QStringLiteral("setReminderButton"));
        QCOMPARE(timeLine(world), QStringLiteral("Scheduled Mar 5 2:30 PM"));
    }

    void completedSheet_data()
    {
        // The column holds plain ints, so -1 stands for a missing score and is turned into an
        // empty optional in the test.
        QTest::addColumn<int>("red"); // -1: no score
        QTest::addColumn<int>("blue");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QStringList>("columns"); // "<score><W if winner>"
        QTest::addColumn<QString>("played");
        // A missing score is shown as "0", and the alliance that has a score is the winner.
        QTest::newRow("only red scored") << 50 << -1 << false << QStringList{"50W", "0"} << QString();
        // Equal scores give no winner, so neither column has a W. This is also the one row with a
        // scheduled time, which a completed match shows as "Played:".
        QTest::newRow("tie") << 40 << 40 << true << QStringList{"40", "40"} << QStringLiteral("Played: Mar 5 2:30 PM");
        // A lead of one point is enough. Without a scheduled time the completed sheet shows no
        // time line at all, where an upcoming one says "TBD".
        QTest::newRow("blue wins") << 40 << 41 << false << QStringList{"40", "41W"} << QString();
    }
    void completedSheet()
    {
        QFETCH(int, red);
        QFETCH(int, blue);
        QFETCH(bool, timed);
        QFETCH(QStringList, columns);
        QFETCH(QString, played);
        MatchesWorld world;
        // Turns the table's -1 into no score. A 0 would still be passed on as a real score.
        const auto score = [](int s) { return s < 0 ? std::nullopt : std::optional<qint64>(s); };
        FrcMatch m = qual(3, score(red), score(blue));
        if (timed)
            m.scheduledTime = at(QStringLiteral("2025-03-05T14:30:00"));
        world.serveMatches({m});
        world.open();
        world.clickCard(QStringLiteral("Qual 3"));
        QCOMPARE(world.sheetName(), QStringLiteral("completedMatchSheet"));
        QStringList shown;
        // The columns are compared in the order they are found, red first, as in the table.
        for (QWidget *column : world.sheet()->content()->findChildren<QWidget *>(QStringLiteral("scoreColumn"))) {
            const bool winner = column->property("winner").toBool();
            // Both columns contain the trophy and the loser's is hidden. isVisibleTo() asks
            // whether it would show inside its column, so the answer does not depend on the window
            // being on screen.
            QCOMPARE(column->findChild<QWidget *>(QStringLiteral("winnerTrophy"))->isVisibleTo(column), winner);
            shown.append(column->findChild<QLabel *>(QStringLiteral("scoreBox"))->text() + (winner ? "W" : ""));
        }
        QCOMPARE(shown, columns);
        QCOMPARE(timeLine(world), played);
        // One picture is enough, so only the "tie" row takes it.
        if (QTest::currentDataTag() == QByteArray("tie"))
            saveScreenshot(world.window.get(), QStringLiteral("screens"),
                           QStringLiteral("event_matches_completed_sheet"));
        clickIn<QPushButton>(world, QStringLiteral("closeSheetButton"));
        QVERIFY(!world.sheet());
    }

    // From a match's sheet to the scouting form: the chosen robot and match go to the controller
    // and the message names the team and its alliance.
    void scoutATeam()
    {
        MatchesWorld world;
        FrcMatch m = qual(12, 80, 70);
        m.redTeams = {254, 1678, 971};
        // Two robots instead of three, to see the blue grid change its number of columns.
        m.blueTeams = {118, 148};
        world.serveMatches({m});
        world.open();
        world.clickCard(QStringLiteral("Qual 12"));
        clickIn<QPushButton>(world, QStringLiteral("scoutTeamButton"));
        QCOMPARE(world.sheetName(), QStringLiteral("scoutTeamSheet"));
        QWidget *content = world.sheet()->content();
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Scout a Team"));
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("sheetMatchLabel"))->text(), QStringLiteral("Qual 12"));
        // Reads the number of columns from the grid's layout; the name given must be that of a
        // widget laid out by a QGridLayout.
        const auto columnsOf = [content](const char *grid) {
            auto *layout =
                qobject_cast<QGridLayout *>(content->findChild<QWidget *>(QString::fromLatin1(grid))->layout());
            return layout->columnCount();
        };
        QCOMPARE(columnsOf("redTeamGrid"), 3);
        QCOMPARE(columnsOf("blueTeamGrid"), 2); // exactly two robots
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_matches_scout_sheet"));

        // The card is picked by its team number, not by its place, so the test does not depend on
        // the order of the cards.
        TeamSelectCard *team254 = nullptr;
        for (TeamSelectCard *card : content->findChildren<TeamSelectCard *>())
            if (card->teamNumber() == 254)
                team254 = card;
        QVERIFY(team254);
        QTest::mouseClick(team254, Qt::LeftButton);
        QVERIFY(!world.sheet());
        // Team and match number travel as text, and the request is for a match report, not a pit
        // report.
        QCOMPARE(world.navigator().pendingScoutTeamNumber(), std::optional<QString>(QStringLiteral("254")));
        QCOMPARE(world.navigator().pendingScoutMatchNumber(), std::optional<QString>(QStringLiteral("12")));
        QVERIFY(!world.navigator().pendingScoutIsPit());
        // Said by the scouting page once the form is open, not by this tab.
        QCOMPARE(world.snackText(), QString());
        QCOMPARE(world.navigator().takeScoutingFormMessage(),
                 QStringLiteral("Opened scouting form for Team 254 (red alliance)."));

        // From an upcoming match too, and "Cancel" closes without a request.
        world.navigator().clearPendingScoutingForm();
        // The first request was cleared just above, so a pending team found at the end could only
        // come from the cancelled sheet.
        world.serveMatches({qual(13)});
        world.shown<QToolButton>(QStringLiteral("refreshMatchesButton"))->click();
        // Lets the refresh finish, so that the card of Qual 13 is there to be clicked.
        world.settle();
        world.clickCard(QStringLiteral("Qual 13"));
        clickIn<QPushButton>(world, QStringLiteral("scoutTeamButton"));
        clickIn<QPushButton>(world, QStringLiteral("cancelSheetButton"));
        QVERIFY(!world.sheet());
        QVERIFY(!world.navigator().pendingScoutTeamNumber());
    }

    // In the application the request moves the shell to the scouting tab, which disposes the
    // event page (and this tab) at once; the message shows once the form is open there.
    void scoutATeamFromTheShell()
    {
        MatchesWorld world;
        world.serveMatches({qual(12, 80, 70)});
        world.restored();
        Shell &shell = world.showShell();
        world.navigator().navigateToTab(QStringLiteral("event"));
        world.navigator().requestEventMatches();
        // A QPointer turns null when the tab is deleted. That makes it safe to ask below whether
        // the tab is gone.
        QPointer<EventMatchesTab> tab = shell.findChild<EventMatchesTab *>();
        QVERIFY(tab);
        // The cards appear only after the matches have loaded, so both are waited for before one
        // is clicked.
        QTRY_VERIFY(!tab->isLoading() && tab->findChild<Card *>(QStringLiteral("completedMatchCard")));
        Card *card = tab->findChild<Card *>(QStringLiteral("completedMatchCard"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, card->height() / 2));
        shell.findChild<QPushButton *>(QStringLiteral("scoutTeamButton"))->click();
        const QList<TeamSelectCard *> teams = shell.findChildren<TeamSelectCard *>();
        // Three robots per alliance, red first, so the last card is 203, the third blue robot. The
        // message below names that team.
        QCOMPARE(teams.size(), 6);
        QTest::mouseClick(teams.last(), Qt::LeftButton);

        QCOMPARE(world.navigator().tabIndex(), int(Navigator::tabIds().indexOf(QStringLiteral("scouting"))));
        // The tab may be deleted a little after the switch of tabs, so its end is waited for.
        QTRY_VERIFY(!tab);
        // The message is shown by the shell here, so the call names the ShellWorld version of
        // snackText() explicitly.
        QTRY_COMPARE(world.ShellWorld::snackText(),
                     QStringLiteral("Opened scouting form for Team 203 (blue alliance)."));
    }

    // A typed match form asks "Discard changes?" first: nothing is said while the question is
    // open, nothing after Keep Editing (no form opened), and the message once Discard opened it.
    void messageOnlyOnceTheFormIsOpen_data()
    {
        QTest::addColumn<bool>("discard");
        // The data rows are named after the two buttons of the question.
        QTest::newRow("Keep Editing") << false;
        QTest::newRow("Discard") << true;
    }
    void messageOnlyOnceTheFormIsOpen()
    {
        QFETCH(bool, discard);
        const QString opened = QStringLiteral("Opened scouting form for Team 203 (blue alliance).");
        MatchesWorld world;
        world.serveMatches({qual(12, 80, 70)});
        world.restored();
        Shell &shell = world.showShell();
        // The page is looked up at each use. The test leaves the scouting tab and comes back, so a
        // pointer kept from the first visit need not be the page that is shown later.
        auto page = [&shell] { return shell.findChild<ScoutingPage *>(); };
        world.navigator().navigateToTab(QStringLiteral("scouting"));
        QTRY_VERIFY(page() && page()->matchForm());
        QLineEdit *teamField = page()->matchForm()->teamField();
        teamField->setFocus();
        // Typed key by key into the focused field, as a user would, so that the form counts as
        // changed and the question comes up.
        QTest::keyClicks(teamField, QStringLiteral("1072"));

        world.navigator().navigateToTab(QStringLiteral("event"));
        world.navigator().requestEventMatches();
        QPointer<EventMatchesTab> tab;
        // The extra parentheses keep the assignment as one condition: the lookup is repeated until
        // the tab exists, and the pointer is then already set.
        QTRY_VERIFY((tab = shell.findChild<EventMatchesTab *>()));
        QTRY_VERIFY(!tab->isLoading() && tab->findChild<Card *>(QStringLiteral("completedMatchCard")));
        Card *card = tab->findChild<Card *>(QStringLiteral("completedMatchCard"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, card->height() / 2));
        shell.findChild<QPushButton *>(QStringLiteral("scoutTeamButton"))->click();
        // The last card is 203 again, which `opened` above expects.
        QTest::mouseClick(shell.findChildren<TeamSelectCard *>().last(), Qt::LeftButton);

        QDialog *dialog = nullptr;
        // Tests page() first, as there may be no scouting page yet, and stores the dialog as soon
        // as it is found.
        QTRY_VERIFY(page() && (dialog = page()->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
        // A short run of the event loop gives a message that comes too early the chance to appear;
        // without it the next check would pass too easily.
        QTest::qWait(20);
        QVERIFY(world.ShellWorld::snackText() != opened);
        dialog->findChild<QPushButton *>(discard ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel"))
            ->click();
        // The dialog goes away after the click has been handled, so the outcome is read only once
        // it is gone.
        QTRY_VERIFY(!page()->findChild<QDialog *>(QStringLiteral("confirmDialog")));
        if (discard) {
            QTRY_COMPARE(world.ShellWorld::snackText(), opened);
            // The new form is filled from the request, so 203 takes the place of the typed 1072.
            QCOMPARE(page()->matchForm()->teamField()->text(), QStringLiteral("203"));
        } else {
            // Nothing is expected to happen, so there is no condition to wait for. The short wait
            // stands in for one before the checks that the message is absent and the typed text is
            // still there.
            QTest::qWait(20);
            QVERIFY(world.ShellWorld::snackText() != opened);
            QCOMPARE(page()->matchForm()->teamField()->text(), QStringLiteral("1072"));
            QVERIFY(world.navigator().takeScoutingFormMessage().isEmpty()); // withdrawn with the request
        }
    }

    // Without the right to submit, the button is still there to press, but it closes the match's
    // sheet, opens no choice of teams and explains why in the message.
    void scoutingNeedsThePermission()
    {
        // This user is given kAllViews, enough to open the tab and the sheet but not to submit
        // reports.
        MatchesWorld world(kAllViews);
        world.serveMatches({qual(12, 80, 70)});
        world.open();
        world.clickCard(QStringLiteral("Qual 12"));
        clickIn<QPushButton>(world, QStringLiteral("scoutTeamButton"));
        QVERIFY(!world.sheet());
        QCOMPARE(world.snackText(), QStringLiteral("No permission to submit reports"));
    }
};

// The .moc file follows because this class, too, is declared with Q_OBJECT inside a .cpp.
QTEST_MAIN(TestEventMatchesTabSheets)
#include "tst_event_matches_tab_sheets.moc"
