// The Reports sub-tab: grouping and rows, marking matches, "Update All".
#include "../scouting/scouting_world.h"
#include "screens/reports/correction_modal.h"
#include "screens/reports/reports_cards.h"
#include "screens/reports/reports_view.h"
#include "screens/scouting/match_report_modal.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kTeam = QStringLiteral("team-1");

ScoutingReport report(const QString &id, const QString &number, const QString &alliance, qint64 version = 6)
{
    ScoutingReport r = matchReport(id, kTeam);
    r.matchNumber = number;
    r.alliance = alliance;
    r.eventCode = QStringLiteral("EV");
    r.reportVersion = version;
    return r;
}

QStringList labelTexts(QWidget *root, const QString &name = QString())
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(name))
        out.append(l->text());
    return out;
}

} // namespace

class TstReportsTab : public QObject {
    Q_OBJECT

    ReportsView *open(ScoutingWorld &world, const QList<ScoutingReport> &matches,
                      const QList<PitScoutingReport> &pits = {}, const QList<FrcMatch> &schedule = {})
    {
        world.storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(matches));
        world.storeJson(QStringLiteral("pitReports"), PitScoutingReport::listToJson(pits));
        world.storeMatches(schedule);
        world.restored();
        return world.show(new ReportsView(world.scope(), kTeam));
    }

    static MatchGroupCard *card(ReportsView *view, const QString &number)
    {
        for (MatchGroupCard *c : view->cards())
            if (c->matchNumber() == number)
                return c;
        return nullptr;
    }

