/*
 * Checks how alliances, matches, drive reminders and saved predictions are scored, copied, read
 * from JSON and written back. Most tests build an object from a short JSON text through obj() and
 * compare fields, while wrongKindsFail passes all four types through one function pointer to see
 * which input throws JsonReadError. Reading is strict for matches, which need an id, a time and
 * both alliances, and more lenient for reminders and predictions, which fall back to defaults and
 * the current time. Tests that touch the current time install a ScopedTestClock first, so that the
 * expected and the actual time can be equal.
 */
#include "base/json_read.h"
#include "models/drive_reminder.h"
#include "models/match_correction.h"
#include "models/match_data.h"
#include "models/saved_prediction.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include "json_fixtures.h"

#include <QTest>

using namespace quorvel;
using test::at;
using test::obj;
using test::sameTime;

namespace {

// Has no closing brace: each user appends "}" or further keys and then the brace. Some rows append
// a key that is already present, such as 'id':null, and count on the later value replacing the
// earlier one.
const QByteArray kValidMatch = "{'id':'m1','matchNumber':'12','timestamp':'2026-03-14T09:05:30.250',"
                               "'redAlliance':{},'blueAlliance':{}";

using Reader = void (*)(const QJsonObject &);
// Gives every model type the same plain function type, so that one test column can hold any of
// them.
template<typename T>
Reader reader()
{
    // The result is dropped because only a throw matters. The lambda must capture nothing, or it
    // would not convert to a function pointer.
    return [](const QJsonObject &j) { (void)T::fromJson(j); };
}

} // namespace

// Lets Qt Test store a Reader in a column. The macro has to stand outside any namespace and ahead
// of the first addColumn<Reader>.
Q_DECLARE_METATYPE(Reader)

class TstScoreboardModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Auto climbs give 15 each, but three bring no more than two. End levels 1, 2 and 3 give 10,
    // 20 and 30, and any other level gives nothing. The worked example is 40 + 60 fuel, 30 for the
    // auto climbs and 30 + 20 + 0 for the levels, which makes 180. The level 4 row is 15 + 10 + 10
    // + 0 = 35.
    void totalScore_data()
    {
        QTest::addColumn<QList<qint64>>("fields"); // fuel auto, fuel teleop, 3 auto climbs, 3 end levels
        QTest::addColumn<qint64>("score");
        // The LL suffix is required: the column is qint64, and Qt Test rejects a plain int
        // streamed into it.
        QTest::newRow("worked example") << QList<qint64>{40, 60, 1, 1, 1, 3, 2, 0} << 180LL;
        QTest::newRow("one climb, level 4 counts nothing") << QList<qint64>{0, 0, 1, 0, 0, 1, 1, 4} << 35LL;
        QTest::newRow("same on top of fuel") << QList<qint64>{10, 5, 0, 0, 1, 1, 4, 1} << 50LL;
        QTest::newRow("two climbs") << QList<qint64>{0, 0, 1, 0, 1, 0, 0, 0} << 30LL;
        QTest::newRow("negative level") << QList<qint64>{3, 0, 0, 0, 0, -1, 0, 0} << 3LL;
        QTest::newRow("nothing") << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0} << 0LL;
    }
    void totalScore()
    {
        QFETCH(QList<qint64>, fields);
        QFETCH(qint64, score);
        Alliance a;
        a.minorFouls = 5;
        a.majorFouls = 2;
        // The eight values are positional, so the rows must follow the order in which copyWith's
        // argument declares its fields. The fouls were set before the copy and are carried along,
        // so the first comparison already runs with fouls present.
        a = a.copyWith({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]});
        QCOMPARE(a.totalScore(), score);
        // Fouls never count.
        QCOMPARE(a.copyWith({}).totalScore(), score);
        // With the fouls cleared the score must be the same as with 5 minor and 2 major ones,
        // which shows they had no part in it.
        a.minorFouls = a.majorFouls = 0;
        QCOMPARE(a.totalScore(), score);
    }

    void copyWithKeepsTeamsAndFouls()
    {
        Alliance a;
        a.teamNumbers = {"254", "1678", "118"};
        a.autoFuel = 4;
        a.minorFouls = 1;
        a.majorFouls = 2;
        // Only the named fields change. Designated initializers must keep the declaration order,
        // so teleopFuel has to come before robot3Teleop.
        const Alliance b = a.copyWith({.teleopFuel = 9, .robot3Teleop = 2});
        // Starting from a full copy makes the comparison cover what was not named: teams, autoFuel
        // 4 and both foul counts must survive.
        Alliance expected = a;
        expected.teleopFuel = 9;
        expected.robot3Teleop = 2;
        QCOMPARE(b, expected);
    }

    void allianceReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("autoFuel");
        QTest::addColumn<qint64>("robot1Auto");
        QTest::addColumn<qint64>("robot1Teleop");
        QTest::newRow("empty") << QByteArray("{}") << 0LL << 0LL << 0LL;
        // Fractions are cut toward zero, not rounded: 12.9 becomes 12 and -2.5 becomes -2.
        QTest::newRow("reals truncate") << QByteArray("{'autoFuel':12.9,'robot1Auto':1.0,'robot1Teleop':-2.5}") << 12LL
                                        << 1LL << -2LL;
        // A number too large for qint64 reads as 0 instead of being clamped to the largest value
        // or throwing.
        QTest::newRow("beyond 64 bits") << QByteArray("{'autoFuel':1e300}") << 0LL << 0LL << 0LL;
        // Older data counted robots per level. Any positive auto count becomes 1 for robot 1, so 2
        // robots still give 1, and its end level is the level that was counted, not the count.
        QTest::newRow("legacy counts") << QByteArray("{'autoLevel1Robots':2,'teleopLevel3Robots':1}") << 0LL << 1LL
                                       << 3LL;
        // The highest level with a count above zero wins: level 3 has none, so level 2 is taken
        // and level 1 is ignored.
        QTest::newRow("legacy level 2") << QByteArray(
            "{'teleopLevel3Robots':0,'teleopLevel2Robots':2,'teleopLevel1Robots':1}")
                                        << 0LL << 0LL << 2LL;
        QTest::newRow("legacy level 1") << QByteArray("{'teleopLevel1Robots':1}") << 0LL << 0LL << 1LL;
        // The count is truncated before it is compared with zero, so 0.5 and 0.9 robots are none.
        QTest::newRow("legacy fraction truncates")
            << QByteArray("{'autoLevel1Robots':0.5,'teleopLevel1Robots':0.9}") << 0LL << 0LL << 0LL;
        // A present key wins even when it is 0; the older counts are consulted for missing values
        // and not for zero ones.
        QTest::newRow("own keys win") << QByteArray(
            "{'robot1Auto':0,'autoLevel1Robots':2,'robot1Teleop':1,'teleopLevel3Robots':3}")
                                      << 0LL << 0LL << 1LL;
        // Null counts as missing, so the older keys step in here, unlike in the row above.
        QTest::newRow("null own keys") << QByteArray(
            "{'robot1Auto':null,'autoLevel1Robots':1,'robot1Teleop':null,'teleopLevel2Robots':1}")
                                       << 0LL << 1LL << 2LL;
    }
    void allianceReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, autoFuel);
        QFETCH(qint64, robot1Auto);
        QFETCH(qint64, robot1Teleop);
        const Alliance a = Alliance::fromJson(obj(json));
        QCOMPARE(a.autoFuel, autoFuel);
        QCOMPARE(a.robot1Auto, robot1Auto);
        QCOMPARE(a.robot1Teleop, robot1Teleop);
        // Older counts fill robot 1 only.
        QCOMPARE(a.robot2Auto + a.robot3Auto + a.robot2Teleop + a.robot3Teleop, 0);
    }

    // Each row names a reader, an input and whether JsonReadError is expected. Rows with false
    // matter as much as the others: they mark where odd input must be accepted.
    void wrongKindsFail_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        const Reader alliance = reader<Alliance>();
        QTest::newRow("fuel as text") << alliance << QByteArray("{'autoFuel':'12'}") << true;
        QTest::newRow("fouls as bool") << alliance << QByteArray("{'majorFouls':true}") << true;
        // robot1Auto is missing here, so the older key is read, and it is held to the same rule on
        // kinds.
        QTest::newRow("legacy count as text") << alliance << QByteArray("{'autoLevel1Robots':'2'}") << true;
        QTest::newRow("team numbers as numbers") << alliance << QByteArray("{'teamNumbers':[254]}") << true;
        QTest::newRow("team numbers as text") << alliance << QByteArray("{'teamNumbers':'254'}") << true;
        QTest::newRow("null counts") << alliance << QByteArray("{'autoFuel':null,'teamNumbers':null}") << false;

        const Reader match = reader<MatchData>();
        // The baseline for the rows below: since this text is accepted, a failure there comes from
        // the key that was added.
        QTest::newRow("valid match") << match << kValidMatch + "}" << false;
        QTest::newRow("no id") << match
                               << QByteArray(
                                      "{'matchNumber':'1','timestamp':'2026-03-14','redAlliance':{},'blueAlliance':{}}")
                               << true;
        QTest::newRow("null id") << match << kValidMatch + ",'id':null}" << true;
        QTest::newRow("id number") << match << kValidMatch + ",'id':5}" << true;
        QTest::newRow("match number as number") << match << kValidMatch + ",'matchNumber':12}" << true;
        QTest::newRow("no timestamp") << match
                                      << QByteArray("{'id':'m','matchNumber':'1','redAlliance':{},'blueAlliance':{}}")
                                      << true;
        // An unreadable time is an error in a match, whereas a reminder accepts it, as the
        // "reminder time word" row shows.
        QTest::newRow("timestamp word") << match << kValidMatch + ",'timestamp':'yesterday'}" << true;
        QTest::newRow("timestamp number") << match << kValidMatch + ",'timestamp':1773479130}" << true;
        QTest::newRow("alliance list") << match << kValidMatch + ",'blueAlliance':[]}" << true;
        QTest::newRow("alliance null") << match << kValidMatch + ",'redAlliance':null}" << true;
        // An error inside a nested alliance must reach the caller as the same exception type and
        // not leave a half-read match.
        QTest::newRow("bad alliance inside") << match << kValidMatch + ",'redAlliance':{'autoFuel':'x'}}" << true;
        QTest::newRow("team id number") << match << kValidMatch + ",'teamId':5}" << true;
        QTest::newRow("event code number") << match << kValidMatch + ",'eventCode':5}" << true;
        // The match type is the exception among the match fields: a wrong kind reads as
        // qualification, which matchType() checks.
        QTest::newRow("match type number") << match << kValidMatch + ",'matchType':1}" << false;

        const Reader reminder = reader<DriveReminder>();
        QTest::newRow("reminder id number") << reminder << QByteArray("{'id':5}") << true;
        QTest::newRow("reminder text list") << reminder << QByteArray("{'text':[]}") << true;
        QTest::newRow("reminder phase number") << reminder << QByteArray("{'phase':1}") << true;
        // A reminder's time may be unreadable text but not another kind of value. The next row is
        // accepted and falls back to the current time.
        QTest::newRow("reminder time number") << reminder << QByteArray("{'createdAt':5}") << true;
        QTest::newRow("reminder time word") << reminder << QByteArray("{'createdAt':'now'}") << false;

        const Reader prediction = reader<SavedPrediction>();
        QTest::newRow("total as text") << prediction << QByteArray("{'redTotal':'100'}") << true;
        QTest::newRow("probability as bool") << prediction << QByteArray("{'redWinProb':true}") << true;
        QTest::newRow("teams as text") << prediction << QByteArray("{'blueTeamNumbers':'254'}") << true;
        // Id, time and team entries of any kind are tolerated in a prediction, while the numeric
        // fields and the list itself must have the right kind, as the three rows above show.
        QTest::newRow("odd values") << prediction << QByteArray("{'id':12,'timestamp':5,'redTeamNumbers':[1,true,{}]}")
                                    << false;
    }
    void wrongKindsFail()
    {
        QFETCH(Reader, read);
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        // Installed for every row, because accepted reminders and predictions may take the current
        // time as a default.
        test::ScopedTestClock clock;
        // Recorded in a flag and compared after the block, so that both a missing and an unwanted
        // JsonReadError fail the row. Other exception types are not caught and so cannot pass for
        // the expected one.
        bool threw = false;
        try {
            read(obj(json));
        } catch (const JsonReadError &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
    }

    void matchReads()
    {
        const MatchData m = MatchData::fromJson(obj(kValidMatch + ",'eventId':'e1','matchType':'MatchType.playoff'}"));
        QCOMPARE(m.id, QStringLiteral("m1"));
        // With no teamId the older eventId fills it. Writing uses teamId alone, and when both are
        // present teamId wins, as the last line checks with t1 over e1.
        QCOMPARE(m.teamId, QStringLiteral("e1"));
        QCOMPARE(m.matchNumber, QStringLiteral("12"));
        QCOMPARE(m.matchType, MatchType::playoff);
        QVERIFY(sameTime(m.timestamp, at("2026-03-14T09:05:30.250")));
        QVERIFY(!m.eventCode);
        QCOMPARE(m.toJson().value("matchType").toString(), QStringLiteral("MatchType.playoff"));
        QCOMPARE(m.toJson().value("teamId").toString(), QStringLiteral("e1"));
        QVERIFY(!m.toJson().contains("eventId"));
        // A missing event code is written as an explicit null. A left-out key would give Undefined
        // here, which is not equal to Null.
        QCOMPARE(m.toJson().value("eventCode"), QJsonValue(QJsonValue::Null));
        QCOMPARE(MatchData::fromJson(obj(kValidMatch + ",'teamId':'t1','eventId':'e1'}")).teamId, QStringLiteral("t1"));
    }

    // Only the exact text with its prefix selects playoff. Anything else, including another case
    // or another kind, quietly becomes qualification.
    void matchType_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<MatchType>("expected");
        QTest::newRow("playoff") << QByteArray("'MatchType.playoff'") << MatchType::playoff;
        QTest::newRow("qualification") << QByteArray("'MatchType.qualification'") << MatchType::qualification;
        QTest::newRow("without prefix") << QByteArray("'playoff'") << MatchType::qualification;
        QTest::newRow("other case") << QByteArray("'MatchType.Playoff'") << MatchType::qualification;
        QTest::newRow("number") << QByteArray("1") << MatchType::qualification;
    }
    void matchType()
    {
        QFETCH(QByteArray, value);
        QFETCH(MatchType, expected);
        QCOMPARE(MatchData::fromJson(obj(kValidMatch + ",'matchType':" + value + "}")).matchType, expected);
    }

    void reminderDefaults()
    {
        test::ScopedTestClock clock;
        const DriveReminder r = DriveReminder::fromJson(obj("{'id':'r1','text':'Watch the bump'}"));
        // Missing phase becomes "all" and missing createdAt becomes now, in local time. Comparing
        // with a second now() call works only because the test clock stands still.
        QCOMPARE(r, (DriveReminder{"r1", "Watch the bump", "all", clock->now()}));
        QVERIFY(!r.createdAt.isUtc());
        QCOMPARE(DriveReminder::fromJson(obj("{'createdAt':'later'}")).createdAt, clock->now());
    }

    // The tie depends on the gap between the totals: 0.3 is a tie and 0.5 no longer is. The
    // favoured side also follows the totals, not the probability: red needs the strictly higher
    // total, otherwise the result is 1 - redWinProb, so equal totals with 0.6 give 0.4.
    void predictionOutcome_data()
    {
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("blue");
        QTest::addColumn<double>("redWinProb");
        QTest::addColumn<bool>("tie");
        QTest::addColumn<double>("favoured");
        QTest::newRow("close totals tie") << 101.2 << 100.9 << 0.55 << true << 0.55;
        QTest::newRow("red ahead by one") << 101.0 << 100.0 << 0.6 << false << 0.6;
        QTest::newRow("blue ahead") << 90.0 << 95.0 << 0.3 << false << 0.7;
        QTest::newRow("equal totals favour blue") << 80.0 << 80.0 << 0.6 << true << 0.4;
        QTest::newRow("half a point is no tie") << 80.5 << 80.0 << 0.52 << false << 0.52;
    }
    void predictionOutcome()
    {
        QFETCH(double, red);
        QFETCH(double, blue);
        QFETCH(double, redWinProb);
        QFETCH(bool, tie);
        QFETCH(double, favoured);
        SavedPrediction p;
        p.redTotal = red;
        p.blueTotal = blue;
        p.redWinProb = redWinProb;
        QCOMPARE(p.isTie(), tie);
        // 1 - 0.3 need not be exactly 0.7 in binary, hence the tolerant comparison. It is relative
        // and unsuited to an expected value of 0, which no row uses.
        QVERIFY(qFuzzyCompare(p.favouredWinProb(), favoured));
    }

    void predictionReads()
    {
        test::ScopedTestClock clock;
        // A prediction without an id gets the current time in microseconds, written as a decimal
        // text.
        const QString nowId = QString::number(clock->now().microsSinceEpoch());
        const SavedPrediction empty = SavedPrediction::fromJson({});
        QCOMPARE(empty, (SavedPrediction{nowId, clock->now(), {}, {}, 0.0, 0.0, 0.5}));

        // The id arrives as a JSON number and must keep all 16 digits; it is below 2^53, so even a
        // double holds it exactly. Team entries become text one by one, so true turns into "true".
        const SavedPrediction odd =
            SavedPrediction::fromJson(obj("{'id':1773479130250123,'timestamp':'soon','redTeamNumbers':[254,'1678',true]"
                                          ",'redTotal':101,'redWinProb':1}"));
        QCOMPARE(odd.id, QStringLiteral("1773479130250123"));
        QCOMPARE(odd.timestamp, clock->now());
        QCOMPARE(odd.redTeamNumbers, (QStringList{"254", "1678", "true"}));
        QCOMPARE(odd.redTotal, 101.0);
        QCOMPARE(odd.redWinProb, 1.0);
    }

    void predictionCreateUsesNow()
    {
        test::ScopedTestClock clock;
        // Ids from create() are never reused within a process, so the id equals the clock's time
        // only if no equal or later id was issued before. A second test here that calls create()
        // would have to respect that.
        clock->set(DateTime::fromMicros(1773479130250123LL));
        QStringList red{"254", "1678", "118"};
        const SavedPrediction p = SavedPrediction::create(red, {"971", "4414", "2056"}, 120.5, 98.0, 0.71);
        // Changed after the call to show that the prediction keeps its own list of teams.
        red[0] = "9999";
        QCOMPARE(p.id, QStringLiteral("1773479130250123"));
        QVERIFY(sameTime(p.timestamp, clock->now()));
        QCOMPARE(p.redTeamNumbers, (QStringList{"254", "1678", "118"}));
        QCOMPARE(p.blueTeamNumbers, (QStringList{"971", "4414", "2056"}));
        QCOMPARE(p.redTotal, 120.5);
        QCOMPARE(p.blueTotal, 98.0);
        QCOMPARE(p.redWinProb, 0.71);
    }

    void enumerationTexts()
    {
        // The prefix is part of the stored text, and reading a match depends on it, as the
        // "without prefix" row of matchType shows.
        QCOMPARE(matchTypeText(MatchType::qualification), QStringLiteral("MatchType.qualification"));
        QCOMPARE(matchCorrectionFlagText(MatchCorrectionFlag::duplicateTeam),
                 QStringLiteral("MatchCorrectionFlag.duplicateTeam"));
    }

    // Local and UTC times are tried with and without digits beyond the millisecond. The last row
    // differs from a whole second by one microsecond, so any cut to milliseconds is noticed.
    void roundTrips_data()
    {
        QTest::addColumn<QString>("time");
        QTest::newRow("local") << "2026-03-14T09:05:30.250";
        QTest::newRow("local micros") << "2026-03-14T09:05:30.250123";
        QTest::newRow("utc") << "2026-03-14T09:05:30.000Z";
        QTest::newRow("utc micros") << "2026-03-14T09:05:30.000001Z";
    }
    void roundTrips()
    {
        QFETCH(QString, time);
        const DateTime t = at(time);

        Alliance red;
        red.teamNumbers = {"254", "1678", "118"};
        // Replaces the eight score fields and keeps the teams set above; fouls are not among
        // copyWith's fields and are set directly afterwards.
        red = red.copyWith({40, 60, 1, 0, 1, 3, 2, 0});
        red.minorFouls = 5;
        red.majorFouls = 2;
        const Alliance blue = Alliance{}.copyWith({.teleopFuel = 7});
        QCOMPARE(Alliance::fromJson(red.toJson()), red);

        // Runs once without and once with an event code, since the empty one travels as null and
        // must come back empty, not as an empty text.
        for (const auto &eventCode : {std::optional<QString>(), std::optional<QString>("2026txhou")}) {
            const MatchData m{"m1", "t1", "12", MatchType::playoff, t, red, blue, eventCode};
            const MatchData back = MatchData::fromJson(m.toJson());
            QCOMPARE(back, m);
            QVERIFY(sameTime(back.timestamp, t));
        }

        const DriveReminder r{"r1", "Event 2026txhou - reminder 5 min before match", "endgame", t};
        const DriveReminder rBack = DriveReminder::fromJson(r.toJson());
        QCOMPARE(rBack, r);
        QVERIFY(sameTime(rBack.createdAt, t));

        // The id is given directly, not through create(), so this test issues no id that could
        // disturb predictionCreateUsesNow.
        const SavedPrediction p{QString::number(t.microsSinceEpoch()), t, {"254"}, {"971", "4414"}, 120.5, 98.0, 0.71};
        const SavedPrediction pBack = SavedPrediction::fromJson(p.toJson());
        QCOMPARE(pBack, p);
        QVERIFY(sameTime(pBack.timestamp, t));
    }
};

QTEST_GUILESS_MAIN(TstScoreboardModels)
#include "tst_scoreboard_models.moc"
