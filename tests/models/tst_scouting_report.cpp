// Match report: the reader's rules key by key, the writer, round trips, the
// outdated-report upgrade, and the estimated score of one report.
#include "base/json_read.h"
#include "models/scouting_report.h"
#include "models/flat_json.h"
#include "models/scouting_report_json.h"
#include "json_fixtures.h"
#include "test_clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <cstdlib>
#include <ctime>

using namespace quorvel;
using test::localTime;
using test::throughText;

namespace {

QJsonObject object(const QByteArray &json) { return test::jsonObject(json); }

// Apart from schemaVersion, the values here differ from what fromJson gives for a missing key, so
// a key lost on the way out or back shows up as a difference. reportVersion 6 is also not the
// reader's default of 0, and it keeps the sample from being outdated.
ScoutingReport sampleReport()
{
    ScoutingReport r;
    r.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    r.teamId = QStringLiteral("team-1");
    r.teamNumber = QStringLiteral("254");
    r.matchNumber = QStringLiteral("12");
    r.eventCode = QStringLiteral("2026casj");
    r.scoutId = QStringLiteral("user-7");
    r.scoutName = QStringLiteral("Ada Lovelace – scout"); // en dash survives
    // Local time with whole milliseconds, which the writer gives three fraction digits:
    // 2026-03-14T09:05:30.250.
    r.timestamp = localTime(2026, 3, 14, 9, 5, 30, 250000);
    r.autoFuelScored = 8;
    r.teleopFuelScored = 20;
    r.autoTowerLevel = 1;
    r.teleopTowerLevel = 3;
    r.autoSuccessful = true;
    r.disabled = true;
    r.defenseRating = 4.5;
    r.driverSkillRating = 1.0;
    r.supportRating = 2.5;
    r.agilityRating = 5.0;
    r.humanPlayerRating = 3.5;
    r.brokenParts = {QStringLiteral("Intake"), QStringLiteral("Left bumper")};
    r.notes = QStringLiteral("Fast cycles\nclimbed late");
    r.schemaVersion = QStringLiteral("1.0");
    r.alliance = QStringLiteral("blue");
    r.reportVersion = 6;
    return r;
}

} // namespace