private Q_SLOTS:
    void emptyTeam()
    {
        ScoutingWorld other;
        ScoutingReport foreign = report("f", "1", "red");
        foreign.teamId = QStringLiteral("team-2");
        ReportsView *view = open(other, {foreign});
        QCOMPARE(labelTexts(view, QStringLiteral("noReports")), QStringList{"No reports yet"});
        QVERIFY(!view->findChild<QWidget *>(QStringLiteral("outdatedBanner")));
    }

    void rowsByAlliance()
    {
        ScoutingWorld world;
        ScoutingReport scored = report("a", "4", "Red");
        scored.autoFuelScored = 12;
        scored.teleopFuelScored = 30;
        scored.autoTowerLevel = 1;
        scored.teleopTowerLevel = 2;
        ReportsView *view = open(world, {report("c", "4", ""), scored, report("b", "4", "BLUE")});
        MatchGroupCard *c = card(view, "4");
        QVERIFY(c);
        QCOMPARE(labelTexts(c, QStringLiteral("matchCardSubtitle")), QStringList{"3 reports"});
        QVERIFY(c->findChildren<ReportRow *>().isEmpty()); // rows come when the card opens
        c->setExpanded(true);
        // Red header, its row, blue header, its row, then the report of no alliance.
        QStringList order;
        for (QObject *o : c->findChild<QWidget *>(QStringLiteral("matchCardContent"))->children()) {
            if (auto *h = qobject_cast<AllianceSectionHeader *>(o))
                order.append(labelTexts(h).join(QString()));
            else if (auto *row = qobject_cast<ReportRow *>(o))
                order.append(labelTexts(row, QStringLiteral("reportScore")).join(QString()));
        }
        QCOMPARE(order, (QStringList{"Red Alliance", "77 pts", "Blue Alliance", "0 pts", "0 pts"}));

        // A row opens its report's sheet; the card stays open.
        QTest::mouseClick(c->findChildren<ReportRow *>().first(), Qt::LeftButton);
        QTRY_VERIFY(world.window()->findChild<MatchReportModal *>());
        QVERIFY(c->isExpanded());
    }

    void markingAndResolving()
    {
        ScoutingWorld world;
        ReportsView *view = open(world, {report("a", "7", "red"), report("b", "9", "red")}, {},
                                 {playedMatch(70, {1, 2, 3}, {4, 5, 6}), playedMatch(9, {1, 2, 3}, {4, 5, 6})});
        card(view, "9")->completeSwipe();
        QCOMPARE(world.snackText(), QStringLiteral("Match #9 marked for correction."));
        QCOMPARE(world.controller->corrections(), (QList<MatchCorrection>{{"EV_qm9", "9", true}}));

        // No scheduled match 7: marked by hand, and it cannot be opened.
        card(view, "7")->completeSwipe();
        QCOMPARE(world.controller->corrections().last(), (MatchCorrection{"manual_7", "7", true}));
        QTRY_VERIFY(card(view, "7") && card(view, "7")->findChild<QLabel *>(QStringLiteral("needsCorrection")));
        card(view, "7")->setExpanded(true);
        auto *resolve = card(view, "7")->findChild<QPushButton *>(QStringLiteral("resolveCorrection"));
        QVERIFY(resolve);
        resolve->click();
        QCOMPARE(world.snackText(), QStringLiteral("Match data not available — refresh event matches first."));
        QVERIFY(!world.window()->findChild<CorrectionResolveModal *>());

        card(view, "7")->completeSwipe();
        QCOMPARE(world.snackText(), QStringLiteral("Match #7 is already marked for correction."));
        QCOMPARE(world.controller->corrections().size(), 2);

        // A marked match with its schedule opens the correction page.
        card(view, "9")->setExpanded(true);
        card(view, "9")->findChild<QPushButton *>(QStringLiteral("resolveCorrection"))->click();
        QTRY_VERIFY(world.window()->findChild<CorrectionResolveModal *>());
    }

    // A match marked by hand before its schedule came opens on the scheduled match; finishing
    // there clears the card's mark, so it can be marked again.
    void finishingClearsAHandMark()
    {
        ScoutingWorld world;
        QList<ScoutingReport> reports;
        for (const qint64 team : {1, 2, 3})
            reports.append(report(QStringLiteral("r%1").arg(team), "7", "red"));
        for (const qint64 team : {4, 5, 6})
            reports.append(report(QStringLiteral("b%1").arg(team), "7", "blue"));
        for (int i = 0; i < 6; ++i)
            reports[i].teamNumber = QString::number(i + 1);
        ReportsView *view = open(world, reports, {}, {playedMatch(7, {1, 2, 3}, {4, 5, 6})});
        world.controller->setCorrections({{QStringLiteral("manual_7"), QStringLiteral("7"), true}});
        QTRY_VERIFY(card(view, "7") && card(view, "7")->findChild<QLabel *>(QStringLiteral("needsCorrection")));
        card(view, "7")->setExpanded(true);
        card(view, "7")->findChild<QPushButton *>(QStringLiteral("resolveCorrection"))->click();
        CorrectionResolveModal *page = nullptr;
        QTRY_VERIFY((page = world.window()->findChild<CorrectionResolveModal *>()));
        QCOMPARE(page->reports().size(), 6);
        page->findChild<QPushButton *>(QStringLiteral("finishButton"))->click();
        QTRY_VERIFY(world.controller->corrections().isEmpty());
        QTRY_VERIFY(card(view, "7") && !card(view, "7")->findChild<QLabel *>(QStringLiteral("needsCorrection")));
        card(view, "7")->completeSwipe();
        QCOMPARE(world.snackText(), QStringLiteral("Match #7 marked for correction."));
    }

    void swipeDirection()
    {
        ScoutingWorld world;
        ReportsView *view = open(world, {report("a", "7", "red")});
        MatchGroupCard *c = card(view, "7");
        const int y = 20;
        // Left to right uncovers nothing; right to left past two fifths marks.
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(20, y));
        QTest::mouseMove(c, QPoint(c->width() - 10, y));
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(c->width() - 10, y));
        QVERIFY(world.controller->corrections().isEmpty());
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(c->width() - 10, y));
        QTest::mouseMove(c, QPoint(10, y));
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(10, y));
        QCOMPARE(world.controller->corrections().size(), 1);
        QTRY_VERIFY(card(view, "7")); // the card stays
    }

    void filterCounts()
    {
        ScoutingWorld world;
        ScoutingReport other = report("b", "2", "red");
        other.eventCode = QStringLiteral("AB");
        ReportsView *view = open(world, {report("a", "1", "red", 5), other}, {pitReport("p", kTeam)});
        auto *filter = view->findChild<QComboBox *>(QStringLiteral("eventFilter"));
        QCOMPARE(filter->itemText(0), QStringLiteral("All events"));
        view->setEventFilter(QStringLiteral("AB"));
        QCOMPARE(labelTexts(view, QStringLiteral("matchReportsTitle")), QStringList{"Match Reports (1)"});
        QCOMPARE(labelTexts(view, QStringLiteral("outdatedText")), QStringList{"1 outdated report"});
        QCOMPARE(view->findChildren<PitReportRow *>().size(), 1);
        // Its last report gone, the filter goes back to every event.
        runTask(world.controller->deleteReport(QStringLiteral("b")));
        QTRY_VERIFY(!view->eventFilter());
        QCOMPARE(labelTexts(view, QStringLiteral("matchReportsTitle")), QStringList{"Match Reports (1)"});
    }

    void updateAll()
    {
        ScoutingWorld world;
        PitScoutingReport pit = pitReport("p", kTeam);
        pit.reportVersion = 4;
        ReportsView *view = open(world, {report("a", "1", "red", 5), report("b", "2", "red", 3), report("c", "2", "red")},
                                 {pit});
        QCOMPARE(labelTexts(view, QStringLiteral("outdatedText")), QStringList{"3 outdated reports"});
        QStringList labels;
        connect(&world.loadingTasks, &LoadingTaskController::changed, this, [&] {
            for (const LoadingTask &t : world.loadingTasks.tasks())
                if (!labels.contains(t.label))
                    labels.append(t.label);
        });
        int rebuilds = view->rebuildCount();
        view->findChild<QPushButton *>(QStringLiteral("updateAll"))->click();
        QTRY_VERIFY(!view->findChild<QWidget *>(QStringLiteral("outdatedBanner")));
        QCOMPARE(labels, QStringList{"Updating 3 Reports"});
        QTRY_COMPARE(world.backend().countOf("PUT", QStringLiteral("/api/reports/match/a")), 1);
        QTRY_COMPARE(world.backend().countOf("PUT", QStringLiteral("/api/reports/match/b")), 1);
        QTRY_COMPARE(world.backend().countOf("PUT", QStringLiteral("/api/reports/pit/p")), 1);
        QCOMPARE(world.backend().countOf("PUT", QStringLiteral("/api/reports/match/c")), 0);
        for (const ScoutingReport &r : world.controller->scoutingReports())
            QCOMPARE(r.reportVersion, qint64(6));
        QCOMPARE(world.controller->pitReports().first().reportVersion, qint64(6));
        QVERIFY(world.loadingTasks.tasks().isEmpty());
        QVERIFY(view->rebuildCount() - rebuilds <= 4);
    }

    void updateAllFailure()
    {
        ScoutingWorld world;
        ReportsView *view = open(world, {report("a", "1", "red", 5)});
        world.prefs.failWrites = true;
        view->findChild<QPushButton *>(QStringLiteral("updateAll"))->click();
        QTRY_VERIFY(world.snackText().startsWith(QStringLiteral("Failed to update reports: ")));
        QVERIFY(world.snackIsError());
        QVERIFY(world.loadingTasks.tasks().isEmpty());
        QCOMPARE(labelTexts(view, QStringLiteral("outdatedText")), QStringList{"1 outdated report"});
    }

    void oneRebuildPerTurn()
    {
        ScoutingWorld world;
        ReportsView *view = open(world, {report("a", "1", "red")});
        const int before = view->rebuildCount();
        for (int i = 0; i < 5; ++i)
            world.controller->setCorrections({{QStringLiteral("k%1").arg(i), QStringLiteral("1")}});
        QCOMPARE(view->rebuildCount(), before);
        QTRY_COMPARE(view->rebuildCount(), before + 1);
        QTest::qWait(20);
        QCOMPARE(view->rebuildCount(), before + 1);
    }

    void refusedReportIsMarked()
    {
        ScoutingWorld world;
        ReportsView *view = open(world, {});
        world.backend().setReply("POST", QStringLiteral("/api/reports/match"),
                                 ScriptedReply::json(422, QByteArray("{\"detail\":\"match 12 is not played yet\"}")));
        runTask(world.controller->addScoutingReport(report("r1", "12", "red")));
        QTRY_VERIFY(world.controller->refusedReason(ReportKind::match, QStringLiteral("r1")));
        QTRY_VERIFY(!view->cards().isEmpty());
        view->cards().first()->setExpanded(true);
        QCOMPARE(labelTexts(view, QStringLiteral("refusedMarker")),
                 QStringList{"Refused by server: match 12 is not played yet"});

        // Its sheet says so too.
        QTest::mouseClick(view->cards().first()->findChildren<ReportRow *>().first(), Qt::LeftButton);
        MatchReportModal *sheet = nullptr;
        QTRY_VERIFY((sheet = world.window()->findChild<MatchReportModal *>()));
        QCOMPARE(labelTexts(sheet, QStringLiteral("refusedMarker")),
                 QStringList{"Refused by server: match 12 is not played yet"});
    }

    void pitRowsAndRefusals()
    {
        ScoutingWorld world;
        PitScoutingReport older = pitReport("p1", kTeam);
        older.timestamp = *DateTime::fromFields(2026, 3, 4, 10, 0, 0, 0, false);
        older.scoutName = QStringLiteral("Kim");
        older.preferredRole = QString();
        older.reportVersion = 5;
        PitScoutingReport newer = pitReport("p2", kTeam);
        newer.timestamp = *DateTime::fromFields(2026, 11, 21, 10, 0, 0, 0, false);
        newer.drivetrainType = QStringLiteral("<b>Swerve</b>");
        ReportsView *view = open(world, {}, {older, newer});
        QCOMPARE(labelTexts(view, QStringLiteral("pitTitle")),
                 (QStringList{"Team 1678 — <b>Swerve</b>", "Team 1678 — No drivetrain"}));
        QCOMPARE(labelTexts(view, QStringLiteral("pitSubtitle")).last(), QStringLiteral("Kim • 3/4"));
        QVERIFY(labelTexts(view, QStringLiteral("pitSubtitle")).first().startsWith(QStringLiteral("unknown • 11/21 • ")));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("pitTitle"))->textFormat(), Qt::PlainText);
        QVERIFY(!view->findChild<QLabel *>(QStringLiteral("matchReportsTitle")));
        QCOMPARE(view->findChildren<QLabel *>(QStringLiteral("outdatedWarning")).first()->toolTip(),
                 QStringLiteral("Report version 5 — app expects v6"));
    }
};

QTEST_MAIN(TstReportsTab)
#include "tst_reports_tab.moc"
