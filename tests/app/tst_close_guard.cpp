// Escape never closes the window; closing it while a scouting form or an edit sheet holds what
// the member typed asks first, naming it, and nothing typed goes without that answer. So does
// every sheet and dialog with typed text before Escape or a close drops it.
#include "../screens/scouting/scouting_world.h"
#include "app/close_guard.h"
#include "screens/chat/new_chat_sheet.h"
#include "screens/devtools/generate_dialog.h"
#include "screens/drive_team/drive_team_add_sheet.h"
#include "screens/login/login_sheet.h"
#include "screens/options/general_card.h"
#include "screens/options/account_card.h"
#include "screens/options/report_issue_sheet.h"
#include "screens/options/settings_page.h"
#include "screens/options/team_section.h"
#include "screens/roster/roster_profile_sheet.h"
#include "screens/scoreboard/scoreboard_alliance_panel.h"
#include "screens/scoreboard/scoreboard_counter_chip.h"
#include "screens/scoreboard/scoreboard_page.h"
#include "screens/scoreboard/scoreboard_save_sheet.h"
#include "screens/shell/shell_drawer.h"
#include "screens/scouting/match_report_modal.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/report_sheets.h"
#include "screens/scouting/scouting_page.h"
#include "widgets/chat/embed_input_dialog.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/scouting_controls.h"
#include "widgets/team_setup_page.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kLost = QStringLiteral(" has not been saved and will be lost if Quorvel closes.");
const QString kLostBySignOut = QStringLiteral(" has not been saved and will be lost if you sign out.");

// Waits bounded by the clock that fail at their bound. A failing QTRY waits twice its time again,
// counted in turns of the event loop that stretch under load: a fault shared by the table's rows
// outlasted the run's time-out, which then ended it with no verdict.
constexpr int kWaitMs = 10000; // the longest seen under load was under a second
#define WAIT_VERIFY(expr) QVERIFY2(QTest::qWaitFor([&] { return bool(expr); }, kWaitMs), #expr)
#define WAIT_COMPARE(expr, expected)                                                                                   \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return (expr) == (expected); }, kWaitMs);                                          \
        QCOMPARE(expr, expected);                                                                                      \
    } while (false)

// The open questions ("Discard changes?"), wherever they were asked from.
QList<ConfirmDialog *> openQuestions()
{
    QList<ConfirmDialog *> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ConfirmDialog *>(w); dialog && dialog->isVisible())
            open.append(dialog);
    return open;
}

RosterMember profileEntry()
{
    RosterMember m;
    m.id = QStringLiteral("user-1");
    m.username = QStringLiteral("ann");
    m.displayName = QStringLiteral("Ann");
    m.bio = QStringLiteral("Builds the intake.");
    return m;
}

// Opens the sheet or dialog a row names over the window and gives its field to type into.
QWidget *openTyped(ScoutingWorld &world, const QString &what)
{
    QWidget *over = world.shell.get();
    const auto field = [over](const char *name) { return over->findChild<QWidget *>(QLatin1String(name)); };
    if (what == u"reminder") {
        openAddReminderSheet(over, *world.controller);
        return field("reminderTextField");
    }
    if (what == u"group name") {
        RosterMember bo;
        bo.id = QStringLiteral("u2");
        bo.username = QStringLiteral("bo");
        NewChatSheet::open(over, NewChatMode::groupChat, {bo});
        return field("newChatGroupName");
    }
    if (what == u"new profile" || what == u"edited profile") {
        const auto entry = what == u"edited profile" ? std::optional<RosterMember>(profileEntry()) : std::nullopt;
        ProfileSheet::open(over, world.scope(), entry);
        return field("profileBio");
    }
    if (what == u"custom subteam") {
        ProfileSheet::open(over, world.scope(), std::nullopt);
        auto *subteams = over->findChild<DropDown *>(QStringLiteral("profileSubteam"));
        Q_EMIT subteams->activated(subteams->count() - 1); // "Other…"
        return field("customSubteamField");
    }
    if (what == u"issue report") {
        ReportIssueSheet::open(over, *world.controller, world.scope().services().auth, nullptr);
        return field("issueDescription");
    }
    if (what == u"match report numbers") {
        openScoreboardSaveSheet(over, world.navigator());
        return field("matchNumberField");
    }
    if (what == u"team setup") {
        TeamSetupPage::showAsSheet(over, *world.controller);
        return field("teamJoinCode");
    }
    if (what == u"sign-in" || what == u"sign-in again") {
        if (what == u"sign-in")
            openLoginSheet(over, world.scope());
        else
            openSignInAgainSheet(over, world.scope());
        return field("loginPassword");
    }
    if (what == u"display name") {
        (new GeneralCard(world.scope(), over))->editUsername();
        return field("displayNameField");
    }
    if (what == u"team info") {
        (new TeamSection(world.scope(), over))->editTeam();
        return field("editTeamNumber");
    }
    if (what == u"team reference") {
        return openEmbedInputDialog(over,
                                    {QStringLiteral("Team Reference"), QStringLiteral("Enter team number"), {}, true},
                                    [](const QString &) { return true; })
            ->field();
    }
    auto *generate = new GenerateDialog(GenerateMode::all, true, QStringLiteral("254"), over);
    generate->open();
    return generate->teamsField();
}

} // namespace

