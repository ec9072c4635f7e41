// The correction page: its cards, its fixes and merges, and finishing a match.
#include "../scouting/scouting_world.h"
#include "screens/reports/correction_modal.h"
#include "screens/reports/correction_modal_cards.h"
#include "screens/scouting/match_report_modal.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/form_parts.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/keyboard_focus.h"
#include "wheel.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Drives the correction page for one match the way a member would and checks what comes of it. The
// helpers build match 12, its six scheduled teams and their reports; they are put in a
// ScoutingWorld, the page is shown on it, and its sliders, fixes, merges and Finish button are
// worked. Results are read back from the page, the controller's reports and corrections, the snack
// message and the recorded requests, mostly by waiting, as storing does not finish within the
// click. State lives in the world, so a test that needs another starting point makes another
// world. The slider test needs no world, just a window.
ScoutingReport rep(const QString &id, const QString &team, const QString &alliance, qint64 autoFuel = 0,
                   qint64 teleopFuel = 0)
{
    // The fixed "team-1" goes in here; `team` is the scouted robot's number and goes to
    // teamNumber.
    ScoutingReport r = matchReport(id, QStringLiteral("team-1"));
    r.teamNumber = team;
    r.alliance = alliance;
    // Match number and event both have to agree with match12(): a report of match 12 at another
    // event, or with no event, is left out of the page.
    r.matchNumber = QStringLiteral("12");
    r.eventCode = QStringLiteral("EV");
    r.autoFuelScored = autoFuel;
    r.teleopFuelScored = teleopFuel;
    return r;
}

FrcMatch match12(std::optional<qint64> red = 60, std::optional<qint64> blue = 60)
{
    // Red's numbers sort differently as text (254, 2541, 33) than as numbers (33, 254, 2541).
    // Slider and percentage indexes follow the text order, so index 2 on red is team 33.
    FrcMatch m = playedMatch(12, {254, 2541, 33}, {118, 148, 1678});
    // An empty optional stands for a score that is not known yet, which is different from a score
    // of 0.
    m.redScore = red;
    m.blueScore = blue;
    return m;
}

// One report per scheduled team, on its own side.
QList<ScoutingReport> cleanReports()
{
    // Red's fuel is 2, 2 and 4 of 8, so its shares start at 25, 25 and 50 %. Blue's three reports
    // hold 2 each.
    return {rep("r1", "254", "red", 1, 1),  rep("r2", "2541", "red", 1, 1), rep("r3", "33", "red", 2, 2),
            rep("b1", "118", "blue", 1, 1), rep("b2", "148", "blue", 1, 1), rep("b3", "1678", "blue", 1, 1)};
}

QStringList texts(QWidget *root, const QString &name)
{
    QStringList out;
    // A null root gives an empty list, so a card that is missing fails the caller's comparison
    // instead of crashing the test.
    if (root)
        for (QLabel *l : root->findChildren<QLabel *>(name))
            out.append(l->text());
    return out;
}

// Replaced sections leave the page at once, so the first match is the current one.
template<typename W>
W *child(QWidget *root, const QString &name = QString())
{
    // A null name matches a child of any name, so a type alone is enough to search by. The result
    // is null when there is no such child.
    return root->findChild<W *>(name);
}

QStringList methodsAndPaths(ScoutingWorld &world)
{
    // Gives method and report id in the order the requests were recorded: a PUT to
    // /api/reports/match/r1 becomes "PUT r1". The trailing slash in the prefix leaves out a POST
    // that creates a report, as its path ends before it.
    QStringList out;
    for (const RecordedRequest &r : world.backend().requests())
        if (r.path.startsWith(QLatin1String("/api/reports/match/")))
            out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path.section(QLatin1Char('/'), -1));
    return out;
}

} // namespace

// The tests share no fields. open() gives a test its starting state: reports and match in storage,
// the match marked for correction, and the page shown over them.
class TstCorrectionModal : public QObject {
    Q_OBJECT

