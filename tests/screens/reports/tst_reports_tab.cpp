// The Reports sub-tab: grouping and rows, marking matches, "Update All".
#include "../scouting/scouting_world.h"
#include "screens/reports/correction_modal.h"
#include "screens/reports/reports_cards.h"
#include "widgets/kit/elided_label.h"
#include "screens/reports/reports_view.h"
#include "screens/scouting/match_report_modal.h"
#include "widgets/kit/form_parts.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/scouting_controls.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/recycling_list.h"
#include "wheel.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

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

// A season: six reports (three red, three blue) for each of `matches` matches.
QList<ScoutingReport> season(int matches)
{
    QList<ScoutingReport> out;
    out.reserve(matches * 6);
    for (int m = 1; m <= matches; ++m)
        for (int i = 0; i < 6; ++i)
            out.append(report(QStringLiteral("r%1-%2").arg(m).arg(i), QString::number(m), i < 3 ? "red" : "blue"));
    return out;
}

QList<PitScoutingReport> pitSeason(int count)
{
    QList<PitScoutingReport> out;
    for (int i = 0; i < count; ++i) {
        PitScoutingReport p = pitReport(QStringLiteral("p%1").arg(i), kTeam);
        p.timestamp = *DateTime::fromFields(2026, 3, 1, 8, i, 0, 0, false);
        out.append(p);
    }
    return out;
}

// Scrolls to the end: rows measured on the way in may move it a little.
void scrollToEnd(QScrollBar *bar)
{
    for (int i = 0; i < 5 && bar->value() != bar->maximum(); ++i)
        bar->setValue(bar->maximum());
}

QStringList labelTexts(QWidget *root, const QString &name = QString())
{
    QStringList out;
    for (QWidget *l : root->findChildren<QWidget *>(name))
        if (qobject_cast<QLabel *>(l) || qobject_cast<ElidedLabel *>(l))
            out.append(l->property("text").toString());
    return out;
}

