#include "logic/report_corrections.h"

#include <QTest>

#include <limits>

using namespace quorvel;

namespace {

using Flags = QSet<MatchCorrectionFlag>;

FrcMatch played(qint64 number, std::optional<qint64> red, std::optional<qint64> blue,
                QList<qint64> redTeams = {1, 2, 3}, QList<qint64> blueTeams = {})
{
    FrcMatch m;
    m.matchKey = QStringLiteral("EV_qm") + QString::number(number);
    m.matchNumber = number;
    m.redTeams = std::move(redTeams);
    m.blueTeams = std::move(blueTeams);
    m.redScore = red;
    m.blueScore = blue;
    return m;
}

ScoutingReport report(qint64 team, const QString &alliance, qint64 fuel, qint64 autoTower = 0, qint64 endGame = 0,
                      qint64 matchNumber = 1)
{
    ScoutingReport r;
    r.teamNumber = QString::number(team);
    r.matchNumber = QString::number(matchNumber);
    r.alliance = alliance;
    r.teleopFuelScored = fuel;
    r.autoTowerLevel = autoTower;
    r.teleopTowerLevel = endGame;
    return r;
}

QList<ScoutingReport> redTrio(qint64 fuelEach)
{
    return {report(1, QStringLiteral("red"), fuelEach), report(2, QStringLiteral("red"), fuelEach),
            report(3, QStringLiteral("red"), fuelEach)};
}

} // namespace

