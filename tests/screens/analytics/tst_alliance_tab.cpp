// The Alliance tab: empty states, the recommendation and its swaps, the ranking cards and the
// long press that opens a pit report.
#include "analytics_tab_world.h"
#include "keyboard_walk.h"
#include "platform/timings.h"
#include "screens/analytics/alliance_cards.h"
#include "screens/analytics/alliance_tab.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Own team 9999; 111 and 222 are the natural picks, 333 a third B-or-better team, 444 weak.
AnalyticsInputs fixture(bool withThird = true)
{
    // Own team 9999 heads the list, and the last figure given to statsOf falls 50, 48, 47, 46, 5,
    // so the tests can expect 111 before 222 before 333, with 444 at the end.
    AnalyticsInputs in;
    in.ownTeamNumber = QStringLiteral("9999");
    in.stats = {statsOf("9999", "offense", 3, 3, 3, 20, 50, {programAt(1, "left-middle")}),
                statsOf("111", "defense", 3, 3, 3, 20, 48, {programAt(2, "right-middle")}),
                statsOf("222", "support", 3, 3, 3, 20, 47, {programAt(3, "center-middle")})};
    // Leaving 333 out lets a test also drop 222 and be down to a single good candidate.
    if (withThird)
        in.stats.append(statsOf("333", "", 3, 3, 3, 20, 46));
    in.stats.append(statsOf("444", "offense", 5, 1, 0, 0, 5));
    // Only 111 gets a pit report, so its card can be compared with the card of 444, which has
    // none.
    PitScoutingReport pit;
    pit.id = QStringLiteral("pit-111");
    pit.teamId = QStringLiteral("team-1");
    pit.teamNumber = QStringLiteral("111");
    in.pitReports = {pit};
    return in;
}

AllianceCard *cardOf(QWidget *tab, const QString &number)
{
    // Cards are matched by their teamNumber property, not by position. Null when no card carries
    // the number.
    for (AllianceCard *c : tab->findChildren<AllianceCard *>())
        if (c->property("teamNumber").toString() == number)
            return c;
    return nullptr;
}

QStringList backupNumbers(BottomSheet *sheet)
{
    // The numbers come in child order, and the tests compare them as an ordered list.
    QStringList out;
    for (QWidget *row : sheet->findChildren<QWidget *>(QStringLiteral("backupRow")))
        out.append(row->property("teamNumber").toString());
    return out;
}

void tapBackup(BottomSheet *sheet, const QString &number)
{
    // A number without a row clicks nothing and reports nothing; the caller finds out from the
    // checks that follow.
    for (QWidget *row : sheet->findChildren<QWidget *>(QStringLiteral("backupRow")))
        if (row->property("teamNumber").toString() == number)
            QTest::mouseClick(row, Qt::LeftButton);
}

QString pickNumber(QWidget *tab, const QString &slotName)
{
    // The row is looked up on each call because a swap makes the recommendation card anew. Without
    // such a row the result is an empty string, which no "Team ..." comparison matches.
    QWidget *row = tab->findChild<QWidget *>(slotName);
    return row ? row->findChild<QLabel *>(QStringLiteral("recTeam"))->text() : QString();
}

} // namespace