QString describeWidget(const QWidget *w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName()
             : QStringLiteral("<none>");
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
        // The keyboard opens a card as a tap does. A control made after the list would come
        // before the rows in the Tab order, made later still, were they not put after the card.
        auto *later = new QPushButton(QStringLiteral("Later"), world.window());
        later->show();
        QCOMPARE(c->focusPolicy(), Qt::StrongFocus);
        QTest::keyClick(c, Qt::Key_Return);
        QVERIFY(c->isExpanded());
        QWidget *next = c->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible())
            next = next->nextInFocusChain();
        QCOMPARE(next, c->findChildren<ReportRow *>().first());
        // Red header, its row, blue header, its row, then the report of no alliance.
        QStringList order;
        for (QObject *o : c->findChild<QWidget *>(QStringLiteral("matchCardContent"))->children()) {
            if (auto *h = qobject_cast<AllianceSectionHeader *>(o))
                order.append(labelTexts(h).join(QString()));
            else if (auto *row = qobject_cast<ReportRow *>(o))
                order.append(labelTexts(row, QStringLiteral("reportScore")).join(QString()));
        }
        QCOMPARE(order, (QStringList{"Red Alliance", "77 pts", "Blue Alliance", "0 pts", "0 pts"}));

        // A row opens its report's sheet, by Space as by a click (elsewhere); the card stays open.
        QTest::keyClick(c->findChildren<ReportRow *>().first(), Qt::Key_Space);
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
        world.controller->setCorrections(world.controller->sessionWork(),
                                         {{QStringLiteral("manual_7"), QStringLiteral("7"), true}});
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
        QCoreApplication::processEvents(); // the list may place its rows again meanwhile
        const QRect home = c->geometry();
        QTest::mouseMove(c, QPoint(c->width() - 110, y));
        // The card follows the pointer; the strip it uncovers stays inside the card's box.
        QCOMPARE(c->geometry(), home.translated(-100, 0));
        const QWidget *strip = c->parentWidget()->findChild<QWidget *>(QStringLiteral("markStrip"));
        QVERIFY(strip && strip->isVisible());
        const QRect box = home.marginsRemoved(Card::kOuterMargins);
        QVERIFY(box.contains(strip->geometry()));
        QCOMPARE(strip->geometry().right(), box.right());
        QVERIFY(strip->geometry().left() < c->geometry().marginsRemoved(Card::kOuterMargins).right());
        QTest::mouseMove(c, QPoint(c->width() - 110 - home.width() / 2, y));
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(c->width() - 110 - home.width() / 2, y));
        QCOMPARE(world.controller->corrections().size(), 1);
        QCOMPARE(c->geometry(), home);
        QVERIFY(!strip->isVisible());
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
        runTask(world.controller->deleteReport(world.controller->sessionWork(), QStringLiteral("b")));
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
        for (const char *path : {"/api/reports/match/a", "/api/reports/match/b", "/api/reports/pit/p"})
            world.backend().setReply("PUT", QString::fromLatin1(path), ScriptedReply::json(200, QByteArray("{}")));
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
        QTRY_COMPARE(world.snackText(), QStringLiteral("Updated 3 reports."));
        QVERIFY(!world.snackIsError());
        QVERIFY(world.loadingTasks.tasks().isEmpty());
        QVERIFY(view->rebuildCount() - rebuilds <= 4);
    }

    // By keys: Enter on "Update All" updates, and as the banner goes with nothing outdated, the
    // focus goes on to the first match rather than to the event filter below it.
    void updateAllByKeysLandsOnTheFirstMatch()
    {
        installKeyboardFocus(*qApp);
        ScoutingWorld world;
        ReportsView *view = open(world, {report("a", "1", "red", 5), report("b", "2", "red")});
        world.backend().setReply("PUT", QStringLiteral("/api/reports/match/a"),
                                 ScriptedReply::json(200, QByteArray("{}")));
        view->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view->window()));
        auto *update = view->findChild<QPushButton *>(QStringLiteral("updateAll"));
        update->setFocus(Qt::TabFocusReason);
        QTest::keyClick(update, Qt::Key_Return);
        QTRY_VERIFY(!view->findChild<QWidget *>(QStringLiteral("outdatedBanner")));
        QTRY_COMPARE(world.snackText(), QStringLiteral("Updated 1 report."));
        QWidget *focused = QApplication::focusWidget();
        MatchGroupCard *first = card(view, QStringLiteral("1"));
        QVERIFY(first);
        QVERIFY2(focused && (focused == first || first->isAncestorOf(focused)), qPrintable(describeWidget(focused)));
        QCOMPARE(focusRingTarget(), focused);
    }

    // A report that vanished from the device and one the server refuses are counted, and the
    // message says so; the refused one comes back outdated with the pull its refusal asks for,
    // and the banner with it.
    void updateAllCountsWhatWasNotUpdated()
    {
        ScoutingWorld world;
        const QList<ScoutingReport> held{report("a", "1", "red", 5), report("b", "2", "red", 3),
                                         report("x", "3", "red", 4)};
        world.storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(held));
        world.storeJson(QStringLiteral("pitReports"), QJsonArray());
        world.bootstrapped();
        // The server takes "a", refuses "b", and holds both as they are then.
        world.backend().setReply("PUT", QStringLiteral("/api/reports/match/a"), ScriptedReply::json(200, QByteArray("{}")));
        world.backend().setReply("PUT", QStringLiteral("/api/reports/match/b"),
                                 ScriptedReply::detail(403, QStringLiteral("Your role does not allow changing this report")));
        world.standIn.setMatchReports(QJsonArray{StandInSync::reportItem("a", report("a", "1", "red").toJson()),
                                                 StandInSync::reportItem("b", report("b", "2", "red", 3).toJson())});
        world.standIn.setPitReports(QJsonArray());
        ReportsView *view = world.show(new ReportsView(world.scope(), kTeam));
        QCOMPARE(labelTexts(view, QStringLiteral("outdatedText")), QStringList{"3 outdated reports"});

        // "x" is deleted after the list was shown, before the view has rebuilt.
        runTask(world.controller->deleteReport(world.controller->sessionWork(), "x"));
        view->findChild<QPushButton *>(QStringLiteral("updateAll"))->click();
        QTRY_COMPARE(world.snackText(),
                     QStringLiteral("Updated 1 of 3 reports. Not updated: 1 refused by the server, 1 no longer on "
                                    "this device."));
        QVERIFY(world.snackIsError());
        QVERIFY(world.loadingTasks.tasks().isEmpty());
        QTRY_COMPARE(labelTexts(view, QStringLiteral("outdatedText")), QStringList{"1 outdated report"});
        world.waitForSyncRun();
        QCOMPARE(world.controller->scoutingReports().at(1).reportVersion, qint64(3));
    }

    // Under a session the server ended, the updates wait for the member to sign in again, and the
    // message says that, not that they go when the server can be reached.
    void updateAllUnderAnEndedSession()
    {
        ScoutingWorld world;
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), QStringLiteral("ann@example.org"),
                                      QStringLiteral("u1"));
        world.signIn();
        ReportsView *view = open(world, {report("a", "1", "red", 5), report("b", "2", "red", 3)});
        world.auth.standIn.endAllSessions();
        QVERIFY(!runTask(world.auth.auth.renewFor(world.auth.auth.sessionWork())));
        QVERIFY(world.auth.auth.sessionEnded());
        view->findChild<QPushButton *>(QStringLiteral("updateAll"))->click();
        QTRY_COMPARE(world.snackText(), QStringLiteral("Updated 2 reports. 2 will be sent when you sign in again."));
        QCOMPARE(world.backend().countOf("PUT", QStringLiteral("/api/reports/match/a")), 0);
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
            world.controller->setCorrections(world.controller->sessionWork(),
                                             {{QStringLiteral("k%1").arg(i), QStringLiteral("1")}});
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
        runTask(world.controller->addScoutingReport(world.controller->sessionWork(), report("r1", "12", "red")));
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
        QVERIFY(view->findChild<ElidedLabel *>(QStringLiteral("pitTitle"))); // drawn as plain text
        QVERIFY(!view->findChild<QLabel *>(QStringLiteral("matchReportsTitle")));
        QCOMPARE(view->findChildren<QLabel *>(QStringLiteral("outdatedWarning")).first()->toolTip(),
                 QStringLiteral("Report version 5 — app expects v6"));
    }

    // 5,004 match reports and 60 pit reports: only the rows around the screen have widgets, the
    // scroll range still covers every row, and the end shows the oldest pit report.
    void onlyShownRowsAreMade()
    {
        ScoutingWorld world;
        const QList<PitScoutingReport> pits = pitSeason(60);
        ReportsView *view = open(world, season(834), pits);
        RecyclingList *list = view->list();
        QScrollBar *bar = list->verticalScrollBar();
        const QList<MatchGroupCard *> shown = view->cards();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first()->matchNumber(), QStringLiteral("1"));
        const int perScreen = list->viewport()->height() / shown.first()->height() + 1;
        QVERIFY2(shown.size() <= 2 * perScreen + 2, qPrintable(QString::number(shown.size())));
        QCOMPARE(view->findChildren<MatchGroupCard *>().size(), shown.size());
        QVERIFY(bar->maximum() > 834 * shown.first()->height());

        scrollToEnd(bar);
        auto *last = qobject_cast<PitReportRow *>(list->widgetOf(list->rowCount() - 1));
        QVERIFY(last);
        QCOMPARE(last->report().id, QStringLiteral("p0"));
        QVERIFY(last->isVisible());
        QVERIFY(last->geometry().bottom() <= list->viewport()->height());
        QVERIFY(view->cards().isEmpty());
        // Cards that scrolled away wait to be used again; none were made for the way down.
        QVERIFY(view->findChildren<MatchGroupCard *>().size() <= shown.size());
        QVERIFY(view->findChildren<PitReportRow *>().size() <= 2 * perScreen * 2);
    }

    // A notification fills the cards on screen again, in place: a changed score, a new mark; an
    // open card stays open.
    void notificationFillsCardsInPlace()
    {
        ScoutingWorld world;
        const QList<ScoutingReport> reports = season(834);
        ReportsView *view = open(world, reports);
        MatchGroupCard *first = view->cards().first();
        first->setExpanded(true);
        QCoreApplication::processEvents(); // the rows below move down
        const QList<MatchGroupCard *> before = view->cards();
        const int rebuilds = view->rebuildCount();

        ScoutingReport changed = reports.first();
        changed.teleopFuelScored += 40;
        runTask(world.controller->updateScoutingReport(world.controller->sessionWork(), changed));
        world.controller->setCorrections(world.controller->sessionWork(),
                                         {{QStringLiteral("manual_2"), QStringLiteral("2"), true}});
        QTRY_COMPARE(view->rebuildCount(), rebuilds + 1);
        QVERIFY(labelTexts(first, QStringLiteral("reportScore")).contains(QString::number(estimatedScore(changed)) + " pts"));
        QCOMPARE(view->cards(), before);
        QVERIFY(first->isExpanded());
        QCOMPARE(labelTexts(before.at(1), QStringLiteral("needsCorrection")), QStringList{"Needs Correction"});
        QVERIFY(!first->findChild<QLabel *>(QStringLiteral("needsCorrection")));
    }

    // Cards given to other matches as the list scrolls start closed, and mark their own match by
    // swipe and by menu; the open match is open again when it comes back.
    void recycledCardsKeepTheirMatch()
    {
        ScoutingWorld world;
        ReportsView *view = open(world, season(834));
        view->cards().first()->setExpanded(true);
        QScrollBar *bar = view->list()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const QList<MatchGroupCard *> middle = view->cards();
        QVERIFY(middle.size() > 3);
        for (MatchGroupCard *c : middle) {
            QVERIFY(!c->isExpanded());
            QVERIFY(c->matchNumber() != QStringLiteral("1"));
        }
        MatchGroupCard *swiped = middle.at(1);
        swiped->completeSwipe();
        QCOMPARE(world.controller->corrections().last().matchNumber, swiped->matchNumber());

        // By a right click the menu opens with nothing highlighted; by the Menu key, on its entry.
        MatchGroupCard *menuCard = middle.at(2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), menuCard->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(menuCard, &click);
        auto *menu = menuCard->findChild<QMenu *>(QStringLiteral("matchCardMenu"));
        QVERIFY(menu);
        QCOMPARE(menu->activeAction(), nullptr);
        menu->close();
        QTRY_VERIFY(!menuCard->findChild<QMenu *>(QStringLiteral("matchCardMenu")));
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10), menuCard->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(menuCard, &key);
        menu = menuCard->findChild<QMenu *>(QStringLiteral("matchCardMenu"));
        QVERIFY(menu && menu->activeAction());
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("Mark for correction"));
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(world.controller->corrections().size(), 2);
        QCOMPARE(world.controller->corrections().last().matchNumber, menuCard->matchNumber());
        QTRY_VERIFY(menuCard->findChild<QLabel *>(QStringLiteral("needsCorrection")));

        bar->setValue(0);
        QCOMPARE(view->cards().first()->matchNumber(), QStringLiteral("1"));
        QVERIFY(view->cards().first()->isExpanded());
        QVERIFY(!view->cards().at(1)->isExpanded());
        // A card found by its match is scrolled to and made.
        MatchGroupCard *far = view->showCard(QStringLiteral("700"));
        QVERIFY(far && far->isVisible());
        QCOMPARE(far->matchNumber(), QStringLiteral("700"));
    }

    // Reports -> Match #7 -> Team 2930 -> Edit -> "+" -> Save, by keys: the score changes, the row
    // is made anew, and the focus comes back to it (not to "Match #8"). The same when the row is
    // made anew under an open sheet, and under the focus itself (a sync).
    void focusComesBackToTheEditedRow()
    {
        installKeyboardFocus(*qApp);
        ScoutingWorld world;
        ScoutingReport edited = report("e", "7", "red");
        edited.teamNumber = QStringLiteral("2930");
        ReportsView *view =
            open(world, {report("a", "7", "red"), edited, report("b", "7", "blue"), report("c", "8", "red")});
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        MatchGroupCard *seven = card(view, "7");
        seven->setFocus(Qt::TabFocusReason);
        QTest::keyClick(seven, Qt::Key_Return);
        QVERIFY(seven->isExpanded());
        const auto row = [seven]() -> ReportRow * {
            for (ReportRow *r : seven->findChildren<ReportRow *>())
                if (r->isVisible() && r->property("focusKey") == QStringLiteral("e"))
                    return r;
            return nullptr;
        };
        const auto press = [](QWidget *w, Qt::Key key) {
            w->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w, key);
        };
        const auto sheet = [&world] { return world.window()->findChild<MatchReportModal *>(); };
        const auto stored = [&world] {
            for (const ScoutingReport &r : world.controller->scoutingReports())
                if (r.id == QStringLiteral("e"))
                    return r;
            return ScoutingReport();
        };

        QPointer<ReportRow> before = row();
        press(before, Qt::Key_Space);
        QTRY_VERIFY(sheet());
        press(sheet()->editButton(), Qt::Key_Return);
        press(sheet()->editor()->teleopFuel()->plusButton(), Qt::Key_Return);
        press(sheet()->saveButton(), Qt::Key_Return);
        QTRY_COMPARE(stored().teleopFuelScored, qint64(1));
        QTRY_VERIFY(row() && row() != before);
        QTRY_COMPARE(QApplication::focusWidget(), row());
        QCOMPARE(focusRingTarget(), row());

        // Made anew while its sheet is open: Escape hands the focus to the new row.
        before = row();
        press(before, Qt::Key_Space);
        QTRY_VERIFY(sheet());
        edited = stored();
        edited.teleopFuelScored = 5;
        runTask(world.controller->updateScoutingReport(world.controller->sessionWork(), edited));
        QTRY_VERIFY(row() && row() != before);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), row());

        // Made anew under the focus.
        before = row();
        edited.teleopFuelScored = 6;
        runTask(world.controller->updateScoutingReport(world.controller->sessionWork(), edited));
        QTRY_VERIFY(row() && row() != before);
        QCOMPARE(QApplication::focusWidget(), row());
    }

    void wheelAndKeysScroll()
    {
        ScoutingWorld world;
        ReportsView *view = open(world, season(200));
        RecyclingList *list = view->list();
        QScrollBar *bar = list->verticalScrollBar();
        MatchGroupCard *c = view->cards().first();
        wheelAt(world.window(), c->mapTo(world.window(), QPoint(c->width() / 2, 20)), -120);
        QVERIFY(bar->value() > 0);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(list, Qt::Key_PageUp);
        QVERIFY(bar->value() < bar->maximum());
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
    }

    // Tab goes from card to card in the order they show, also after scrolling has handed the
    // cards' widgets from match to match, and on past the rows made so far; Backtab goes back.
    void tabFollowsTheShownOrder()
    {
        installKeyboardFocus(*qApp);
        ScoutingWorld world;
        ReportsView *view = open(world, season(200));
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        RecyclingList *list = view->list();
        QScrollBar *bar = list->verticalScrollBar();
        for (const int at : {bar->maximum() / 3, bar->maximum() / 9, 0})
            bar->setValue(at);
        const auto tabs = [](int times, Qt::Key key) {
            QStringList order;
            for (int i = 0; i < times; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key);
                if (auto *card = qobject_cast<MatchGroupCard *>(QApplication::focusWidget()))
                    order.append(card->matchNumber());
            }
            return order;
        };
        // No stop of its own: the focus reaching the list goes on to its first card.
        list->setFocus(Qt::TabFocusReason);
        QStringList expected;
        for (int m = 1; m <= 30; ++m)
            expected.append(QString::number(m));
        QStringList forward;
        if (auto *card = qobject_cast<MatchGroupCard *>(QApplication::focusWidget()))
            forward.append(card->matchNumber());
        forward += tabs(40, Qt::Key_Tab);
        QCOMPARE(forward.mid(0, 30), expected);
        auto *last = qobject_cast<MatchGroupCard *>(QApplication::focusWidget());
        QVERIFY(last);
        // In view, with its ring.
        QVERIFY(list->viewport()->rect().contains(QRect(last->mapTo(list->viewport(), QPoint()), last->size())));
        QCOMPARE(focusRingTarget(), last);
        const QStringList back = tabs(5, Qt::Key_Backtab);
        const int at = last->matchNumber().toInt();
        QCOMPARE(back, (QStringList{QString::number(at - 1), QString::number(at - 2), QString::number(at - 3),
                                    QString::number(at - 4), QString::number(at - 5)}));

        // Scrolled far away (the wheel, a smaller window), the focused card stays where it was
        // and Tab goes on from it.
        QWidget *kept = QApplication::focusWidget();
        bar->setValue(bar->maximum());
        QCOMPARE(QApplication::focusWidget(), kept);
        QCOMPARE(tabs(1, Qt::Key_Tab), QStringList{QString::number(at - 4)});
    }

    // The list is no stop, where no key would act: Tab from the control before it lands on a row,
    // Shift+Tab from its first row goes back past it, and Shift+Tab from the control after it
    // lands on the last row in view.
    void theListIsNoStop()
    {
        installKeyboardFocus(*qApp);
        ScoutingWorld world;
        ReportsView *view = open(world, season(40));
        RecyclingList *list = view->list();
        auto *before = new QPushButton(QStringLiteral("Before"), world.window());
        auto *after = new QPushButton(QStringLiteral("After"), world.window());
        before->show();
        after->show();
        QWidget::setTabOrder(before, list);
        QWidget::setTabOrder(list, after);
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        const auto key = [](Qt::Key k) {
            QTest::keyClick(QApplication::focusWidget(), k);
            return QApplication::focusWidget();
        };

        before->setFocus(Qt::TabFocusReason);
        QWidget *first = key(Qt::Key_Tab);
        QVERIFY(first != list && list->isAncestorOf(first));
        QCOMPARE(key(Qt::Key_Backtab), before);

        after->setFocus(Qt::TabFocusReason);
        auto *last = qobject_cast<MatchGroupCard *>(key(Qt::Key_Backtab));
        QVERIFY(last);
        QVERIFY(list->viewport()->rect().contains(QRect(last->mapTo(list->viewport(), QPoint()), last->size())));
        QVERIFY(last->matchNumber().toInt() > 1);
        auto *above = qobject_cast<MatchGroupCard *>(key(Qt::Key_Backtab));
        QVERIFY(above);
        QCOMPARE(above->matchNumber().toInt(), last->matchNumber().toInt() - 1);
    }
};

QTEST_MAIN(TstReportsTab)
#include "tst_reports_tab.moc"
