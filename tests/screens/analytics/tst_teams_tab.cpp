// The Teams tab across notifications: a team keeps its card while its figures, rank and marks
// change, only teams that come or go add or remove cards, the same reports again change nothing,
// and the cards stay safe to tap while the page is switched and notified around an open sheet.
#include "analytics_world.h"
#include "core/app_controller.h"
#include "run_task.h"
#include "screens/analytics/overview_tab.h"
#include "screens/analytics/teams_tab.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString textOf(QWidget *card, const char *name)
{
    auto *label = card->findChild<QWidget *>(QString::fromLatin1(name));
    return label ? label->property("text").toString() : QString();
}

QStringList numbersOf(const QList<TeamListCard *> &cards)
{
    QStringList numbers;
    for (TeamListCard *card : cards)
        numbers.append(card->stats().teamNumber);
    return numbers;
}

QStringList badgesOf(const QList<TeamListCard *> &cards)
{
    QStringList badges;
    for (TeamListCard *card : cards)
        badges.append(textOf(card, "rankBadge"));
    return badges;
}

QWidget *sheetContent(QWidget *anyWidget)
{
    BottomSheet *sheet = anyWidget->window()->findChild<BottomSheet *>();
    return sheet && !sheet->isFinished() ? sheet->content() : nullptr;
}

QStringList sheetTexts(QWidget *sheet, const char *name)
{
    QStringList list;
    for (QLabel *label : sheet->findChildren<QLabel *>(QString::fromLatin1(name)))
        list.append(label->text());
    return list;
}

TeamStats team(const QString &number, const QString &role, double expected)
{
    TeamStats t;
    t.teamNumber = number;
    t.preferredRole = role;
    t.expectedScore = expected;
    t.matchCount = 2;
    return t;
}

} // namespace

class TstTeamsTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    // 118 overtakes 254: both keep their cards, which swap places, ranks and figures.
    void aChangedTeamIsUpdatedInItsOwnCard()
    {
        ScoutingReport slow = matchReport("118", 20);
        AnalyticsWorld world({matchReport("254", 40), slow}, {pitReport("1678", 12)});
        AnalyticsPage &page = world.open();
        auto *teams = world.showTab<TeamsTab>(AnalyticsPage::teamsTab);
        QVERIFY(teams);
        const QList<TeamListCard *> before = teams->cards();
        QCOMPARE(numbersOf(before), (QStringList{"254", "118", "1678"}));
        QCOMPARE(textOf(before[1], "teamCardSubtitle"), QStringLiteral("20.0 pts avg  ·  1 match"));

        slow.teleopFuelScored = 60;
        QVERIFY(runTask(world.controller->updateScoutingReport(world.controller->sessionWork(), slow)));
        QTRY_COMPARE(numbersOf(teams->cards()), (QStringList{"118", "254", "1678"}));
        const QList<TeamListCard *> after = teams->cards();
        QCOMPARE(after, (QList<TeamListCard *>{before[1], before[0], before[2]}));
        QCOMPARE(badgesOf(after), (QStringList{"#1", "#2", "#3"}));
        QCOMPARE(textOf(after[0], "teamCardSubtitle"), QStringLiteral("60.0 pts avg  ·  1 match"));
        QCOMPARE(textOf(after[1], "teamCardSubtitle"), QStringLiteral("40.0 pts avg  ·  1 match"));
        QCOMPARE(page.currentView(), teams);

        // The card opens the sheet with what it shows now, not what it was made with.
        QTRY_VERIFY(after[0]->isVisible());
        QTest::mouseClick(after[0], Qt::LeftButton);
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = sheetContent(&page)));
        QCOMPARE(sheetTexts(sheet, "rankedChip"), QStringList{"Ranked #1"});
        BottomSheet::of(sheet)->dismiss();
        QTRY_VERIFY(!sheetContent(&page));
    }

    // The same reports again: the statistics are not made again and no card is touched; a
    // switch away and back finds the same tab and cards, scrolled back to the top.
    void theSameReportsChangeNothing()
    {
        QList<ScoutingReport> reports;
        for (int i = 0; i < 40; ++i)
            reports.append(matchReport(QString::number(100 + i), 10 + i));
        AnalyticsWorld world(reports);
        AnalyticsPage &page = world.open();
        auto *teams = world.showTab<TeamsTab>(AnalyticsPage::teamsTab);
        // The cards past the first screen come a few per turn, as many turns as the slide lasted.
        QTRY_COMPARE(teams->cards().size(), 40);
        const QList<TeamListCard *> cards = teams->cards();
        const QList<TeamStats> stats = page.inputs().stats;

        page.rebuild();
        QVERIFY(page.inputs().stats.isSharedWith(stats));
        QCOMPARE(teams->cards(), cards);

        QScrollBar *bar = teams->findChild<QScrollArea *>(QStringLiteral("teamsScroll"))->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QVERIFY(world.showTab<OverviewTab>(AnalyticsPage::overviewTab));
        // Out of sight once the slide rests, which can outlast the helper's wait under load.
        QTRY_VERIFY(!page.pager()->isMoving());
        QCOMPARE(bar->value(), 0);
        page.rebuild();
        QCOMPARE(world.showTab<TeamsTab>(AnalyticsPage::teamsTab), teams);
        QCOMPARE(teams->cards(), cards);
        QCOMPARE(bar->value(), 0);
    }

    // A new best team comes first with a new card; a team whose only report goes loses its card.
    void teamsComeAndGo()
    {
        AnalyticsWorld world({matchReport("254", 40), matchReport("118", 20)});
        AnalyticsPage &page = world.open();
        auto *teams = world.showTab<TeamsTab>(AnalyticsPage::teamsTab);
        const QList<TeamListCard *> before = teams->cards();
        QCOMPARE(before.size(), 2);

        const ScoutingReport best = matchReport("9000", 90);
        runTask(world.controller->addScoutingReport(world.controller->sessionWork(), best));
        QTRY_COMPARE(numbersOf(teams->cards()), (QStringList{"9000", "254", "118"}));
        QCOMPARE(teams->cards().mid(1), before);
        QCOMPARE(badgesOf(teams->cards()), (QStringList{"#1", "#2", "#3"}));
        QTRY_VERIFY(teams->cards().first()->isVisible());

        QPointer<TeamListCard> leaving = teams->cards().first();
        runTask(world.controller->deleteReport(world.controller->sessionWork(), best.id));
        QTRY_COMPARE(numbersOf(teams->cards()), (QStringList{"254", "118"}));
        QCOMPARE(teams->cards(), before);
        QCOMPARE(badgesOf(before), (QStringList{"#1", "#2"}));
        QTRY_VERIFY(!leaving);
        QCOMPARE(page.currentView(), teams);
    }

    // Sixty teams: the cards that fill the screen come at once, the others in the turns after,
    // in the list's order and behind the first ones.
    void aLongListFillsTheScreenFirst()
    {
        TeamsTab tab;
        tab.resize(480, 700);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        AnalyticsInputs inputs;
        QStringList numbers;
        for (int i = 0; i < 60; ++i) {
            inputs.stats.append(team(QString::number(1000 + i), QString(), 60 - i));
            numbers.append(inputs.stats.last().teamNumber);
        }
        tab.setInputs(inputs);
        const QList<TeamListCard *> first = tab.cards();
        QVERIFY(first.size() < 60);
        int height = 0;
        for (TeamListCard *card : first)
            height += card->sizeHint().height();
        QVERIFY2(height >= 700, qPrintable(QString::number(height)));
        QCOMPARE(numbersOf(first), numbers.mid(0, first.size()));
        QTRY_COMPARE(numbersOf(tab.cards()), numbers);
        QCOMPARE(tab.cards().mid(0, first.size()), first);
    }

    // Fed by hand: the own team's mark and the role pill follow the inputs on the same cards.
    void marksFollowTheInputs()
    {
        TeamsTab tab;
        tab.resize(480, 700);
        tab.show();
        AnalyticsInputs inputs;
        inputs.stats = {team("254", "offense", 50), team("118", QString(), 40)};
        inputs.ownTeamNumber = "254";
        tab.setInputs(inputs);
        const QList<TeamListCard *> cards = tab.cards();
        QVERIFY(cards[0]->isMine());
        QVERIFY(cards[0]->findChild<QLabel *>(QStringLiteral("youPill")));
        QCOMPARE(textOf(cards[0], "rolePill"), QStringLiteral("Offense"));
        QVERIFY(!cards[1]->findChild<QLabel *>(QStringLiteral("rolePill")));

        inputs.stats = {team("254", QString(), 50), team("118", "defense", 40)};
        inputs.ownTeamNumber = "118";
        tab.setInputs(inputs);
        QCOMPARE(tab.cards(), cards);
        QVERIFY(!cards[0]->isMine());
        QVERIFY(!cards[0]->property("mine").toBool());
        QVERIFY(!cards[0]->findChild<QLabel *>(QStringLiteral("youPill")));
        QVERIFY(!cards[0]->findChild<QLabel *>(QStringLiteral("rolePill")));
        QVERIFY(cards[1]->isMine());
        QVERIFY(cards[1]->property("mine").toBool());
        // Title, role, "You", then the stretch: the pills sit in the order they were made in.
        QLabel *role = cards[1]->findChild<QLabel *>(QStringLiteral("rolePill"));
        QLabel *you = cards[1]->findChild<QLabel *>(QStringLiteral("youPill"));
        QVERIFY(role && you);
        QCOMPARE(role->text(), QStringLiteral("Defense"));
        QTRY_VERIFY(you->isVisible());
        QVERIFY(role->x() < you->x());
        QVERIFY(textOf(cards[1], "teamCardTitle").endsWith("118"));
    }

    // Tabs switched, reports added and removed and rebuilds forced while a sheet opened from a
    // card stays open, and the card itself goes: nothing touches a card that is gone.
    void switchesAndNotificationsAroundAnOpenSheet()
    {
        ScoutingReport mine = matchReport("9999", 30);
        AnalyticsWorld world({matchReport("254", 40), mine, matchReport("118", 20)});
        AnalyticsPage &page = world.open();
        page.pager()->setDuration(0);
        auto *teams = world.showTab<TeamsTab>(AnalyticsPage::teamsTab);
        QPointer<TeamListCard> card = teams->cards()[1];
        QCOMPARE(card->stats().teamNumber, QStringLiteral("9999"));
        QTRY_VERIFY(card->isVisible());
        QTest::mouseClick(card, Qt::LeftButton);
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = sheetContent(&page)));

        for (int round = 0; round < 6; ++round) {
            page.showTab(round % 2 ? AnalyticsPage::teamsTab : AnalyticsPage::compareTab);
            const ScoutingReport extra = matchReport(QString::number(500 + round), 10 + round);
            runTask(world.controller->addScoutingReport(world.controller->sessionWork(), extra));
            page.rebuild();
            page.showTab(AnalyticsPage::teamsTab);
            QCoreApplication::processEvents();
            if (round % 3 == 2)
                runTask(world.controller->deleteReport(world.controller->sessionWork(), extra.id));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        runTask(world.controller->deleteReport(world.controller->sessionWork(), mine.id));
        QTRY_VERIFY(!card);
        QVERIFY(sheetContent(&page));
        QCOMPARE(sheetTexts(sheetContent(&page), "rankedChip"), QStringList{"Ranked #2"});
        BottomSheet::of(sheetContent(&page))->dismiss();
        QTRY_VERIFY(!sheetContent(&page));

        teams = world.showTab<TeamsTab>(AnalyticsPage::teamsTab);
        QVERIFY(teams);
        QVERIFY(!numbersOf(teams->cards()).contains("9999"));
        QCOMPARE(teams->cards().size(), page.inputs().stats.size());
        QTRY_VERIFY(teams->cards().first()->isVisible());
        QTest::mouseClick(teams->cards().first(), Qt::LeftButton);
        QTRY_VERIFY(sheetContent(&page));
        QCOMPARE(sheetTexts(sheetContent(&page), "rankedChip"), QStringList{"Ranked #1"});
    }
};

QTEST_MAIN(TstTeamsTab)
#include "tst_teams_tab.moc"
