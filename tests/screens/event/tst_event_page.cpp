/*
 * Drives the event page through a world that seeds a member, restores the controller and then
 * shows the page. The tests move between sub-tabs in two ways, by the tab bar and by a request
 * left with the navigator, and check that a request is used up once taken. Plain QCOMPAREs check
 * what must hold at once, QTRY macros what needs the event loop to turn. The last two tests build
 * the pagination bar and the no-event placeholder alone, without a world, and record their
 * callbacks.
 */
#include "screens/event/event_page.h"
#include "screens/event/event_page_parts.h"
#include "theme/app_theme.h"

#include "../shell/shell_world.h"
#include "screenshots.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TestEventPage : public QObject {
    Q_OBJECT

    struct PageWorld : ShellWorld {
        // Declared in the derived struct, so it is destroyed before the ShellWorld base whose
        // scope the page was given.
        std::unique_ptr<EventPage> page;

        explicit PageWorld(bool withTeam = true)
        {
            seedMember(kAllViews, withTeam ? std::optional<TeamData>(sampleTeam()) : std::nullopt);
            restored();
        }
        EventPage &open()
        {
            // On a second call the new page is built before the old one is deleted. A test that
            // wants the old page gone first resets the pointer itself.
            page = std::make_unique<EventPage>(scope());
            page->resize(800, 600);
            page->show();
            return *page;
        }
        QTabBar *tabBar() const { return page->findChild<QTabBar *>(QStringLiteral("eventTabBar")); }
        QLabel *noTeam() const { return page->findChild<QLabel *>(QStringLiteral("eventNoTeam")); }
    };

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    void startsOnEventsWithTheThreeSubTabs()
    {
        PageWorld world;
        EventPage &page = world.open();
        QCOMPARE(page.currentSubTab(), int(EventPage::eventsTab));
        QVERIFY(!world.noTeam()->isVisible());
        QCOMPARE(world.tabBar()->count(), 3);
        const QStringList labels{world.tabBar()->tabText(0), world.tabBar()->tabText(1), world.tabBar()->tabText(2)};
        QCOMPARE(labels, (QStringList{QStringLiteral("Events"), QStringLiteral("Teams"), QStringLiteral("Matches")}));
        QVERIFY(saveScreenshot(&page, QStringLiteral("event-page"), QStringLiteral("frame")));
    }

    // Only the sub-tab on screen exists: leaving it discards it, coming back makes a new one.
    void switchingRecreatesTheSubTab()
    {
        PageWorld world;
        EventPage &page = world.open();
        // The QPointer turns null when the view is destroyed, which tells a discarded view from
        // one that is merely hidden. The wait further down allows for a deletion that comes later
        // than the switch.
        QPointer<QWidget> events = page.currentView();
        QVERIFY(events);
        world.tabBar()->setCurrentIndex(1);
        QCOMPARE(page.currentSubTab(), int(EventPage::teamsTab));
        QTRY_VERIFY(!events);
        world.tabBar()->setCurrentIndex(0);
        QVERIFY(page.currentView());
        QCOMPARE(page.currentSubTab(), int(EventPage::eventsTab));
    }

    void requestMadeBeforeThePageOpensAppliesAfterTheFirstFrame()
    {
        PageWorld world;
        world.navigator().requestEventMatches();
        EventPage &page = world.open();
        // No event loop turn lies between open() and this check, so the page still stands on
        // Events; the wait that follows lets the request take effect.
        QCOMPARE(page.currentSubTab(), int(EventPage::eventsTab));
        QTRY_COMPARE(page.currentSubTab(), int(EventPage::matchesTab));
        QCOMPARE(world.tabBar()->currentIndex(), 2);
        QVERIFY(!world.navigator().eventSubTabRequest());

        // A second page on the same navigator must not replay the request. The short wait gives a
        // leftover one time to act before the check.
        world.page.reset();
        EventPage &again = world.open();
        QTest::qWait(20);
        QCOMPARE(again.currentSubTab(), int(EventPage::eventsTab));
    }

    void requestWhileShownMovesAtOnce()
    {
        PageWorld world;
        EventPage &page = world.open();
        world.navigator().requestEventMatches();
        // A plain compare, not a waiting one: with the page already open the move happens inside
        // the request call.
        QCOMPARE(page.currentSubTab(), int(EventPage::matchesTab));
        QVERIFY(!world.navigator().eventSubTabRequest());
    }

    void withoutTeamOnlyTheNoticeShowsAndRequestsAreStillTaken()
    {
        PageWorld world(false);
        EventPage &page = world.open();
        QVERIFY(world.noTeam()->isVisible());
        QCOMPARE(world.noTeam()->text(), QStringLiteral("Join or create a team first."));
        QVERIFY(!world.tabBar()->isVisible());
        QVERIFY(!page.currentView());

        world.navigator().requestEventMatches();
        QVERIFY(!world.navigator().eventSubTabRequest());
        // The sub-tab is remembered even though no view is built for it without a team.
        QCOMPARE(page.currentSubTab(), int(EventPage::matchesTab));
        QVERIFY(!page.currentView());
    }

    void paginationBar_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // Pages count from zero here and from one in the texts: page 0 of 21 entries reads 1 to
        // 20, and page 1 holds entry 21 alone.
        QTest::newRow("first of two") << 0 << 21 << QStringLiteral("1\u201320 of 21") << QStringLiteral("1 / 2")
                                      << false << true;
        QTest::newRow("last of two") << 1 << 21 << QStringLiteral("21\u201321 of 21") << QStringLiteral("2 / 2") << true
                                     << false;
        QTest::newRow("third of three") << 2 << 57 << QStringLiteral("41\u201357 of 57") << QStringLiteral("3 / 3")
                                        << true << false;
    }
    void paginationBar()
    {
        QFETCH(int, page);
        QFETCH(int, total);
        QFETCH(QString, range);
        QFETCH(QString, pageText);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        QList<int> asked;
        // Rounds up to whole pages of 20: 21 entries give 40 / 20 = 2, and 57 give 76 / 20 = 3.
        PaginationBar bar(page, (total + 19) / 20, total, 20, [&asked](int p) { asked.append(p); });
        QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("paginationRange"))->text(), range);
        QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("paginationPage"))->text(), pageText);
        QCOMPARE(bar.previousButton()->isEnabled(), previous);
        QCOMPARE(bar.nextButton()->isEnabled(), next);
        // Both buttons are clicked in each row, because a click on a disabled one does nothing.
        // The third row therefore records just page 1.
        bar.previousButton()->click();
        bar.nextButton()->click();
        QList<int> expected;
        if (previous)
            expected.append(page - 1);
        if (next)
            expected.append(page + 1);
        QCOMPARE(asked, expected); // the bar itself never changes its page
    }

    void noEventSelectedLeadsToEvents()
    {
        int calls = 0;
        NoEventSelected placeholder([&calls] { ++calls; });
        QStringList texts;
        for (QLabel *label : placeholder.findChildren<QLabel *>())
            texts.append(label->text());
        QVERIFY(texts.contains(QStringLiteral("No Event Selected")));
        QVERIFY(texts.contains(QStringLiteral("Select an event first to view this section.")));
        auto *go = placeholder.findChild<QPushButton *>(QStringLiteral("goToEventsButton"));
        QCOMPARE(go->text(), QStringLiteral("Go to Events"));
        go->click();
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestEventPage)
#include "tst_event_page.moc"