class TstCloseGuard : public QObject {
    Q_OBJECT

    // The shell as the window, with the guard the program puts on its window.
    static void showGuardedShell(ScoutingWorld &world)
    {
        world.showShell();
        new CloseGuard(world.shell.get(), [&world] { return &world.scope(); });
    }
    static ScoutingPage *page(ScoutingWorld &world) { return world.shell->findChild<ScoutingPage *>(); }
    static ScoutingPage *openScouting(ScoutingWorld &world)
    {
        world.drawerItem(QStringLiteral("Scouting"))->click();
        if (!QTest::qWaitFor([&] { return page(world) && page(world)->matchForm() && page(world)->pitForm(); }))
            throw std::runtime_error("the scouting page did not come");
        return page(world);
    }
    static ConfirmDialog *question(ScoutingWorld &world) { return world.shell->findChild<ConfirmDialog *>(); }
    // Empty until the question is there: it is read inside waits.
    static QString questionText(ScoutingWorld &world)
    {
        const ConfirmDialog *asked = question(world);
        return asked ? asked->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString()
                     : QString();
    }
    static void answer(ScoutingWorld &world, bool discard)
    {
        question(world)->findChild<QPushButton *>(discard ? "confirmAccept" : "confirmCancel")->click();
    }

    bool failed_ = false;

private Q_SLOTS:
    // A fault fails the cases after it the same way, each after waiting out its bound: the first
    // failure ends the run.
    void init()
    {
        if (failed_)
            QSKIP("an earlier case failed");
    }
    void cleanup() { failed_ = failed_ || QTest::currentTestFailed(); }

    // The testers' steps: a pit form typed, then Escape twice. The first goes to the first tab, the
    // second does nothing. Closing then asks about the form kept while its page is away: "Keep
    // Editing" keeps the window and the form, "Discard" closes it.
    void escapeTwiceThenCloseKeepsTheForm()
    {
        ScoutingWorld world;
        world.restored();
        showGuardedShell(world);
        openScouting(world)->showSubTab(ScoutingPage::pitTab);
        PitScoutingForm *pit = page(world)->pitForm();
        typeInto(pit->teamField(), QStringLiteral("1678"));
        DropDown *drivetrain = pit->editor()->drivetrain();
        const int swerve = drivetrain->findText(QStringLiteral("Swerve"));
        QVERIFY(swerve >= 0);
        Q_EMIT drivetrain->activated(swerve);

        QTest::keyClick(pit->teamField(), Qt::Key_Escape);
        WAIT_COMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(world.shell->isVisible());
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QVERIFY(!question(world));

        QVERIFY(!world.shell->close());
        WAIT_VERIFY(question(world));
        QCOMPARE(questionText(world), QStringLiteral("The pit form (Team 1678)") + kLost);
        // Asked again while the question is open: still the one question.
        QVERIFY(!world.shell->close());
        QCOMPARE(world.shell->findChildren<ConfirmDialog *>().size(), 1);
        answer(world, false);
        WAIT_VERIFY(!question(world));
        QVERIFY(world.shell->isVisible());
        pit = openScouting(world)->pitForm();
        QCOMPARE(pit->teamField()->text(), QStringLiteral("1678"));
        QCOMPARE(pit->editor()->inputs().drivetrain, QStringLiteral("Swerve"));

        QVERIFY(!world.shell->close());
        WAIT_VERIFY(question(world));
        answer(world, true);
        WAIT_VERIFY(!world.shell->isVisible());
    }

