// The match and pit report sheets, their openers and the "Outdated Report" dialog.
#include "screens/scouting/match_report_modal.h"
#include "screens/scouting/pit_report_modal.h"
#include "screens/scouting/report_sheet_base.h"
#include "screens/scouting/report_sheets.h"
#include "keyboard_walk.h"
#include "scouting_world.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/form_parts.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/scouting_controls.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Checks the match and pit report sheets from opening to closing: what they show, what an edit,
// save, cancel, delete or share leaves behind, and when a question comes first. Each test builds
// its own ScoutingWorld and calls open(), which stores the fixture reports, restores the
// controller and shows host_, the widget sheets are opened from. Sheets and dialogs are then
// looked up in the world's window, and a lookup that gives null means closed. Results are read
// from the controller's lists, the stored JSON, the snack text and the requests counted by the
// backend.
ScoutingReport storedMatchReport()
{
    ScoutingReport r = matchReport(QStringLiteral("m1"), QStringLiteral("team-1"));
    r.autoFuelScored = 10;
    r.teleopFuelScored = 20;
    r.autoTowerLevel = 1;
    r.teleopTowerLevel = 2;
    // Capitalised on purpose: the view shows "Blue Alliance", the editor must still select its
    // blue chip, and a save writes "blue".
    r.alliance = QStringLiteral("Blue");
    r.scoutName = QStringLiteral("Kim");
    // Markup in the notes, which the view's label must hold character for character.
    r.notes = QStringLiteral("<i>steady</i>");
    r.brokenParts = {QStringLiteral("Intake")};
    return r;
}

PitScoutingReport storedPitReport()
{
    PitScoutingReport r = pitReport(QStringLiteral("p1"), QStringLiteral("team-1"));
    r.scoutName = QStringLiteral("Kim");
    // Levels 1 and 2 are both set, so the sheet must report the higher one: "2 / 3" in the view
    // and 2 in the editor.
    r.canClimbLevel1 = true;
    r.canClimbLevel2 = true;
    r.robotPhotoPath = QStringLiteral("photos/1678.jpg");
    r.drivetrainType = QStringLiteral("Swerve");
    r.preferredRole = QStringLiteral("defense");
    // Each program leaves something out, to pin down the summary text. The second and third set no
    // starting position or target, the third no pickup count either, and it combines staying in
    // the zone with crossing the midline. Only the second is stored as blue.
    r.autoPrograms = {
        AutoProgram().withStartingPosition(3).withTarget(QStringLiteral("left-team-side")).withPickupCount(3),
        AutoProgram().withAlliance(QStringLiteral("blue")).withPickupCount(1),
        AutoProgram().withLeavesStartZone(false).withCrossesMidline(true)};
    // An id chosen to be unknown, so that a save can be checked for keeping traits it does not
    // recognise.
    r.traits = {RobotTrait{QStringLiteral("no-such-id"), QStringLiteral("Sometimes")}};
    return r;
}

// Collects label texts below root, for both plain and elided labels. A null name matches children
// whatever they are called. Plain labels come first in the result, so where both kinds match, the
// order is not the order on screen.
QStringList texts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(name))
        out.append(l->text());
    for (ElidedLabel *l : root->findChildren<ElidedLabel *>(name))
        out.append(l->text());
    return out;
}

} // namespace

class TstReportSheets : public QObject {
    Q_OBJECT

    QWidget *host_ = nullptr;

    // Both lists are written before restored(), so the controller starts out holding them. Call
    // this before any use of host_. The sheet functions are handed a report of their own, so a
    // test passes the same report here and there when the two should agree.
    void open(ScoutingWorld &world, const QList<ScoutingReport> &matches, const QList<PitScoutingReport> &pits = {})
    {
        world.storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(matches));
        world.storeJson(QStringLiteral("pitReports"), PitScoutingReport::listToJson(pits));
        world.restored();
        host_ = world.show(new QWidget, QSize(560, 1000));
    }
    template<typename M>
    M *modal(ScoutingWorld &world)
    {
        // Searches the whole window by type and gives null while no such sheet exists. Tests use
        // that null both to wait for a sheet and to see that it has closed.
        return world.window()->findChild<M *>();
    }

