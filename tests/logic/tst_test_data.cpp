/*
 * Tests the generator of sample scouting reports and the builders of malformed payloads. request()
 * assembles a GenerateRequest with a fixed clock and a default seed, buildTestReports turns it
 * into pit and match lists, and the tests check their counts, order, repeatability and value
 * ranges. The last test draws from one SeededRandom to check random text, team numbers, odd-shaped
 * JSON objects and strings that must fail to parse.
 */
#include "logic/stress_payloads.h"
#include "logic/test_data.h"
#include "models/robot_trait_templates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace quorvel;

namespace {
// The time is fixed because report timestamps lie in a window before now; with the system clock,
// two runs with one seed could differ.
GenerateRequest request(GenerateMode mode, int teams, int matches, std::uint64_t seed = 7)
{
    GenerateRequest r;
    r.mode = mode;
    r.teamCount = teams;
    r.matchCount = matches;
    r.now = *DateTime::fromFields(2026, 3, 14, 12, 0, 0, 0, false);
    r.seed = seed;
    return r;
}
} // namespace

class TestTestData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsClampAndModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("teams");
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("pit");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("snack");
        // One match fills six slots, hence 6 match reports from a single team.
        QTest::newRow("all 1x1") << int(GenerateMode::all) << 1 << 1 << 1 << 6
                                 << QStringLiteral("Generated 6 match reports, 1 pit report");
        // The pit-only text still names its zero match reports, while the match-only text below
        // leaves pit reports out.
        QTest::newRow("pit only") << int(GenerateMode::pitOnly) << 6 << 6 << 6 << 0
                                  << QStringLiteral("Generated 0 match reports, 6 pit reports");
        QTest::newRow("match only") << int(GenerateMode::matchOnly) << 6 << 6 << 0 << 36
                                    << QStringLiteral("Generated 36 match reports");
        QTest::newRow("0 and -5 are 1") << int(GenerateMode::all) << 0 << -5 << 1 << 6
                                        << QStringLiteral("Generated 6 match reports, 1 pit report");
        // Both counts stop at 100, so 100 matches * 6 slots gives 600.
        QTest::newRow("250 is 100") << int(GenerateMode::all) << 250 << 250 << 100 << 600
                                    << QStringLiteral("Generated 600 match reports, 100 pit reports");
    }
    void countsClampAndModes()
    {
        QFETCH(int, mode);
        QFETCH(int, teams);
        QFETCH(int, matches);
        QFETCH(int, pit);
        QFETCH(int, match);
        QFETCH(QString, snack);
        const GeneratedReports out = buildTestReports(request(GenerateMode(mode), teams, matches));
        QCOMPARE(out.pit.size(), pit);
        QCOMPARE(out.match.size(), match);
        // The text is built from the raw counts, not from the reports, so it has to apply the same
        // limits and mode rules as buildTestReports.
        QCOMPARE(generatedSnackText(GenerateMode(mode), teams, matches), snack);
    }

    void seededRunsRepeat()
    {
        const auto a = buildTestReports(request(GenerateMode::all, 5, 3, 99));
        const auto b = buildTestReports(request(GenerateMode::all, 5, 3, 99));
        const auto c = buildTestReports(request(GenerateMode::all, 5, 3, 100));
        QCOMPARE(a.pit, b.pit);
        QCOMPARE(a.match, b.match);
        // A neighbouring seed has to change the result; otherwise the two checks above would also
        // pass with a seed that is ignored.
        QVERIFY(a.match != c.match);
    }

    void teamList()
    {
        // The own number moves to the front and is skipped in the run from 1001 up, so the run
        // goes on to 1006 to fill six places without a duplicate.
        QCOMPARE(testTeamNumbers(6, true, QStringLiteral("1003")),
                 (QStringList{"1003", "1001", "1002", "1004", "1005", "1006"}));
        // An empty own number adds no entry even with the flag set.
        QCOMPARE(testTeamNumbers(3, true, QString()), (QStringList{"1001", "1002", "1003"}));
        QCOMPARE(testTeamNumbers(2, false, QStringLiteral("254")), (QStringList{"1001", "1002"}));
        GenerateRequest own = request(GenerateMode::pitOnly, 3, 1);
        own.includeOwnTeam = true;
        own.ownTeamNumber = QStringLiteral("254");
        own.ownTeamId = QStringLiteral("team-9");
        const auto out = buildTestReports(own);
        QCOMPARE(out.pit.first().teamNumber, QStringLiteral("254"));
        QCOMPARE(out.pit.first().teamId, QStringLiteral("team-9"));
    }

    // Six slots per match, red then blue, teams in turn across matches.
    void slotsAndRotation()
    {
        // 2 matches * 6 slots = 12 reports. The team index runs on between matches: the seventh
        // slot is 6 % 4 = 2, so match 2 opens with 1003.
        const auto out = buildTestReports(request(GenerateMode::matchOnly, 4, 2));
        QStringList teams, alliances, matches;
        for (const ScoutingReport &r : out.match) {
            teams.append(r.teamNumber);
            alliances.append(r.alliance);
            matches.append(r.matchNumber);
        }
        QCOMPARE(teams, (QStringList{"1001", "1002", "1003", "1004", "1001", "1002",
                                     "1003", "1004", "1001", "1002", "1003", "1004"}));
        QCOMPARE(alliances.mid(0, 6), (QStringList{"red", "red", "red", "blue", "blue", "blue"}));
        QCOMPARE(matches.mid(5, 2), (QStringList{"1", "2"}));
    }

    // Over many seeds, every value stays within its bounds.
    void valuesStayInRange()
    {
        const QStringList targets = autoProgramTargets();
        const QStringList roles{"Offense", "Defense", "Support"};
        const DateTime now = request(GenerateMode::all, 1, 1).now;
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            const auto out = buildTestReports(request(GenerateMode::all, 8, 4, seed));
            for (const PitScoutingReport &p : out.pit) {
                QVERIFY(p.autoCapability >= 1 && p.autoCapability <= 5);
                QVERIFY(p.estimatedAutoFuel >= 0 && p.estimatedAutoFuel <= 45);
                QVERIFY(p.estimatedTeleopFuel >= 0 && p.estimatedTeleopFuel <= 220);
                QVERIFY(roles.contains(p.preferredRole));
                QCOMPARE(p.eventCode, kTestEventCode);
                QCOMPARE(p.traits.size(), 2);
                // Reads as an implication: a robot that climbs to level 2 must also climb to level
                // 1.
                QVERIFY(p.canClimbLevel1 || !p.canClimbLevel2);
                QVERIFY(p.autoPrograms.size() >= 1 && p.autoPrograms.size() <= 20);
                // The window is the 48 hours up to now, with now itself allowed and the far end
                // excluded.
                QVERIFY(p.timestamp <= now && p.timestamp > now.addSecs(-48 * 3600));
                for (const AutoProgram &a : p.autoPrograms) {
                    QVERIFY(targets.contains(a.target));
                    QVERIFY(a.startingPosition >= 0 && a.startingPosition <= 10);
                    QVERIFY(a.pickupCount >= 0 && a.pickupCount <= 5);
                    QVERIFY(a.leavesStartZone || !a.crossesMidline);
                }
            }
            for (const ScoutingReport &m : out.match) {
                QVERIFY(m.autoFuelScored >= 0 && m.autoFuelScored <= 45);
                QVERIFY(m.teleopFuelScored >= 0 && m.teleopFuelScored <= 250);
                QVERIFY(m.teleopTowerLevel >= 0 && m.teleopTowerLevel <= 3);
                QVERIFY(m.autoTowerLevel == 0 || m.autoTowerLevel == 1);
                QVERIFY(m.defenseRating >= 1 && m.defenseRating <= 5);
                QVERIFY(m.driverSkillRating >= 1 && m.driverSkillRating <= 5);
                QCOMPARE(m.supportRating, 3.0);
                QCOMPARE(m.schemaVersion, QStringLiteral("1.0"));
                QVERIFY(m.timestamp <= now && m.timestamp > now.addSecs(-180 * 60));
                // The version 4 UUID form in lower case: the third group starts with 4, the fourth
                // with 8, 9, a or b.
                QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                            .match(m.id)
                            .hasMatch());
            }
        }
    }

    void stressPayloads()
    {
        // The helpers draw from this one generator in turn, so adding or moving a call can change
        // later values, including the reuse count below.
        SeededRandom rng(3);
        const QString ascii = randomAscii(rng, 500);
        QCOMPARE(ascii.size(), 500);
        for (QChar c : ascii)
            QVERIFY(c.unicode() >= 33 && c.unicode() <= 126);

        // Only 1 to 5 digit local numbers are reused; otherwise 1..9999.
        for (int i = 0; i < 200; ++i) {
            const QString n = randomPassableTeamNumber(rng, {QStringLiteral("123456"), QStringLiteral("12a")});
            // toInt gives 0 for text that is not a number, so the lower bound also rejects a
            // reused 12a; 123456 fails the upper one.
            QVERIFY(n.toInt() >= 1 && n.toInt() <= 9999);
        }
        int reused = 0;
        // Each bool adds 0 or 1. The text is compared whole, so the leading zeros have to survive.
        for (int i = 0; i < 200; ++i)
            reused += randomPassableTeamNumber(rng, {QStringLiteral("00254")}) == QLatin1String("00254");
        // Reuse is a random choice: the 200 draws must take the local number more than half the
        // time, yet not nearly always. The wide bounds leave room for chance.
        QVERIFY(reused > 100 && reused < 180);

        const DateTime now = DateTime::fromMicros(1700000000000000, true);
        const QJsonObject match = malformedMatchPayload(rng, QStringLiteral("id-1"), QStringLiteral("ABC"), {}, now);
        QCOMPARE(match.value("event_code").toString(), QStringLiteral("XXXX"));
        QCOMPARE(match.value("team_code").toString(), QStringLiteral("ABC"));
        QCOMPARE(match.value("matchNumber").toString(), QStringLiteral("M-%1").arg(match.value("match_number").toInt()));
        QVERIFY(match.value("attachments").toArray().size() >= 6);
        QCOMPARE(match.value("nuke_meta").toObject().value("mode").toString(), QStringLiteral("passable_malformed_match"));
        const QJsonObject pit = malformedPitPayload(rng, QStringLiteral("id-2"), QStringLiteral("ABC"), {}, now);
        QVERIFY(!pit.contains("match_number"));
        QVERIFY(pit.value("components").toArray().size() >= 8);

        // The corrupt list copies never read as JSON.
        for (int i = 0; i < 9; ++i) {
            QJsonParseError error;
            QJsonDocument::fromJson(corruptListValue(rng, i).toUtf8(), &error);
            // fromJson reports success as NoError, so each of the nine variants must be broken
            // enough for the parser to reject it.
            QVERIFY(error.error != QJsonParseError::NoError);
        }
    }
};

QTEST_GUILESS_MAIN(TestTestData)
#include "tst_test_data.moc"
