/*
 * Checks how the team, roster, event, event-team and match models are read from JSON, filled in
 * when keys are missing or hold the wrong kind of value, and written back. The test slots pass
 * small JSON objects to a model's fromJson, then compare single fields, the toJson output or the
 * result of a second read. A slot with a partner ending in _data runs once for each row that
 * partner adds. The local-time expectations rely on the Central European zone, which is set during
 * static initialisation and confirmed by initTestCase before the other slots run.
 */
#include "base/json_read.h"
#include "models/event_data.h"
#include "models/event_team.h"
#include "models/frc_match.h"
#include "models/roster_member.h"
#include "models/team_data.h"
#include "test_clock.h"

#include <QFile>
#include <QJsonDocument>
#include "json_fixtures.h"

#include <QTest>
#include <ctime>

using namespace quorvel;
using test::at;
using test::obj;
using test::sameTime;

namespace {

// Set by a namespace-scope initialiser, so the zone is in place before main starts and before a
// test converts a time. The result is kept so that initTestCase can turn a failed set into a test
// failure.
const bool zoneSet = test::useCentralEuropeanTime();

using Reader = void (*)(const QJsonObject &);
// Gives every model the same plain function type, so one table column can hold readers for
// different models. The lambda must stay without captures, or it would not convert to a function
// pointer. The parsed value is dropped because the callers only care whether reading throws.
template<typename T>
Reader reader()
{
    return [](const QJsonObject &j) { (void)T::fromJson(j); };
}

} // namespace

// Lets addColumn and QFETCH carry the function pointer through Qt's meta-type system.
Q_DECLARE_METATYPE(Reader)

class TstTeamEventModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the remaining slots, so no time check runs
        // in the wrong zone.
        QVERIFY(zoneSet);
        // The zone must really be in effect, or the local-time checks prove nothing.
        QCOMPARE(at("2026-04-18T15:30:00Z").toLocal().toIsoString(), QStringLiteral("2026-04-18T17:30:00.000"));
    }

    void emptyObjectsGiveDefaults()
    {
        // The clock has to be in place before the reads, because a missing createdAt or joinedAt
        // is expected to equal this clock's time exactly.
        test::ScopedTestClock clock;
        const DateTime now = clock->now();

        const TeamData team = TeamData::fromJson({});
        QCOMPARE(team, (TeamData{{}, {}, {}, {}, {}, now}));
        // The fallback time is held in local form; this is checked on its own, apart from the
        // comparison of the whole record.
        QVERIFY(!team.createdAt.isUtc());

        const RosterMember member = RosterMember::fromJson({});
        QCOMPARE(member, (RosterMember{{}, {}, {}, {}, {}, AppRole::scout, std::nullopt, now, true}));

        const EventData event = EventData::fromJson({});
        QCOMPARE(event.type, QStringLiteral("Regional"));
        QVERIFY(event.eventCode.isEmpty() && event.name.isEmpty() && event.location.isEmpty());
        // Unlike teams and roster members, an event without dates does not take the current time.
        // It gets the fixed year-zero value, so two reads of the same incomplete event agree.
        QVERIFY(sameTime(event.startDate, EventData::yearZeroUtc()));
        QVERIFY(sameTime(event.endDate, EventData::yearZeroUtc()));
        QVERIFY(!event.districtCode);

        QCOMPARE(EventTeam::fromJson({}), EventTeam{});
        // A missing rookie year stays absent. It must not become 0, which is the result for a year
        // that is present but unreadable.
        QCOMPARE(EventTeam::fromJson({}).rookieYear, std::nullopt);

        const FrcMatch match = FrcMatch::fromJson({});
        QCOMPARE(match, FrcMatch{});
        QCOMPARE(match.compLevel, QStringLiteral("qm"));
        // The set number starts at 1, whereas scores and time stay absent so that an unplayed
        // match differs from one that ended 0 to 0.
        QCOMPARE(match.setNumber, 1);
        QVERIFY(!match.redScore && !match.blueScore && !match.scheduledTime);
    }

    // The rows pin down which fields are strict. A true in the last column means fromJson must
    // throw JsonReadError; false means the odd value is tolerated and replaced or converted. The
    // models differ on purpose-built cases here, so a shared reading helper cannot be made
    // stricter or looser without touching these rows.
    void wrongKindsFail_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::newRow("team id number") << reader<TeamData>() << QByteArray("{'id':5}") << true;
        QTest::newRow("team name bool") << reader<TeamData>() << QByteArray("{'name':true}") << true;
        QTest::newRow("team createdAt number") << reader<TeamData>() << QByteArray("{'createdAt':5}") << true;
        // Text that is not a date is tolerated, while the number in the row above is an error: the
        // kind of value decides, not whether it can be parsed.
        QTest::newRow("team createdAt word") << reader<TeamData>() << QByteArray("{'createdAt':'soon'}") << false;
        QTest::newRow("team null values") << reader<TeamData>() << QByteArray("{'id':null,'createdAt':null}") << false;
        QTest::newRow("roster is_active text") << reader<RosterMember>() << QByteArray("{'is_active':'true'}") << true;
        QTest::newRow("roster isActive number") << reader<RosterMember>() << QByteArray("{'isActive':1}") << true;
        // Roster text is lenient where team text is strict: a numeric id becomes text, as 9
        // becomes "9" in rosterRowTakesServerKeys, and even an array as bio does not throw.
        QTest::newRow("roster id number") << reader<RosterMember>() << QByteArray("{'id':42,'bio':[1]}") << false;
        // The same wrong kind makes createdAt throw in TeamData, so the two date fields follow
        // different rules.
        QTest::newRow("roster joinedAt number") << reader<RosterMember>() << QByteArray("{'joinedAt':5}") << false;
        QTest::newRow("event code number") << reader<EventData>() << QByteArray("{'code':5}") << true;
        QTest::newRow("event location number") << reader<EventData>() << QByteArray("{'location':5}") << true;
        QTest::newRow("event type bool") << reader<EventData>() << QByteArray("{'type':false}") << true;
        QTest::newRow("event dateEnd number") << reader<EventData>() << QByteArray("{'dateEnd':20260301}") << true;
        QTest::newRow("event district number") << reader<EventData>() << QByteArray("{'districtCode':5}") << true;
        QTest::newRow("event timezone object") << reader<EventData>() << QByteArray("{'timezone':{}}") << true;
        // The parts used to build a location are lenient, although location itself must be text.
        QTest::newRow("event odd city") << reader<EventData>() << QByteArray("{'city':5,'stateprov':6}") << false;
        QTest::newRow("team nickname number") << reader<EventTeam>() << QByteArray("{'nickname':5}") << true;
        // Numeric fields do not throw for words or booleans; eventTeamNumbers and matchSetNumber
        // show the values they fall back to.
        QTest::newRow("team number word")
            << reader<EventTeam>() << QByteArray("{'teamNumber':'x','rookieYear':true}") << false;
        QTest::newRow("match key number") << reader<FrcMatch>() << QByteArray("{'matchKey':5}") << true;
        QTest::newRow("match level number") << reader<FrcMatch>() << QByteArray("{'compLevel':1}") << true;
        // The list itself must be an array. Its elements are lenient, as matchTeamsAndNumbers
        // shows.
        QTest::newRow("match teams text") << reader<FrcMatch>() << QByteArray("{'redTeams':'254'}") << true;
        QTest::newRow("match teams object") << reader<FrcMatch>() << QByteArray("{'blueTeams':{}}") << true;
        QTest::newRow("match time number") << reader<FrcMatch>() << QByteArray("{'scheduledTime':1745000000}") << true;
        QTest::newRow("match scores words")
            << reader<FrcMatch>() << QByteArray("{'redScore':'x','blueScore':[]}") << false;
    }
    void wrongKindsFail()
    {
        QFETCH(Reader, read);
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        test::ScopedTestClock clock;
        bool threw = false;
        // Only JsonReadError is caught, so an exception of another type is not mistaken for the
        // expected failure.
        try {
            read(obj(json));
        } catch (const JsonReadError &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
    }

    // Rows with snake_case keys are accepted on reading, but toJson writes only the camelCase
    // spelling.
    void rosterRowTakesServerKeys()
    {
        const RosterMember m = RosterMember::fromJson(
            obj("{'user_id':'u1','display_name':'Ann','role':'leadScout','profile_pic_url':'https://p/a.png',"
                "'joined_at':'2026-01-05T08:00:00Z','is_active':false,'subteam':7}"));
        QCOMPARE(m.id, QStringLiteral("u1"));
        // There is no username key in this row, so display_name fills both the username and the
        // display name.
        QCOMPARE(m.username, QStringLiteral("Ann"));
        QCOMPARE(m.displayName, QStringLiteral("Ann"));
        QCOMPARE(m.role, AppRole::leadScout);
        QCOMPARE(m.profilePicUrl, QStringLiteral("https://p/a.png"));
        QVERIFY(sameTime(m.joinedAt, at("2026-01-05T08:00:00Z")));
        QVERIFY(!m.isActive);
        // A numeric subteam is turned into text instead of being rejected.
        QCOMPARE(m.subteam, QStringLiteral("7"));

        const QJsonObject written = m.toJson();
        QCOMPARE(written.value("id").toString(), QStringLiteral("u1"));
        QCOMPARE(written.value("username").toString(), QStringLiteral("Ann"));
        QCOMPARE(written.value("displayName").toString(), QStringLiteral("Ann"));
        QCOMPARE(written.value("role").toString(), QStringLiteral("leadScout"));
        QCOMPARE(written.value("profilePicUrl").toString(), QStringLiteral("https://p/a.png"));
        QCOMPARE(written.value("isActive"), QJsonValue(false));
        // Passing the key as the message names the offending spelling when a check fails.
        for (const char *snake : {"user_id", "display_name", "profile_pic_url", "joined_at", "is_active"})
            QVERIFY2(!written.contains(QLatin1String(snake)), snake);

        // The first present key wins; a null one is skipped.
        const RosterMember both = RosterMember::fromJson(obj(
            "{'id':null,'user_id':9,'username':'ann','display_name':'Ann B','displayName':'other','isActive':true}"));
        QCOMPARE(both.id, QStringLiteral("9"));
        QCOMPARE(both.username, QStringLiteral("ann"));
        // For the display name the snake_case key is looked up before the camelCase one, so "Ann
        // B" beats "other". The username no longer borrows it, because it has a key of its own.
        QCOMPARE(both.displayName, QStringLiteral("Ann B"));
        QVERIFY(both.isActive);
    }

    // Role names must match exactly, including case. Whatever is not recognised, even a number or
    // null, becomes scout, the role with which a member also starts when the key is missing;
    // reading a role does not throw.
    void rosterRole_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<AppRole>("expected");
        QTest::newRow("exact") << QByteArray("'driveCoach'") << AppRole::driveCoach;
        QTest::newRow("viewer") << QByteArray("'viewer'") << AppRole::viewer;
        QTest::newRow("owner") << QByteArray("'owner'") << AppRole::owner;
        QTest::newRow("capitalised") << QByteArray("'Admin'") << AppRole::scout;
        QTest::newRow("unknown") << QByteArray("'captain'") << AppRole::scout;
        QTest::newRow("number") << QByteArray("3") << AppRole::scout;
        QTest::newRow("null") << QByteArray("null") << AppRole::scout;
    }
    void rosterRole()
    {
        QFETCH(QByteArray, role);
        QFETCH(AppRole, expected);
        // The role column holds raw JSON with its own quotes, which lets numbers and null be
        // inserted in the same place as text.
        QCOMPARE(RosterMember::fromJson(obj("{\"role\":" + role + "}")).role, expected);
    }

    // The expected value is a copy with only the role changed, so a field lost or altered by
    // withRole breaks the comparison.
    void rosterWithRoleKeepsTheRest()
    {
        const RosterMember m{QStringLiteral("u1"),
                             QStringLiteral("ann"),
                             QStringLiteral("Ann"),
                             QStringLiteral("bio"),
                             QString(),
                             AppRole::scout,
                             QStringLiteral("build"),
                             at("2026-01-05T08:00:00"),
                             true};
        RosterMember expected = m;
        expected.role = AppRole::admin;
        QCOMPARE(m.withRole(AppRole::admin), expected);
    }

    void eventTakesServerKeys()
    {
        const EventData e =
            EventData::fromJson(obj("{'code':'2026txhou','dateStart':'2026-04-15','dateEnd':'2026-04-18T00:00:00Z'}"));
        QCOMPARE(e.eventCode, QStringLiteral("2026txhou"));
        // A date without a time or zone means local midnight, whereas the end date keeps its UTC
        // marker. The written forms below differ in the same way: no suffix for local, Z for UTC.
        QVERIFY(sameTime(e.startDate, at("2026-04-15T00:00:00")));
        QVERIFY(sameTime(e.endDate, at("2026-04-18T00:00:00Z")));
        // Dates keep their form when written.
        QCOMPARE(e.toJson().value("startDate").toString(), QStringLiteral("2026-04-15T00:00:00.000"));
        QCOMPARE(e.toJson().value("endDate").toString(), QStringLiteral("2026-04-18T00:00:00.000Z"));
        QCOMPARE(e.toJson().value("eventCode").toString(), QStringLiteral("2026txhou"));

        const EventData own =
            EventData::fromJson(obj("{'eventCode':'a','code':'b','startDate':'2026-04-16','dateStart':'2026-04-15'}"));
        // For events the model's own key wins over the server key, the reverse of the roster's
        // display name: eventCode "a" beats code "b", and the 16th beats the 15th.
        QCOMPARE(own.eventCode, QStringLiteral("a"));
        QVERIFY(sameTime(own.startDate, at("2026-04-16")));
    }

    // A given location is used as it stands. Otherwise it is built from the city, with a comma and
    // the state added only when the state is not empty. Without a city the result is empty, even
    // if a state is known.
    void eventLocation_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("location");
        QTest::newRow("given") << QByteArray("{'location':'Houston','city':'x','stateprov':'y'}") << "Houston";
        QTest::newRow("city and state") << QByteArray("{'city':'Houston','stateprov':'TX'}") << "Houston, TX";
        // A null location counts as missing, so the parts are used: "Houston" and "TX" give
        // "Houston, TX".
        QTest::newRow("null location") << QByteArray("{'location':null,'city':'Houston','stateprov':'TX'}")
                                       << "Houston, TX";
        QTest::newRow("city only") << QByteArray("{'city':'Houston'}") << "Houston";
        QTest::newRow("empty state") << QByteArray("{'city':'Houston','stateprov':''}") << "Houston";
        QTest::newRow("state only") << QByteArray("{'stateprov':'TX'}") << "";
        QTest::newRow("empty city") << QByteArray("{'city':'','stateprov':'TX'}") << "";
    }
    void eventLocation()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, location);
        QCOMPARE(EventData::fromJson(obj(json)).location, location);
    }

    // An unreadable date becomes the year-zero value, which is written as ordinary UTC text and
    // read back unchanged. Saving and loading such an event therefore does not alter it.
    void eventBadDateIsYearZero()
    {
        const EventData e = EventData::fromJson(obj("{'startDate':'TBD'}"));
        QVERIFY(sameTime(e.startDate, EventData::yearZeroUtc()));
        QCOMPARE(EventData::fromJson(e.toJson()), e);
        QCOMPARE(e.toJson().value("startDate").toString(), QStringLiteral("0000-01-01T00:00:00.000Z"));
    }

    void eventTeamNumbers()
    {
        const EventTeam t = EventTeam::fromJson(obj("{'teamNumber':'254','rookieYear':1997.6,'nickname':'Poofs'}"));
        // Numeric text is accepted, and fractions are cut off, not rounded: 1997.6 gives 1997, not
        // 1998.
        QCOMPARE(t.teamNumber, 254);
        QCOMPARE(t.rookieYear, 1997);
        // A word as rookie year gives 0, while null two lines down gives an absent year. Code that
        // tests for a value must keep these cases apart.
        QCOMPARE(EventTeam::fromJson(obj("{'teamNumber':4.9,'rookieYear':'old'}")).rookieYear, 0);
        QCOMPARE(EventTeam::fromJson(obj("{'teamNumber':4.9}")).teamNumber, 4);
        QCOMPARE(EventTeam::fromJson(obj("{'rookieYear':null}")).rookieYear, std::nullopt);
        QCOMPARE(EventTeam{}.toJson().value("rookieYear"), QJsonValue(QJsonValue::Null));
    }

    void matchTeamsAndNumbers()
    {
        const FrcMatch m = FrcMatch::fromJson(obj("{'redTeams':[254,'1678','word'],'blueTeams':[118.9,null],"
                                                  "'matchNumber':'12','redScore':0}"));
        // Unreadable and null entries become 0 instead of being dropped, so the list keeps its
        // length and each team keeps its position.
        QCOMPARE(m.redTeams, (QList<qint64>{254, 1678, 0}));
        QCOMPARE(m.blueTeams, (QList<qint64>{118, 0}));
        QCOMPARE(m.matchNumber, 12);
        // A score of 0 is a real result and is written as 0; the missing blue score is written as
        // null.
        QCOMPARE(m.redScore, 0);
        QCOMPARE(m.toJson().value("redScore"), QJsonValue(0));
        QCOMPARE(m.toJson().value("blueScore"), QJsonValue(QJsonValue::Null));
    }

    // Missing, null and unreadable values fall back to 1, but an explicit 0 is kept. Fractions are
    // cut off, so 3.7 gives 3, and spaces around numeric text are ignored.
    void matchSetNumber_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        // The LL suffix matches the qint64 column; Qt Test requires the type of the data to equal
        // the type of the column.
        QTest::newRow("missing") << QByteArray() << 1LL;
        QTest::newRow("null") << QByteArray("null") << 1LL;
        QTest::newRow("zero") << QByteArray("0") << 0LL;
        QTest::newRow("two") << QByteArray("2") << 2LL;
        QTest::newRow("real") << QByteArray("3.7") << 3LL;
        QTest::newRow("text") << QByteArray("' 4 '") << 4LL;
        QTest::newRow("word") << QByteArray("'final'") << 1LL;
        QTest::newRow("bool") << QByteArray("true") << 1LL;
    }
    void matchSetNumber()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        // An empty cell leaves the key out altogether, which is a different input from the null
        // row.
        const QByteArray json = value.isEmpty() ? QByteArray("{}") : "{\"setNumber\":" + value + "}";
        QCOMPARE(FrcMatch::fromJson(obj(json)).setNumber, expected);
    }

    // Whatever form is sent, a match time is converted to local time and written without a suffix.
    // 15:30 UTC becomes 17:30 in April and 09:00 becomes 10:00 in January; 10:30 at -05:00 is
    // 15:30 UTC, so it is 17:30 again. Microseconds are written only when there are some.
    void matchTimeIsHeldLocal_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("written");
        QTest::newRow("utc in summer") << "2026-04-18T15:30:00Z"
                                       << "2026-04-18T17:30:00.000";
        QTest::newRow("utc in winter") << "2026-01-10T09:00:00.000Z"
                                       << "2026-01-10T10:00:00.000";
        QTest::newRow("offset") << "2026-04-18T10:30:00-05:00"
                                << "2026-04-18T17:30:00.000";
        QTest::newRow("micros") << "2026-04-18T15:30:00.123456Z"
                                << "2026-04-18T17:30:00.123456";
        QTest::newRow("already local") << "2026-04-18T17:30:00.000"
                                       << "2026-04-18T17:30:00.000";
    }
    void matchTimeIsHeldLocal()
    {
        QFETCH(QString, sent);
        QFETCH(QString, written);
        const FrcMatch m = FrcMatch::fromJson(QJsonObject{{"scheduledTime", sent}});
        // Must come before the dereferences below: a failed QVERIFY leaves the slot, so an empty
        // optional is not read.
        QVERIFY(m.scheduledTime);
        QVERIFY(!m.scheduledTime->isUtc());
        QCOMPARE(*m.scheduledTime, at(qPrintable(sent)));
        QCOMPARE(m.toJson().value("scheduledTime").toString(), written);
        // The written text has no zone, so the second read must take it as local; treating it as
        // UTC would shift the time by the offset.
        const FrcMatch back = FrcMatch::fromJson(m.toJson());
        QCOMPARE(back, m);
        QVERIFY(!back.scheduledTime->isUtc());
    }

    // An unreadable match time is left absent, not set to year zero as for an event, and it is
    // written as null.
    void matchUnreadableTimeIsAbsent()
    {
        QVERIFY(!FrcMatch::fromJson(obj("{'scheduledTime':'after lunch'}")).scheduledTime);
        QCOMPARE(FrcMatch{}.toJson().value("scheduledTime"), QJsonValue(QJsonValue::Null));
    }

    // Covers local and UTC times, each with milliseconds and with microseconds, since both the
    // suffix and the number of digits must survive writing.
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
        const DateTime t = at(qPrintable(time));

        const TeamData team{"t1", "Robo Rams", "1234", "ABC123", "We build.", t};
        const TeamData teamBack = TeamData::fromJson(team.toJson());
        QCOMPARE(teamBack, team);
        QVERIFY(sameTime(teamBack.createdAt, t));

        // The optional subteam is tried both absent and present, so that null and text each make
        // the full trip.
        for (const auto &subteam : {std::optional<QString>(), std::optional<QString>("build")}) {
            const RosterMember m{"u1", "ann", "Ann", "Hi", "https://p/a.png", AppRole::driveCoach, subteam, t, false};
            const RosterMember back = RosterMember::fromJson(m.toJson());
            QCOMPARE(back, m);
            QVERIFY(sameTime(back.joinedAt, t));
        }

        EventData e;
        e.eventCode = "2026txhou";
        e.name = "Houston";
        e.location = "Houston, TX";
        e.type = "District";
        e.startDate = t;
        // The end is three days (259200 seconds) after the start, so swapping the two dates while
        // writing or reading would show.
        e.endDate = t.addSecs(3 * 86400);
        e.venue = "GRB";
        e.address = "1001 Avenida";
        e.website = "https://e";
        e.timezone = "America/Chicago";
        for (const auto &district : {std::optional<QString>(), std::optional<QString>("fit")}) {
            e.districtCode = district;
            const EventData back = EventData::fromJson(e.toJson());
            QCOMPARE(back, e);
            QVERIFY(sameTime(back.startDate, e.startDate));
            QVERIFY(sameTime(back.endDate, e.endDate));
        }

        const EventTeam team254{254, "Poofs", "The Cheesy Poofs", "San Jose", "CA", "USA", 1999, "Rock", "https://t"};
        QCOMPARE(EventTeam::fromJson(team254.toJson()), team254);

        // The time is made local first because reading a match converts it; a UTC value would not
        // come back in the form it had.
        const FrcMatch scored{"2026txhou_sf2m1", "sf", 1, 2, {254, 1678, 118}, {971, 4414, 2056}, 187, 0, t.toLocal()};
        QCOMPARE(FrcMatch::fromJson(scored.toJson()), scored);
        QCOMPARE(FrcMatch::fromJson(FrcMatch{}.toJson()), FrcMatch{});
    }
};

QTEST_GUILESS_MAIN(TstTeamEventModels)
#include "tst_team_event_models.moc"