// Each test builds its own AnalyticsTabWorld and tab, so an override or an open sheet does not
// carry over to the next one. Qt Test runs emptyStates once for each row of emptyStates_data.
class TstAllianceTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyStates_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("title");
        QTest::newRow("no own number") << QString() << QStringList{"111", "222"} << "Alliance rankings unavailable";
        // The own number is set but has no entry in the stats, which must read the same as having
        // no number at all.
        QTest::newRow("own team not scouted") << "9999" << QStringList{"111", "222"} << "Alliance rankings unavailable";
        // The own team is ranked against but is no candidate itself, so a list holding just 9999
        // gets the other title.
        QTest::newRow("only the own team") << "9999" << QStringList{"9999"} << "No alliance candidates yet";
    }
    void emptyStates()
    {
        QFETCH(QString, own);
        QFETCH(QStringList, numbers);
        AnalyticsTabWorld world;
        AnalyticsInputs in;
        in.ownTeamNumber = own;
        // All teams get the same figures, so only the numbers present can decide which title
        // shows.
        for (const QString &n : numbers)
            in.stats.append(statsOf(n, "", 3, 3, 1, 10, 20));
        auto *tab = world.showTab<AllianceTab>(&makeAllianceTab, in);
        QFETCH(QString, title);
        QVERIFY(labelsIn(tab).contains(title));
        QVERIFY(tab->findChildren<AllianceCard *>().isEmpty());
    }

    void rankingsAndRecommendation()
    {
        AnalyticsTabWorld world;
        auto *tab = world.showTab<AllianceTab>(&makeAllianceTab, fixture());
        QVERIFY(tab->findChild<RecommendationCard *>());
        QCOMPARE(pickNumber(tab, "pick1"), "Team 111");
        QCOMPARE(pickNumber(tab, "pick2"), "Team 222");
        // Five teams are in the stats; the own team gets no card, which leaves 111, 222, 333 and
        // 444.
        QCOMPARE(tab->findChildren<AllianceCard *>().size(), 4);
        // Plain text everywhere a team's own words show.
        for (QLabel *l : tab->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                QCOMPARE(l->textFormat(), Qt::PlainText);

        AllianceCard *pitCard = cardOf(tab, "111");
        QVERIFY(labelsIn(pitCard, "allianceSubtitle").first().endsWith(" · Pit Scouted"));
        QCOMPARE(pitCard->findChild<QLabel *>("pitReportMark")->toolTip(), "Long-press to view pit report");
        QVERIFY(!cardOf(tab, "444")->findChild<QLabel *>("pitReportMark"));

        // A tap on the header line opens the breakdown.
        QWidget *header = pitCard->findChild<QWidget *>("allianceCardHeader");
        // The click is sent to the card itself, with the header's centre as the point. geometry()
        // is in the coordinates of the header's parent, so this relies on the header lying
        // directly in the card.
        QTest::mouseClick(pitCard, Qt::LeftButton, {}, header->geometry().center());
        QVERIFY(pitCard->isExpanded());
        QVERIFY(labelsIn(pitCard).contains("Factor Breakdown"));
        QCOMPARE(pitCard->findChildren<QWidget *>("factorBar").size(), 9);
    }

    void noRecommendationUnderTwoGoodCandidates()
    {
        AnalyticsTabWorld world;
        AnalyticsInputs in = fixture(false);
        // What remains is 9999, 111 and the weak 444: one good candidate, too few for a
        // recommendation, though both other teams still get their ranking cards.
        in.stats.removeIf([](const TeamStats &t) { return t.teamNumber == "222"; });
        auto *tab = world.showTab<AllianceTab>(&makeAllianceTab, in);
        QVERIFY(!tab->findChild<RecommendationCard *>());
        QCOMPARE(tab->findChildren<AllianceCard *>().size(), 2);
    }

    void swaps()
    {
        AnalyticsTabWorld world;
        auto *tab = world.showTab<AllianceTab>(&makeAllianceTab, fixture());
        QTest::mouseClick(tab->findChild<QWidget *>("pick1"), Qt::LeftButton);
        BottomSheet *sheet = world.openSheet();
        QVERIFY(sheet);
        // Pick 1's own team stays in its list, while 222 is missing because it holds Pick 2.
        QCOMPARE(backupNumbers(sheet), QStringList({"111", "333", "444"}));
        // There is nothing to revert until an override exists; the button is looked for again
        // after the swap.
        QVERIFY(!sheet->findChild<QPushButton *>("revertSwap"));
        tapBackup(sheet, "333");
        // The sheet does not have to be gone when the click returns. Waiting here keeps the next
        // openSheet() from finding the old one.
        QTRY_VERIFY(!world.openSheet());
        QCOMPARE(pickNumber(tab, "pick1"), "Team 333");
        QVERIFY(tab->findChild<QWidget *>("pick1")->findChild<QLabel *>("overriddenMark"));

        // Pick 2's list leaves out the team now in Pick 1.
        QTest::mouseClick(tab->findChild<QWidget *>("pick2"), Qt::LeftButton);
        sheet = world.openSheet();
        // 333 has moved to Pick 1 and drops out, and 111, now free, is offered here.
        QCOMPARE(backupNumbers(sheet), QStringList({"111", "222", "444"}));
        sheet->dismiss();
        QTRY_VERIFY(!world.openSheet());

        // The override survives a rebuild with fresh data.
        tab->setInputs(fixture());
        QCOMPARE(pickNumber(tab, "pick1"), "Team 333");

        // Tapping the checked row (the override) reverts; so does the starred (recommended) one.
        QTest::mouseClick(tab->findChild<QWidget *>("pick1"), Qt::LeftButton);
        sheet = world.openSheet();
        QVERIFY(sheet->findChild<QPushButton *>("revertSwap"));
        tapBackup(sheet, "333");
        QTRY_VERIFY(!world.openSheet());
        QCOMPARE(pickNumber(tab, "pick1"), "Team 111");
        // Sets the override without going through the sheet; index 0 is the row named pick1.
        tab->chooseBackup(0, PickEntry{statsOf("444", "offense", 5, 1, 0, 0, 5), 0.2, "F"});
        QCOMPARE(pickNumber(tab, "pick1"), "Team 444");
        QTest::mouseClick(tab->findChild<QWidget *>("pick1"), Qt::LeftButton);
        tapBackup(world.openSheet(), "111");
        QTRY_VERIFY(!world.openSheet());
        QCOMPARE(pickNumber(tab, "pick1"), "Team 111");
        // The label would read Team 111 even if 111 had been stored as an override. This check
        // shows that the override was really cleared.
        QVERIFY(!tab->swaps().isOverridden(0));
    }

    void longPressOpensPitReport()
    {
        AnalyticsTabWorld world;
        Timings t = Timings::current();
        // The waits of 100 ms below are well over this hold of 40 ms, so a hold that was going to
        // fire has done so by the time they end.
        t.pitReportHold = std::chrono::milliseconds(40);
        Timings::set(t);
        auto *tab = world.showTab<AllianceTab>(&makeAllianceTab, fixture());
        QStringList opened;
        tab->setPitReportOpener([&opened](QWidget *, const PitScoutingReport &r) { opened.append(r.id); });

        AllianceCard *withPit = cardOf(tab, "111");
        QTest::mousePress(withPit, Qt::LeftButton, {}, QPoint(20, 20));
        // The button is still down: the retries run the event loop, which lets the hold run out
        // before any release.
        QTRY_COMPARE(opened, QStringList{"pit-111"});
        QTest::qWait(100); // held on: still once
        QTest::mouseRelease(withPit, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(opened.size(), 1);
        QVERIFY(!withPit->isExpanded()); // the long press is no tap

        // The button is up again long before a hold is over. The wait after it would show a hold
        // left running as a second entry in opened.
        QTest::mouseDClick(withPit, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(100);
        QCOMPARE(opened.size(), 1);

        AllianceCard *withoutPit = cardOf(tab, "444");
        // The same hold on a card without a pit report must add nothing.
        QTest::mousePress(withoutPit, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(100);
        QTest::mouseRelease(withoutPit, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(opened.size(), 1);
    }

    // By keys only. The pick rows, then each ranked card's header and, where the team has a pit
    // report, its tool mark are stops in the order shown, each with its ring. Enter on a pick row
    // opens its swap sheet on the first backup, where Down moves and Enter swaps; the focus comes
    // back to the pick row of the card made anew, whose rows keep their place before the ranked
    // cards, and stays on it when new data rebuilds the card. Space on a header opens and closes
    // its breakdown; Enter on the tool mark opens the pit report.
    void byKeysOnly()
    {
        installKeyboardFocus(*qApp);
        AnalyticsTabWorld world;
        auto *tab = world.showTabBetweenControls<AllianceTab>(&makeAllianceTab, fixture());
        QWidget *below = world.window()->findChild<QWidget *>(QStringLiteral("controlBelow"));
        QStringList opened;
        tab->setPitReportOpener([&opened](QWidget *, const PitScoutingReport &r) { opened.append(r.id); });
        // QApplication::focusWidget() gives null while no window of the application is active, so
        // the checks on focus need this first.
        world.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window()));
        const auto focused = [] { return QApplication::focusWidget(); };
        // Works out the expected stops from what is on screen at the time of the call, so it also
        // serves after a rebuild. The fixture gives pick2, the header and mark of 111, then the
        // headers of 222, 333 and 444: six stops. pick1 is left out because the walk starts from
        // it.
        const auto stopsShown = [tab] {
            QList<AllianceCard *> cards;
            for (AllianceCard *card : tab->findChildren<AllianceCard *>())
                if (card->isVisible())
                    cards.append(card);
            // findChildren follows child order, which need not be the order shown, so the cards
            // are sorted by their height on the page.
            std::sort(cards.begin(), cards.end(), [](AllianceCard *a, AllianceCard *b) { return a->y() < b->y(); });
            QList<QWidget *> stops{tab->findChild<QWidget *>("pick2")};
            for (AllianceCard *card : std::as_const(cards)) {
                stops.append(card->findChild<QWidget *>("allianceCardHeader"));
                if (QWidget *mark = card->findChild<QWidget *>("pitReportMark"))
                    stops.append(mark);
            }
            return stops;
        };
        TabWalk walk = walkTabs(tab->findChild<QWidget *>("pick1"), tab);
        QCOMPARE(walk.stops, stopsShown());
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QVERIFY2(outOfReadingOrder(walk.stops).isEmpty(), qPrintable(outOfReadingOrder(walk.stops)));

        tab->findChild<QWidget *>("pick1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY(world.openSheet());
        // Retried because the focus may reach the first backup only after the sheet has opened.
        QTRY_COMPARE(focused()->property("teamNumber").toString(), "111");
        QTest::keyClick(focused(), Qt::Key_Down);
        // 222 holds Pick 2 and is not listed, so one step down from 111 lands on 333.
        QCOMPARE(focused()->property("teamNumber").toString(), "333");
        QCOMPARE(focusRingTarget(), focused());
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY(!world.openSheet());
        QCOMPARE(pickNumber(tab, "pick1"), "Team 333");
        // The row is looked up anew: the one that had the focus before the swap belonged to the
        // old card.
        QCOMPARE(focused(), tab->findChild<QWidget *>("pick1"));
        tab->setInputs(fixture());
        // Checked without a retry: the focus has to be on the new row as soon as setInputs
        // returns.
        QCOMPARE(focused(), tab->findChild<QWidget *>("pick1"));
        walk = walkTabs(focused(), tab);
        QCOMPARE(walk.stops, stopsShown());
        // The walk ends by leaving the tab, so the focus must now be on the control after it.
        QCOMPARE(focused(), below);

        AllianceCard *withPit = cardOf(tab, "111");
        QWidget *header = withPit->findChild<QWidget *>("allianceCardHeader");
        header->setFocus(Qt::TabFocusReason);
        QTest::keyClick(header, Qt::Key_Space);
        QVERIFY(withPit->isExpanded());
        QTest::keyClick(header, Qt::Key_Space);
        QVERIFY(!withPit->isExpanded());
        QTest::keyClick(header, Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("pitReportMark"));
        QCOMPARE(focusRingTarget(), focused());
        // By key the report opens at once, with no hold, and the key must not also toggle the
        // card.
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(opened, QStringList{"pit-111"});
        QVERIFY(!withPit->isExpanded());
    }

    void pictures()
    {
        QUORVEL_PICTURES_ON_DEMAND();
        AnalyticsTabWorld world;
        auto *tab = world.showTab<AllianceTab>(&makeAllianceTab, fixture());
        cardOf(tab, "111")->setExpanded(true);
        saveScreenshot(world.window(), "analytics", "alliance_tab");
        QTest::mouseClick(tab->findChild<QWidget *>("pick1"), Qt::LeftButton);
        // Runs the event loop for a while so the picture is not taken in the state right after the
        // click.
        QTest::qWait(400);
        saveScreenshot(world.window(), "analytics", "alliance_swap_sheet");
    }
};

// Supplies main() with a QApplication, which the widgets and qApp need. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstAllianceTab)
#include "tst_alliance_tab.moc"