    // What counts as typed: what the member put in, not what a form or sheet was given.
    void closeAsksForWhatWasTyped_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("asked"); // empty: the window closes at once
        QTest::newRow("nothing") << "nothing" << QString();
        QTest::newRow("a target's numbers only") << "given" << QString();
        QTest::newRow("a counter pressed") << "counter" << QStringLiteral("The match form (Team 254, Match 3)") + kLost;
        QTest::newRow("both forms") << "both"
                                    << QStringLiteral("These have not been saved and will be lost if Quorvel closes:\n"
                                                      "• The match form (Match 12)\n• The pit form (Team 7)");
        QTest::newRow("a sheet opened for edits, none made") << "sheet untouched" << QString();
        QTest::newRow("a sheet with an edit")
            << "sheet edited" << QStringLiteral("The edited report “Match 12 — Team 254”") + kLost;
        QTest::newRow("a reminder opened, nothing typed") << "reminder untouched" << QString();
        QTest::newRow("a reminder typed") << "reminder typed" << QStringLiteral("The new reminder") + kLost;
    }
    void closeAsksForWhatWasTyped()
    {
        QFETCH(QString, what);
        QFETCH(QString, asked);
        ScoutingWorld world;
        world.storeJson(QStringLiteral("scoutingReports"),
                        ScoutingReport::listToJson({matchReport(QStringLiteral("m1"), QStringLiteral("team-1"))}));
        world.restored();
        showGuardedShell(world);
        if (what == "given" || what == "counter") {
            world.navigator().navigateToScoutingForm(QStringLiteral("254"), QStringLiteral("3"));
            WAIT_VERIFY(page(world) && page(world)->matchForm()
                        && page(world)->matchForm()->teamField()->text() == QStringLiteral("254"));
            if (what == "counter")
                page(world)->matchForm()->editor()->towerLevel()->upper()->iconButton()->click();
        } else if (what == "both") {
            ScoutingPage *scouting = openScouting(world);
            typeInto(scouting->matchForm()->matchField(), QStringLiteral("12"));
            typeInto(scouting->pitForm()->teamField(), QStringLiteral("7"));
        } else if (what.startsWith(QLatin1String("sheet"))) {
            showMatchReportSheet(world.shell.get(), world.controller->scoutingReports().first(),
                                 world.controller.get());
            MatchReportModal *sheet = nullptr;
            WAIT_VERIFY((sheet = world.shell->findChild<MatchReportModal *>()));
            sheet->editButton()->click();
            if (what == "sheet edited")
                sheet->editor()->rating(0)->upper()->iconButton()->click();
        } else if (what.startsWith(QLatin1String("reminder"))) {
            openAddReminderSheet(world.shell.get(), *world.controller);
            auto *field = world.shell->findChild<QPlainTextEdit *>(QStringLiteral("reminderTextField"));
            WAIT_VERIFY(field && field->isVisible());
            if (what == "reminder typed")
                QTest::keyClicks(field, QStringLiteral("Watch the left bumper"));
        }

        const bool closed = world.shell->close();
        QCoreApplication::processEvents();
        QCOMPARE(closed, asked.isEmpty());
        QCOMPARE(world.shell->isVisible(), !closed);
        if (!asked.isEmpty()) {
            WAIT_VERIFY(question(world));
            QCOMPARE(questionText(world), asked);
            answer(world, true);
            WAIT_VERIFY(!world.shell->isVisible());
        }
    }

    // Every sheet and dialog with typed text, closed by Escape or otherwise (a tap outside a sheet,
    // a dialog's window closed): asked, and kept as it was on "Keep Editing" with the focus back
    // in the field; closed on "Discard". With nothing typed (a name filled in, a profile as
    // stored) it closes at once.
    void everySheetAsksBeforeDroppingTypedText_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("typed");
        for (const char *what : {"reminder", "group name", "new profile", "edited profile", "custom subteam",
                                 "issue report", "match report numbers", "team setup", "sign-in", "sign-in again",
                                 "display name", "team info", "team reference", "test data"}) {
            for (const char *how : {"escape", "close"})
                QTest::addRow("%s, %s, typed", what, how) << what << how << true;
            QTest::addRow("%s, nothing typed", what) << what << "escape" << false;
        }
    }
    void everySheetAsksBeforeDroppingTypedText()
    {
        QFETCH(QString, what);
        QFETCH(QString, how);
        QFETCH(bool, typed);
        ScoutingWorld world;
        world.restored();
        showGuardedShell(world);
        QWidget *field = openTyped(world, what); // opened once: its field shows as the part rises
        QVERIFY(field);
        WAIT_VERIFY(field->isVisible());
        QPointer<BottomSheet> sheet = BottomSheet::of(field);
        QPointer<QWidget> dialog = sheet ? nullptr : field->window();
        QVERIFY(sheet || dialog != world.shell.get());
        const auto text = [field] {
            auto *plain = qobject_cast<QPlainTextEdit *>(field);
            return plain ? plain->toPlainText() : static_cast<QLineEdit *>(field)->text();
        };
        const auto close = [&] {
            if (how == u"escape")
                QTest::keyClick(field, Qt::Key_Escape);
            else if (sheet)
                QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
            else
                dialog->close();
        };
        const auto closed = [&] { return sheet ? sheet->isFinished() : !dialog || !dialog->isVisible(); };
        field->setFocus();
        if (typed)
            QTest::keyClicks(field, QStringLiteral("42"));
        const QString typedText = text();

        close();
        if (!typed) {
            QVERIFY(closed());
            QVERIFY(openQuestions().isEmpty());
            return;
        }
        WAIT_COMPARE(openQuestions().size(), 1);
        QVERIFY(!closed());
        ConfirmDialog *asked = openQuestions().first();
        QCOMPARE(asked->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Discard changes?"));
        QTest::mouseClick(asked->findChild<QPushButton *>(QStringLiteral("confirmCancel")), Qt::LeftButton);
        WAIT_VERIFY(openQuestions().isEmpty());
        QVERIFY(!closed());
        QCOMPARE(text(), typedText);
        WAIT_COMPARE(field->window()->focusWidget(), field);

        close();
        WAIT_COMPARE(openQuestions().size(), 1);
        QTest::mouseClick(openQuestions().first()->findChild<QPushButton *>(QStringLiteral("confirmAccept")),
                          Qt::LeftButton);
        WAIT_VERIFY(closed());
        QVERIFY(world.shell->isVisible());
    }

    // Escape (or the back action) away from a page whose text would go with it, a message being
    // edited: asked first; "Keep Editing" stays on the page.
    void leavingAPageWithTypedTextAsks()
    {
        ScoutingWorld world;
        world.restored();
        showGuardedShell(world);
        QWidget *scouting = openScouting(world);
        new TypedChanges(scouting, QStringLiteral("the edited message"), [] { return true; });
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Escape);
        WAIT_COMPARE(openQuestions().size(), 1);
        QCOMPARE(openQuestions().first()->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(),
                 QStringLiteral("The edited message has not been saved and will be lost."));
        QTest::mouseClick(openQuestions().first()->findChild<QPushButton *>(QStringLiteral("confirmCancel")),
                          Qt::LeftButton);
        WAIT_VERIFY(openQuestions().isEmpty());
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("scouting"));
        QVERIFY(!world.shell->close()); // the window's close names it too
        WAIT_COMPARE(questionText(world), QStringLiteral("The edited message") + kLost);
        answer(world, false);
        WAIT_VERIFY(openQuestions().isEmpty());
        // Another page chosen in the drawer asks the same.
        Q_EMIT world.shell->findChild<ShellDrawer *>()->destinationChosen(0);
        WAIT_COMPARE(openQuestions().size(), 1);
        QTest::mouseClick(openQuestions().first()->findChild<QPushButton *>(QStringLiteral("confirmCancel")),
                          Qt::LeftButton);
        WAIT_VERIFY(openQuestions().isEmpty());
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("scouting"));

        QTest::keyClick(world.shell->currentPage(), Qt::Key_Escape);
        WAIT_COMPARE(openQuestions().size(), 1);
        QTest::mouseClick(openQuestions().first()->findChild<QPushButton *>(QStringLiteral("confirmAccept")),
                          Qt::LeftButton);
        WAIT_COMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
    }

    // Every way out that drops all at once (the window's close, a sign-out from the drawer or from
    // Options) asks about a match form kept while its tab is away, after the shown page's own
    // question when it holds a scored match. "Keep Editing" keeps the form, the score and the
    // window, and asks nothing further; "Discard" goes on to the close or the sign-out's question.
    void keptFormAsksOnEveryWayOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("scored");
        QTest::addColumn<bool>("discard");
        QTest::newRow("close, Keep Editing") << "close" << false << false;
        QTest::newRow("close over a scored match, Discard") << "close" << true << true;
        QTest::newRow("drawer sign-out, Keep Editing") << "drawer" << false << false;
        QTest::newRow("drawer sign-out over a scored match, Keep Editing") << "drawer" << true << false;
        QTest::newRow("drawer sign-out, Discard") << "drawer" << false << true;
        QTest::newRow("Options sign-out, Keep Editing") << "options" << false << false;
        QTest::newRow("Options sign-out, Discard") << "options" << false << true;
    }
    void keptFormAsksOnEveryWayOut()
    {
        QFETCH(QString, way);
        QFETCH(bool, scored);
        QFETCH(bool, discard);
        ScoutingWorld world;
        world.restored();
        showGuardedShell(world);
        MatchScoutingForm *form = openScouting(world)->matchForm();
        typeInto(form->teamField(), QStringLiteral("9042"));
        typeInto(form->matchField(), QStringLiteral("23"));
        world.navigator().navigateToTab(way == u"options" ? QStringLiteral("settings")
                                            : scored      ? QStringLiteral("scoreboard")
                                                          : QStringLiteral("dashboard"));
        QPointer<ScoreboardPage> board = qobject_cast<ScoreboardPage *>(world.shell->currentPage());
        if (scored) {
            QVERIFY(board);
            board->findChild<QAbstractButton *>(QStringLiteral("startButton"))->click();
            board->findChild<AlliancePanel *>(QStringLiteral("redPanel"))->autoFuelChip()->click();
            QVERIFY(board->hasScores());
        }
        const auto signOutAsked = [&world] {
            return world.shell->findChild<QDialog *>(QStringLiteral("signOutDialog"))
                || world.shell->findChild<ConfirmSheet *>();
        };

        if (way == u"close") {
            QVERIFY(!world.shell->close());
        } else if (way == u"drawer") {
            world.openDrawer()->findChild<QPushButton *>(QStringLiteral("drawerSignOut"))->click();
        } else {
            auto *settings = qobject_cast<SettingsPage *>(world.shell->currentPage());
            QVERIFY(settings);
            settings->accountCard()->actionButton()->click();
        }
        if (scored) {
            // The page's own question first; going on from it still leaves the form to ask about.
            WAIT_VERIFY(board && board->findChild<ConfirmDialog *>());
            QCOMPARE(board->findChild<ConfirmDialog *>()->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                     QStringLiteral("Reset the match?"));
            board->findChild<ConfirmDialog *>()->findChild<QPushButton *>("confirmAccept")->click();
        }
        const QString form9042 = QStringLiteral("The match form (Team 9042, Match 23)");
        WAIT_COMPARE(questionText(world), form9042 + (way == u"close" ? kLost : kLostBySignOut));
        QVERIFY(!signOutAsked());
        answer(world, discard);

        if (!discard) {
            WAIT_VERIFY(openQuestions().isEmpty());
            QTest::qWait(20);
            QVERIFY(!signOutAsked());
            QVERIFY(world.shell->isVisible());
            if (scored)
                QVERIFY(board && board->hasScores() && world.shell->currentPage() == board);
            world.navigator().navigateToTab(QStringLiteral("scouting")); // asks nothing more
            WAIT_VERIFY(page(world) && page(world)->matchForm());
            form = page(world)->matchForm();
            QCOMPARE(form->teamField()->text(), QStringLiteral("9042"));
            QCOMPARE(form->matchField()->text(), QStringLiteral("23"));
            return;
        }
        if (way == u"close")
            WAIT_VERIFY(!world.shell->isVisible());
        else
            WAIT_VERIFY(signOutAsked());
    }

    // A match form kept on another tab belongs to its team, not to this device's id for it: the
    // member removed from the team who joins again with the code (a new id each time) finds it
    // whole, and the close and the sign-out name it once.
    void keptFormOutlastsRemovalAndRejoin()
    {
        ScoutingWorld world;
        AppController &controller = world.restored();
        showGuardedShell(world);
        MatchScoutingForm *form = openScouting(world)->matchForm();
        typeInto(form->teamField(), QStringLiteral("9042"));
        typeInto(form->matchField(), QStringLiteral("23"));
        typeInto(form->editor()->findChild<KeypadInput *>(QStringLiteral("autoFuel"))->field(), QStringLiteral("3"));
        const MatchInputs typed = form->editor()->inputs();
        QCOMPARE(typed.autoFuel, 3);
        const QStringList permissions = kAllViews + QStringList{kSubmitMatch, kSubmitPit};
        QJsonObject member = StandInSync::defaultAccount();
        member.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(permissions));

        for (int round = 1; round <= 2; ++round) {
            world.navigator().navigateToTab(QStringLiteral("dashboard"));
            WAIT_VERIFY(!page(world));
            const QString idBefore = controller.currentTeam()->id;
            QJsonObject removed = member;
            removed.insert(QStringLiteral("team"), QJsonValue::Null);
            removed.insert(QStringLiteral("permissions"), QJsonArray{QStringLiteral("view_dashboard")});
            world.setAccount(removed);
            runTask(controller.performAuthSync(controller.sessionWork()));
            QVERIFY(!controller.currentTeam());

            world.setAccount(member);
            world.auth.backend.queueReply(
                "POST", QStringLiteral("/api/teams/join"),
                ScriptedReply::json(
                    200,
                    QJsonDocument(QJsonObject{{"success", true},
                                              {"team", StandInSync::defaultTeam()},
                                              {"role", "scout"},
                                              {"permissions", QJsonArray::fromStringList(permissions)}})));
            QCOMPARE(runTask(controller.joinTeam(controller.sessionWork(), QStringLiteral("JOIN99"))), std::nullopt);
            QVERIFY(controller.currentTeam() && controller.currentTeam()->id != idBefore);

            form = openScouting(world)->matchForm();
            QCOMPARE(form->teamField()->text(), QStringLiteral("9042"));
            QCOMPARE(form->matchField()->text(), QStringLiteral("23"));
            QCOMPARE(form->editor()->inputs(), typed);
        }
        world.navigator().navigateToTab(QStringLiteral("dashboard"));
        WAIT_VERIFY(!page(world));

        const QString form9042 = QStringLiteral("The match form (Team 9042, Match 23)");
        QVERIFY(!world.shell->close());
        WAIT_COMPARE(questionText(world), form9042 + kLost);
        answer(world, false);
        WAIT_VERIFY(!world.shell->findChild<CloseGuard *>()->isAsking());
        world.openDrawer()->findChild<QPushButton *>(QStringLiteral("drawerSignOut"))->click();
        WAIT_COMPARE(questionText(world), form9042 + kLostBySignOut);
        answer(world, false);
        WAIT_VERIFY(openQuestions().isEmpty());
    }

    // The Back key is the system's back: from the first tab it leaves, asking first as any close.
    void backKeyOnTheFirstTabCloses()
    {
        ScoutingWorld world;
        world.restored();
        showGuardedShell(world);
        typeInto(openScouting(world)->matchForm()->matchField(), QStringLiteral("5"));
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Back);
        WAIT_COMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Back);
        WAIT_VERIFY(question(world));
        QVERIFY(world.shell->isVisible());
        answer(world, true);
        WAIT_VERIFY(!world.shell->isVisible());
    }
};

QTEST_MAIN(TstCloseGuard)
#include "tst_close_guard.moc"