class TestReportCorrections : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void estimate()
    {
        // Fuel 1 point each (auto and teleop), autonomous tower 15 each for two reports at most,
        // end-game 10/20/30 and nothing for other levels.
        QList<ScoutingReport> reports{
            report(1, QStringLiteral("red"), 5, 1, 1), report(2, QStringLiteral("red"), 0, 2, 2),
            report(3, QStringLiteral("red"), 0, 3, 3), report(4, QStringLiteral("red"), 0, 0, 4)};
        reports[0].autoFuelScored = 7;
        QCOMPARE(estimatedAllianceScore(reports), qint64(12 + 30 + 60));
        QCOMPARE(estimatedAllianceScore({}), qint64(0));

        // Counts from the server are not bounded: the sum stays defined and keeps its sign.
        QList<ScoutingReport> huge{report(1, QStringLiteral("red"), 0), report(2, QStringLiteral("red"), 0)};
        huge[0].autoFuelScored = huge[1].autoFuelScored = std::numeric_limits<qint64>::max();
        QVERIFY(estimatedAllianceScore(huge) >= 2 * 1000000000000LL);
        huge[0].autoFuelScored = huge[1].autoFuelScored = std::numeric_limits<qint64>::min();
        QVERIFY(estimatedAllianceScore(huge) <= -2 * 1000000000000LL);
    }

    // Blue has no teams and no reports in these cases, so only red's findings show.
    void flags_data()
    {
        QTest::addColumn<FrcMatch>("match");
        QTest::addColumn<QList<ScoutingReport>>("reports");
        QTest::addColumn<Flags>("flags");
        const QString red = QStringLiteral("red");
        QTest::newRow("all reported, estimate 10 below") << played(1, 40, 0) << redTrio(10) << Flags{};
        QTest::newRow("estimate 10 above") << played(1, 20, 0) << redTrio(10) << Flags{};
        QTest::newRow("estimate 11 above")
            << played(1, 19, 0) << redTrio(10) << Flags{MatchCorrectionFlag::scoreMismatch};
        QTest::newRow("estimate 11 below")
            << played(1, 41, 0) << redTrio(10) << Flags{MatchCorrectionFlag::scoreMismatch};
        QTest::newRow("two of three reported: missing, score still tested")
            << played(1, 100, 0) << redTrio(10).mid(0, 2)
            << Flags{MatchCorrectionFlag::missingTeam, MatchCorrectionFlag::scoreMismatch};
        QTest::newRow("no report at all: missing, no score test")
            << played(1, 100, 0) << QList<ScoutingReport>{} << Flags{MatchCorrectionFlag::missingTeam};
        QTest::newRow("a team twice: duplicate, both count")
            << played(1, 40, 0) << (redTrio(10) << report(3, red, 10)) << Flags{MatchCorrectionFlag::duplicateTeam};
        QTest::newRow("a team outside the alliance only adds points")
            << played(1, 50, 0) << (redTrio(10) << report(9, red, 20)) << Flags{};
        QTest::newRow("three autonomous towers give 30")
            << played(1, 30, 0)
            << QList<ScoutingReport>{report(1, red, 0, 1), report(2, red, 0, 1), report(3, red, 0, 1)} << Flags{};
        QTest::newRow("an empty alliance belongs to no side")
            << played(1, 0, 0) << QList<ScoutingReport>{report(1, red, 0), report(2, red, 0), report(3, QString(), 0)}
            << Flags{MatchCorrectionFlag::missingTeam};
        QTest::newRow("alliance names are exact")
            << played(1, 0, 0)
            << QList<ScoutingReport>{report(1, red, 0), report(2, red, 0), report(3, QStringLiteral("Red"), 0)}
            << Flags{MatchCorrectionFlag::missingTeam};
        QTest::newRow("other match numbers do not count")
            << played(1, 0, 0)
            << QList<ScoutingReport>{report(1, red, 0), report(2, red, 0), report(3, red, 0, 0, 0, 11)}
            << Flags{MatchCorrectionFlag::missingTeam};
        QTest::newRow("only a red score: not examined")
            << played(1, 100, std::nullopt) << QList<ScoutingReport>{} << Flags{};
        QTest::newRow("no score: not examined")
            << played(1, std::nullopt, std::nullopt) << QList<ScoutingReport>{} << Flags{};
    }
    void flags()
    {
        QFETCH(FrcMatch, match);
        QFETCH(QList<ScoutingReport>, reports);
        QFETCH(Flags, flags);
        QCOMPARE(correctionFlags(match, reports), flags);
    }

    // One correction per flagged match, in stored order; every report of the match number is
    // examined, whatever its team or event.
    void detectOnePerMatchInStoredOrder()
    {
        const QList<qint64> blue{4, 5, 6};
        QList<ScoutingReport> reports;
        for (const qint64 m : {7, 3}) {
            for (const qint64 t : {1, 2, 3})
                reports.append(report(t, QStringLiteral("red"), 0, 0, 0, m));
            for (const qint64 t : {4, 5, 6})
                reports.append(report(t, QStringLiteral("blue"), 0, 0, 0, m));
        }
        reports[0].teamId = QStringLiteral("another team");
        reports[1].eventCode = QStringLiteral("ANOTHER_EVENT");
        const QList<FrcMatch> matches{
            played(9, 50, 60, {1, 2, 3}, blue),  // nothing reported: every flag it can get
            played(7, 0, 0, {1, 2, 3}, blue),    // clean
            played(3, 0, 90, {1, 2, 3}, blue),   // blue score far off
            played(5, std::nullopt, 0, {1}, {}), // not examined
        };
        const QList<MatchCorrection> corrections = detectCorrections(matches, reports);
        QCOMPARE(corrections,
                 (QList<MatchCorrection>{{QStringLiteral("EV_qm9"), QStringLiteral("9")},
                                         {QStringLiteral("EV_qm3"), QStringLiteral("3")}}));
    }

    // A check replaces what the last check found and keeps every hand mark, once.
    void checkKeepsHandMarks()
    {
        const MatchCorrection found2{QStringLiteral("EV_qm2"), QStringLiteral("2")};
        const MatchCorrection found3{QStringLiteral("EV_qm3"), QStringLiteral("3")};
        const MatchCorrection handManual{QStringLiteral("manual_9"), QStringLiteral("9"), true};
        const MatchCorrection handSwiped{QStringLiteral("EV_qm3"), QStringLiteral("3"), true};
        const QList<MatchCorrection> before{found2, handManual, handSwiped};
        QCOMPARE(correctionsAfterCheck(before, {found3}), (QList<MatchCorrection>{handManual, handSwiped}));
        QCOMPARE(correctionsAfterCheck(before, {}), (QList<MatchCorrection>{handManual, handSwiped}));
        QCOMPARE(correctionsAfterCheck({found2}, {found3}), QList<MatchCorrection>{found3});
    }

    // Resolving a match removes its key's marks and the hand mark made before it was known.
    void resolvingRemovesTheHandMarkOfThatMatch()
    {
        const QList<FrcMatch> schedule{played(7, 0, 0), played(70, 0, 0)};
        const MatchCorrection manual7{QStringLiteral("manual_7"), QStringLiteral("7"), true};
        const MatchCorrection manual70{QStringLiteral("manual_70"), QStringLiteral("70"), true};
        const MatchCorrection qm7{QStringLiteral("EV_qm7"), QStringLiteral("7")};
        const QList<MatchCorrection> marks{manual7, qm7, manual70};
        QCOMPARE(correctionsAfterResolving(marks, QStringLiteral("EV_qm7"), schedule),
                 QList<MatchCorrection>{manual70});
        // A key that names no match of the selected event removes only its own marks.
        QCOMPARE(correctionsAfterResolving(marks, QStringLiteral("EV_qm7"), {}),
                 (QList<MatchCorrection>{manual7, manual70}));
        QCOMPARE(correctionsAfterResolving(marks, QStringLiteral("manual_7"), schedule),
                 (QList<MatchCorrection>{qm7, manual70}));
    }

    void message()
    {
        QCOMPARE(correctionsMessage(0), QStringLiteral("No report corrections found."));
        QCOMPARE(correctionsMessage(1), QStringLiteral("1 match flagged for correction."));
        QCOMPARE(correctionsMessage(3), QStringLiteral("3 matches flagged for correction."));
    }
};

QTEST_GUILESS_MAIN(TestReportCorrections)
#include "tst_report_corrections.moc"
