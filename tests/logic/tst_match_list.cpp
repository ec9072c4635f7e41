/*
 * Checks how matches are labelled, sorted, classified and laid out as a list with section headers,
 * then cut into pages. matchKind and needsScouting decide the section a match falls into,
 * buildMatchList puts the sections in order, and matchListPage slices that flat list. The helpers
 * build matches with fixed alliances and reports that refer to them by team and match number, so a
 * case sets just the values it is about.
 */
#include "logic/match_list.h"

#include "../support/json_fixtures.h"

#include <QTest>

using namespace quorvel;

namespace {

// The number comes before the set here, while key and label show the set first: match("sf", 1, 2)
// has the key "sf2m1" and the label "Semis 2-1".
FrcMatch match(const QString &level, qint64 number, qint64 set = 1)
{
    FrcMatch m;
    m.matchKey = level + QString::number(set) + QLatin1Char('m') + QString::number(number);
    m.compLevel = level;
    m.matchNumber = number;
    m.setNumber = set;
    m.redTeams = {254, 1678, 971};
    m.blueTeams = {118, 148, 2056};
    return m;
}

// An absent score is not the same as 0: a single score, even 0, makes the match completed.
FrcMatch played(qint64 number, std::optional<qint64> red, std::optional<qint64> blue)
{
    FrcMatch m = match(QStringLiteral("qm"), number);
    m.redScore = red;
    m.blueScore = blue;
    return m;
}

// Reports hold team and match number as text, so the numbers are converted here. The alliance
// stays unset, which the coverage checks must cope with.
ScoutingReport report(const QString &teamId, qint64 team, qint64 matchNumber,
                      const QString &event = QStringLiteral("EV"))
{
    ScoutingReport r;
    r.teamId = teamId;
    r.teamNumber = QString::number(team);
    r.matchNumber = QString::number(matchNumber);
    r.eventCode = event;
    return r;
}

// Reports of team "t1" on every robot of a match.
QList<ScoutingReport> fullCoverage(const FrcMatch &m, const QString &event = QStringLiteral("EV"))
{
    QList<ScoutingReport> reports;
    for (const qint64 team : m.redTeams + m.blueTeams)
        reports.append(report(QStringLiteral("t1"), team, m.matchNumber, event));
    return reports;
}

// Reduces matches to their labels, so that a failed comparison shows a readable order.
QStringList labelsOf(const QList<FrcMatch> &matches)
{
    QStringList labels;
    for (const FrcMatch &m : matches)
        labels.append(matchLabel(m));
    return labels;
}

} // namespace