    CorrectionResolveModal *open(ScoutingWorld &world, const QList<ScoutingReport> &reports, const FrcMatch &match)
    {
        // Storage is filled before restored(), so that the controller already holds the reports
        // and the match when the page is built.
        world.storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(reports));
        world.storeMatches({match});
        world.restored();
        // Marks the match under its schedule key, without the hand-made flag that the "manual_"
        // marks carry. Finishing has to remove this mark.
        world.controller->setCorrections(world.controller->sessionWork(), {{match.matchKey, QStringLiteral("12")}});
        return world.show(new CorrectionResolveModal(QStringLiteral("12"), match, world.controller.get()),
                          QSize(600, 1400));
    }

private Q_SLOTS:
    // A slider reached by Tab: its ring keeps clear of the value written above it, and its keys
    // take steps a member can count.
    void aSlidersRingLeavesItsValueReadable()
    {
        // Keyboard focus handling and theme are installed on the application, not on this window,
        // so they outlast this test.
        installKeyboardFocus(*qApp);
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0)));
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *robot = new RobotSlider(QStringLiteral("254"), QColor(Qt::red), &window);
        robot->setState(40, 12);
        column->addWidget(field);
        column->addWidget(robot);
        // Takes up the spare height, so the gap between ring and value is the slider's own and not
        // one the layout has stretched.
        column->addStretch(1);
        window.resize(500, 200);
        window.show();
        window.activateWindow();
        // Key focus needs an active window; without the wait the Tab below could go out before the
        // window system has activated it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The focus starts in the field by a neutral reason, and a real Tab key then carries it to
        // the slider, which is how a keyboard user gets there.
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(focusRingTarget(), robot->slider());
        const QWidget *ring = window.findChild<QWidget *>(QStringLiteral("focusRing"));
        const auto *value = robot->findChild<QLabel *>(QStringLiteral("sliderValueLabel"));
        // Ring and label need not have the same parent, so their own geometry() values could not
        // be compared. Both are mapped to the window first.
        const auto placed = [&window](const QWidget *w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
        QVERIFY(!placed(ring).intersects(placed(value)));

        // An arrow key moves it by a whole percent, Page Up and Page Down by ten.
        QSignalSpy moved(robot, &RobotSlider::moved);
        // The steps build on one another from the 40 % set above: 40 + 1 = 41, + 10 = 51, - 1 =
        // 50, - 10 = 40.
        const QList<std::pair<Qt::Key, double>> keys{
            {Qt::Key_Right, 41}, {Qt::Key_PageUp, 51}, {Qt::Key_Left, 50}, {Qt::Key_PageDown, 40}};
        for (const auto &[key, pct] : keys) {
            QTest::keyClick(robot->slider(), key);
            // One key gives exactly one signal. takeFirst() empties the spy again, so the next key
            // is also counted from zero.
            QCOMPARE(moved.size(), 1);
            QCOMPARE(moved.takeFirst().at(0).toDouble(), pct);
        }
    }

    void scoreCards()
    {
        ScoutingWorld world;
        // Red lacks team 33, so its card asks for the third report. Blue has its three but no
        // score, which brings up the other notice.
        QList<ScoutingReport> reports{rep("r1", "254", "red", 10), rep("r2", "2541", "red", 20)};
        // Auto and teleop fuel count alike: 10 + 20 + 20 = 50 for blue.
        reports += {rep("b1", "118", "blue", 10, 0), rep("b2", "148", "blue", 0, 20), rep("b3", "1678", "blue", 20)};
        CorrectionResolveModal *page = open(world, reports, match12(60, std::nullopt));
        QCOMPARE(texts(page->findChild<QWidget *>(QStringLiteral("redScoreCard")), QStringLiteral("scoreNotice")),
                 QStringList{"Score distribution requires exactly 3 alliance reports (currently 2). Resolve "
                             "missing/duplicate reports first."});
        QCOMPARE(texts(page->findChild<QWidget *>(QStringLiteral("blueScoreCard")), QStringLiteral("scoreNotice")),
                 QStringList{"No official score available for this alliance yet."});
        QCOMPARE(page->findChild<ElidedLabel *>(QStringLiteral("correctionTitle"))->text(), QStringLiteral("Resolve — Match #12"));
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("finishButton"))->isEnabled());

        // Blue scored 50 robot fuel: 1/3 of it reads 33.3% — 17 pts.
        ScoutingWorld second;
        page = open(second, reports, match12(60, 50));
        auto *blue = page->findChild<ScoreDistributionCard *>(QStringLiteral("blueScoreCard"));
        QCOMPARE(blue->sliders().size(), 3);
        // The first argument picks the alliance, true for red and false for blue. A third of the
        // 50 points is 16.67, shown as 17.
        page->moveSlider(false, 0, 100.0 / 3);
        page->moveSlider(false, 1, 100.0 / 3);
        QCOMPARE(blue->sliders()[0]->valueLabel(), QStringLiteral("33.3% — 17 pts"));
        // Human-player fuel never goes below 0, and robot fuel never below 0 pts.
        QVERIFY(!blue->counter()->decrement()->isEnabled());
        // 60 clicks go past the official 50 on purpose. The human-player count is not held to the
        // score, and the robots' part, which would be 50 - 60 = -10, is shown as 0.
        for (int i = 0; i < 60; ++i)
            blue->counter()->increment()->click();
        QCOMPARE(page->humanPlayerFuel(false), qint64(60));
        QCOMPARE(blue->sliders()[2]->valueLabel().endsWith(QStringLiteral("— 0 pts")), true);
    }

    void finishWritesSharesAndRemovesTheMark()
    {
        ScoutingWorld world;
        CorrectionResolveModal *page = open(world, cleanReports(), match12(60, 0));
        // Match 12 was also marked by hand before its schedule was known; match 13's hand mark
        // is another match's.
        const MatchCorrection otherMatch{QStringLiteral("manual_13"), QStringLiteral("13"), true};
        // The marks change after the page has opened, so Finish must go by those held when it is
        // clicked. Both marks of match 12 go, whatever their key, and match 13's stays.
        world.controller->setCorrections(world.controller->sessionWork(),
                                         {{QStringLiteral("manual_12"), QStringLiteral("12"), true},
                                          {QStringLiteral("EV_qm12"), QStringLiteral("12")},
                                          otherMatch});
        auto *finish = page->findChild<QPushButton *>(QStringLiteral("finishButton"));
        QVERIFY(finish->isEnabled()); // every check clean, both lists at 100 from the start
        QCOMPARE(page->percentages(true), (Percentages{25, 25, 50}));
        finish->click();
        // The fuel below is compared without further waiting, so the marks must not go before the
        // new fuel is stored.
        QTRY_COMPARE(world.controller->corrections(), QList<MatchCorrection>{otherMatch});
        // Red (score 60, no tower, shares of 254/2541/33 sorted as text) is written; blue scored
        // 0 and keeps its fuel.
        QList<qint64> fuel;
        // The sums come in stored order: r1, r2, r3, then b1, b2, b3.
        for (const ScoutingReport &r : world.controller->scoutingReports())
            fuel.append(r.autoFuelScored + r.teleopFuelScored);
        QCOMPARE(fuel.mid(3), (QList<qint64>{2, 2, 2}));
        QCOMPARE(fuel.mid(0, 3), (QList<qint64>{15, 15, 30})); // 254 25 %, 2541 25 %, 33 50 %
        // Report r1 had 1 auto and 1 teleop, so its 15 points split evenly into 7.5 and 7.5. Auto
        // is rounded up to 8 and teleop gets the other 7, which keeps the sum at 15.
        QCOMPARE(world.controller->scoutingReports().first().autoFuelScored, qint64(8)); // 7.5 away from zero

        // A list moved off 100 holds Finish back.
        ScoutingWorld second;
        page = open(second, cleanReports(), match12());
        // Moving one slider leaves the others where they are: 25, 25, 50 becomes 25, 25, 0 and
        // then 100, 25, 0, which adds up to 125.
        page->moveSlider(true, 2, 0);
        page->moveSlider(true, 0, 100); // 100, 25, 0
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("finishButton"))->isEnabled());
    }

    void finishFailureKeepsThePageOpen()
    {
        ScoutingWorld world;
        CorrectionResolveModal *page = open(world, cleanReports(), match12());
        // Set after open(), whose own writes have to succeed.
        world.prefs.failWrites = true;
        page->findChild<QPushButton *>(QStringLiteral("finishButton"))->click();
        // The rest of the message is the storage error's own text, so the start alone is compared.
        QTRY_VERIFY(world.snackText().startsWith(QStringLiteral("Failed to apply changes: ")));
        // A failed finish leaves the page ready for another try: no longer saving, button enabled,
        // and the match still marked.
        QVERIFY(!page->isSaving());
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("finishButton"))->isEnabled());
        QCOMPARE(world.controller->corrections().size(), 1);
    }

    void teamOrganisation()
    {
        ScoutingWorld world;
        QList<ScoutingReport> reports = cleanReports();
        reports[0].teamNumber = QStringLiteral("2540"); // one keystroke off 254
        reports[1].alliance = QString();                // 2541 on no side
        reports.append(rep("x", "9999", "blue"));
        CorrectionResolveModal *page = open(world, reports, match12());
        QStringList subtitles = texts(page, QStringLiteral("teamOrgSubtitle"));
        // The wrong side is listed first although its report is the second one, and the unknown
        // numbers follow. The double space in the first text is the empty alliance.
        QCOMPARE(subtitles, (QStringList{"Reported as  but participates in red", "Did you mean Team 254?",
                                         "No similar team found"}));
        // A report counts for a scheduled team when both number and side fit. 2541 has a report
        // but no side, so it is missing just like 254, whose report says 2540.
        QCOMPARE(texts(page, QStringLiteral("missingSubtitle")).size(), 2); // 254 and 2541

        child<QPushButton>(page, QStringLiteral("fixTeam"))->click();
        QTRY_VERIFY(!texts(page, QStringLiteral("teamOrgSubtitle")).contains(QStringLiteral("Did you mean Team 254?")));
        const ScoutingReport fixed = world.controller->scoutingReports().first();
        QCOMPARE(fixed.teamNumber, QStringLiteral("254"));
        QCOMPARE(fixed.alliance, QStringLiteral("red"));
        // Correcting the number to 254 fills that place; 2541 still waits for its alliance.
        QCOMPARE(texts(page, QStringLiteral("missingSubtitle")).size(), 1);

        child<QPushButton>(page, QStringLiteral("fixAlliance"))->click();
        QTRY_COMPARE(world.controller->scoutingReports()[1].alliance, QStringLiteral("red"));
        QVERIFY(texts(page, QStringLiteral("missingSubtitle")).isEmpty());

        // By now the 9999 report is the one problem left, so the first remove button found belongs
        // to it.
        child<QToolButton>(page, QStringLiteral("removeReport"))->click();
        QTRY_COMPARE(world.controller->scoutingReports().size(), 6);
        // With nothing left to put right the whole card goes, and not just its rows.
        QTRY_VERIFY(!child<QWidget>(page, QStringLiteral("teamOrgCard")));
        QVERIFY(page->canFinish());
    }

    void reportGoneFromTheDevice()
    {
        ScoutingWorld world;
        QList<ScoutingReport> reports = cleanReports();
        // A wrong side makes the page offer the fix that is clicked below.
        reports[0].alliance = QStringLiteral("blue");
        CorrectionResolveModal *page = open(world, reports, match12());
        // The report goes from the controller while the page still shows its fix, so the click
        // acts on a report that is no longer there.
        runTask(world.controller->deleteReport(world.controller->sessionWork(), QStringLiteral("r1")));
        child<QPushButton>(page, QStringLiteral("fixAlliance"))->click();
        QTRY_COMPARE(world.snackText(),
                     QStringLiteral("Failed to save report: the report no longer exists on this device"));
        QCOMPARE(page->reports().size(), 5); // the list was taken again from the controller
    }

    void addingAMissingReport()
    {
        ScoutingWorld world;
        // Leaves out r1, red's report for team 254.
        CorrectionResolveModal *page = open(world, cleanReports().mid(1), match12());
        QCOMPARE(texts(page, QStringLiteral("missingSubtitle")), QStringList{"Missing Red Alliance report"});
        child<QPushButton>(page, QStringLiteral("addReport"))->click();
        MatchReportModal *sheet = nullptr;
        // The sheet is searched for in the window, as it opens over the page. The assignment
        // inside the condition keeps the pointer from the try that found it.
        QTRY_VERIFY((sheet = world.window()->findChild<MatchReportModal *>()));
        // Saved without typing anything, so the team and alliance checked below must have been
        // filled in from the missing place.
        sheet->saveButton()->click();
        QTRY_VERIFY(texts(page, QStringLiteral("missingSubtitle")).isEmpty());
        QCOMPARE(page->reports().last().teamNumber, QStringLiteral("254"));
        QCOMPARE(page->reports().last().alliance, QStringLiteral("red"));
        QVERIFY(page->canFinish());
    }

    void mergingDuplicates()
    {
        ScoutingWorld world;
        QList<ScoutingReport> reports = cleanReports();
        // Copies of r1 under other ids count as duplicates, being of the same team and match. They
        // differ in nothing but the notes of the twin.
        ScoutingReport twin = reports[0];
        twin.id = QStringLiteral("r1b");
        twin.notes = QStringLiteral("loose chain");
        ScoutingReport third = reports[0];
        third.id = QStringLiteral("r1c");
        // Placed right behind r1, so the card numbers them 1, 2 and 3 in the order r1, r1b, r1c.
        reports.insert(1, twin);
        reports.insert(2, third);
        CorrectionResolveModal *page = open(world, reports, match12());
        auto *card = child<DuplicateCard>(page);
        QVERIFY(card);
        // Fields on which the reports agree get no row. Within a row an empty value still gets its
        // chip, so it can be chosen too.
        QCOMPARE(texts(card, QStringLiteral("mergeRowLabel")), QStringList{"Notes"});
        QStringList chips;
        for (Chip *c : card->findChildren<Chip *>())
            chips.append(c->text());
        QCOMPARE(chips, (QStringList{"Report 1: ", "Report 2: loose chain", "Report 3: "}));

        card->findChildren<Chip *>()[1]->click();
        card->applyButton()->click();
        QTRY_VERIFY(!child<DuplicateCard>(page));
        // The merged report is stored before the others go.
        QTRY_COMPARE(methodsAndPaths(world), (QStringList{"PUT r1", "DELETE r1b", "DELETE r1c"}));
        // The merged report keeps the id of the first duplicate, and the 8 reports become 6.
        const ScoutingReport merged = world.controller->scoutingReports().first();
        QCOMPARE(merged.id, QStringLiteral("r1"));
        QCOMPARE(merged.notes, QStringLiteral("loose chain"));
        QCOMPARE(world.controller->scoutingReports().size(), 6);

        // A merged report that cannot be stored deletes nothing, and the member can try again.
        ScoutingWorld second;
        page = open(second, reports, match12());
        second.prefs.failWrites = true;
        // Applied without touching a chip: a merge does not need a choice to be made first.
        child<DuplicateCard>(page)->applyButton()->click();
        QTRY_VERIFY(second.snackText().startsWith(QStringLiteral("Failed to apply changes: ")));
        // The card is looked up afresh, because `card` still points at the one that left the first
        // page after its merge.
        QTRY_VERIFY((card = child<DuplicateCard>(page)) && card->applyButton()->isEnabled());
        QCOMPARE(second.controller->scoutingReports().size(), 8);
        QCOMPARE(page->reports().size(), 8);
        // Storing comes before sending, so a failed write leaves no request behind.
        QVERIFY(methodsAndPaths(second).isEmpty());

        // Nor does one the device no longer holds.
        ScoutingWorld gone;
        page = open(gone, reports, match12());
        // r1 is the report the others would be merged into. Once it is gone, deleting r1b and r1c
        // would lose what they hold.
        runTask(gone.controller->deleteReport(gone.controller->sessionWork(), QStringLiteral("r1")));
        child<DuplicateCard>(page)->applyButton()->click();
        QTRY_COMPARE(gone.snackText(),
                     QStringLiteral("Failed to save report: the report no longer exists on this device"));
        QStringList kept;
        for (const ScoutingReport &r : gone.controller->scoutingReports())
            kept.append(r.id);
        QVERIFY(kept.contains(QStringLiteral("r1b")) && kept.contains(QStringLiteral("r1c")));
    }

    // Cancel asks "Discard changes?" only when closing would lose something; a wheel turned over
    // a slider it was not aimed at changes nothing, so the page closes at once.
    void cancelAsksOnlyAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("wheel over a slider") << "wheel" << false;
        // The fix is stored as soon as it is made, so closing afterwards loses nothing.
        QTest::newRow("stored fix") << "fix" << false;
        QTest::newRow("slider moved") << "slider" << true;
        QTest::newRow("human-player fuel") << "fuel" << true;
        QTest::newRow("merge chosen, not applied") << "merge" << true;
    }
    void cancelAsksOnlyAfterAChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, asks);
        ScoutingWorld world;
        QList<ScoutingReport> reports = cleanReports();
        // The twin is added for this row alone, since a duplicate card would change the page for
        // the others.
        if (change == "merge") {
            ScoutingReport twin = reports[0];
            twin.id = QStringLiteral("r1b");
            twin.notes = QStringLiteral("loose chain");
            reports.append(twin);
        }
        if (change == "fix")
            reports[0].alliance = QStringLiteral("blue");
        CorrectionResolveModal *page = open(world, reports, match12());
        auto *red = page->findChild<ScoreDistributionCard *>(QStringLiteral("redScoreCard"));
        if (change == "wheel") {
            QSlider *slider = red->sliders()[0]->slider();
            // Two turns one way and one back: steps that were wrongly taken would not cancel out
            // and would show in the percentages.
            for (int dy : {120, -120, 120})
                wheelAt(page->window(), slider->mapTo(page->window(), slider->rect().center()), dy);
            QCOMPARE(page->percentages(true), (Percentages{25, 25, 50}));
        } else if (change == "fix") {
            // Waits until the controller holds the fix, so the check below sees a stored change
            // and not one under way.
            page->fixAlliance(reports[0]);
            QTRY_COMPARE(world.controller->scoutingReports().first().alliance, QStringLiteral("red"));
        } else if (change == "slider") {
            red->sliders()[0]->slider()->setValue(400);
        } else if (change == "fuel") {
            red->counter()->increment()->click();
        } else if (change == "merge") {
            // The chip is chosen but Apply is not clicked, so the choice exists on the card alone
            // and closing would drop it.
            child<DuplicateCard>(page)->findChildren<Chip *>()[1]->click();
        }
        QCOMPARE(page->hasUnsavedChanges(), asks);
        QSignalSpy closed(page, &CorrectionResolveModal::closeRequested);
        auto *cancel = page->findChild<QToolButton *>(QStringLiteral("cancelCorrection"));
        cancel->click();
        if (!asks) {
            // With nothing to lose the request to close comes within the click itself, so no
            // waiting is needed.
            QCOMPARE(closed.count(), 1);
            QVERIFY(!page->findChild<QDialog *>(QStringLiteral("confirmDialog")));
            return;
        }
        // Looks the dialog up anew at each call, as every Cancel click that asks brings up its
        // own.
        const auto answer = [page](const char *button) {
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = page->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Discard changes?"));
            dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        };
        answer("confirmCancel");
        // Gives a late close request time to arrive. Waiting with QTRY_COMPARE for 0 would prove
        // nothing, as it passes at once.
        QTest::qWait(20);
        QCOMPARE(closed.count(), 0);
        cancel->click();
        answer("confirmAccept");
        QTRY_COMPARE(closed.count(), 1);
    }

    // Another event's match 12 is another match: neither shown, counted, merged nor written.
    void readsTheSelectedEventOnly()
    {
        ScoutingWorld world;
        QList<ScoutingReport> reports = cleanReports();
        // Same match number, team and side as r1. If the event were ignored, this would be a
        // duplicate of it and would add 80 to red's fuel.
        ScoutingReport elsewhere = rep("o1", "254", "red", 40, 40);
        elsewhere.eventCode = QStringLiteral("OTHER");
        ScoutingReport noEvent = rep("o2", "118", "blue", 40, 40);
        // A report with no event at all is left out as well, not taken for one of the selected
        // event.
        noEvent.eventCode.reset();
        reports << elsewhere << noEvent;
        CorrectionResolveModal *page = open(world, reports, match12());
        QCOMPARE(page->reports().size(), 6);
        QVERIFY(!child<DuplicateCard>(page));
        QVERIFY(page->canFinish());
        page->findChild<QPushButton *>(QStringLiteral("finishButton"))->click();
        // The marks go once the finish is through, so the fuel below is what it left behind.
        QTRY_VERIFY(world.controller->corrections().isEmpty());
        // Both outside reports still hold their 40 + 40, so the new shares were not written to
        // them.
        for (const ScoutingReport &r : world.controller->scoutingReports())
            if (r.id.startsWith(QLatin1Char('o')))
                QCOMPARE(r.autoFuelScored + r.teleopFuelScored, qint64(80));
        QVERIFY(!methodsAndPaths(world).join(' ').contains(QLatin1String("o1")));
    }

    // Escape on the page, opened as its sheet, does what its Cancel button does.
    void escapeCancels()
    {
        ScoutingWorld world;
        world.storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(cleanReports()));
        world.storeMatches({match12()});
        world.restored();
        // Plain content for the window, over which the page opens in its sheet; the other tests
        // show the page itself as the content.
        world.show(new QWidget, QSize(600, 900));
        // The QPointer turns null when the sheet is deleted, which is what the last check waits
        // for.
        QPointer<BottomSheet> sheet =
            CorrectionResolveModal::open(world.window(), QStringLiteral("12"), match12(), world.controller.get());
        auto *cancel = sheet->findChild<QToolButton *>(QStringLiteral("cancelCorrection"));
        QSignalSpy cancelled(cancel, &QToolButton::clicked);
        QWidget *focus = world.window()->focusWidget();
        // The key goes to the focused widget if that lies in the sheet, as a real key press would,
        // and otherwise to the sheet itself.
        QTest::keyClick(focus && sheet->isAncestorOf(focus) ? focus : sheet.data(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        // Whatever it asks first, the page goes once the member agrees.
        const auto question = [&] { return world.window()->findChild<QDialog *>(QStringLiteral("confirmDialog")); };
        // Either outcome will do here: a question to be answered, or a sheet that has already
        // gone.
        QTRY_VERIFY(question() || !sheet);
        if (question())
            question()->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
        QTRY_VERIFY(!sheet);
    }
};

// Supplies main() with a QApplication, which the widgets and qApp need.
QTEST_MAIN(TstCorrectionModal)
#include "tst_correction_modal.moc"
