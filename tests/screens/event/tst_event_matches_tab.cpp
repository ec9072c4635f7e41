#include "tst_event_matches_tab_world.h"

#include "screens/event/event_page_parts.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QList<FrcMatch> numbered(int count)
{
    QList<FrcMatch> matches;
    for (int i = 1; i <= count; ++i)
        matches.append(qual(i));
    return matches;
}

} // namespace

class TestEventMatchesTab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareMatchesTests(); }

    // Played matches lacking a report of the team come first (amber, with the add-missing
    // button), then the other played ones, the upcoming and the unscheduled ones.
    void sectionsAndCards()
    {
        MatchesWorld world;
        FrcMatch upcoming = qual(6);
        upcoming.scheduledTime = at(QStringLiteral("2025-03-05T14:30:00"));
        FrcMatch semis = qual(1, 90, 80);
        semis.compLevel = QStringLiteral("sf");
        semis.setNumber = 2;
        semis.matchKey = QStringLiteral("EV_sf2m1");
        const FrcMatch redOnly = qual(2, 50, std::nullopt);
        const FrcMatch tie = qual(3, 40, 40);
        world.serveMatches({qual(7), upcoming, semis, tie, redOnly, qual(4, 60, 70)});
        QList<ScoutingReport> reports = coverage(tie) + coverage(qual(4));
        reports.append(coverage(semis));
        reports.append(teamReport(101, 2, QStringLiteral("red"), QStringLiteral("another-team"))); // not the team's own
        world.storeReports(reports);
        world.open();

        QCOMPARE(world.listed(),
                 (QStringList{"[Needs Scouting 1]", "Qual 2", "[Completed 3]", "Qual 3", "Qual 4", "Semis 2-1",
                              "[Upcoming 1]", "Qual 6", "[Scheduled 1]", "Qual 7"}));
        QCOMPARE(world.find<QLabel>(QStringLiteral("matchCount"))->text(), QStringLiteral("6 matches"));

        Card *needs = world.card(QStringLiteral("Qual 2"));
        QVERIFY(needs->property("needsScouting").toBool());
        auto *add = needs->findChild<BusyToolButton *>(QStringLiteral("addMissingButton"));
        QVERIFY(add && add->isEnabled() && !add->isBusy());
        QCOMPARE(add->toolTip(), QStringLiteral("Add missing reports"));
        // Only a red score: blue shows 0 and red wins.
        const QList<QLabel *> boxes = needs->findChildren<QLabel *>(QStringLiteral("scoreBox"));
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(0)->text(), QStringLiteral("50"));
        QVERIFY(boxes.at(0)->property("winner").toBool());
        QCOMPARE(boxes.at(1)->text(), QStringLiteral("0"));
        QVERIFY(!boxes.at(1)->property("winner").toBool());

        Card *tied = world.card(QStringLiteral("Qual 3"));
        QVERIFY(!tied->property("needsScouting").toBool());
        QVERIFY(!tied->findChild<QToolButton *>(QStringLiteral("addMissingButton")));
        QVERIFY(tied->findChild<QLabel *>(QStringLiteral("assessmentMark")));
        for (QLabel *box : tied->findChildren<QLabel *>(QStringLiteral("scoreBox")))
            QVERIFY(!box->property("winner").toBool());

        QCOMPARE(world.card(QStringLiteral("Qual 6"))->findChild<QLabel *>(QStringLiteral("matchTime"))->text(),
                 QStringLiteral("Mar 5 2:30 PM"));
        QCOMPARE(world.card(QStringLiteral("Qual 7"))->findChild<QLabel *>(QStringLiteral("matchTime"))->text(),
                 QStringLiteral("TBD"));
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_matches_tab"));
    }

    // The chosen match time zone decides the shown time, whatever the machine's zone.
    void timesFollowTheChosenZone()
    {
        MatchesWorld world;
        world.prefs.setInt(QStringLiteral("timeZoneOffset"), 60);
        FrcMatch m = qual(1);
        m.scheduledTime = at(QStringLiteral("2025-06-05T12:00:00Z"));
        world.serveMatches({m});
        world.open();
        QCOMPARE(world.card(QStringLiteral("Qual 1"))->findChild<QLabel *>(QStringLiteral("matchTime"))->text(),
                 QStringLiteral("Jun 5 1:00 PM"));
        world.controller->setTimeZoneOffset(std::nullopt); // the machine's zone (UTC+2 in June)
        QCoreApplication::processEvents(); // the tab rebuilds on the next turn
        QCOMPARE(world.card(QStringLiteral("Qual 1"))->findChild<QLabel *>(QStringLiteral("matchTime"))->text(),
                 QStringLiteral("Jun 5 2:00 PM"));
        QCOMPARE(world.find<QLabel>(QStringLiteral("matchCount"))->text(), QStringLiteral("1 matches"));
    }

    // The first refresh asks for qualification matches; another level asks again and the empty
    // state names it; the level already chosen asks nothing.
    void levelsRefreshesAndTheEmptyState()
    {
        MatchesWorld world;
        EventMatchesTab &tab = world.open();
        const QString path = QStringLiteral("/api/events/EV/matches");
        QCOMPARE(world.backend().countOf("GET", path), 1);
        QCOMPARE(
            world.backend().requestsTo("GET", path).last().query.queryItemValue(QStringLiteral("tournament_level")),
            QStringLiteral("qualification"));
        QCOMPARE(world.shown<QLabel>(QStringLiteral("matchesEmptyText"))->text(),
                 QStringLiteral("No qualification matches found"));
        QCOMPARE(world.find<QLabel>(QStringLiteral("matchCount"))->text(), QStringLiteral("0 matches"));
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_matches_empty"));

        auto *level = world.find<QComboBox>(QStringLiteral("matchLevel"));
        QCOMPARE(level->count(), 3);
        Q_EMIT level->activated(1); // "Qualification" again
        QTest::qWait(20);
        QCOMPARE(world.backend().countOf("GET", path), 1);

        level->setCurrentIndex(0);
        Q_EMIT level->activated(0); // "Practice"
        QVERIFY(tab.isLoading());
        QVERIFY(!world.find<QToolButton>(QStringLiteral("refreshMatchesButton"))->isEnabled());
        world.settle();
        QCOMPARE(tab.tournamentLevel(), QStringLiteral("practice"));
        QCOMPARE(
            world.backend().requestsTo("GET", path).last().query.queryItemValue(QStringLiteral("tournament_level")),
            QStringLiteral("practice"));
        QCOMPARE(world.shown<QLabel>(QStringLiteral("matchesEmptyText"))->text(),
                 QStringLiteral("No practice matches found"));

        world.serveMatches({qual(1)});
        world.shown<QPushButton>(QStringLiteral("emptyRefreshButton"))->click();
        world.settle();
        QCOMPARE(world.backend().countOf("GET", path), 3);
        QCOMPARE(world.listed(), (QStringList{"[Scheduled 1]", "Qual 1"}));
        QVERIFY(world.find<QToolButton>(QStringLiteral("refreshMatchesButton"))->isEnabled());
    }

    // A level chosen while another level's refresh runs: the older answer, arriving last, is
    // not shown under the new level's label.
    void olderLevelAnswerIsDropped()
    {
        MatchesWorld world;
        world.serveMatches({qual(1)});
        EventMatchesTab &tab = world.open();
        FrcMatch final1 = qual(1, 90, 80);
        final1.compLevel = QStringLiteral("f");
        final1.matchKey = QStringLiteral("EV_f1m1");
        world.backend().setHandler("GET", QStringLiteral("/api/events/EV/matches"), [final1](const RecordedRequest &r) {
            const bool playoff = r.queryValue(QStringLiteral("tournament_level")) == QLatin1String("playoff");
            ScriptedReply reply = ScriptedReply::json(
                200, QJsonDocument(MatchesWorld::matchesJson(playoff ? QList<FrcMatch>{final1}
                                                                      : QList<FrcMatch>{qual(1), qual(2)})));
            if (!playoff)
                reply.delay = std::chrono::milliseconds(300);
            return reply;
        });
        world.find<QToolButton>(QStringLiteral("refreshMatchesButton"))->click();
        auto *level = world.find<QComboBox>(QStringLiteral("matchLevel"));
        level->setCurrentIndex(2);
        Q_EMIT level->activated(2); // "Playoff" while qualification loads
        world.settle();
        QCOMPARE(tab.tournamentLevel(), QStringLiteral("playoff"));
        QCOMPARE(level->currentText(), QStringLiteral("Playoff"));
        QCOMPARE(world.listed(), (QStringList{"[Needs Scouting 1]", "Finals 1"}));
        QCOMPARE(world.find<QLabel>(QStringLiteral("matchCount"))->text(), QStringLiteral("1 matches"));
        // The slower answer is stored for its own level but replaces nothing shown.
        QCOMPARE(world.controller->eventMatches().size(), 1);
    }

    // A failed refresh for a level with nothing fetched shows that level's empty text and says
    // why; the other level's list stays its own and comes back with its label.
    void failedNewLevelShowsItsEmptyText()
    {
        MatchesWorld world;
        world.serveMatches({qual(1), qual(2)});
        world.open();
        world.backend().setReply("GET", QStringLiteral("/api/events/EV/matches"),
                                 ScriptedReply::json(500, QByteArray("{}")));
        auto *level = world.find<QComboBox>(QStringLiteral("matchLevel"));
        level->setCurrentIndex(2);
        Q_EMIT level->activated(2);
        world.settle();
        QCOMPARE(world.listed(), QStringList());
        QCOMPARE(world.shown<QLabel>(QStringLiteral("matchesEmptyText"))->text(),
                 QStringLiteral("No playoff matches found"));
        QVERIFY(world.shown<QPushButton>(QStringLiteral("emptyRefreshButton")));
        QCOMPARE(world.snackText(), QStringLiteral("Could not load playoff matches"));
        QCOMPARE(world.find<QLabel>(QStringLiteral("matchCount"))->text(), QStringLiteral("0 matches"));
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_matches_level_failed"));

        level->setCurrentIndex(1);
        Q_EMIT level->activated(1); // back to "Qualification", which fails too
        world.settle();
        QCOMPARE(world.listed(), (QStringList{"[Scheduled 2]", "Qual 1", "Qual 2"}));
    }

    // A refresh the server refuses keeps the stored list, quietly.
    void failedRefreshKeepsTheList()
    {
        MatchesWorld world;
        world.storeJson(QStringLiteral("eventMatches"),
                        MatchesWorld::matchesJson({qual(1), qual(2)}).value("matches").toArray());
        world.backend().setReply("GET", QStringLiteral("/api/events/EV/matches"),
                                 ScriptedReply::json(500, QByteArray("{}")));
        EventMatchesTab &tab = world.open();
        QVERIFY(!tab.isLoading());
        QCOMPARE(world.listed(), (QStringList{"[Scheduled 2]", "Qual 1", "Qual 2"}));
        QCOMPARE(world.snackText(), QString());
    }

    void withoutAnEventOnlyThePlaceholderShows()
    {
        MatchesWorld world(kAllViews, false);
        world.open();
        QVERIFY(world.find(QStringLiteral("noEventSelected"))->isVisibleTo(world.window.get()));
        QVERIFY(!world.find(QStringLiteral("matchesHeader"))->isVisibleTo(world.window.get()));
        QCOMPARE(world.backend().countOf("GET", QStringLiteral("/api/events/EV/matches")), 0);
        world.find<QPushButton>(QStringLiteral("goToEventsButton"))->click();
        QCOMPARE(world.goToEvents, 1);
    }

    // 20 matches fit one page, their header on top; 21 need a bar, which counts matches, and
    // the second page opens with the section's header again. The page goes back to 0 on a
    // navigation request and after a refresh, and stays on other notifications.
    void pages()
    {
        MatchesWorld world;
        world.serveMatches(numbered(20));
        world.open();
        QCOMPARE(world.listed().size(), 21); // a header and 20 matches
        QVERIFY(world.visible(QStringLiteral("paginationBar")).isEmpty());

        world.serveMatches(numbered(21));
        world.find<QToolButton>(QStringLiteral("refreshMatchesButton"))->click();
        world.settle();
        QCOMPARE(world.find<QLabel>(QStringLiteral("matchCount"))->text(), QStringLiteral("21 matches"));
        QCOMPARE(world.visible(QStringLiteral("paginationBar")).size(), 1);
        QCOMPARE(world.shown<QLabel>(QStringLiteral("paginationRange"))->text(), QStringLiteral("1\u201320 of 21"));
        world.shown<QToolButton>(QStringLiteral("paginationNext"))->click();
        QCOMPARE(world.tab->page(), 1);
        QCOMPARE(world.listed(), (QStringList{"[Scheduled 21]", "Qual 21"}));
        QCOMPARE(world.shown<QLabel>(QStringLiteral("paginationRange"))->text(), QStringLiteral("21\u201321 of 21"));

        world.controller->setCompactMode(true); // any other notification keeps the page
        QCOMPARE(world.tab->page(), 1);
        world.navigator().requestEventMatches();
        QCOMPARE(world.tab->page(), 0);
        QCOMPARE(world.listed().first(), QStringLiteral("[Scheduled 21]"));

        world.shown<QToolButton>(QStringLiteral("paginationNext"))->click();
        world.find<QToolButton>(QStringLiteral("refreshMatchesButton"))->click();
        world.settle();
        QCOMPARE(world.tab->page(), 0);
    }

    // A notification rebuilds the list but keeps the reader's place on the page.
    void rebuildsKeepTheScrollPosition()
    {
        MatchesWorld world;
        world.serveMatches(numbered(19));
        world.open(QSize(640, 400));
        auto *area = world.shown<QScrollArea>(QStringLiteral("matchList"));
        QVERIFY(area->verticalScrollBar()->maximum() > 100);
        area->verticalScrollBar()->setValue(100);
        world.controller->setCompactMode(true);
        QCOMPARE(world.shown<QScrollArea>(QStringLiteral("matchList"))->verticalScrollBar()->value(), 100);
    }

    // The counter the dashboard raises is taken as it stands when the tab is made.
    void attachingResetsNothing()
    {
        MatchesWorld world;
        world.serveMatches(numbered(30));
        world.open();
        world.navigator().requestEventMatches();
        world.shown<QToolButton>(QStringLiteral("paginationNext"))->click();
        delete world.tab.data();
        auto *again = new EventMatchesTab(world.scope(), {}, world.window.get());
        world.window->layout()->addWidget(again);
        world.tab = again;
        world.settle();
        world.shown<QToolButton>(QStringLiteral("paginationNext"))->click();
        world.controller->setCompactMode(true);
        QCOMPARE(again->page(), 1);
    }
};

QTEST_MAIN(TestEventMatchesTab)
#include "tst_event_matches_tab.moc"