// Each private slot is one test to Qt Test. A slot ending in _data runs before the test of the
// same name and fills its table, and that test then runs once per row, taking the columns by name
// with QFETCH.
class TstScoutingReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the first test and before any table is filled. The order matters,
    // because sampleReport and some of the tables build local times.
    void initTestCase()
    {
        // A fixed zone with summer time, so "local" differs from UTC (POSIX form: no tzdata needed).
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // qputenv only changes the environment; tzset makes the C library read TZ again. Without
        // it, local times could still use the zone the process started with.
        tzset();
    }

    // Fixes the value a report gets for each absent key. Later tests lean on this: a row with an
    // unreadable integer or rating expects the same 0 or 3.0 as here.
    void emptyObjectGivesDefaults()
    {
        // An absent timestamp becomes the current time, and it is compared with clock->now()
        // below, so the reader and the test have to take the time from the same test clock.
        test::ScopedTestClock clock;
        const ScoutingReport r = ScoutingReport::fromJson(QJsonObject());
        QCOMPARE(r.id, QString());
        QCOMPARE(r.teamId, QString());
        QCOMPARE(r.teamNumber, QString());
        QCOMPARE(r.matchNumber, QString());
        // The three optional texts are unset when missing, while id, teamId, notes and the other
        // plain texts become empty. The writer keeps the two apart as null and "".
        QVERIFY(!r.eventCode);
        QVERIFY(!r.scoutId);
        QVERIFY(!r.scoutName);
        QCOMPARE(r.timestamp, clock->now());
        QVERIFY(!r.timestamp.isUtc());
        QCOMPARE(r.autoFuelScored, 0);
        QCOMPARE(r.teleopFuelScored, 0);
        QCOMPARE(r.autoTowerLevel, 0);
        QCOMPARE(r.teleopTowerLevel, 0);
        QVERIFY(!r.autoSuccessful);
        QVERIFY(!r.disabled);
        // A missing rating is 3.0, not 0. The reader falls back to the same value for a rating it
        // cannot read.
        QCOMPARE(r.defenseRating, 3.0);
        QCOMPARE(r.driverSkillRating, 3.0);
        QCOMPARE(r.supportRating, 3.0);
        QCOMPARE(r.agilityRating, 3.0);
        QCOMPARE(r.humanPlayerRating, 3.0);
        QVERIFY(r.brokenParts.isEmpty());
        QCOMPARE(r.notes, QString());
        QCOMPARE(r.schemaVersion, QStringLiteral("1.0"));
        QCOMPARE(r.alliance, QString());
        // A read report without a version counts as version 0, unlike a newly made one, which
        // starts at 6. That is how reports stored before the key existed are found to be outdated.
        QCOMPARE(r.reportVersion, 0);
        QVERIFY(r.isOutdated());
    }

    void nullsAreMissing()
    {
        // Both reports compared below fill in the current time. Read from a running clock, their
        // timestamps could differ by microseconds and the comparison would fail.
        test::ScopedTestClock clock;
        const QJsonObject json = object(R"({"id":null,"teamId":null,"teamNumber":null,"matchNumber":null,
            "eventCode":null,"scoutId":null,"scoutName":null,"timestamp":null,"autoFuelScored":null,
            "autoSuccessful":null,"defenseRating":null,"brokenParts":null,"notes":null,
            "schemaVersion":null,"alliance":null,"report_version":null})");
        QCOMPARE(ScoutingReport::fromJson(json), ScoutingReport::fromJson(QJsonObject()));
        QCOMPARE(ScoutingReport::fromJson(json).timestamp, clock->now());
    }

    // One key at a time: what the reader makes of it, seen through the written form.
    void readsEachKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expected"); // the JSON value that toJson writes for key

        // Texts.
        QTest::newRow("id text") << QByteArray(R"({"id":"abc"})") << "id" << QByteArray(R"("abc")");
        // Plain texts are not trimmed, in contrast to numbers given as text, where surrounding
        // spaces are dropped.
        QTest::newRow("teamNumber text") << QByteArray(R"({"teamNumber":" 254 "})") << "teamNumber"
                                         << QByteArray(R"(" 254 ")");
        QTest::newRow("notes missing") << QByteArray("{}") << "notes" << QByteArray(R"("")");
        // "matchNumber": any value in its text form.
        QTest::newRow("matchNumber number")
            << QByteArray(R"({"matchNumber":7})") << "matchNumber" << QByteArray(R"("7")");
        // A whole number must come out without a fraction: 12 gives "12", not "12.0".
        QTest::newRow("matchNumber 12") << QByteArray(R"({"matchNumber":12})") << "matchNumber"
                                        << QByteArray(R"("12")");
        QTest::newRow("matchNumber real")
            << QByteArray(R"({"matchNumber":4.5})") << "matchNumber" << QByteArray(R"("4.5")");
        QTest::newRow("matchNumber bool")
            << QByteArray(R"({"matchNumber":true})") << "matchNumber" << QByteArray(R"("true")");
        QTest::newRow("matchNumber text")
            << QByteArray(R"({"matchNumber":"Q12"})") << "matchNumber" << QByteArray(R"("Q12")");
        // Optional texts.
        QTest::newRow("eventCode missing") << QByteArray("{}") << "eventCode" << QByteArray("null");
        QTest::newRow("eventCode text") << QByteArray(R"({"eventCode":"2026casj"})") << "eventCode"
                                        << QByteArray(R"("2026casj")");
        // Present but empty is not the same as absent: this stays "", where the missing key above
        // is written as null.
        QTest::newRow("eventCode empty") << QByteArray(R"({"eventCode":""})") << "eventCode" << QByteArray(R"("")");
        QTest::newRow("scoutName text") << QByteArray(R"({"scoutName":"Ann"})") << "scoutName"
                                        << QByteArray(R"("Ann")");
        // Integer rule.
        QTest::newRow("int integer") << QByteArray(R"({"autoFuelScored":12})") << "autoFuelScored" << QByteArray("12");
        // A number given as text is accepted for integer keys, so "12" and 12 read alike.
        QTest::newRow("int text") << QByteArray(R"({"autoFuelScored":"12"})") << "autoFuelScored" << QByteArray("12");
        // The fraction is cut, not rounded: 4.9 gives 4, and in the next row -4.9 gives -4, where
        // rounding down would give -5.
        QTest::newRow("int real truncates")
            << QByteArray(R"({"autoFuelScored":4.9})") << "autoFuelScored" << QByteArray("4");
        QTest::newRow("int negative real truncates toward zero")
            << QByteArray(R"({"teleopFuelScored":-4.9})") << "teleopFuelScored" << QByteArray("-4");
        QTest::newRow("int word") << QByteArray(R"({"autoFuelScored":"many"})") << "autoFuelScored" << QByteArray("0");
        QTest::newRow("int text with spaces and sign")
            << QByteArray(R"({"teleopFuelScored":" +15 "})") << "teleopFuelScored" << QByteArray("15");
        // The 0x prefix is understood, so "0x10" is 1 * 16 + 0 = 16.
        QTest::newRow("int hex text") << QByteArray(R"({"teleopFuelScored":"0x10"})") << "teleopFuelScored"
                                      << QByteArray("16");
        // Text has to be a whole number to count. "4.5" is not cut to 4 as the JSON number would
        // be; it falls back to 0.
        QTest::newRow("int real text") << QByteArray(R"({"teleopFuelScored":"4.5"})") << "teleopFuelScored"
                                       << QByteArray("0");
        // true is not taken as 1. Booleans, lists and objects under an integer key give 0 and do
        // not raise an error.
        QTest::newRow("int bool") << QByteArray(R"({"autoTowerLevel":true})") << "autoTowerLevel" << QByteArray("0");
        QTest::newRow("int list") << QByteArray(R"({"autoTowerLevel":[1]})") << "autoTowerLevel" << QByteArray("0");
        QTest::newRow("int object") << QByteArray(R"({"teleopTowerLevel":{"v":2}})") << "teleopTowerLevel"
                                    << QByteArray("0");
        // The value has no 64-bit integer form, and converting such a double directly is undefined
        // in C++, so the range has to be tested first. The result is 0, not the largest integer.
        QTest::newRow("int beyond 64 bits (R7)")
            << QByteArray(R"({"teleopTowerLevel":1e300})") << "teleopTowerLevel" << QByteArray("0");
        QTest::newRow("int text beyond 64 bits (R7)")
            << QByteArray(R"({"autoFuelScored":"99999999999999999999"})") << "autoFuelScored" << QByteArray("0");
        // 5000000000 is above 2147483647, the largest 32-bit signed value, so this row fails if a
        // 32-bit type gets into the path.
        QTest::newRow("int large") << QByteArray(R"({"autoFuelScored":5000000000})") << "autoFuelScored"
                                   << QByteArray("5000000000");
        QTest::newRow("report_version text")
            << QByteArray(R"({"report_version":"6"})") << "report_version" << QByteArray("6");
        QTest::newRow("report_version missing") << QByteArray("{}") << "report_version" << QByteArray("0");
        // Booleans: only the boolean true is true.
        QTest::newRow("bool true") << QByteArray(R"({"autoSuccessful":true})") << "autoSuccessful"
                                   << QByteArray("true");
        QTest::newRow("bool text true") << QByteArray(R"({"autoSuccessful":"true"})") << "autoSuccessful"
                                        << QByteArray("false");
        QTest::newRow("bool one") << QByteArray(R"({"disabled":1})") << "disabled" << QByteArray("false");
        QTest::newRow("bool object") << QByteArray(R"({"disabled":{}})") << "disabled" << QByteArray("false");
        QTest::newRow("bool false") << QByteArray(R"({"disabled":false})") << "disabled" << QByteArray("false");
        // Real rule.
        QTest::newRow("real real") << QByteArray(R"({"defenseRating":4.5})") << "defenseRating" << QByteArray("4.5");
        QTest::newRow("real integer") << QByteArray(R"({"defenseRating":4})") << "defenseRating" << QByteArray("4.0");
        QTest::newRow("real text") << QByteArray(R"({"driverSkillRating":"4.5"})") << "driverSkillRating"
                                   << QByteArray("4.5");
        QTest::newRow("real text exponent")
            << QByteArray(R"({"supportRating":" 2.5e0 "})") << "supportRating" << QByteArray("2.5");
        // A rating of the wrong kind falls back to 3.0, as a missing one does, and does not raise
        // an error.
        QTest::newRow("real bool") << QByteArray(R"({"defenseRating":true})") << "defenseRating" << QByteArray("3.0");
        QTest::newRow("real word") << QByteArray(R"({"agilityRating":"good"})") << "agilityRating" << QByteArray("3.0");
        // Common number parsers accept "nan" and "inf", but JSON has no number for them, so a
        // report holding one could not be written back. The reader treats them as unreadable and
        // gives 3.0.
        QTest::newRow("real nan text (R7)")
            << QByteArray(R"({"agilityRating":"nan"})") << "agilityRating" << QByteArray("3.0");
        QTest::newRow("real inf text (R7)")
            << QByteArray(R"({"humanPlayerRating":"inf"})") << "humanPlayerRating" << QByteArray("3.0");
        QTest::newRow("real infinity text (R7)")
            << QByteArray(R"({"humanPlayerRating":"-Infinity"})") << "humanPlayerRating" << QByteArray("3.0");
        QTest::newRow("real list") << QByteArray(R"({"humanPlayerRating":[4]})") << "humanPlayerRating"
                                   << QByteArray("3.0");
        // Zero is a value, not a missing one, so it must not be replaced by the default 3.0.
        QTest::newRow("real zero") << QByteArray(R"({"humanPlayerRating":0})") << "humanPlayerRating"
                                   << QByteArray("0.0");
        // Broken parts.
        QTest::newRow("brokenParts list")
            << QByteArray(R"({"brokenParts":["Intake","Arm"]})") << "brokenParts" << QByteArray(R"(["Intake","Arm"])");
        QTest::newRow("brokenParts empty") << QByteArray(R"({"brokenParts":[]})") << "brokenParts" << QByteArray("[]");
        // Texts in any form.
        QTest::newRow("schemaVersion number")
            << QByteArray(R"({"schemaVersion":2})") << "schemaVersion" << QByteArray(R"("2")");
        QTest::newRow("schemaVersion real")
            << QByteArray(R"({"schemaVersion":1.5})") << "schemaVersion" << QByteArray(R"("1.5")");
        QTest::newRow("schemaVersion other text")
            << QByteArray(R"({"schemaVersion":"0.9"})") << "schemaVersion" << QByteArray(R"("0.9")");
        // The text is neither checked against known names nor changed in case.
        QTest::newRow("alliance text kept as is")
            << QByteArray(R"({"alliance":"RED"})") << "alliance" << QByteArray(R"("RED")");
        QTest::newRow("alliance number") << QByteArray(R"({"alliance":1})") << "alliance" << QByteArray(R"("1")");
        // Time text: local without Z or offset, UTC with one.
        QTest::newRow("timestamp local") << QByteArray(R"({"timestamp":"2026-03-14T09:05:30.250"})") << "timestamp"
                                         << QByteArray(R"("2026-03-14T09:05:30.250")");
        // Six fraction digits are written when the time is not in whole milliseconds, and three
        // otherwise, as in the row above.
        QTest::newRow("timestamp micros") << QByteArray(R"({"timestamp":"2026-03-14T09:05:30.250123"})") << "timestamp"
                                          << QByteArray(R"("2026-03-14T09:05:30.250123")");
        QTest::newRow("timestamp UTC") << QByteArray(R"({"timestamp":"2026-03-14T09:05:30.250Z"})") << "timestamp"
                                       << QByteArray(R"("2026-03-14T09:05:30.250Z")");
        // The offset is applied and then dropped: 10:05:30 at +01:00 is 09:05:30 UTC, and it is
        // written with Z and a full .000 fraction.
        QTest::newRow("timestamp offset is UTC") << QByteArray(R"({"timestamp":"2026-03-14T10:05:30+01:00"})")
                                                 << "timestamp" << QByteArray(R"("2026-03-14T09:05:30.000Z")");
        // A date without a time means midnight in local time, so no Z is written.
        QTest::newRow("timestamp date alone")
            << QByteArray(R"({"timestamp":"2026-03-14"})") << "timestamp" << QByteArray(R"("2026-03-14T00:00:00.000")");
        // The compact form without separators and a lower-case z are both read, and the time is
        // written back in the extended form.
        QTest::newRow("timestamp basic form") << QByteArray(R"({"timestamp":"20260314T090530z"})") << "timestamp"
                                              << QByteArray(R"("2026-03-14T09:05:30.000Z")");
    }
    // Reading and then writing exposes both directions at once: a wrong value may come from
    // fromJson or from toJson.
    void readsEachKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QByteArray, expected);
        test::ScopedTestClock clock;
        const QJsonObject written = ScoutingReport::fromJson(object(json)).toJson();
        // The expected text is often a bare value such as 16 or "7", while object() yields a JSON
        // object. It is therefore wrapped as {"v":16} and the value taken out again, so values are
        // compared and not their spelling.
        const QJsonValue want = object("{\"v\":" + expected + "}").value(QStringLiteral("v"));
        QCOMPARE(written.value(key), want);
    }

    // A text that is no time is forgiven and replaced by the current local time. A timestamp of
    // another kind, such as a number, is an error instead; wrongKindsFail covers that.
    void timestampThatIsNoTimeGivesNow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("missing") << QByteArray("{}");
        QTest::newRow("null") << QByteArray(R"({"timestamp":null})");
        QTest::newRow("word") << QByteArray(R"({"timestamp":"yesterday"})");
        QTest::newRow("empty") << QByteArray(R"({"timestamp":""})");
        // Month 13 is not carried over into January of the next year; the whole text counts as
        // unreadable.
        QTest::newRow("bad month") << QByteArray(R"({"timestamp":"2026-13-01T00:00:00"})");
    }
    void timestampThatIsNoTimeGivesNow()
    {
        QFETCH(QByteArray, json);
        test::ScopedTestClock clock;
        // The 123456 microseconds make sure the replacement time is not cut to milliseconds or
        // seconds.
        clock->set(localTime(2026, 7, 4, 12, 0, 0, 123456));
        const ScoutingReport r = ScoutingReport::fromJson(object(json));
        QCOMPARE(r.timestamp.microsSinceEpoch(), clock->now().microsSinceEpoch());
        QVERIFY(!r.timestamp.isUtc());
    }

    // Plain and optional texts, the timestamp and brokenParts must have the right JSON kind, or
    // reading throws. Integers, booleans and ratings fall back to a default instead, and
    // matchNumber, schemaVersion and alliance take a number in its text form.
    void wrongKindsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id number") << QByteArray(R"({"id":5})");
        QTest::newRow("id bool") << QByteArray(R"({"id":true})");
        QTest::newRow("teamId list") << QByteArray(R"({"teamId":["a"]})");
        // matchNumber accepts a number but teamNumber does not, although both are held as text.
        QTest::newRow("teamNumber number") << QByteArray(R"({"teamNumber":254})");
        QTest::newRow("eventCode number") << QByteArray(R"({"eventCode":2026})");
        QTest::newRow("scoutId object") << QByteArray(R"({"scoutId":{}})");
        QTest::newRow("scoutName bool") << QByteArray(R"({"scoutName":false})");
        // A number is not read as a time since 1970, nor replaced by the current time as an
        // unreadable text would be.
        QTest::newRow("timestamp number") << QByteArray(R"({"timestamp":1773479130250})");
        QTest::newRow("timestamp object") << QByteArray(R"({"timestamp":{}})");
        QTest::newRow("brokenParts text") << QByteArray(R"({"brokenParts":"Intake"})");
        QTest::newRow("brokenParts object") << QByteArray(R"({"brokenParts":{}})");
        QTest::newRow("brokenParts holding a number") << QByteArray(R"({"brokenParts":["Intake",3]})");
        // null counts as missing when it stands for a whole key, but not inside the list, where
        // each entry has to be a text. One bad entry refuses the whole report.
        QTest::newRow("brokenParts holding null") << QByteArray(R"({"brokenParts":[null]})");
        QTest::newRow("notes number") << QByteArray(R"({"notes":12})");
    }
    void wrongKindsFail()
    {
        QFETCH(QByteArray, json);
        // Passes only if a JsonReadError is thrown; no exception, or one of an unrelated type,
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ScoutingReport::fromJson(object(json)));
    }

    // Unknown keys cause no error, but they are not kept either: reading a report and writing it
    // back drops them.
    void unknownKeysAreIgnored()
    {
        test::ScopedTestClock clock;
        const QJsonObject json = object(R"({"id":"r1","team_code":"ABC123","score":99,"extra":{"x":1}})");
        const ScoutingReport r = ScoutingReport::fromJson(json);
        QCOMPARE(r.id, QStringLiteral("r1"));
        QVERIFY(!r.toJson().contains(QStringLiteral("team_code")));
        QVERIFY(!r.toJson().contains(QStringLiteral("score")));
    }

    void writesAllKeys()
    {
        ScoutingReport r = sampleReport();
        // With two optionals unset, the checks below show that an absent text is still written, as
        // null, so the set of keys does not depend on the content.
        r.eventCode.reset();
        r.scoutName.reset();
        const QJsonObject json = r.toJson();
        const QStringList keys = {"id",
                                  "teamId",
                                  "teamNumber",
                                  "matchNumber",
                                  "eventCode",
                                  "scoutId",
                                  "scoutName",
                                  "timestamp",
                                  "autoFuelScored",
                                  "teleopFuelScored",
                                  "autoTowerLevel",
                                  "teleopTowerLevel",
                                  "autoSuccessful",
                                  "disabled",
                                  "defenseRating",
                                  "driverSkillRating",
                                  "supportRating",
                                  "agilityRating",
                                  "humanPlayerRating",
                                  "brokenParts",
                                  "notes",
                                  "schemaVersion",
                                  "alliance",
                                  "report_version"};
        QCOMPARE(json.size(), 24);
        const QStringList written = json.keys();
        // QJsonObject returns its keys sorted, which is not the order of the list above, so the
        // two are compared as sets.
        QCOMPARE(QSet<QString>(written.begin(), written.end()), QSet<QString>(keys.begin(), keys.end()));
        QVERIFY(json.value(QStringLiteral("eventCode")).isNull());
        QVERIFY(json.value(QStringLiteral("scoutName")).isNull());
        QCOMPARE(json.value(QStringLiteral("scoutId")).toString(), QStringLiteral("user-7"));
        QCOMPARE(json.value(QStringLiteral("timestamp")).toString(), QStringLiteral("2026-03-14T09:05:30.250"));
        QCOMPARE(json.value(QStringLiteral("defenseRating")).toDouble(), 4.5);
        QCOMPARE(json.value(QStringLiteral("report_version")).toInteger(), 6);
        QCOMPARE(json.value(QStringLiteral("brokenParts")).toArray().size(), 2);
    }

    void roundTrips_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");
        // Worked out in the zone set by initTestCase. The January time lies outside summer time
        // and the July time inside it, so both local offsets go through the round trip.
        const qint64 winter = localTime(2026, 1, 20, 18, 45, 1, 0).microsSinceEpoch();
        const qint64 summer = localTime(2026, 7, 4, 9, 5, 30, 250000).microsSinceEpoch();
        QTest::newRow("local, milliseconds") << summer << false;
        // 250000 + 321 microseconds is .250321, which needs the six-digit form.
        QTest::newRow("local, microseconds") << summer + 321 << false;
        QTest::newRow("local winter, whole seconds") << winter << false;
        // The same instant as the first row, but marked as UTC, so the text differs and the mark
        // has to come back.
        QTest::newRow("UTC, milliseconds") << summer << true;
        QTest::newRow("UTC, microseconds") << summer + 7 << true;
        // 400 days before 1970 plus 999 microseconds. For a negative count the seconds must be
        // rounded down, giving -34560000 s and a fraction of .000999. Plain division rounds toward
        // zero to -34559999 s and leaves a negative fraction.
        QTest::newRow("before 1970, local") << qint64(-86400LL * 1000000 * 400 + 999) << false;
    }
    void roundTrips()
    {
        QFETCH(qint64, micros);
        QFETCH(bool, utc);
        ScoutingReport r = sampleReport();
        r.timestamp = DateTime::fromMicros(micros, utc);
        const ScoutingReport back = ScoutingReport::fromJson(throughText(r.toJson()));
        QCOMPARE(back, r);
        QCOMPARE(back.timestamp.microsSinceEpoch(), micros);
        // A UTC and a local time can name the same instant, so the mark is compared as well as the
        // microseconds.
        QCOMPARE(back.timestamp.isUtc(), utc);

        // Absent optional texts stay absent, empty ones stay empty.
        r.eventCode.reset();
        // The optional now holds an empty text, which is not the same as reset(): it is written as
        // "" and must come back set.
        r.scoutId = QString();
        r.scoutName.reset();
        r.brokenParts.clear();
        // An old version survives the round trip, so reading alone does not upgrade a report.
        r.reportVersion = 3;
        const ScoutingReport back2 = ScoutingReport::fromJson(throughText(r.toJson()));
        QCOMPARE(back2, r);
        QVERIFY(!back2.eventCode);
        // The first half guards the second, since an unset optional must not be dereferenced.
        QVERIFY(back2.scoutId && back2.scoutId->isEmpty());
    }

    void listsRoundTripAndFailWhole()
    {
        QList<ScoutingReport> reports{sampleReport(), sampleReport()};
        reports[1].id = QStringLiteral("second");
        // The count ends in 001, so it is not in whole milliseconds. With the UTC mark, this list
        // holds a local and a UTC time written in different lengths.
        reports[1].timestamp = DateTime::fromMicros(1773479130250001LL, true);
        const QJsonArray array = ScoutingReport::listToJson(reports);
        QCOMPARE(ScoutingReport::listFromJson(array), reports);
        QVERIFY(ScoutingReport::listFromJson(QJsonArray()).isEmpty());

        // One bad element makes the whole list throw, even with good reports before it; callers do
        // not get a partial list. The first case is an element that is no object, the second an
        // object whose id has the wrong kind.
        QJsonArray withNumber = array;
        withNumber.append(5);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ScoutingReport::listFromJson(withNumber));
        QJsonArray withBadReport = array;
        withBadReport.append(object(R"({"id":7})"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ScoutingReport::listFromJson(withBadReport));
    }

    // An upgrade may change the version number and nothing else. The unset eventCode, the
    // schemaVersion other than the default and the microseconds are there to catch fields being
    // refilled with defaults.
    void upgradeSetsVersionSix()
    {
        ScoutingReport old = sampleReport();
        old.reportVersion = 3;
        old.eventCode.reset();
        old.schemaVersion = QStringLiteral("0.9");
        old.timestamp = localTime(2026, 3, 14, 9, 5, 30, 250123);
        QVERIFY(old.isOutdated());
        const ScoutingReport up = old.upgraded();
        QCOMPARE(up.reportVersion, 6);
        QVERIFY(!up.isOutdated());
        // The expected report is the old one with the version alone replaced, so a change to
        // another compared field fails here without being listed.
        ScoutingReport expected = old;
        expected.reportVersion = 6;
        QCOMPARE(up, expected);
        QVERIFY(!up.eventCode);
        QCOMPARE(up.schemaVersion, QStringLiteral("0.9"));
        QCOMPARE(up.timestamp.isUtc(), false);

        const ScoutingReport current = sampleReport();
        // Upgrading a current report changes nothing, so callers need not test isOutdated first.
        QCOMPARE(current.upgraded(), current);

        // A report read without "report_version" is version 0 and outdated.
        test::ScopedTestClock clock;
        const ScoutingReport legacy = ScoutingReport::fromJson(object(R"({"id":"x","teamNumber":"1"})"));
        QCOMPARE(legacy.reportVersion, 0);
        QVERIFY(legacy.isOutdated());
        QCOMPARE(legacy.upgraded().reportVersion, 6);
        QCOMPARE(legacy.upgraded().id, QStringLiteral("x"));
    }

    // A report built in code starts at the current version, whereas one read from an empty object
    // gets version 0.
    void newReportDefaults()
    {
        const ScoutingReport r;
        QCOMPARE(r.reportVersion, kCurrentReportVersion);
        // The literal is checked beside the constant, so raising kCurrentReportVersion fails here
        // until the tests that spell out 6 are looked at too.
        QCOMPARE(r.reportVersion, 6);
        QCOMPARE(r.schemaVersion, QStringLiteral("1.0"));
        QCOMPARE(r.defenseRating, 3.0);
        QVERIFY(!r.isOutdated());
    }

    // Whole lists read and write report times through a faster path that remembers each hour's
    // local-time offset; it must give exactly what DateTime gives, across summer-time changes,
    // in zones whose change is not a whole hour, and for texts that are not the written form.
    void listTimeCodecMatchesDateTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("central Europe") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3");
        // Standard time is 10:30 ahead of UTC and summer time 11:00. Summer time starts at 02:00
        // local on the first Sunday in October, which is 15:30 UTC, so the offset changes in the
        // middle of a UTC hour and one remembered offset cannot serve that whole hour.
        QTest::newRow("half-hour change (Lord Howe)") << QByteArray("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
        QTest::newRow("New York") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
        QTest::newRow("UTC") << QByteArray("UTC0");
    }
    void listTimeCodecMatchesDateTime()
    {
        QFETCH(QByteArray, zone);
        // Kept so that the zone chosen by initTestCase can be put back for the tests that follow.
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // A failing QCOMPARE or QVERIFY returns from the test at once, so code at the end could be
        // skipped. The guard runs on every way out and again needs tzset for the change to take
        // hold.
        const auto restore = qScopeGuard([previous] {
            qputenv("TZ", previous);
            tzset();
        });

        // Made after the zone is set, because remembered offsets belong to one zone. A single
        // codec serves the whole row, so later times meet offsets remembered from earlier ones.
        detail::ReportTimeCodec codec;
        // Around every 2026 change of the four zones, every 7 minutes and some microseconds.
        const qint64 day = 86400LL * 1000000;
        // Each window begins at noon UTC and lasts two days. Lord Howe's Sunday changes fall on
        // the Saturday in UTC: 02:00 local on 4 October is 15:30 on 3 October, hence the start on
        // the 3rd.
        const qint64 starts[] = {DateTime::fromFields(2026, 3, 7, 12, 0, 0, 0, true)->microsSinceEpoch(),
                                 DateTime::fromFields(2026, 3, 28, 12, 0, 0, 0, true)->microsSinceEpoch(),
                                 DateTime::fromFields(2026, 4, 3, 12, 0, 0, 0, true)->microsSinceEpoch(),
                                 DateTime::fromFields(2026, 10, 3, 12, 0, 0, 0, true)->microsSinceEpoch(),
                                 DateTime::fromFields(2026, 10, 24, 12, 0, 0, 0, true)->microsSinceEpoch(),
                                 DateTime::fromFields(2026, 10, 31, 12, 0, 0, 0, true)->microsSinceEpoch()};
        int checked = 0;
        for (const qint64 start : starts) {
            // The extra 1013 microseconds change the fraction at every step, so the first time in
            // a window is in whole milliseconds and the later ones use the six-digit form.
            for (qint64 t = start; t < start + 2 * day; t += 7 * 60 * 1000000LL + 1013) {
                for (const bool utc : {false, true}) {
                    const DateTime time = DateTime::fromMicros(t, utc);
                    const QString expected = time.toIsoString();
                    QCOMPARE(codec.format(time), expected);
                    const auto fast = codec.parse(expected);
                    // The yardstick is DateTime::parse, not t. When clocks go back, one local text
                    // stands for two instants: 02:30 on 25 October 2026 occurs twice in central
                    // Europe. Parsing can return just one of them, so t need not come back.
                    const auto slow = DateTime::parse(expected);
                    QVERIFY(fast && slow);
                    QCOMPARE(fast->microsSinceEpoch(), slow->microsSinceEpoch());
                    QCOMPARE(fast->isUtc(), slow->isUtc());
                    ++checked;
                }
            }
        }
        // Catches a loop that checks little or nothing. A window of 172800 s at steps of just over
        // 420 s gives 412 times; 6 windows and 2 marks make 4944 checks.
        QVERIFY(checked > 2000);

        // Local wall times that a change skips or repeats, and texts of other forms.
        const QStringList texts = {
            "2026-03-29T02:30:00.000",
            "2026-03-29T01:59:59.999999",
            "2026-03-29T03:00:00.000",
            "2026-10-25T02:30:00.000",
            "2026-10-25T01:59:59.999",
            "2026-10-25T03:00:00.000",
            "2026-03-08T02:15:00.000",
            "2026-11-01T01:30:00.000",
            "2026-04-05T01:45:00.000",
            "2026-04-05T02:15:00.000",
            "2026-10-04T02:10:00.000",
            "2026-10-04T02:40:00.000",
            "2026-03-14T09:05:30.250Z",
            "2026-03-14 09:05",
            "2026-03-14T24:00:00.000",
            "2026-02-29T10:00:00.000",
            "2026-03-14T09:05:30.25",
            "2026-03-14T09:05:30.250+01:00",
            "+002026-03-14T09:05:30.250",
            "20260314T090530",
            "not a time",
            "2026-13-14T09:05:30.250",
            "2026-03-14T09:60:30.250",
            "2026-03-14T09:05:30.250z",
            "0000-06-01T12:00:00.000",
            "0000-06-01T12:00:00.000Z",
            "0001-01-01T00:00:00.000",
            "9999-12-31T23:59:59.999999Z",
            "1969-12-31T23:59:59.999999",
            "1900-02-29T00:00:00.000",
        };
        // All the texts run in every zone. 02:30 on 29 March is skipped in central Europe but
        // ordinary in UTC, and 02:10 on 4 October is skipped on Lord Howe, where clocks jump from
        // 02:00 to 02:30. No result is written down here; the two parsers just have to agree.
        for (const QString &text : texts) {
            const auto fast = codec.parse(text);
            const auto slow = DateTime::parse(text);
            // Both must accept a text or both refuse it. Only after that may the results be
            // dereferenced.
            QCOMPARE(bool(fast), bool(slow));
            if (fast) {
                QCOMPARE(fast->microsSinceEpoch(), slow->microsSinceEpoch());
                QCOMPARE(fast->isUtc(), slow->isUtc());
            }
        }
        // Years the fast writer leaves to DateTime.
        for (const qint64 micros : {-62167219200000000LL - 1, -62167219200000000LL, -62135596800000000LL + 7,
                                    253402300800000000LL - 1, 253402300800000000LL + 5}) {
            QCOMPARE(codec.format(DateTime::fromMicros(micros, true)),
                     DateTime::fromMicros(micros, true).toIsoString());
            // The same instants as local times, where the zone's offset can move the written date
            // into a neighbouring year.
            QCOMPARE(codec.format(DateTime::fromMicros(micros, false)),
                     DateTime::fromMicros(micros, false).toIsoString());
        }
    }

    // The list functions handle times by a path of their own, so they are held against toJson and
    // fromJson element by element, and finally against the original reports.
    void listReaderEqualsSingleReader()
    {
        test::ScopedTestClock clock;
        QList<ScoutingReport> reports;
        for (int i = 0; i < 50; ++i) {
            ScoutingReport r = sampleReport();
            r.id = QString::number(i);
            // Times 17 minutes apart put three or four reports into one hour, and the last lies 49
            // * 17 = 833 minutes after the first. Adding i microseconds varies the fraction, and
            // every third report is UTC, so both kinds alternate within a list.
            r.timestamp = DateTime::fromMicros(
                localTime(2026, 10, 25, 5, 0, 0, 0).microsSinceEpoch() + i * 17LL * 60 * 1000000 + i, i % 3 == 0);
            reports.append(r);
        }
        const QJsonArray array = ScoutingReport::listToJson(reports);
        for (qsizetype i = 0; i < reports.size(); ++i)
            QCOMPARE(array.at(i).toObject(), reports.at(i).toJson());
        const QList<ScoutingReport> read = ScoutingReport::listFromJson(array);
        for (qsizetype i = 0; i < reports.size(); ++i) {
            QCOMPARE(read.at(i), ScoutingReport::fromJson(array.at(i).toObject()));
            QCOMPARE(read.at(i).timestamp.isUtc(), reports.at(i).timestamp.isUtc());
        }
        QCOMPARE(read, reports);
    }

    // A stored element is read straight from its text when the flat reader takes it, and parsed as
    // a document otherwise; either way it reads exactly as the document reader reads it, and an
    // element that reader refuses (bad JSON, a wrong kind) is refused.
    void storedElementReadsAsTheDocumentReaderReadsIt_data()
    {
        // The second column says whether the flat reader takes the text, not whether the report is
        // valid. A row may be true and still be refused for a wrong kind, or false and still be
        // read through the document.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("straight"); // taken by the flat reader

        ScoutingReport whole = sampleReport(); // ratings in whole steps, as the form gives them
        whole.defenseRating = 4;
        whole.supportRating = 2;
        whole.humanPlayerRating = 3;
        const QJsonDocument written(whole.toJson());
        QTest::newRow("a written report") << written.toJson(QJsonDocument::Compact) << true;
        QTest::newRow("indented") << written.toJson(QJsonDocument::Indented) << true;
        QTest::newRow("half ratings") << QJsonDocument(sampleReport().toJson()).toJson(QJsonDocument::Compact) << true;
        QTest::newRow("fractions") << QByteArray(R"({"defenseRating":-0.5,"supportRating":3.0,"autoFuelScored":2.75,"teleopFuelScored":-0.0,"matchNumber":0.1})")
                                   << true;
        QTest::newRow("empty object") << QByteArray(" { } ") << true;
        QTest::newRow("nulls") << QByteArray(R"({"id":null,"eventCode":null,"timestamp":null,"brokenParts":null})")
                               << true;
        // JSON text can repeat a key. QJsonDocument keeps the last value, so the flat path must
        // let a later value replace an earlier one.
        QTest::newRow("repeated key: the last counts") << QByteArray(R"({"id":"a","id":"b"})") << true;
        QTest::newRow("escapes") << QByteArray("{\"notes\":\"a\\\"b\\\\c\\/d\\ne\\tf\\rg\\bh\\fi\"}") << true;
        // Characters of two, three and four UTF-8 bytes. The four-byte one becomes two QChar units
        // in a QString.
        QTest::newRow("UTF-8 text") << QByteArray("{\"scoutName\":\"Zo\xc3\xab \xe2\x80\x93 \xf0\x9f\xa4\x96\"}") << true;
        QTest::newRow("numbers as counts") << QByteArray(R"({"autoFuelScored":-0,"teleopFuelScored":-12,"report_version":6})")
                                           << true;
        // A double keeps any decimal number of up to 15 significant digits, so such a value reads
        // the same by both paths. Integers from 2^53, which has 16 digits, no longer all fit, and
        // the next digit count is declined below.
        QTest::newRow("15 digits") << QByteArray(R"({"autoFuelScored":999999999999999,"defenseRating":1.23456789012345})") << true;
        QTest::newRow("matchNumber as number") << QByteArray(R"({"matchNumber":12})") << true;
        QTest::newRow("ratings as texts") << QByteArray(R"({"defenseRating":" 4.5 ","autoFuelScored":"7"})") << true;
        QTest::newRow("unknown keys") << QByteArray(R"({"team_code":"X","k\u00e9y":1,"n":null})") << false;
        QTest::newRow("list of texts") << QByteArray(R"({"brokenParts":[ "Intake" , "Bumper" ],"x":[]})") << true;
        // The JSON is well formed, so the flat reader takes it; the report rules then refuse the
        // number. The refusal must match the one from fromJson.
        QTest::newRow("wrong kind: id number") << QByteArray(R"({"id":5})") << true;
        QTest::newRow("wrong kind: brokenParts text") << QByteArray(R"({"brokenParts":"Intake"})") << true;
        QTest::newRow("wrong kind: timestamp number") << QByteArray(R"({"timestamp":1773479130250})") << true;

        // Declined: parsed as a document instead.
        QTest::newRow("16 digits") << QByteArray(R"({"autoFuelScored":1234567890123456})") << false;
        QTest::newRow("16 digits with a fraction") << QByteArray(R"({"defenseRating":1.234567890123456})") << false;
        // Valid JSON, 4.5e1 being 45, but exponents are left to the document parser.
        QTest::newRow("exponent after a fraction") << QByteArray(R"({"defenseRating":4.5e1})") << false;
        QTest::newRow("exponent") << QByteArray(R"({"autoFuelScored":1e2})") << false;
        QTest::newRow("19 digits") << QByteArray(R"({"autoFuelScored":9223372036854775807})") << false;
        QTest::newRow("a point without digits") << QByteArray(R"({"defenseRating":4.})") << false;
        QTest::newRow("too large for a whole number") << QByteArray(R"({"autoFuelScored":92233720368547758070})") << false;
        QTest::newRow("u escape") << QByteArray(R"({"notes":"caf\u00e9 \ud83e\udd16"})") << false;
        QTest::newRow("nested object") << QByteArray(R"({"id":"a","extra":{"x":1}})") << false;
        QTest::newRow("list holding a number") << QByteArray(R"({"brokenParts":["Intake",3]})") << false;
        // The z also ends the C++ escape: a hex digit after \x01 would be read as part of it.
        QTest::newRow("control character") << QByteArray("{\"notes\":\"a\x01z\"}") << false;
        QTest::newRow("key with an escape") << QByteArray(R"({"i\u0064":"a"})") << false;

        // Refused by both.
        QTest::newRow("not UTF-8") << QByteArray("{\"notes\":\"a\xff\"}") << false;
        // C0 AF spells the slash in two bytes although one is enough, which UTF-8 forbids. The
        // next row encodes half of a surrogate pair, which is forbidden as well.
        QTest::newRow("overlong UTF-8") << QByteArray("{\"notes\":\"\xc0\xaf\"}") << false;
        QTest::newRow("UTF-8 surrogate") << QByteArray("{\"notes\":\"\xed\xa0\x80\"}") << false;
        // E2 announces a three-byte character, but the closing quote comes where the third byte
        // should be.
        QTest::newRow("cut UTF-8") << QByteArray("{\"notes\":\"\xe2\x80\"}") << false;
        // A complete object at the front is not enough; nothing but white space may follow it.
        QTest::newRow("garbage after") << QByteArray(R"({"id":"a"} x)") << false;
        QTest::newRow("two objects") << QByteArray(R"({"id":"a"}{})") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"id":"a",})") << false;
        QTest::newRow("missing colon") << QByteArray(R"({"id" "a"})") << false;
        QTest::newRow("cut text") << QByteArray("{\"id\":\"a") << false;
        QTest::newRow("cut object") << QByteArray(R"({"id":"a")") << false;
        QTest::newRow("leading zero") << QByteArray(R"({"autoFuelScored":01})") << false;
        QTest::newRow("bad literal") << QByteArray(R"({"disabled":tru})") << false;
        QTest::newRow("bad escape") << QByteArray(R"({"notes":"\x"})") << false;
        QTest::newRow("single quotes") << QByteArray("{'id':'a'}") << false;
        // Well-formed JSON, but a stored element has to be an object at the top level.
        QTest::newRow("a list") << QByteArray(R"([{"id":"a"}])") << false;
        QTest::newRow("a text") << QByteArray(R"("a")") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void storedElementReadsAsTheDocumentReaderReadsIt()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, straight);
        // Most rows have no timestamp, so both readers fill in the current time and need the same
        // clock for equal results.
        test::ScopedTestClock clock;
        // The callback ignores what it is given, so this tests the reading of the text alone,
        // without the rules for report fields.
        QCOMPARE(detail::readFlatObject(text, [](QByteArrayView, const detail::FlatValue &) {}), straight);

        // Stays unset when the document reader refuses the text, whether for bad JSON, a top level
        // that is no object or a JsonReadError. The fast path is measured against this, not
        // against a value written in the table.
        std::optional<ScoutingReport> expected;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            // The empty catch leaves expected unset, which is how a wrong kind is recorded as a
            // refusal. Exceptions of unrelated types still escape and fail the test.
            try {
                expected = ScoutingReport::fromJson(doc.object());
            } catch (const JsonReadError &) {
            }
        }
        ScoutingReport read[2];
        // The empty object comes first so that the tested text is the second element and its
        // result must land in read[1].
        const QList<QByteArray> elements{"{}", text};
        // A refused element is reported through the return value, not by an exception. The
        // contents of read are compared only after success.
        QCOMPARE(ScoutingReport::readElements(elements, 0, 2, read), expected.has_value());
        if (expected)
            QCOMPARE(read[1], *expected);
    }

    void estimatedScore_data()
    {
        // Rows must supply the exact column type, hence the LL suffix on the values: qint64 is
        // long long, and a plain int would not match.
        QTest::addColumn<qint64>("autoFuel");
        QTest::addColumn<qint64>("teleopFuel");
        QTest::addColumn<qint64>("autoTower");
        QTest::addColumn<qint64>("teleopTower");
        QTest::addColumn<qint64>("score");
        // Worked examples.
        QTest::newRow("8 + 20 + 15 + 30") << 8LL << 20LL << 1LL << 3LL << 73LL;
        // Autonomous tower level 1 adds 15, but level 2 adds nothing: 8 + 20 + 0 + 30 = 58.
        QTest::newRow("auto tower 2 adds nothing") << 8LL << 20LL << 2LL << 3LL << 58LL;
        QTest::newRow("nothing") << 0LL << 0LL << 0LL << 0LL << 0LL;
        QTest::newRow("level 1") << 0LL << 0LL << 0LL << 1LL << 10LL;
        // Teleop tower levels 1, 2 and 3 add 10, 20 and 30, and each fuel counts 1: 1 + 2 + 0 + 20
        // = 23.
        QTest::newRow("level 2") << 1LL << 2LL << 0LL << 2LL << 23LL;
        // A level outside the known ones is worth 0 and is not cut down to the highest: 5 + 5 + 15
        // + 0 = 25.
        QTest::newRow("level 4 adds nothing") << 5LL << 5LL << 1LL << 4LL << 25LL;
        QTest::newRow("negative level adds nothing") << 5LL << 5LL << -1LL << -1LL << 10LL;
    }
    void estimatedScore()
    {
        QFETCH(qint64, autoFuel);
        QFETCH(qint64, teleopFuel);
        QFETCH(qint64, autoTower);
        QFETCH(qint64, teleopTower);
        QFETCH(qint64, score);
        ScoutingReport r;
        r.autoFuelScored = autoFuel;
        r.teleopFuelScored = teleopFuel;
        r.autoTowerLevel = autoTower;
        r.teleopTowerLevel = teleopTower;
        // The namespace has to be written out: inside this class the plain name finds the test
        // slot estimatedScore, which hides the free function.
        QCOMPARE(quorvel::estimatedScore(r), score);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstScoutingReport)
#include "tst_scouting_report.moc"
