/*
 * Tests buildAllStats, which takes a team id with lists of match and pit reports and returns a
 * TeamStats per team number found. The small builders fill in only the fields a case needs, and
 * numbers() reduces a result to its order. One test feeds seeded random reports through the list
 * and compares each entry with TeamStats::fromData run on the same whole reports, so the two paths
 * must agree.
 */
#include "logic/statistics_list.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quorvel;

namespace {

const QString us = QStringLiteral("team-us");

ScoutingReport match(const QString &number, qint64 teleop, const QString &teamId = us)
{
    ScoutingReport r;
    r.teamId = teamId;
    r.teamNumber = number;
    r.teleopFuelScored = teleop;
    return r;
}

PitScoutingReport pit(const QString &number, const QString &role, qint64 autoFuel = 0, qint64 teleopFuel = 0,
                      const QString &teamId = us)
{
    PitScoutingReport p;
    p.teamId = teamId;
    p.teamNumber = number;
    p.preferredRole = role;
    p.estimatedAutoFuel = autoFuel;
    p.estimatedTeleopFuel = teleopFuel;
    return p;
}

QStringList numbers(const QList<TeamStats> &stats)
{
    QStringList out;
    for (const TeamStats &s : stats)
        out << s.teamNumber;
    return out;
}

} // namespace

class TestStatisticsList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grouping()
    {
        // 254 averages (40 + 20) / 2 = 30, 118 has 10 and the number with the space has 5; 33 has
        // no match and scores 12 + 30 = 42 from its pit estimates, so it leads.
        const QList<ScoutingReport> matches = {match("254", 40), match("118", 10), match("254", 20),
                                               match("999", 90, "team-other"), match(" 254", 5)};
        const QList<PitScoutingReport> pits = {pit("254", "defense"), pit("254", "support"),
                                               pit("33", "offense", 12, 30),
                                               pit("777", "offense", 50, 50, "team-other")};
        const QList<TeamStats> stats = buildAllStats(us, matches, pits);
        // Only our reports; " 254" is a team of its own; highest expected score first.
        QCOMPARE(numbers(stats), (QStringList{"33", "254", "118", " 254"}));
        // The number's first pit report.
        QCOMPARE(stats[1].preferredRole, QStringLiteral("defense"));
        QCOMPARE(stats[1].matchCount, qint64(2));
        QCOMPARE(stats[1].avgTeleopFuel, 30.0);
        // Pit only: no matches, the pit estimates.
        QCOMPARE(stats[0].matchCount, qint64(0));
        QCOMPARE(stats[0].avgAutoFuel, 12.0);
        QCOMPARE(stats[0].expectedScore, 42.0);
        // The pit reports of 254 do not reach the number with the leading space, so its role stays
        // empty.
        QCOMPARE(stats[3].preferredRole, QString());
    }

    void equalScoresKeepTheOrderFound()
    {
        // Match-report numbers first, then pit-only numbers, each in list order.
        const QList<TeamStats> stats = buildAllStats(
            us, {match("5", 10), match("3", 10), match("9", 20), match("5", 10)}, {pit("1", "", 4, 6), pit("3", "")});
        // 9 leads with 20. The others tie at 10: 5 averages two tens, 3 has one, and 1 gets 4 + 6
        // from its pit report. Number 3 also has a pit report but keeps its match-list place, so
        // ties must not be reordered.
        QCOMPARE(numbers(stats), (QStringList{"9", "5", "3", "1"}));
    }

    // The list copies only what the statistics read of a report: every field of varied reports
    // gives the statistics of the whole reports.
    void sameAsWholeReports()
    {
        // A fixed seed makes the same reports on each run, so a failure can be repeated.
        QRandomGenerator rng(101);
        QList<ScoutingReport> matches;
        for (int i = 0; i < 400; ++i) {
            // Nine team numbers, 0 to 8, over 400 reports, with about one in ten under another
            // team id that must not count.
            ScoutingReport r =
                match(QString::number(rng.bounded(9)), rng.bounded(80), rng.bounded(10) ? us : QStringLiteral("x"));
            r.id = QString::number(i);
            r.matchNumber = QString::number(i / 6);
            r.eventCode = QStringLiteral("2026casj");
            r.scoutName = QStringLiteral("Scout");
            r.timestamp = DateTime::fromMicros(1767225600000000LL + i);
            r.autoFuelScored = rng.bounded(20);
            r.autoTowerLevel = rng.bounded(3);
            r.teleopTowerLevel = rng.bounded(5) - 1;
            r.autoSuccessful = rng.bounded(2);
            r.disabled = rng.bounded(6) == 0;
            r.defenseRating = rng.bounded(9) * 0.5 + 1;
            r.driverSkillRating = rng.bounded(9) * 0.5 + 1;
            r.supportRating = rng.bounded(5);
            r.agilityRating = rng.bounded(5);
            r.humanPlayerRating = rng.bounded(5);
            r.brokenParts = {QStringLiteral("intake")};
            r.notes = QStringLiteral("note");
            r.alliance = QStringLiteral("red");
            matches.append(r);
        }
        const QList<PitScoutingReport> pits = {pit("3", "defense", 5, 5), pit("12", "offense", 9, 9)};
        for (const TeamStats &s : buildAllStats(us, matches, pits)) {
            QList<ScoutingReport> own;
            for (const ScoutingReport &r : matches) {
                if (r.teamId == us && r.teamNumber == s.teamNumber)
                    own.append(r);
            }
            // Stays null for a number without a pit report, which is how fromData is told there is
            // none.
            const PitScoutingReport *p = nullptr;
            // This loop keeps the last match, while the list uses a number's first pit report;
            // both agree here because no number repeats in pits.
            for (const PitScoutingReport &candidate : pits) {
                if (candidate.teamNumber == s.teamNumber)
                    p = &candidate;
            }
            QCOMPARE(s, TeamStats::fromData(p, own, s.teamNumber));
        }
    }

    void nothingToShow()
    {
        QVERIFY(buildAllStats(us, {}, {}).isEmpty());
        QVERIFY(buildAllStats(us, {match("1", 3, "other")}, {pit("2", "", 0, 0, "other")}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStatisticsList)
#include "tst_statistics_list.moc"
