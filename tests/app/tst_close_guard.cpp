// Escape never closes the window; closing it while a scouting form or an edit sheet holds what
// the member typed asks first, naming it, and nothing typed goes without that answer.
#include "../screens/scouting/scouting_world.h"
#include "app/close_guard.h"
#include "screens/scouting/match_report_modal.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/report_sheets.h"
#include "screens/scouting/scouting_page.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/drop_down.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/scouting_controls.h"

#include <QLabel>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kLost = QStringLiteral(" has not been saved and will be lost if Quorvel closes.");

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
    static QString questionText(ScoutingWorld &world)
    {
        return question(world)->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString();
    }
    static void answer(ScoutingWorld &world, bool discard)
    {
        question(world)->findChild<QPushButton *>(discard ? "confirmAccept" : "confirmCancel")->click();
    }

private Q_SLOTS:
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
        QTRY_COMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(world.shell->isVisible());
        QCOMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QVERIFY(!question(world));

        QVERIFY(!world.shell->close());
        QTRY_VERIFY(question(world));
        QCOMPARE(questionText(world), QStringLiteral("The pit form (Team 1678)") + kLost);
        // Asked again while the question is open: still the one question.
        QVERIFY(!world.shell->close());
        QCOMPARE(world.shell->findChildren<ConfirmDialog *>().size(), 1);
        answer(world, false);
        QTRY_VERIFY(!question(world));
        QVERIFY(world.shell->isVisible());
        pit = openScouting(world)->pitForm();
        QCOMPARE(pit->teamField()->text(), QStringLiteral("1678"));
        QCOMPARE(pit->editor()->inputs().drivetrain, QStringLiteral("Swerve"));

        QVERIFY(!world.shell->close());
        QTRY_VERIFY(question(world));
        answer(world, true);
        QTRY_VERIFY(!world.shell->isVisible());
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
            QTRY_VERIFY(page(world) && page(world)->matchForm()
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
            QTRY_VERIFY((sheet = world.shell->findChild<MatchReportModal *>()));
            sheet->editButton()->click();
            if (what == "sheet edited")
                sheet->editor()->rating(0)->upper()->iconButton()->click();
        }

        const bool closed = world.shell->close();
        QCoreApplication::processEvents();
        QCOMPARE(closed, asked.isEmpty());
        QCOMPARE(world.shell->isVisible(), !closed);
        if (!asked.isEmpty()) {
            QTRY_VERIFY(question(world));
            QCOMPARE(questionText(world), asked);
            answer(world, true);
            QTRY_VERIFY(!world.shell->isVisible());
        }
    }

    // The Back key is the system's back: from the first tab it leaves, asking first as any close.
    void backKeyOnTheFirstTabCloses()
    {
        ScoutingWorld world;
        world.restored();
        showGuardedShell(world);
        typeInto(openScouting(world)->matchForm()->matchField(), QStringLiteral("5"));
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Back);
        QTRY_COMPARE(world.shell->currentTabId(), QStringLiteral("dashboard"));
        QTest::keyClick(world.shell->currentPage(), Qt::Key_Back);
        QTRY_VERIFY(question(world));
        QVERIFY(world.shell->isVisible());
        answer(world, true);
        QTRY_VERIFY(!world.shell->isVisible());
    }
};

QTEST_MAIN(TstCloseGuard)
#include "tst_close_guard.moc"
