// Pit report: the reader's rules, the legacy texts, the trait and program records
// with their list readers and copy helpers, the writer, round trips and the upgrade.
#include "base/json_read.h"
#include "models/auto_program.h"
#include "models/pit_scouting_report.h"
#include "models/robot_trait.h"
#include "json_fixtures.h"
#include "test_clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <cstdlib>
#include <ctime>

using namespace quorvel;
using test::localTime;
using test::throughText;

namespace {

QJsonObject object(const QByteArray &json) { return test::jsonObject(json); }

// Parses a JSON fragment, even a bare 5 or null, by wrapping it as the member v of an object and
// taking that member out again. value("5") parses {"v":5} and returns the number 5.
QJsonValue value(const QByteArray &json) { return object("{\"v\":" + json + "}").value(QStringLiteral("v")); }

// Builds a report whose fields, apart from canClimbLevel3, differ from what the reader fills in
// for a missing key, so a field lost on the way shows up in a comparison. strengths and weaknesses
// stay unset because toJson leaves them out and they could not survive a round trip.
PitScoutingReport samplePit()
{
    PitScoutingReport r;
    r.id = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    r.teamId = QStringLiteral("team-1");
    r.teamNumber = QStringLiteral("1678");
    r.eventCode = QStringLiteral("2026casj");
    r.scoutId = QStringLiteral("user-3");
    r.scoutName = QStringLiteral("Grace");
    r.timestamp = localTime(2026, 3, 13, 16, 40, 0, 500000);
    r.drivetrainType = QStringLiteral("Swerve");
    r.intakeMechanism = QStringLiteral("Over the bumper");
    r.canClimbLevel1 = true;
    r.canClimbLevel2 = true;
    r.canClimbLevel3 = false;
    r.autoCapability = 4;
    r.preferredRole = QStringLiteral("defense");
    r.estimatedAutoFuel = 6;
    r.estimatedTeleopFuel = 35;
    // The en dash and the degree sign check that text outside ASCII survives the JSON round trip.
    r.traits = {{QStringLiteral("hub_range"), QStringLiteral("Mid Range (8–15 ft)")},
                {QStringLiteral("turret_adjustability"), QStringLiteral("Full 360°")}};
    r.notes = QStringLiteral("Needs a battery swap every match");
    r.robotPhotoPath = QStringLiteral("https://cdn.example/robots/1678.jpg");
    AutoProgram left;
    left.alliance = QStringLiteral("blue");
    left.startingPosition = 7;
    left.target = QStringLiteral("left-team-side");
    left.leavesStartZone = false;
    left.crossesMidline = true;
    left.pickupCount = 3;
    left.notes = QStringLiteral("three-piece");
    // The second program is all defaults, so round trips cover both a filled entry and a plain
    // one.
    r.autoPrograms = {left, AutoProgram()};
    // 6 is also the version of a newly constructed report, which makes the sample count as
    // current.
    r.reportVersion = 6;
    return r;
}

} // namespace

class TstPitScoutingReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase before the other slots, so the zone is in force before any table
    // or report uses local time.
    void initTestCase()
    {
        // The POSIX rule fixes the zone whatever the machine uses: one hour ahead of UTC in
        // winter, with summer time from the last Sunday in March to the last Sunday in October. 13
        // March 2026 is still winter, so 16:40 local is 15:40 UTC. tzset makes the C library read
        // the new value.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }

    void emptyObjectGivesDefaults()
    {
        // A missing timestamp is filled with the current time. The test clock must be in place
        // before fromJson runs, so that the value can be compared with clock->now().
        test::ScopedTestClock clock;
        const PitScoutingReport r = PitScoutingReport::fromJson(QJsonObject());
        QCOMPARE(r.id, QString());
        QCOMPARE(r.teamId, QString());
        QCOMPARE(r.teamNumber, QString());
        // These are optionals and stay unset when the key is missing, unlike id or teamId, which
        // become empty text.
        QVERIFY(!r.eventCode);
        QVERIFY(!r.scoutId);
        QVERIFY(!r.scoutName);
        QCOMPARE(r.timestamp, clock->now());
        QCOMPARE(r.drivetrainType, QString());
        QCOMPARE(r.intakeMechanism, QString());
        QVERIFY(!r.canClimbLevel1 && !r.canClimbLevel2 && !r.canClimbLevel3);
        QCOMPARE(r.autoCapability, 3);
        QCOMPARE(r.preferredRole, QStringLiteral("offense"));
        QCOMPARE(r.estimatedAutoFuel, 0);
        QCOMPARE(r.estimatedTeleopFuel, 0);
        QVERIFY(r.traits.isEmpty());
        QCOMPARE(r.notes, QString());
        QVERIFY(!r.strengths);
        QVERIFY(!r.weaknesses);
        QVERIFY(!r.robotPhotoPath);
        QVERIFY(r.autoPrograms.isEmpty());
        // A missing report_version reads as 0, not as the 6 of a new report, so such data counts
        // as outdated and can be upgraded.
        QCOMPARE(r.reportVersion, 0);
        QVERIFY(r.isOutdated());
    }

    // Each row names one key and the JSON fragment that toJson should write for it after reading
    // the input. Reader and writer are thus tested together, and a row shows what a tolerated odd
    // value turns into.
    void readsEachKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expected"); // what toJson writes for key

        QTest::newRow("drivetrain text") << QByteArray(R"({"drivetrainType":"Tank"})") << "drivetrainType"
                                         << QByteArray(R"("Tank")");
        QTest::newRow("robotPhotoPath missing") << QByteArray("{}") << "robotPhotoPath" << QByteArray("null");
        QTest::newRow("robotPhotoPath text")
            << QByteArray(R"({"robotPhotoPath":"/tmp/r.jpg"})") << "robotPhotoPath" << QByteArray(R"("/tmp/r.jpg")");
        // Booleans.
        QTest::newRow("climb true") << QByteArray(R"({"canClimbLevel2":true})") << "canClimbLevel2"
                                    << QByteArray("true");
        // Only a JSON true sets a climb flag. The text "true" and the number 1 read as false
        // without an error.
        QTest::newRow("climb text true") << QByteArray(R"({"canClimbLevel2":"true"})") << "canClimbLevel2"
                                         << QByteArray("false");
        QTest::newRow("climb number") << QByteArray(R"({"canClimbLevel3":1})") << "canClimbLevel3"
                                      << QByteArray("false");
        // autoCapability: integer rule with 3 in place of 0.
        QTest::newRow("autoCapability word")
            << QByteArray(R"({"autoCapability":"great"})") << "autoCapability" << QByteArray("3");
        QTest::newRow("autoCapability text 5")
            << QByteArray(R"({"autoCapability":"5"})") << "autoCapability" << QByteArray("5");
        // The fraction is dropped, not rounded: 4.7 gives 4, where rounding would give 5.
        QTest::newRow("autoCapability 4.7")
            << QByteArray(R"({"autoCapability":4.7})") << "autoCapability" << QByteArray("4");
        // The default 3 replaces only values that cannot be read as a number. A given 0 is
        // readable and must not be replaced.
        QTest::newRow("autoCapability zero stays zero")
            << QByteArray(R"({"autoCapability":0})") << "autoCapability" << QByteArray("0");
        QTest::newRow("autoCapability bool")
            << QByteArray(R"({"autoCapability":true})") << "autoCapability" << QByteArray("3");
        // -1e30 does not fit in 64 bits. It gives the default, with no wrapping and no clamping to
        // the smallest integer.
        QTest::newRow("autoCapability beyond 64 bits")
            << QByteArray(R"({"autoCapability":-1e30})") << "autoCapability" << QByteArray("3");
        QTest::newRow("autoCapability list")
            << QByteArray(R"({"autoCapability":[5]})") << "autoCapability" << QByteArray("3");
        // Integer rule.
        QTest::newRow("estimatedAutoFuel text")
            << QByteArray(R"({"estimatedAutoFuel":" 12 "})") << "estimatedAutoFuel" << QByteArray("12");
        QTest::newRow("estimatedTeleopFuel real")
            << QByteArray(R"({"estimatedTeleopFuel":19.99})") << "estimatedTeleopFuel" << QByteArray("19");
        QTest::newRow("estimatedTeleopFuel word")
            << QByteArray(R"({"estimatedTeleopFuel":"lots"})") << "estimatedTeleopFuel" << QByteArray("0");
        QTest::newRow("report_version real")
            << QByteArray(R"({"report_version":5.5})") << "report_version" << QByteArray("5");
        // preferredRole: any value in its text form.
        QTest::newRow("preferredRole text")
            << QByteArray(R"({"preferredRole":"support"})") << "preferredRole" << QByteArray(R"("support")");
        // preferredRole is lenient where other texts are strict: the number 2 becomes the text
        // "2", while null, like a missing key, gives offense.
        QTest::newRow("preferredRole number")
            << QByteArray(R"({"preferredRole":2})") << "preferredRole" << QByteArray(R"("2")");
        QTest::newRow("preferredRole null")
            << QByteArray(R"({"preferredRole":null})") << "preferredRole" << QByteArray(R"("offense")");
        // Traits: RobotTrait.listFromJson.
        QTest::newRow("traits: object and number") << QByteArray(R"({"traits":[{"templateId":"gp","value":"Good"},5]})")
                                                   << "traits" << QByteArray(R"([{"templateId":"gp","value":"Good"}])");
        // A single object is not taken as a list of one; the result is empty and nothing is
        // thrown.
        QTest::newRow("traits: an object, not a list")
            << QByteArray(R"({"traits":{"templateId":"gp","value":"Good"}})") << "traits" << QByteArray("[]");
        QTest::newRow("traits: text") << QByteArray(R"({"traits":"gp"})") << "traits" << QByteArray("[]");
        QTest::newRow("traits: value number")
            << QByteArray(R"({"traits":[{"templateId":"shooter_count","value":2}]})") << "traits"
            << QByteArray(R"([{"templateId":"shooter_count","value":"2"}])");
        // An empty object still counts as a trait and keeps its place with two empty texts,
        // whereas a null element is dropped.
        QTest::newRow("traits: keys missing")
            << QByteArray(R"({"traits":[{}]})") << "traits" << QByteArray(R"([{"templateId":"","value":""}])");
        QTest::newRow("traits: null element skipped")
            << QByteArray(R"({"traits":[null,{"templateId":"x","value":true}]})") << "traits"
            << QByteArray(R"([{"templateId":"x","value":"true"}])");
        // Programs: AutoProgram.listFromJson.
        QTest::newRow("programs: empty list")
            << QByteArray(R"({"autoPrograms":[]})") << "autoPrograms" << QByteArray("[]");
        QTest::newRow("programs: object, not a list")
            << QByteArray(R"({"autoPrograms":{"alliance":"blue"}})") << "autoPrograms" << QByteArray("[]");
        // The number is skipped and the object after it is kept. Its missing keys take the program
        // defaults, among them target flexible and leavesStartZone true.
        QTest::newRow("programs: number skipped")
            << QByteArray(R"({"autoPrograms":[1,{"alliance":"blue"}]})") << "autoPrograms"
            << QByteArray(
                   R"([{"alliance":"blue","startingPosition":0,"target":"flexible","leavesStartZone":true,"crossesMidline":false,"pickupCount":0,"notes":""}])");
        // Legacy "team_code" and other unknown keys are ignored.
        QTest::newRow("unknown key") << QByteArray(R"({"team_code":"ABC","teamNumber":"1"})") << "teamNumber"
                                     << QByteArray(R"("1")");
        // Time text.
        QTest::newRow("timestamp UTC micros") << QByteArray(R"({"timestamp":"2026-03-13T15:40:00.500001Z"})")
                                              << "timestamp" << QByteArray(R"("2026-03-13T15:40:00.500001Z")");
        // 17:40 at two hours ahead is 15:40 UTC. The offset itself is not kept: the time is
        // written in UTC with a closing Z.
        QTest::newRow("timestamp offset") << QByteArray(R"({"timestamp":"2026-03-13T17:40:00+0200"})") << "timestamp"
                                          << QByteArray(R"("2026-03-13T15:40:00.000Z")");
        // Without a zone the text is read as local time and written back without a Z. The space in
        // place of T and the missing seconds are accepted.
        QTest::newRow("timestamp local") << QByteArray(R"({"timestamp":"2026-03-13 16:40"})") << "timestamp"
                                         << QByteArray(R"("2026-03-13T16:40:00.000")");
    }
    void readsEachKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QByteArray, expected);
        test::ScopedTestClock clock;
        const QJsonObject written = PitScoutingReport::fromJson(object(json)).toJson();
        // Looking up a missing key gives undefined, which differs from null in Qt, so the row that
        // expects null also proves that the key was written.
        QCOMPARE(written.value(key), value(expected));
    }

    // These keys accept no conversion: a value of the wrong kind throws instead of falling back to
    // a default, in contrast to the number fields and preferredRole. A numeric timestamp is
    // refused as well; it is not read as an epoch value.
    void wrongKindsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id number") << QByteArray(R"({"id":1})");
        QTest::newRow("teamId bool") << QByteArray(R"({"teamId":false})");
        QTest::newRow("teamNumber number") << QByteArray(R"({"teamNumber":1678})");
        QTest::newRow("eventCode number") << QByteArray(R"({"eventCode":1})");
        QTest::newRow("scoutId list") << QByteArray(R"({"scoutId":[]})");
        QTest::newRow("scoutName object") << QByteArray(R"({"scoutName":{}})");
        QTest::newRow("timestamp number") << QByteArray(R"({"timestamp":0})");
        QTest::newRow("drivetrainType number") << QByteArray(R"({"drivetrainType":4})");
        QTest::newRow("intakeMechanism bool") << QByteArray(R"({"intakeMechanism":true})");
        QTest::newRow("notes list") << QByteArray(R"({"notes":["a"]})");
        QTest::newRow("robotPhotoPath number") << QByteArray(R"({"robotPhotoPath":3})");
    }
    void wrongKindsFail()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, PitScoutingReport::fromJson(object(json)));
    }

    // The two old texts have their own rule. Non-empty text is kept; empty text, null and other
    // kinds leave the field unset and do not throw, although a list in notes does.
    void legacyStrengthsAndWeaknesses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("kept");
        QTest::newRow("text") << QByteArray(R"({"strengths":"fast","weaknesses":"tips"})") << true;
        QTest::newRow("empty text") << QByteArray(R"({"strengths":"","weaknesses":""})") << false;
        QTest::newRow("number") << QByteArray(R"({"strengths":5,"weaknesses":5})") << false;
        QTest::newRow("null") << QByteArray(R"({"strengths":null,"weaknesses":null})") << false;
        QTest::newRow("list") << QByteArray(R"({"strengths":["fast"],"weaknesses":{}})") << false;
    }
    void legacyStrengthsAndWeaknesses()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, kept);
        test::ScopedTestClock clock;
        const PitScoutingReport r = PitScoutingReport::fromJson(object(json));
        QCOMPARE(bool(r.strengths), kept);
        QCOMPARE(bool(r.weaknesses), kept);
        if (kept) {
            QCOMPARE(*r.strengths, QStringLiteral("fast"));
            QCOMPARE(*r.weaknesses, QStringLiteral("tips"));
        }
        // Never written.
        QVERIFY(!r.toJson().contains(QStringLiteral("strengths")));
        QVERIFY(!r.toJson().contains(QStringLiteral("weaknesses")));
    }

    void writesAllKeys()
    {
        PitScoutingReport r = samplePit();
        // An old text is set on purpose: the key count and the key set below would both fail if
        // toJson wrote it. The cleared scoutId shows that an unset optional keeps its key, with
        // null.
        r.strengths = QStringLiteral("old");
        r.scoutId.reset();
        const QJsonObject json = r.toJson();
        const QStringList keys = {"id",
                                  "teamId",
                                  "teamNumber",
                                  "eventCode",
                                  "scoutId",
                                  "scoutName",
                                  "timestamp",
                                  "drivetrainType",
                                  "intakeMechanism",
                                  "canClimbLevel1",
                                  "canClimbLevel2",
                                  "canClimbLevel3",
                                  "autoCapability",
                                  "preferredRole",
                                  "estimatedAutoFuel",
                                  "estimatedTeleopFuel",
                                  "traits",
                                  "notes",
                                  "robotPhotoPath",
                                  "autoPrograms",
                                  "report_version"};
        const QStringList written = json.keys();
        QCOMPARE(json.size(), 21);
        // Compared as sets because QJsonObject returns its keys sorted and not in the order listed
        // here. The field reportVersion goes by the key report_version, the one name with an
        // underscore.
        QCOMPARE(QSet<QString>(written.begin(), written.end()), QSet<QString>(keys.begin(), keys.end()));
        QVERIFY(json.value(QStringLiteral("scoutId")).isNull());
        QCOMPARE(json.value(QStringLiteral("timestamp")).toString(), QStringLiteral("2026-03-13T16:40:00.500"));
        const QJsonValue traits = value(R"json([{"templateId":"hub_range","value":"Mid Range (8\u201315 ft)"},)json"
                                        R"json({"templateId":"turret_adjustability","value":"Full 360\u00b0"}])json");
        QCOMPARE(json.value(QStringLiteral("traits")), traits);
        const QJsonValue program =
            value(R"({"alliance":"blue","startingPosition":7,"target":"left-team-side",)"
                  R"("leavesStartZone":false,"crossesMidline":true,"pickupCount":3,"notes":"three-piece"})");
        QCOMPARE(json.value(QStringLiteral("autoPrograms")).toArray().first(), program);
    }

    // The four rows cross local and UTC with whole milliseconds and single microseconds. t ends in
    // .500000, so t + 999 is .500999 and t + 1 is .500001; both need six fraction digits and would
    // be lost if the writer stopped at three.
    void roundTrips_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");
        const qint64 t = localTime(2026, 3, 13, 16, 40, 0, 500000).microsSinceEpoch();
        QTest::newRow("local, milliseconds") << t << false;
        QTest::newRow("local, microseconds") << t + 999 << false;
        QTest::newRow("UTC, milliseconds") << t << true;
        QTest::newRow("UTC, microseconds") << t + 1 << true;
    }
    void roundTrips()
    {
        QFETCH(qint64, micros);
        QFETCH(bool, utc);
        PitScoutingReport r = samplePit();
        // micros names the instant and utc how it is shown, so the local and UTC rows with the
        // same number are the same moment, written as 16:40 and as 15:40 with Z.
        r.timestamp = DateTime::fromMicros(micros, utc);
        const PitScoutingReport back = PitScoutingReport::fromJson(throughText(r.toJson()));
        QCOMPARE(back, r);
        QCOMPARE(back.timestamp.microsSinceEpoch(), micros);
        QCOMPARE(back.timestamp.isUtc(), utc);

        // Absent texts and empty lists.
        r.eventCode.reset();
        r.robotPhotoPath.reset();
        r.traits.clear();
        r.autoPrograms.clear();
        // Unset texts are written as null and come back unset, not as empty text; cleared lists
        // come back empty.
        QCOMPARE(PitScoutingReport::fromJson(throughText(r.toJson())), r);
    }

    void listsRoundTripAndFailWhole()
    {
        QList<PitScoutingReport> reports{samplePit(), samplePit()};
        reports[1].id = QStringLiteral("b");
        QCOMPARE(PitScoutingReport::listFromJson(PitScoutingReport::listToJson(reports)), reports);
        QJsonArray bad = PitScoutingReport::listToJson(reports);
        // One element that is not an object fails the whole list of reports. Trait and program
        // lists behave otherwise and skip such elements.
        bad.append(QStringLiteral("not a report"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, PitScoutingReport::listFromJson(bad));
    }

    void upgradeDropsLegacyTexts()
    {
        PitScoutingReport old = samplePit();
        old.reportVersion = 2;
        old.strengths = QStringLiteral("fast intake");
        old.weaknesses = QStringLiteral("slow climb");
        const PitScoutingReport up = old.upgraded();
        QCOMPARE(up.reportVersion, 6);
        QVERIFY(!up.strengths);
        QVERIFY(!up.weaknesses);
        // The expected report is a copy of the old one with three changes, so the comparison
        // checks that upgrading leaves the other fields alone. Version 2 goes straight to 6.
        PitScoutingReport expected = old;
        expected.reportVersion = 6;
        expected.strengths.reset();
        expected.weaknesses.reset();
        QCOMPARE(up, expected);

        const PitScoutingReport current = samplePit();
        // Upgrading a current report gives back an equal one, so callers may upgrade without
        // asking isOutdated first.
        QCOMPARE(current.upgraded(), current);
        QVERIFY(!current.isOutdated());
        QCOMPARE(PitScoutingReport().reportVersion, 6);
    }

    // ---- RobotTrait ----

    void traitReadsAnyValueAsText()
    {
        QCOMPARE(RobotTrait::fromJson(object(R"({"templateId":"shooter_count","value":2})")),
                 (RobotTrait{QStringLiteral("shooter_count"), QStringLiteral("2")}));
        // The number 7 becomes text even in templateId, but null becomes empty text and not the
        // word null.
        QCOMPARE(RobotTrait::fromJson(object(R"({"templateId":7,"value":null})")),
                 (RobotTrait{QStringLiteral("7"), QString()}));
        QCOMPARE(RobotTrait::fromJson(QJsonObject()), RobotTrait());
        const RobotTrait trait{QStringLiteral("hub_range"), QStringLiteral("Close Range (<8 ft)")};
        QCOMPARE(RobotTrait::fromJson(throughText(trait.toJson())), trait);
        QCOMPARE(trait.toJson().keys(), (QStringList{"templateId", "value"}));
    }

    void traitListReader()
    {
        // Five elements give two traits: the number, the text and the nested list are skipped, and
        // c gets an empty value for its missing key.
        QCOMPARE(RobotTrait::listFromJson(value(R"([{"templateId":"a","value":"b"},3,"x",[],{"templateId":"c"}])")),
                 (QList<RobotTrait>{{"a", "b"}, {"c", ""}}));
        // A value that is not a list, be it an object, null or a number, gives an empty list and
        // no exception.
        QVERIFY(RobotTrait::listFromJson(value(R"({"templateId":"a"})")).isEmpty());
        QVERIFY(RobotTrait::listFromJson(value("null")).isEmpty());
        QVERIFY(RobotTrait::listFromJson(QJsonValue()).isEmpty());
        QVERIFY(RobotTrait::listFromJson(value("5")).isEmpty());
        const QList<RobotTrait> traits{{"gp", "Good"}, {"uses_scouting", "Yes"}};
        QCOMPARE(RobotTrait::listFromJson(RobotTrait::listToJson(traits)), traits);
    }

    // ---- AutoProgram ----

    void programDefaults()
    {
        const AutoProgram p = AutoProgram::fromJson(QJsonObject());
        QCOMPARE(p.alliance, QStringLiteral("red"));
        QCOMPARE(p.startingPosition, 0);
        QCOMPARE(p.target, QStringLiteral("flexible"));
        QVERIFY(p.leavesStartZone);
        QVERIFY(!p.crossesMidline);
        QCOMPARE(p.pickupCount, 0);
        QCOMPARE(p.notes, QString());
        // Reading an empty object must give the same program as constructing one, so the defaults
        // in the reader and in the type have to change together.
        QCOMPARE(p, AutoProgram());
    }

    void programReadsEachKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("target kept") << QByteArray(R"({"target":"center-middle"})") << "target"
                                     << QByteArray(R"("center-middle")");
        QTest::newRow("target climb") << QByteArray(R"({"target":"climb"})") << "target" << QByteArray(R"("climb")");
        // A target that is not a known name is replaced, and case counts: top, Climb and the
        // number 3 turn into flexible. alliance has no such check and turns the number 1 into the
        // text "1".
        QTest::newRow("target unknown") << QByteArray(R"({"target":"top"})") << "target" << QByteArray(R"("flexible")");
        QTest::newRow("target wrong case")
            << QByteArray(R"({"target":"Climb"})") << "target" << QByteArray(R"("flexible")");
        QTest::newRow("target missing") << QByteArray("{}") << "target" << QByteArray(R"("flexible")");
        QTest::newRow("target number") << QByteArray(R"({"target":3})") << "target" << QByteArray(R"("flexible")");
        QTest::newRow("leaves missing") << QByteArray("{}") << "leavesStartZone" << QByteArray("true");
        QTest::newRow("leaves false") << QByteArray(R"({"leavesStartZone":false})") << "leavesStartZone"
                                      << QByteArray("false");
        // This flag defaults to true and only a JSON false clears it. The text "false", 0 and null
        // are not false, so they leave it true.
        QTest::newRow("leaves text false")
            << QByteArray(R"({"leavesStartZone":"false"})") << "leavesStartZone" << QByteArray("true");
        QTest::newRow("leaves zero") << QByteArray(R"({"leavesStartZone":0})") << "leavesStartZone"
                                     << QByteArray("true");
        QTest::newRow("leaves null") << QByteArray(R"({"leavesStartZone":null})") << "leavesStartZone"
                                     << QByteArray("true");
        QTest::newRow("crosses true") << QByteArray(R"({"crossesMidline":true})") << "crossesMidline"
                                      << QByteArray("true");
        // crossesMidline is the mirror image: its default is false and the text "true" does not
        // set it.
        QTest::newRow("crosses text true")
            << QByteArray(R"({"crossesMidline":"true"})") << "crossesMidline" << QByteArray("false");
        QTest::newRow("alliance number") << QByteArray(R"({"alliance":1})") << "alliance" << QByteArray(R"("1")");
        QTest::newRow("alliance null") << QByteArray(R"({"alliance":null})") << "alliance" << QByteArray(R"("red")");
        QTest::newRow("alliance blue") << QByteArray(R"({"alliance":"blue"})") << "alliance" << QByteArray(R"("blue")");
        QTest::newRow("position text") << QByteArray(R"({"startingPosition":"4"})") << "startingPosition"
                                       << QByteArray("4");
        QTest::newRow("position real") << QByteArray(R"({"startingPosition":9.9})") << "startingPosition"
                                       << QByteArray("9");
        QTest::newRow("position word") << QByteArray(R"({"startingPosition":"left"})") << "startingPosition"
                                       << QByteArray("0");
        // Number text may be hexadecimal, so 0x2 reads as 2, while a boolean is not a number and
        // gives 0.
        QTest::newRow("pickups text") << QByteArray(R"({"pickupCount":"0x2"})") << "pickupCount" << QByteArray("2");
        QTest::newRow("pickups bool") << QByteArray(R"({"pickupCount":true})") << "pickupCount" << QByteArray("0");
        QTest::newRow("notes number") << QByteArray(R"({"notes":42})") << "notes" << QByteArray(R"("42")");
        QTest::newRow("notes bool") << QByteArray(R"({"notes":false})") << "notes" << QByteArray(R"("false")");
    }
    void programReadsEachKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QByteArray, expected);
        QCOMPARE(AutoProgram::fromJson(object(json)).toJson().value(key), value(expected));
    }

    void programListReader()
    {
        QVERIFY(AutoProgram::listFromJson(QJsonValue()).isEmpty());
        QVERIFY(AutoProgram::listFromJson(value("[]")).isEmpty());
        QVERIFY(AutoProgram::listFromJson(value(R"({"alliance":"red"})")).isEmpty());
        QVERIFY(AutoProgram::listFromJson(value(R"("red")")).isEmpty());
        // null and 7 are dropped, so the climb program moves from index 3 to index 1. The size
        // check below guards both index reads.
        const QList<AutoProgram> read =
            AutoProgram::listFromJson(value(R"([{"alliance":"blue"},null,7,{"target":"climb"}])"));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].alliance, QStringLiteral("blue"));
        QCOMPARE(read[1].target, QStringLiteral("climb"));
        QCOMPARE(AutoProgram::listFromJson(AutoProgram::listToJson(samplePit().autoPrograms)),
                 samplePit().autoPrograms);
    }

    void programRoundTripAndCopies()
    {
        const AutoProgram p = samplePit().autoPrograms.first();
        QCOMPARE(AutoProgram::fromJson(throughText(p.toJson())), p);
        QCOMPARE(p.toJson().size(), 7);

        // Each with call returns a changed copy, so calls can be chained and p stays as it was;
        // the checks below confirm that untouched fields carry over.
        const AutoProgram q = p.withAlliance(QStringLiteral("red")).withPickupCount(5).withNotes(QStringLiteral("n"));
        QCOMPARE(q.alliance, QStringLiteral("red"));
        QCOMPARE(q.pickupCount, 5);
        QCOMPARE(q.notes, QStringLiteral("n"));
        QCOMPARE(q.startingPosition, p.startingPosition);
        QCOMPARE(q.target, p.target);
        QCOMPARE(q.leavesStartZone, p.leavesStartZone);
        QCOMPARE(q.crossesMidline, p.crossesMidline);
        QCOMPARE(p.pickupCount, 3); // the original is unchanged
        // The second chain covers the four fields the first left alone, so together they change
        // all seven.
        const AutoProgram r = p.withStartingPosition(10)
                                  .withTarget(QStringLiteral("climb"))
                                  .withLeavesStartZone(true)
                                  .withCrossesMidline(false);
        QCOMPARE(r.startingPosition, 10);
        QCOMPARE(r.target, QStringLiteral("climb"));
        QVERIFY(r.leavesStartZone);
        QVERIFY(!r.crossesMidline);
        QCOMPARE(r.alliance, p.alliance);
        QCOMPARE(r.notes, p.notes);
    }
};

QTEST_GUILESS_MAIN(TstPitScoutingReport)
#include "tst_pit_scouting_report.moc"