private Q_SLOTS:
    void matchSheetShowsAndShares()
    {
        ScoutingWorld world;
        open(world, {storedMatchReport()});
        showMatchReportSheet(host_, storedMatchReport(), world.controller.get());
        MatchReportModal *m = nullptr;
        // The assignment sits inside the retried condition, so the lookup is repeated until the
        // sheet appears and m is set once the check passes.
        QTRY_VERIFY((m = modal<MatchReportModal>(world)));
        QVERIFY(!m->isEditing());
        // The estimate for 10 auto fuel, 20 teleop fuel, auto tower level 1 and teleop tower level
        // 2.
        QCOMPARE(texts(m, QStringLiteral("estimatedScore")), QStringList{QStringLiteral("65 pts")});
        QVERIFY(texts(m->viewPage(), QString()).contains(QStringLiteral("Blue Alliance")));
        QVERIFY(texts(m->viewPage(), QString()).contains(QStringLiteral("<i>steady</i>")));
        QVERIFY(saveScreenshot(world.window(), QStringLiteral("scouting"), QStringLiteral("match-report-sheet")));
        // Tab goes through the header as it shows: close, share, edit, delete.
        const QStringList header{"sheetClose", "shareReport", "editReport", "deleteReport"};
        QStringList chain;
        // The focus chain is a ring, so the walk ends even if a later button is missing: without
        // deleteReport it would come round to sheetClose again and gather close, share, edit,
        // close, which fails the comparison. Other widgets on the way are skipped.
        for (QWidget *w = m->findChild<QWidget *>(header.first()); chain.size() < header.size(); w = w->nextInFocusChain())
            if (header.contains(w->objectName()))
                chain.append(w->objectName());
        QCOMPARE(chain, header);
        m->shareButton()->click();
        // Read straight after the click, without retrying: sharing must hand the embed to the
        // navigator at once, while the sheet may take its time to close.
        const auto embed = world.navigator().pendingChatEmbed();
        QVERIFY(embed);
        // The snapshot carries the bare number as a string, without the "pts" of the label.
        QCOMPARE(embed->snapshot->value(QStringLiteral("score")).toString(), QStringLiteral("65"));
        QTRY_VERIFY(!modal<MatchReportModal>(world));
    }

    void matchSheetSavesNormalised()
    {
        ScoutingWorld world;
        ScoutingReport stored = storedMatchReport();
        // A level the editor cannot express: it offers only an on/off climb switch for auto. Level
        // 2 turns the switch on, and saving writes an on switch back as 1, even though nothing was
        // touched.
        stored.autoTowerLevel = 2;
        open(world, {stored});
        showMatchReportSheet(host_, stored, world.controller.get());
        MatchReportModal *m = nullptr;
        QTRY_VERIFY((m = modal<MatchReportModal>(world)));
        m->editButton()->click();
        QVERIFY(m->editor()->canClimb()->value());
        QVERIFY(m->editor()->blueChip()->isSelected());
        m->saveButton()->click();
        QTRY_VERIFY(!modal<MatchReportModal>(world));
        const ScoutingReport saved = world.controller->scoutingReports().first();
        QCOMPARE(saved.autoTowerLevel, 1);
        QCOMPARE(saved.alliance, QStringLiteral("blue"));
        // The local list is already updated when the sheet has closed; the request may follow
        // later, so it is waited for. An existing report goes out as a PUT to its own id.
        QTRY_COMPARE(world.backend().countOf("PUT", QStringLiteral("/api/reports/match/m1")), 1);
    }

    void matchSheetCancelAndDelete()
    {
        ScoutingWorld world;
        open(world, {storedMatchReport()});
        showMatchReportSheet(host_, storedMatchReport(), world.controller.get());
        MatchReportModal *m = nullptr;
        QTRY_VERIFY((m = modal<MatchReportModal>(world)));
        m->editButton()->click();
        m->editor()->towerLevel()->upper()->labelButton()->click();
        m->cancelButton()->click();
        QVERIFY(!m->isEditing());
        // Cancel must reset the editor as well as leave edit mode. The click above changed the
        // teleop tower level, and the stored 2 has to be back, or the next edit would start from
        // the dropped value.
        QCOMPARE(m->editor()->inputs().teleopTower, 2);

        m->deleteButton()->click();
        QDialog *confirm = nullptr;
        // Delete only asks at first. The sheet closes and the report goes once the dialog is
        // accepted.
        QTRY_VERIFY((confirm = world.window()->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
        confirm->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
        QTRY_VERIFY(!modal<MatchReportModal>(world));
        QTRY_COMPARE(world.backend().countOf("DELETE", QStringLiteral("/api/reports/match/m1")), 1);
        QVERIFY(world.controller->scoutingReports().isEmpty());
    }

    // The close control asks "Discard changes?" while edits are unsaved: "Keep Editing" keeps the
    // sheet and the edits, "Discard" closes storing nothing. Without edits it closes at once.
    // The close button and Escape (which presses it) alike.
    // Long unbroken words (notes, a name, a program's notes, a drivetrain) wrap or are cut inside
    // a narrow sheet: every control, tile and rating row stays within the sheet's width.
    void longWordsStayInside_data()
    {
        QTest::addColumn<bool>("pit");
        QTest::newRow("match report") << false;
        QTest::newRow("pit report") << true;
    }
    void longWordsStayInside()
    {
        QFETCH(bool, pit);
        // 120 letters without a space give word wrapping no place to break, so a label that does
        // not cut or break inside words would push the sheet wider.
        const QString word = QString(120, QLatin1Char('N'));
        ScoutingReport match = storedMatchReport();
        match.notes = word;
        match.scoutName = QStringLiteral("Kim") + word;
        PitScoutingReport pitReport = storedPitReport();
        pitReport.notes = word;
        pitReport.scoutName = match.scoutName;
        pitReport.drivetrainType = word;
        pitReport.strengths = word;
        pitReport.autoPrograms[0].notes = word;
        pitReport.traits.append(RobotTrait{QStringLiteral("free-text"), word});
        ScoutingWorld world;
        open(world, {match}, {pitReport});
        // Narrower than the 560 pixels open() gave the window, and set before the sheet opens so
        // that it is laid out at this width.
        world.window()->resize(480, 700);
        if (pit)
            showPitReportSheet(host_, pitReport, world.controller.get());
        else
            showMatchReportSheet(host_, match, world.controller.get());
        ReportSheetBase *sheet = nullptr;
        // The casts give both branches one type, which the conditional needs. A null lookup stays
        // null through the cast, so the retry keeps working.
        QTRY_VERIFY((sheet = pit ? static_cast<ReportSheetBase *>(modal<PitReportModal>(world))
                                 : static_cast<ReportSheetBase *>(modal<MatchReportModal>(world))));
        // Lets pending layout work run before anything is measured.
        QCoreApplication::processEvents();
        // Content with too large a minimum width could force the window wider, and the checks
        // below would then pass without testing a narrow sheet.
        QCOMPARE(world.window()->width(), 480);
        QWidget *view = sheet->viewPage();
        // Three steps up from the page: its container, the scroll area's viewport, the scroll
        // area. If the nesting changes, the cast gives null and the next check fails, so adjust
        // the steps here.
        auto *scroll = qobject_cast<QScrollArea *>(view->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(scroll);
        const int room = scroll->viewport()->width();
        QVERIFY2(view->width() <= room, qPrintable(QStringLiteral("%1 > %2").arg(view->width()).arg(room)));
        QStringList outside;
        for (QWidget *w : view->findChildren<QWidget *>()) {
            // Asks about visibility relative to the page, so parts hidden within it are left out.
            if (!w->isVisibleTo(view))
                continue;
            // Children may be nested deeply, so their position is mapped into the page's
            // coordinates first.
            const QRect at(w->mapTo(view, QPoint()), w->size());
            // QRect::right() is left + width - 1. In a page 440 wide, a child at 0 with width 440
            // ends at 439 and passes; with width 441 it ends at 440 and is listed.
            if (at.right() >= view->width())
                outside.append(describe(w));
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char(' '))));
        QVERIFY(
            saveScreenshot(world.window(), QStringLiteral("scouting"),
                           pit ? QStringLiteral("pit-sheet-long-words") : QStringLiteral("match-sheet-long-words")));
    }

    void closingWithUnsavedEditsAsks_data()
    {
        QTest::addColumn<bool>("pit");
        QTest::addColumn<bool>("escape");
        QTest::newRow("match report") << false << false;
        QTest::newRow("pit report") << true << false;
        QTest::newRow("match report, Escape") << false << true;
        QTest::newRow("pit report, Escape") << true << true;
    }
    void closingWithUnsavedEditsAsks()
    {
        QFETCH(bool, pit);
        QFETCH(bool, escape);
        ScoutingWorld world;
        open(world, {storedMatchReport()}, {storedPitReport()});
        // Looks the sheet up afresh on every call, because the test closes one and opens another.
        // The return type is written out since the two branches yield different pointer types.
        const auto sheet = [&]() -> ReportSheetBase * {
            if (pit)
                return modal<PitReportModal>(world);
            return modal<MatchReportModal>(world);
        };
        const auto openSheet = [&] {
            if (pit)
                showPitReportSheet(host_, storedPitReport(), world.controller.get());
            else
                showMatchReportSheet(host_, storedMatchReport(), world.controller.get());
            QTRY_VERIFY(sheet());
        };
        // Makes one real change per sheet: mirroring adds auto programs, and the other tower level
        // replaces the stored 2. The last checks of the test look at these same values.
        const auto edit = [&] {
            if (pit)
                modal<PitReportModal>(world)->editor()->mirrorButton()->click();
            else
                modal<MatchReportModal>(world)->editor()->towerLevel()->upper()->labelButton()->click();
        };
        const auto close = [&] {
            if (!escape) {
                sheet()->findChild<QToolButton *>(QStringLiteral("sheetClose"))->click();
                return;
            }
            // From whatever holds the focus in the sheet (a field of the edit page).
            QWidget *focus = world.window()->focusWidget();
            // With no focus, or focus outside the sheet, the key goes to the sheet itself.
            QTest::keyClick(focus && sheet()->isAncestorOf(focus) ? focus : sheet(), Qt::Key_Escape);
        };
        const auto question = [&] { return world.window()->findChild<QDialog *>(QStringLiteral("confirmDialog")); };

        // Viewing, or editing without a change: closed at once.
        openSheet();
        sheet()->editButton()->click();
        close();
        QTRY_VERIFY(!sheet());
        QVERIFY(!question());

        openSheet();
        sheet()->editButton()->click();
        edit();
        // "Keep Editing" has to come first, as "Discard" leaves no sheet to close again. The edit
        // is made once, before the loop, so being asked a second time also shows that the edit
        // survived the first answer.
        for (const bool discard : {false, true}) {
            close();
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = question()));
            QCOMPARE(texts(dialog, QStringLiteral("confirmTitle")), QStringList{"Discard changes?"});
            dialog->findChild<QPushButton *>(QString::fromLatin1(discard ? "confirmAccept" : "confirmCancel"))->click();
            QTRY_VERIFY(!question());
            if (!discard) {
                // The sheet is still there right after the answer in any case, so a short wait
                // gives a wrong, delayed close time to show.
                QTest::qWait(20);
                QVERIFY(sheet() && sheet()->isEditing());
            }
        }
        QTRY_VERIFY(!sheet());
        QVERIFY(world.controller->pendingReportOps().isEmpty()); // nothing stored, nothing sent
        QCOMPARE(world.controller->scoutingReports().first().teleopTowerLevel, 2);
        QCOMPARE(world.controller->pitReports().first().autoPrograms.size(), 3);
    }

    void saveOfAReportNoLongerHereFails()
    {
        ScoutingWorld world;
        open(world, {storedMatchReport()});
        showMatchReportSheet(host_, storedMatchReport(), world.controller.get());
        MatchReportModal *m = nullptr;
        QTRY_VERIFY((m = modal<MatchReportModal>(world)));
        // Empties the stored reports underneath the open sheet, as can happen when they change
        // elsewhere. The save then finds no report with this id and must fail instead of adding it
        // again, with the sheet left open and its save button usable.
        runTask(world.controller->clearLocalScoutingReports(world.controller->sessionWork()));
        m->editButton()->click();
        m->saveButton()->click();
        QTRY_COMPARE(world.snackText(),
                     QStringLiteral("Failed to save report: the report no longer exists on this device"));
        QVERIFY(modal<MatchReportModal>(world));
        QVERIFY(m->saveButton()->isEnabled());
        QVERIFY(world.controller->scoutingReports().isEmpty());
    }

    void outdatedReportDialog()
    {
        ScoutingWorld world;
        ScoutingReport old = storedMatchReport();
        // One below the current version, 6, which is what brings up the dialog before the sheet.
        old.reportVersion = 5;
        open(world, {old});
        // Waits for the dialog, checks the version on both chips, presses the named button and
        // waits until the dialog is gone, so the next opening cannot find the old one.
        auto answer = [&world](const QString &button) {
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = world.window()->findChild<QDialog *>(QStringLiteral("versionWarningDialog"))));
            QCOMPARE(
                texts(dialog->findChild<QWidget *>(QStringLiteral("reportVersionChip")), QStringLiteral("versionText")),
                QStringList{QStringLiteral("v5")});
            QCOMPARE(
                texts(dialog->findChild<QWidget *>(QStringLiteral("appVersionChip")), QStringLiteral("versionText")),
                QStringList{QStringLiteral("v6")});
            dialog->findChild<QPushButton *>(button)->click();
            QTRY_VERIFY(!world.window()->findChild<QDialog *>(QStringLiteral("versionWarningDialog")));
        };

        showMatchReportSheet(host_, old, world.controller.get());
        answer(QStringLiteral("versionCancel"));
        // Nothing is expected to open, and that cannot be waited for, so a late sheet gets a
        // moment to appear.
        QTest::qWait(20);
        QVERIFY(!modal<MatchReportModal>(world));

        // A refused store: the failure shows and nothing opens.
        world.prefs.failWrites = true;
        showMatchReportSheet(host_, old, world.controller.get());
        answer(QStringLiteral("autoUpdateButton"));
        // Only the prefix is compared; the rest is the reason given by the failed write.
        QTRY_VERIFY(world.snackText().startsWith(QStringLiteral("Failed to save report: ")));
        QVERIFY(!modal<MatchReportModal>(world));
        // Writes must work again before the last step, where the update is stored.
        world.prefs.failWrites = false;

        showMatchReportSheet(host_, old, world.controller.get());
        answer(QStringLiteral("openAnywayButton"));
        QTRY_VERIFY(modal<MatchReportModal>(world));
        // Opening anyway leaves the stored report at 5. The automatic update is tried last because
        // it rewrites that 5 as 6, after which this check could no longer hold.
        QCOMPARE(world.storedArray(QStringLiteral("scoutingReports")).first()[QStringLiteral("report_version")].toInt(),
                 5);
        // Nothing was edited, so the sheet closes without a question and is out of the way for the
        // next opening.
        modal<MatchReportModal>(world)->findChild<QToolButton *>(QStringLiteral("sheetClose"))->click();
        QTRY_VERIFY(!modal<MatchReportModal>(world));

        showMatchReportSheet(host_, old, world.controller.get());
        answer(QStringLiteral("autoUpdateButton"));
        QTRY_VERIFY(modal<MatchReportModal>(world));
        QCOMPARE(world.storedArray(QStringLiteral("scoutingReports")).first()[QStringLiteral("report_version")].toInt(),
                 6);
    }

    void newMatchReportSheetAddsTheReport()
    {
        ScoutingWorld world;
        open(world, {});
        QList<ScoutingReport> saved;
        showNewMatchReportSheet(host_, world.controller.get(), QStringLiteral("red"), QStringLiteral("9"),
                                QStringLiteral("1678"), [&saved](const ScoutingReport &r) { saved.append(r); });
        MatchReportModal *m = nullptr;
        QTRY_VERIFY((m = modal<MatchReportModal>(world)));
        // A new report has nothing to view yet, so its sheet starts in edit mode.
        QVERIFY(m->isEditing());
        // The editor starts with a defense rating of 3, not 0.
        QCOMPARE(m->editor()->inputs().defense, 3.0);
        m->saveButton()->click();
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(world.controller->scoutingReports().size(), 1);
        QCOMPARE(saved.first().teamNumber, QStringLiteral("1678"));
        // The caller passed only the team number 1678; the team id is filled in on the way to the
        // stored report.
        QCOMPARE(saved.first().teamId, QStringLiteral("team-1"));
        // A new report is sent as a POST to the collection, unlike the PUT to an id after an edit.
        QTRY_COMPARE(world.backend().countOf("POST", QStringLiteral("/api/reports/match")), 1);
    }

    void pitSheetViewAndSave()
    {
        ScoutingWorld world;
        open(world, {}, {storedPitReport()});
        showPitReportSheet(host_, storedPitReport(), world.controller.get());
        PitReportModal *m = nullptr;
        QTRY_VERIFY((m = modal<PitReportModal>(world)));
        // Joins each card's label and value into one string such as "Role=Defense", so a right
        // value under the wrong label fails.
        QStringList stats;
        for (QWidget *card : m->viewPage()->findChildren<QWidget *>(QStringLiteral("statCard")))
            stats.append(card->property("statLabel").toString() + QLatin1Char('=')
                         + card->property("statValue").toString());
        QVERIFY2(stats.contains(QStringLiteral("Climb Level=2 / 3")), qPrintable(stats.join(',')));
        QVERIFY(stats.contains(QStringLiteral("Role=Defense")));
        // storedPitReport() sets no intake, and a missing value shows as a dash.
        QVERIFY(stats.contains(QStringLiteral("Intake=—")));
        // Unset parts show in three ways: no starting position reads "Pos 0", no target reads
        // "Flexible", and no pickup count drops that part altogether. One pickup is singular.
        QCOMPARE(texts(m->viewPage(), QStringLiteral("programSummary")),
                 QStringList({"Pos 3  ·  Left Team-Side  ·  3 pickups", "Pos 0  ·  Flexible  ·  1 pickup",
                              "Pos 0  ·  Flexible"}));
        // The third program is stored as staying in its zone and also crossing the midline.
        // Staying wins: its flag shows once and the midline flag not at all.
        QCOMPARE(texts(m->viewPage(), QStringLiteral("autoFlag")).count(QStringLiteral("Stays in zone")), 1);
        QVERIFY(!texts(m->viewPage(), QStringLiteral("autoFlag")).contains(QStringLiteral("Crosses midline")));
        QVERIFY(saveScreenshot(world.window(), QStringLiteral("scouting"), QStringLiteral("pit-report-sheet")));

        m->editButton()->click();
        QVERIFY(saveScreenshot(world.window(), QStringLiteral("scouting"), QStringLiteral("pit-report-sheet-edit")));
        QCOMPARE(m->editor()->inputs().climbLevel, 2);
        m->editor()->mirrorButton()->click();
        // Mirroring takes the three programs to five, so two of them gain a counterpart.
        QCOMPARE(m->editor()->inputs().programs.size(), 5);
        m->saveButton()->click();
        QTRY_VERIFY(!modal<PitReportModal>(world));
        const PitScoutingReport saved = world.controller->pitReports().first();
        // Built anew for comparison, which relies on pitReport() giving the same timestamp on
        // every call.
        const PitScoutingReport before = storedPitReport();
        QCOMPARE(saved.id, before.id);
        QCOMPARE(saved.timestamp, before.timestamp);
        QCOMPARE(saved.scoutName, before.scoutName);
        // Id, timestamp, scout and photo must pass through an edit unchanged; a save that built
        // the report from the editor's inputs alone would lose them.
        QCOMPARE(saved.robotPhotoPath, before.robotPhotoPath);
        QCOMPARE(saved.reportVersion, kCurrentReportVersion);
        QCOMPARE(saved.autoPrograms.size(), 5);
        QCOMPARE(saved.traits, before.traits); // an unknown trait stays as stored
    }

    // The pit counterpart of the failed match save: the error names the pit report, and the sheet
    // stays in edit mode so that the input is not lost.
    void pitSheetOfAReportASyncDropped()
    {
        ScoutingWorld world;
        open(world, {}, {storedPitReport()});
        showPitReportSheet(host_, storedPitReport(), world.controller.get());
        PitReportModal *m = nullptr;
        QTRY_VERIFY((m = modal<PitReportModal>(world)));
        runTask(world.controller->clearLocalPitReports(world.controller->sessionWork()));
        m->editButton()->click();
        m->saveButton()->click();
        QTRY_COMPARE(world.snackText(),
                     QStringLiteral("Failed to save pit report: the report no longer exists on this device"));
        QVERIFY(modal<PitReportModal>(world));
        QVERIFY(m->isEditing());
        QVERIFY(m->saveButton()->isEnabled());
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc include
// after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstReportSheets)
#include "tst_report_sheets.moc"