class TestMatchList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("label");
        QTest::newRow("practice") << "p" << 1 << 3 << "Practice 3";
        QTest::newRow("qualification") << "qm" << 1 << 14 << "Qual 14";
        QTest::newRow("eighths") << "ef" << 4 << 2 << "Eighths 4-2";
        QTest::newRow("quarters") << "qf" << 3 << 1 << "Quarters 3-1";
        QTest::newRow("semis") << "sf" << 2 << 1 << "Semis 2-1";
        QTest::newRow("finals ignore the set") << "f" << 1 << 3 << "Finals 3";
        QTest::newRow("unknown level") << "xx" << 1 << 7 << "Match 7";
    }
    void labels()
    {
        QFETCH(QString, level);
        QFETCH(int, set);
        QFETCH(int, number);
        QFETCH(QString, label);
        QCOMPARE(matchLabel(match(level, number, set)), label);
    }

    // Level rank first, then the number; the set never counts (Semis 2-1 is number 1, before
    // Semis 1-2), an unknown level ranks with "qm".
    void orderByLevelThenNumber()
    {
        // The input is shuffled across levels. "xx" 7 has to land between Qual 3 and Qual 9, which
        // shows that it shares their rank instead of following them as a group.
        const QList<FrcMatch> sorted =
            sortedMatches({match("f", 1), match("sf", 2, 1), match("qm", 9), match("sf", 1, 2), match("xx", 7),
                           match("p", 2), match("qm", 3), match("qf", 1, 4)});
        QCOMPARE(labelsOf(sorted),
                 (QStringList{"Practice 2", "Qual 3", "Match 7", "Qual 9", "Quarters 4-1", "Semis 2-1", "Semis 1-2",
                              "Finals 1"}));
    }

    void kinds()
    {
        FrcMatch timed = match("qm", 1);
        // The presence of a scheduled time makes an unplayed match upcoming; the clock plays no
        // part, so a fixed time works whenever the test runs.
        timed.scheduledTime = test::at(QStringLiteral("2025-03-05T14:30:00"));
        QCOMPARE(matchKind(timed), MatchKind::upcoming);
        QCOMPARE(matchKind(match("qm", 2)), MatchKind::unscheduled);
        QCOMPARE(matchKind(played(3, 50, std::nullopt)), MatchKind::completed);
        // A score outranks a scheduled time: this match has both and counts as completed.
        FrcMatch timedAndScored = played(4, std::nullopt, 0);
        timedAndScored.scheduledTime = timed.scheduledTime;
        QCOMPARE(matchKind(timedAndScored), MatchKind::completed);
    }

    // Only the current team's reports count; their event, alliance and level do not matter.
    void needsScoutingUsesTheTeamsOwnReports()
    {
        const FrcMatch m = played(12, 80, 70);
        QList<ScoutingReport> reports = fullCoverage(m, QStringLiteral("OTHER_EVENT"));
        QVERIFY(!needsScouting(m, reports, QStringLiteral("t1")));

        // fullCoverage lists the three red robots first, so index 4 is the second blue one. One
        // robot without a report of the team's own is enough for the match to need scouting.
        reports[4].teamId = QStringLiteral("t2"); // the blue 148 report is another team's
        QVERIFY(needsScouting(m, reports, QStringLiteral("t1")));
        QVERIFY(hasTeamReport(reports, QStringLiteral("t2"), 148, 12));
        QVERIFY(!hasTeamReport(reports, QStringLiteral("t1"), 148, 13));

        QVERIFY(!needsScouting(m, {}, std::nullopt)); // no team: nothing needs scouting
    }

    void sectionsInOrderWithTheirCounts()
    {
        FrcMatch upcoming = match("qm", 30);
        upcoming.scheduledTime = test::at(QStringLiteral("2025-03-05T14:30:00"));
        const FrcMatch unscheduled = match("qm", 31);
        const FrcMatch covered = played(5, 10, 10);
        const FrcMatch lacking1 = played(7, 10, 20);
        const FrcMatch lacking2 = played(2, std::nullopt, 20);
        // The input order is mixed on purpose: sections come in a fixed order and matches are
        // sorted within them, so Qual 2 precedes Qual 7. The reports cover match 5 alone, which
        // leaves 7 and 2 to be scouted.
        const QList<MatchListItem> items = buildMatchList({unscheduled, upcoming, lacking1, covered, lacking2},
                                                          fullCoverage(covered), QStringLiteral("t1"));
        QStringList shown;
        for (const MatchListItem &item : items)
            shown.append(item.isHeader ? item.title + QLatin1Char('/') + QString::number(item.count)
                                       : matchLabel(item.match));
        QCOMPARE(shown,
                 (QStringList{"Needs Scouting/2", "Qual 2", "Qual 7", "Completed/1", "Qual 5", "Upcoming/1", "Qual 30",
                              "Scheduled/1", "Qual 31"}));
        // "Needs Scouting" is a section, not a kind of its own: its matches keep the kind
        // completed.
        QCOMPARE(items.at(1).kind, MatchKind::completed);
        QCOMPARE(items.at(8).kind, MatchKind::unscheduled);
        QCOMPARE(items.at(5).icon, QStringLiteral("schedule"));

        // Without a team every played match is simply completed; empty sections are left out.
        const QList<MatchListItem> noTeam = buildMatchList({lacking1, covered}, {}, std::nullopt);
        // One header and two matches; no "Needs Scouting" header appears with a count of 0.
        QCOMPARE(noTeam.size(), 3);
        QCOMPARE(noTeam.first().title, QStringLiteral("Completed"));
        QVERIFY(buildMatchList({}, {}, QStringLiteral("t1")).isEmpty());
    }

    // Pages hold 20 matches whatever the headers: a section running over a page boundary opens the
    // next page with its header again, with the section's whole count.
    void pagesCountMatchesOnly()
    {
        QList<MatchListItem> items;
        int number = 0;
        // The first element names std::pair so that the type of the whole list can be deduced; the
        // bare braces after it convert to that type.
        for (const auto &[title, count] : {std::pair{"Needs Scouting", 3}, {"Completed", 25}, {"Upcoming", 5}}) {
            items.append(MatchListItem::header(QString::fromLatin1(title), count, QString()));
            // The number runs on across the sections, so a match's number is also its position
            // among the matches: 1 to 3, 4 to 28 and 29 to 33.
            for (int i = 0; i < count; ++i)
                items.append(MatchListItem::forMatch(match("qm", ++number), MatchKind::completed));
        }
        QCOMPARE(matchCount(items), 33);
        // 33 matches at 20 a page make 2 pages. Page counts must be taken from matchCount, because
        // the size of the list includes the 3 headers.
        QCOMPARE(paging::pageCount(matchCount(items)), 2);
        const auto shown = [&items](int page) {
            QStringList out;
            for (const MatchListItem &item : matchListPage(items, page))
                out.append(item.isHeader ? item.title + QLatin1Char('/') + QString::number(item.count)
                                         : QString::number(item.match.matchNumber));
            return out;
        };
        // The 3 matches of the first section leave room for 17 of the 25 completed ones, 4 to 20.
        QStringList first{"Needs Scouting/3", "1", "2", "3", "Completed/25"};
        for (int i = 4; i <= 20; ++i)
            first.append(QString::number(i));
        QCOMPARE(shown(0), first);
        // The other 8 completed matches follow under a repeated header, which still says 25 and
        // not 8.
        QStringList second{"Completed/25"};
        for (int i = 21; i <= 28; ++i)
            second.append(QString::number(i));
        second << "Upcoming/5" << "29" << "30" << "31" << "32" << "33";
        QCOMPARE(shown(1), second);
        // A page index past the end gives an empty list, not the last page.
        QVERIFY(shown(2).isEmpty());
        // A page that ends exactly where a section does leaves the next header to the next page.
        QCOMPARE(matchListPage(items, 0, 3).last().match.matchNumber, 3);
        // With pages of 3 the first section fills page 0 exactly. Its last item is match 3 and not
        // a "Completed" header with nothing under it.
        QCOMPARE(matchListPage(items, 1, 3).first().title, QStringLiteral("Completed"));
    }
};

QTEST_GUILESS_MAIN(TestMatchList)
#include "tst_match_list.moc"
