// The member's team and account: join, create and leave, the account-sync answer (user id,
// join-code hand-over, schema check, team adoption, own roster row, roster), roster changes and
// join links.
#include "tst_app_controller_world.h"

#include "services/chat_service.h"
#include "stand_in_teams.h"

#include <QSignalSpy>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// account() answers with this list, and so does the join reply in joinBringsTheTeamAtOnce, so a
// join and the account sync after it agree on what the member may do.
const QJsonArray kScoutPermissions{"view_dashboard", "view_scouting", "view_event", "view_settings"};

// A team as the server sends it has neither an id nor a creation time. The controller has to
// supply both, so the tests below check for a valid UUID and a createdAt taken from the clock.
QJsonObject teamMap(const QString &name, const QString &number, const QString &code)
{
    return QJsonObject{{"name", name}, {"team_number", number}, {"team_code", code}};
}

// An account-sync answer; an undefined team leaves the key out.
QJsonObject account(const QJsonValue &team, const QJsonValue &roster = QJsonValue(), qint64 schema = 1)
{
    // The default schema of 1 lies below both values tried in schemaVersionDecidesCompatibility,
    // so tests that don't care about the version get an answer that is applied.
    QJsonObject reply{{"role", "scout"}, {"permissions", kScoutPermissions}, {"min_client_schema_version", schema}};
    if (!team.isUndefined())
        reply.insert("team", team);
    // The default argument is a JSON null, not undefined, so a call without a roster still sends
    // the key, with null as its value. Leaving the key out takes an explicit
    // QJsonValue::Undefined.
    if (!roster.isUndefined())
        reply.insert("roster", roster);
    return reply;
}

// Seeds the stored form of a team. It has to run before the controller reads its local state, or
// the controller starts without the team.
void storeTeam(PreferencesStore &prefs, const QString &id)
{
    TeamData team;
    team.id = id;
    team.name = "Old Team";
    team.teamCode = "OLD111";
    prefs.setString("currentTeam", QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact)));
}

// Reads the team back from the preferences, so that comparing it with currentTeam() shows that
// memory and storage agree. A missing key gives nullopt, which would not equal a team held in
// memory.
std::optional<TeamData> storedTeam(const PreferencesStore &prefs)
{
    const auto text = prefs.getString("currentTeam");
    if (!text)
        return std::nullopt;
    return TeamData::fromJson(QJsonDocument::fromJson(text->toUtf8()).object());
}

// Keeps the stored order and gives an empty string for a report without a team id, so an expected
// list can be compared position by position.
QStringList teamIdsOf(const QJsonArray &stored)
{
    QStringList ids;
    for (const QJsonValue &report : stored)
        ids.append(report.toObject().value("teamId").toString());
    return ids;
}

ScriptedReply json(int status, const QJsonObject &body) { return ScriptedReply::json(status, QJsonDocument(body)); }

// An account-sync answer whose own roster row (user "u1") names the event.
QJsonObject accountNaming(const QString &eventCode)
{
    // The id matches signIn("u1"), which makes this the member's own row, the one whose event the
    // controller takes over.
    const QJsonArray roster{QJsonObject{{"user_id", "u1"}, {"display_name", "Ann"}, {"selected_event_code", eventCode}}};
    return account(teamMap("Robo", "254", "AB12CD"), roster);
}

// The event code goes into the match key: "2026new" with 16 gives "2026new_qm16". Using another
// code and number for each event lets a test tell whose list has arrived.
QList<FrcMatch> matchesOf(const QString &eventCode, qint64 number)
{
    FrcMatch match;
    match.matchKey = eventCode + "_qm" + QString::number(number);
    match.matchNumber = number;
    match.redTeams = {254, 1678, 9042};
    match.blueTeams = {1, 2, 3};
    return {match};
}

// Sends just the first match, so the list must not be empty. The delay holds the answer back and
// opens the window in which a test can act while the load is under way.
ScriptedReply reply(const QList<FrcMatch> &matches, std::chrono::milliseconds delay)
{
    ScriptedReply r = json(200, QJsonObject{{"matches", QJsonArray{matches.first().toJson()}}});
    r.delay = delay;
    return r;
}

} // namespace

// Each test builds its own ControllerWorld, so no state passes from one to the next. What the
// controller should find at its start is put into world.prefs first; then make() with
// restoreLocalState(), or bootstrapped(), gives the controller, and server answers are scripted
// before the call that needs them.
class TstAppControllerTeam : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this first and then runs the test once for each row. The rows vary how much of
    // the team the join reply describes.
    void joinAdoptsTheReply_data()
    {
        QTest::addColumn<QJsonValue>("team");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("code");
        // The reply names no code, so the expected one is the code typed by the member after
        // clean-up: " ab12cd " becomes "AB12CD".
        QTest::newRow("no team_code") << QJsonValue(QJsonObject{{"name", "Robo"}, {"team_number", "254"}}) << "Robo"
                                      << "254"
                                      << "AB12CD";
        // JSON numbers are read as text, 254 as "254" and 777 as "777". A code in the reply takes
        // the place of the typed one, so AB12CD is not expected here.
        QTest::newRow("numbers for text")
            << QJsonValue(QJsonObject{{"name", "Robo"}, {"team_number", 254}, {"team_code", 777}}) << "Robo"
            << "254"
            << "777";
        // A successful reply without any team still counts as a join: the member gets a team with
        // an empty name and number, under the typed code.
        QTest::newRow("no team object") << QJsonValue(QJsonValue::Undefined) << ""
                                        << ""
                                        << "AB12CD";
    }
    void joinAdoptsTheReply()
    {
        QFETCH(QJsonValue, team);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, code);
        ControllerWorld world;
        world.signIn("u1");
        AppController &c = world.bootstrapped();
        c.setUsername("ann");
        QJsonObject reply{{"success", true},
                          {"role", "leadScout"},
                          {"permissions", QJsonArray{"view_dashboard", "view_scouting", "manage_roster"}}};
        // The undefined value of the last row must not be inserted; that row is about a reply in
        // which the key is absent.
        if (!team.isUndefined())
            reply.insert("team", team);
        world.backend().setReply("POST", "/api/teams/join", json(200, reply));

        // Created after setUsername, so the count further down covers the join alone.
        QSignalSpy changed(&c, &AppController::changed);
        QCOMPARE(runTask(c.joinTeam(c.sessionWork(), " ab12cd ")), std::nullopt);

        const auto joins = world.backend().requestsTo("POST", "/api/teams/join");
        QCOMPARE(joins.size(), 1);
        // The code is trimmed and put in upper case before it is sent, not just before it is
        // stored.
        QCOMPARE(joins.first().json().object().value("join_code").toString(), QString("AB12CD"));
        QCOMPARE(joins.first().json().object().value("display_name").toString(), QString("ann"));
        QVERIFY(c.currentTeam());
        QCOMPARE(c.currentTeam()->name, name);
        QCOMPARE(c.currentTeam()->teamNumber, number);
        QCOMPARE(c.currentTeam()->teamCode, code);
        // fromString gives a null UUID for text it can't parse, so this line checks the form of
        // the id, which no reply supplied.
        QVERIFY(!QUuid::fromString(c.currentTeam()->id).isNull());
        // The exact comparison needs a clock that stands still between the join and this line.
        QCOMPARE(c.currentTeam()->createdAt, Clock::instance().now());
        QCOMPARE(storedTeam(world.prefs), c.currentTeam());
        QCOMPARE(c.role(), AppRole::leadScout);
        QVERIFY(c.hasPermission("manage_roster"));
        QCOMPARE(world.prefs.getString("serverRole"), std::optional<QString>("leadScout"));
        QCOMPARE(world.prefs.getString("serverPermissions"),
                 std::optional<QString>("[\"view_dashboard\",\"view_scouting\",\"manage_roster\"]"));
        // The account sync ran (and, unanswered, changed nothing); one notification at the end.
        QCOMPARE(world.backend().countOf("POST", "/api/auth/sync"), 1);
        QCOMPARE(changed.count(), 1);
    }

    // Right after a join the team is there: the join starts a full sync, which brings the
    // reports of the event the member's roster row names, and that event's matches are loaded
    // (for match auto-fill) without a visit to the Event tab.
    void joinBringsTheTeamAtOnce()
    {
        // Three sources have to work together here: the join reply gives the team, the account
        // answer gives the event through the member's row, and the pull and the match request then
        // use that event.
        ControllerWorld world;
        world.signIn("u1");
        AppController &c = world.bootstrapped();
        QVERIFY(!c.currentTeam());
        QJsonObject reply = StandInSync::defaultAccount();
        QJsonArray roster = reply.value("roster").toArray();
        for (qsizetype i = 0; i < roster.size(); ++i) {
            // toObject() returns a copy, so the changed row has to be written back into the array,
            // and the array back into the reply. Without either step the event would not reach the
            // server's answer.
            QJsonObject row = roster.at(i).toObject();
            if (row.value("user_id").toString() == "u1") {
                row.insert("selected_event_code", "2026casj");
                roster[i] = row;
            }
        }
        reply.insert("roster", roster);
        world.standIn.setAccount(reply);
        world.backend().setReply("POST", "/api/teams/join",
                                 json(200,
                                      QJsonObject{{"success", true},
                                                  {"role", "scout"},
                                                  {"permissions", kScoutPermissions},
                                                  {"team", teamMap("Stand-in Robotics", "9999", "DEMO42")}}));
        QJsonArray items;
        for (const char *id : {"a", "b", "c"})
            items.append(StandInSync::reportItem(id, matchReport(id).toJson()));
        world.standIn.setMatchReports(items);
        FrcMatch match;
        match.matchKey = "2026casj_qm1";
        match.matchNumber = 1;
        match.redTeams = {254, 1678, 9042};
        match.blueTeams = {1, 2, 3};
        // The reply is tied to the path of 2026casj, so the match can show up below only if the
        // event was taken from the roster row first.
        world.backend().setReply("GET", "/api/events/2026casj/matches",
                                 json(200, QJsonObject{{"matches", QJsonArray{match.toJson()}}}));

        QCOMPARE(runTask(c.joinTeam(c.sessionWork(), "demo42")), std::nullopt);
        // The reports come from the sync run that the join started, not from the join's own task,
        // so the test polls for them instead of comparing at once.
        QTRY_COMPARE(idsOf(c.scoutingReports()), QStringList({"a", "b", "c"}));
        world.waitForSyncRun();
        QCOMPARE(world.lastPulledEvent(), std::optional<QString>("2026casj"));
        // The matches come through a request of their own, and the end of the sync run says
        // nothing about it, so they are waited for separately.
        QTRY_COMPARE(c.eventMatches(), QList<FrcMatch>{match});
        QVERIFY(!c.syncError());
    }

    // An account sync that names another event while the former one's matches are on their way:
    // the former event's answer is dropped, and the event selected now is loaded at once, not
    // at the next account sync.
    void anEventNamedDuringALoadIsLoaded()
    {
        // The delays set the order of events: the answer for 2026old takes 300 ms, the one for
        // 2026new none, so the second account sync falls into the first event's load.
        ControllerWorld world;
        world.signIn("u1");
        AppController &c = world.bootstrapped();
        world.backend().setReply("GET", "/api/events/2026old/matches",
                                 reply(matchesOf("2026old", 7), std::chrono::milliseconds(300)));
        world.backend().setReply("GET", "/api/events/2026new/matches",
                                 reply(matchesOf("2026new", 16), std::chrono::milliseconds(0)));

        world.standIn.setAccount(accountNaming("2026old"));
        runTask(c.performAuthSync(c.sessionWork()));
        // Waiting until the request has reached the server makes sure that the first load is
        // really under way before the account names the other event.
        QTRY_COMPARE(world.backend().countOf("GET", "/api/events/2026old/matches"), 1);
        world.standIn.setAccount(accountNaming("2026new"));
        runTask(c.performAuthSync(c.sessionWork()));
        QCOMPARE(c.selectedEventCode(), std::optional<QString>("2026new"));
        QTRY_COMPARE(c.eventMatches(), matchesOf("2026new", 16));
        // A short pause gives a late answer or a repeated load the chance to show itself. The list
        // must still be that of 2026new, and its matches must have been asked for once.
        QTest::qWait(50);
        QCOMPARE(c.eventMatches(), matchesOf("2026new", 16));
        QCOMPARE(world.backend().countOf("GET", "/api/events/2026new/matches"), 1);
    }

    // The account sync naming the event a selection is loading starts no load of its own, which
    // would overtake the selection's: the lists are in place when the selection ends.
    void aSelectionLoadsItsEventAlone()
    {
        ControllerWorld world;
        world.signIn("u1");
        AppController &c = world.bootstrapped();
        world.backend().setReply("GET", "/api/events/2026new/matches",
                                 reply(matchesOf("2026new", 16), std::chrono::milliseconds(200)));
        world.standIn.setAccount(accountNaming("2026new"));
        // The task is kept and not awaited, so the selection hangs on its match request for 200 ms
        // while the account sync below runs to its end.
        QCoro::Task<void> selecting = c.selectEvent(c.sessionWork(), "2026new");
        QTRY_COMPARE(world.backend().countOf("GET", "/api/events/2026new/matches"), 1);
        runTask(c.performAuthSync(c.sessionWork()));
        // A QCoro task can't be copied, so it is moved into runTask, which finishes the selection.
        runTask(std::move(selecting));
        // Compared without polling on purpose: the matches have to be there at the moment the
        // selection ends, not some time later.
        QCOMPARE(c.eventMatches(), matchesOf("2026new", 16));
        // 250 ms is longer than the 200 ms the answer takes, so a second load started by the
        // account sync would have been sent, and counted below, by then.
        QTest::qWait(250);
        QCOMPARE(world.backend().countOf("GET", "/api/events/2026new/matches"), 1);
    }

    // The join includes a first account sync, and a second one follows a minute later. The first
    // must leave the joined code alone, while the second carries a new team_code and may replace
    // it.
    void laterAnswersKeepIdCreatedAtAndTheJoinCode()
    {
        ControllerWorld world;
        world.signIn("u1");
        AppController &c = world.bootstrapped();
        StandInTeams(world.backend())
            .addTeam(QStringLiteral("Stand-in Robotics"), QStringLiteral("9999"), QStringLiteral("AB12CD"));
        // The server's team map names the code differently; the code joined with stays.
        world.standIn.setAccount(account(StandInSync::defaultTeam()));
        QCOMPARE(runTask(c.joinTeam(c.sessionWork(), "ab12cd")), std::nullopt);
        QVERIFY(c.currentTeam());
        const TeamData joined = *c.currentTeam();
        QCOMPARE(joined.name, QString("Stand-in Robotics"));
        QCOMPARE(joined.teamNumber, QString("9999"));
        QCOMPARE(joined.teamCode, QString("AB12CD"));

        // Moves the clock on by a minute, so a createdAt taken anew from the second answer would
        // differ from the one kept since the join.
        world.clock->advanceMs(60000);
        world.standIn.setAccount(account(teamMap("Renamed", "9998", "NEW999")));
        runTask(c.performAuthSync(c.sessionWork()));
        // Id and creation time belong to the client, as the server's team map holds neither.
        // Making a new id on each answer would cut the team off from the reports tagged with the
        // old one.
        QCOMPARE(c.currentTeam()->id, joined.id);
        QCOMPARE(c.currentTeam()->createdAt, joined.createdAt);
        QCOMPARE(c.currentTeam()->name, QString("Renamed"));
        // A team_code in an account answer wins over the stored code, just as the new name does.
        QCOMPARE(c.currentTeam()->teamCode, QString("NEW999"));
        QCOMPARE(storedTeam(world.prefs), c.currentTeam());
    }

    // The reply holds nothing about the team but its code, so the name and number in the adopted
    // team can come only from the arguments.
    void createUsesTheGivenNameAndNumber()
    {
        ControllerWorld world;
        world.signIn("u1");
        AppController &c = world.bootstrapped();
        world.backend().setReply("POST", "/api/teams/create",
                                 json(201,
                                      QJsonObject{{"success", true},
                                                  {"team", QJsonObject{{"team_code", "NEW123"}}},
                                                  {"role", "owner"},
                                                  {"permissions", QJsonArray{"view_dashboard", "manage_roster"}}}));
        QCOMPARE(runTask(c.createTeam(c.sessionWork(), "Robo Rangers", "4321")), std::nullopt);
        const auto sent = world.backend().requestsTo("POST", "/api/teams/create").first().json().object();
        QCOMPARE(sent.value("name").toString(), QString("Robo Rangers"));
        QCOMPARE(sent.value("team_number").toString(), QString("4321"));
        QCOMPARE(c.currentTeam()->name, QString("Robo Rangers"));
        QCOMPARE(c.currentTeam()->teamNumber, QString("4321"));
        QCOMPARE(c.currentTeam()->teamCode, QString("NEW123"));
        QCOMPARE(c.role(), AppRole::owner);
        QCOMPARE(storedTeam(world.prefs), c.currentTeam());
    }

    // A status of 0 marks the rows for which no reply is scripted, those of a signed-out member.
    // The other rows fail through the reply, by its status or by "success" being false.
    void failedTeamOperationsChangeNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QByteArray refused = "{\"success\":false}";
        QTest::newRow("join signed out") << "join" << false << 0 << QByteArray() << "Sign in to join a team";
        // A refusal can arrive with status 200: "success" decides, and "detail" becomes the
        // message for the member when it is there.
        QTest::newRow("join refused") << "join" << true << 200
                                      << QByteArray("{\"success\":false,\"detail\":\"Invalid join code\"}")
                                      << "Invalid join code";
        QTest::newRow("join refused, no detail") << "join" << true << 200 << refused << "Failed to join team";
        // With a server error the detail is not passed on: "boom" is dropped and the general
        // message for the operation is shown.
        QTest::newRow("join server error")
            << "join" << true << 500 << QByteArray("{\"detail\":\"boom\"}") << "Failed to join team";
        QTest::newRow("create signed out") << "create" << false << 0 << QByteArray() << "Sign in to create a team";
        QTest::newRow("create refused") << "create" << true << 200 << refused << "Failed to create team";
        QTest::newRow("leave signed out") << "leave" << false << 0 << QByteArray() << "Not authenticated";
        QTest::newRow("leave refused") << "leave" << true << 200 << refused << "Failed to leave team";
    }
    void failedTeamOperationsChangeNothing()
    {
        QFETCH(QString, op);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ControllerWorld world;
        if (signedIn)
            world.signIn("u1");
        // The team, role and roster are put in place so that there is something to lose: a failed
        // operation that cleared or replaced any of them would be noticed below.
        storeTeam(world.prefs, "team-1");
        world.prefs.setString("serverRole", "scout");
        RosterMember member;
        member.id = "u1";
        world.storeJson("roster", QJsonArray{member.toJson()});
        // The operation's name is also the last part of its path, so "join" scripts
        // /api/teams/join.
        if (status != 0)
            world.backend().setReply("POST", "/api/teams/" + op, ScriptedReply::json(status, body));
        AppController &c = world.make();
        c.restoreLocalState();
        // Taken after the restore, so the checks compare with what the controller really held
        // before the operation.
        const auto team = c.currentTeam();
        const auto storedBefore = world.prefs.getString("currentTeam");

        QSignalSpy changed(&c, &AppController::changed);
        std::optional<QString> result;
        if (op == "join")
            result = runTask(c.joinTeam(c.sessionWork(), "ab12cd"));
        else if (op == "create")
            result = runTask(c.createTeam(c.sessionWork(), "Robo", "254"));
        else
            result = runTask(c.leaveTeam(c.sessionWork()));
        // The three operations report failure through their result, a message for the member;
        // nullopt stands for success.
        QCOMPARE(result, std::optional<QString>(message));
        QCOMPARE(c.currentTeam(), team);
        QCOMPARE(world.prefs.getString("currentTeam"), storedBefore);
        QCOMPARE(c.role(), AppRole::scout);
        QCOMPARE(c.roster().size(), 1);
        QCOMPARE(changed.count(), 0);
        // An accepted join is followed by an account sync. A failed operation must not start one,
        // since its answer could change the very state that has to stay.
        QCOMPARE(world.backend().countOf("POST", "/api/auth/sync"), 0);
    }

    // Team, role, permissions and roster go back together under one notification. The event and
    // the reports stay, even a report tagged with the team that was left.
    void leaveForgetsTheTeamButKeepsEventAndReports()
    {
        ControllerWorld world;
        world.signIn("u1");
        storeTeam(world.prefs, "team-1");
        world.prefs.setString("serverRole", "admin");
        world.prefs.setString("selectedEventCode", "2026txhou");
        RosterMember member;
        member.id = "u1";
        world.storeJson("roster", QJsonArray{member.toJson()});
        world.storeJson("scoutingReports", QJsonArray{matchReport("r1", "team-1").toJson()});
        AppController &c = world.bootstrapped();

        QSignalSpy changed(&c, &AppController::changed);
        QCOMPARE(runTask(c.leaveTeam(c.sessionWork())), std::nullopt);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!c.currentTeam() && !world.prefs.contains("currentTeam"));
        // Leaving takes the member back to what a guest may do, and the fallback is written out.
        // The stored role would otherwise still say "admin" at the next start.
        QCOMPARE(c.role(), AppRole::viewer);
        QCOMPARE(c.permissions(), ServerPermissions::guestDefaults());
        QCOMPARE(world.prefs.getString("serverRole"), std::optional<QString>("viewer"));
        // Compared as text, so the order of the permissions and the compact JSON form count too.
        QCOMPARE(world.prefs.getString("serverPermissions"),
                 std::optional<QString>("[\"view_dashboard\",\"view_manual\",\"view_settings\",\"edit_own_profile\"]"));
        QVERIFY(c.roster().isEmpty());
        // The roster is stored as an empty list and its key stays, whereas the team's key is
        // removed altogether.
        QCOMPARE(world.prefs.getString("roster"), std::optional<QString>("[]"));
        QCOMPARE(c.selectedEventCode(), std::optional<QString>("2026txhou"));
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});
    }

    // The rows sit on both sides of the limit: a required version of 2 is still accepted, while 3
    // stops the answer from being applied.
    void schemaVersionDecidesCompatibility_data()
    {
        QTest::addColumn<qint64>("schema");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("2 is applied") << qint64(2) << true;
        QTest::newRow("3 needs an update") << qint64(3) << false;
    }
    // An answer is handled in two parts. The user id and the pending join code are taken over
    // before compatibility matters; role, permissions and team follow only if the schema fits.
    void schemaVersionDecidesCompatibility()
    {
        QFETCH(qint64, schema);
        QFETCH(bool, compatible);
        ControllerWorld world;
        world.prefs.setString("userId", "guest-1");
        world.prefs.setString("pendingJoinCode", "AB12CD");
        world.prefs.setString("serverPermissions", "[\"view_dashboard\",\"view_manual\"]");
        AppController &c = world.make();
        c.restoreLocalState();
        QCOMPARE(c.userId(), QString("guest-1"));
        // Signing in after the restore leaves the controller with the id guest-1, so the u1 found
        // below must have come with the account sync.
        world.signIn("u1"); // signed in after the start
        world.standIn.setAccount(account(teamMap("Robo", "254", "AB12CD"), QJsonValue(), schema));

        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.performAuthSync(c.sessionWork()));
        QCOMPARE(changed.count(), 1);
        // Taken over in both cases.
        QCOMPARE(c.userId(), QString("u1"));
        QCOMPARE(world.prefs.getString("userId"), std::optional<QString>("u1"));
        // The code moves from pending to incoming, and its stored copy goes too. If that copy
        // stayed, the next start would offer the same code again.
        QCOMPARE(c.incomingJoinCode(), std::optional<QString>("AB12CD"));
        QCOMPARE(c.pendingJoinCode(), std::nullopt);
        QVERIFY(!world.prefs.contains("pendingJoinCode"));

        QCOMPARE(c.isCompatible(), compatible);
        if (compatible) {
            QCOMPARE(c.compatibilityMessage(), std::nullopt);
            QCOMPARE(c.role(), AppRole::scout);
            QVERIFY(c.currentTeam());
        } else {
            QCOMPARE(c.compatibilityMessage(), std::optional<QString>("App update required (schema mismatch)."));
            // These are the two stored permissions. The answer offered view_scouting, view_event
            // and others, and a mismatch leaves them unused.
            QCOMPARE(c.permissions().toList(), QStringList({"view_dashboard", "view_manual"}));
            QCOMPARE(c.role(), AppRole::viewer);
            QVERIFY(!c.currentTeam());
        }
    }

    // Reports made before there was a team get the id of the first one adopted, in both lists. A
    // report that already names a team, like r4 with "other", keeps it.
    void firstAdoptionTagsUntaggedReportsOnce()
    {
        ControllerWorld world;
        world.storeJson("scoutingReports",
                        QJsonArray{matchReport("r1").toJson(), matchReport("r2").toJson(), matchReport("r3").toJson(),
                                   matchReport("r4", "other").toJson()});
        world.storeJson("pitReports", QJsonArray{pitReport("p1").toJson(), pitReport("p2").toJson()});
        world.signIn("u1");
        AppController &c = world.make();
        c.restoreLocalState();
        world.standIn.setAccount(account(teamMap("Robo", "254", "AB12CD")));

        runTask(c.performAuthSync(c.sessionWork()));
        QVERIFY(c.currentTeam());
        const QString teamId = c.currentTeam()->id;
        QVERIFY(!QUuid::fromString(teamId).isNull());
        // Read from the preferences, so the tags must have been saved and not just set in memory.
        // The order of the reports must not change either.
        QCOMPARE(teamIdsOf(world.storedArray("scoutingReports")), QStringList({teamId, teamId, teamId, "other"}));
        QCOMPARE(teamIdsOf(world.storedArray("pitReports")), QStringList({teamId, teamId}));
        QCOMPARE(c.pitReports().first().teamId, teamId);

        // Later answers keep the id and tag nothing again.
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), {matchReport("r5")}));
        world.standIn.setAccount(account(teamMap("Robo Two", "254", "AB12CD")));
        runTask(c.performAuthSync(c.sessionWork()));
        QCOMPARE(c.currentTeam()->id, teamId);
        QCOMPARE(c.currentTeam()->name, QString("Robo Two"));
        // r5 was saved without a team id after the adoption and is still without one after the
        // second answer, which shows that tagging belongs to the first adoption and not to every
        // account sync.
        QCOMPARE(c.scoutingReports().last().teamId, QString());
    }

    // An empty code and a missing key mean the same: the row says nothing about the event, so the
    // present choice stays.
    void ownRosterRowCarriesEventAndModules_data()
    {
        QTest::addColumn<QJsonValue>("eventCode");
        QTest::addColumn<QString>("selected");
        QTest::newRow("empty keeps the event") << QJsonValue("") << "2026old";
        QTest::newRow("absent keeps the event") << QJsonValue(QJsonValue::Undefined) << "2026old";
        QTest::newRow("set") << QJsonValue("2026new") << "2026new";
    }
    void ownRosterRowCarriesEventAndModules()
    {
        QFETCH(QJsonValue, eventCode);
        QFETCH(QString, selected);
        ControllerWorld world;
        world.prefs.setString("selectedEventCode", "2026old");
        world.prefs.setStringList("enabledModules", {"x"});
        world.signIn("u1");
        AppController &c = world.make();
        c.restoreLocalState();
        // The empty entry among the modules is dropped, so the three names sent become the two
        // expected below, and they replace the stored "x" instead of joining it.
        QJsonObject own{{"user_id", "u1"},
                        {"username", "annie"},
                        {"display_name", "Ann Lee"},
                        {"enabled_modules", QJsonArray{"pit_scouting", "", "drive_coach"}}};
        if (!eventCode.isUndefined())
            own.insert("selected_event_code", eventCode);
        // Bob's row comes first and names an event of its own. Taking the event from the first
        // row, or from any row but the member's, would select 2026bob and fail the test.
        const QJsonArray roster{
            QJsonObject{{"user_id", "u2"}, {"display_name", "Bob"}, {"selected_event_code", "2026bob"}}, own};
        world.standIn.setAccount(account(teamMap("Robo", "254", "AB12CD"), roster));

        runTask(c.performAuthSync(c.sessionWork()));
        QCOMPARE(c.selectedEventCode(), std::optional<QString>(selected));
        runTask(c.syncRun().kick()); // the next pull is for it
        QCOMPARE(world.lastPulledEvent(), std::optional<QString>(selected));
        QCOMPARE(world.prefs.getString("selectedEventCode"), std::optional<QString>(selected));
        QCOMPARE(c.enabledModules(), QStringList({"pit_scouting", "drive_coach"}));
        QCOMPARE(world.prefs.getStringList("enabledModules"),
                 std::optional<QStringList>({"pit_scouting", "drive_coach"}));
        QStringList ids;
        for (const RosterMember &m : c.roster())
            ids.append(m.id);
        // The roster keeps the server's order; the member's own row is not moved to the front.
        QCOMPARE(ids, QStringList({"u2", "u1"}));
        QCOMPARE(world.storedArray("roster").size(), 2);
        // A roster from an account sync also reaches the chat. The username gives the key "annie";
        // the display name "Ann Lee" gives "ann_lee", in lower case with the space replaced.
        const QStringList keys = world.chatService.mentionKeys();
        QVERIFY2(keys.contains("annie") && keys.contains("ann_lee"), qPrintable(keys.join(',')));
    }

    // An answer that names no team is still an answer: the stored team and roster are cleared on
    // the strength of it, unlike in the next test, where no answer comes.
    void answerWithoutTeamReturnsToNoTeam()
    {
        ControllerWorld world;
        storeTeam(world.prefs, "team-1");
        RosterMember member;
        member.id = "u1";
        world.storeJson("roster", QJsonArray{member.toJson()});
        world.signIn("u1");
        AppController &c = world.make();
        c.restoreLocalState();
        world.standIn.setAccount(account(QJsonValue(QJsonValue::Undefined)));

        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.performAuthSync(c.sessionWork()));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!c.currentTeam() && !world.prefs.contains("currentTeam"));
        QVERIFY(c.roster().isEmpty());
        QCOMPARE(world.prefs.getString("roster"), std::optional<QString>("[]"));
        // The role is taken from the answer although the team is gone, so it is scout here and not
        // the viewer that leaveTeam falls back to.
        QCOMPARE(c.role(), AppRole::scout);
    }

    void unansweredSyncResetsOnlyASignedOutMember_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("reset");
        QTest::newRow("refresh token") << "online" << false;
        QTest::newRow("offline credential only") << "offline" << false;
        // The account's data is here, its session is gone: still that account, signed out.
        QTest::newRow("signed out, the account's data here") << "none" << false;
        QTest::newRow("a guest") << "guest" << true;
    }
    // Without an answer the controller must not throw away a member's data merely because the
    // server was out of reach. It starts afresh only when no account is held on the device.
    void unansweredSyncResetsOnlyASignedOutMember()
    {
        QFETCH(QString, session);
        QFETCH(bool, reset);
        ControllerWorld world;
        if (session == "online")
            world.signIn("u1");
        if (session == "offline") {
            // An offline credential logs the member in without a refresh token. The check after
            // init() confirms that state, as the row would otherwise test something else.
            world.auth.seedOfflineCredential("u1");
            runTask(world.auth.auth.init());
            QVERIFY(world.auth.auth.isLoggedIn() && !world.auth.auth.refreshToken());
        }
        // The stored data is what separates "none" from "guest": neither has a session, but the
        // first still has an account's team, id and role on the device.
        if (session != "guest") {
            storeTeam(world.prefs, "team-1");
            world.prefs.setString("userId", "u1");
            world.prefs.setString("serverRole", "scout");
        }
        AppController &c = world.make();
        c.restoreLocalState();
        // The reset depends on this condition, so it is checked before the sync. A wrong setup
        // then fails here and not in one of the results below.
        QCOMPARE(world.auth.auth.holdsAccount(), !reset);

        QSignalSpy changed(&c, &AppController::changed);
        QSignalSpy sessionReset(&c, &AppController::sessionReset); // the navigator's tab goes back with it
        runTask(c.performAuthSync(c.sessionWork())); // the account sync answers 503, or is not sent at all
        QCOMPARE(changed.count(), reset ? 1 : 0);
        QCOMPARE(sessionReset.count(), reset ? 1 : 0);
        QCOMPARE(bool(c.currentTeam()), !reset);
        // Written as a comparison with the flag, so the same line demands the id u1 in the rows
        // that keep the account and a different id after a reset.
        QCOMPARE(c.userId() == QString("u1"), !reset);
        QCOMPARE(c.role() == AppRole::viewer, reset);
        // Whichever id the controller ends up with must be the stored one, or the next start would
        // bring back another user.
        QCOMPARE(world.prefs.getString("userId"), std::optional<QString>(c.userId()));
    }

    void rosterChangesFollowTheServer_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::newRow("role accepted") << "role" << 200;
        QTest::newRow("role refused") << "role" << 403;
        QTest::newRow("removal accepted") << "remove" << 200;
        QTest::newRow("removal refused") << "remove" << 404;
    }
    // The change is shown only after the server has accepted it. A refusal leaves the roster in
    // memory, its stored text and the notification count as they were.
    void rosterChangesFollowTheServer()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        ControllerWorld world;
        world.signIn("u1");
        RosterMember ann;
        ann.id = "u1";
        RosterMember bob;
        bob.id = "u2";
        world.storeJson("roster", QJsonArray{ann.toJson(), bob.toJson()});
        AppController &c = world.make();
        c.restoreLocalState();
        const auto storedBefore = world.prefs.getString("roster");
        const QByteArray method = op == "role" ? "PUT" : "DELETE";
        const QString path = op == "role" ? "/api/roster/u2/role" : "/api/roster/u2";
        world.backend().setReply(method, path, ScriptedReply::json(status, QByteArray("{}")));

        QSignalSpy changed(&c, &AppController::changed);
        // updateMemberRole returns a result with an accepted field and removeMember a plain bool;
        // both are brought down to one flag here.
        const bool accepted = op == "role"
            ? runTask(c.updateMemberRole(c.sessionWork(), "u2", AppRole::analyst)).accepted
            : runTask(c.removeMember(c.sessionWork(), "u2"));
        const bool ok = status == 200;
        QCOMPARE(accepted, ok);
        QCOMPARE(world.backend().countOf(method, path), 1);
        if (op == "role")
            QCOMPARE(world.backend().requestsTo(method, path).first().json().object().value("role").toString(),
                     QString("analyst"));
        QCOMPARE(changed.count(), ok ? 1 : 0);
        if (!ok) {
            QCOMPARE(c.roster(), QList<RosterMember>({ann, bob}));
            QCOMPARE(world.prefs.getString("roster"), storedBefore);
            return;
        }
        // After a removal only ann is expected. After a role change bob follows her, with the new
        // role and his place in the list unchanged.
        QList<RosterMember> expected{ann};
        if (op == "role")
            expected.append(bob.withRole(AppRole::analyst));
        QCOMPARE(c.roster(), expected);
        QCOMPARE(world.storedArray("roster").size(), expected.size());
        // The last stored row is the one that tells the cases apart: bob as analyst after a role
        // change, ann after a removal.
        QCOMPARE(RosterMember::fromJson(world.storedArray("roster").last().toObject()), expected.last());
    }

    void addingAMemberReplacesItAndSendsOnlyTheOwnProfile()
    {
        ControllerWorld world;
        world.signIn("u1");
        RosterMember ann;
        ann.id = "u1";
        RosterMember bob;
        bob.id = "u2";
        world.storeJson("roster", QJsonArray{ann.toJson(), bob.toJson()});
        AppController &c = world.make();
        c.restoreLocalState();

        QSignalSpy changed(&c, &AppController::changed);
        RosterMember edited = ann;
        edited.displayName = "Ann Lee";
        runTask(c.addRosterMember(c.sessionWork(), edited));
        QCOMPARE(changed.count(), 1);
        // Adding a member whose id is already there drops the old row and appends the new one, so
        // ann, bob becomes bob, ann and the size stays at two.
        QCOMPARE(c.roster(), QList<RosterMember>({bob, edited}));
        QCOMPARE(RosterMember::fromJson(world.storedArray("roster").last().toObject()), edited);
        // The profile goes out because the edited row has the signed-in member's id. The request
        // is polled for, as it need not be finished when the task ends.
        QTRY_COMPARE(world.backend().countOf("PUT", "/api/roster/profile"), 1);
        QCOMPARE(world.backend()
                     .requestsTo("PUT", "/api/roster/profile")
                     .first()
                     .json()
                     .object()
                     .value("display_name")
                     .toString(),
                 QString("Ann Lee"));

        RosterMember carl;
        carl.id = "u3";
        runTask(c.addRosterMember(c.sessionWork(), carl));
        QCOMPARE(c.roster().size(), 3);
        // Gives a wrongly sent profile time to arrive. Carl is someone else, so the count has to
        // stay at the one request made for ann.
        QTest::qWait(50);
        QCOMPARE(world.backend().countOf("PUT", "/api/roster/profile"), 1);
    }

    // Where a join code goes depends on the session: signed out it is pending and stored, signed
    // in it is incoming at once.
    void joinLinkWaitsForTheNextSignIn()
    {
        ControllerWorld world;
        AppController &c = world.make();
        c.restoreLocalState();
        QSignalSpy changed(&c, &AppController::changed);
        c.handleIncomingJoinCode("AB12CD");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.pendingJoinCode(), std::optional<QString>("AB12CD"));
        QCOMPARE(c.incomingJoinCode(), std::nullopt);

        // It survives a restart, and the first answer after sign-in hands it to the shell.
        AppController &restarted = world.make();
        // The second controller has the same preferences and nothing from the first, so the code
        // can reach it only through storage.
        restarted.restoreLocalState();
        QCOMPARE(restarted.pendingJoinCode(), std::optional<QString>("AB12CD"));
        world.signIn("u1");
        // The answer carries no team, so the hand-over of the code must not depend on one; a
        // member who follows a join link may well have none yet.
        world.standIn.setAccount(account(QJsonValue(QJsonValue::Undefined)));
        runTask(restarted.performAuthSync(restarted.sessionWork()));
        QCOMPARE(restarted.incomingJoinCode(), std::optional<QString>("AB12CD"));
        QCOMPARE(restarted.pendingJoinCode(), std::nullopt);
        QVERIFY(!world.prefs.contains("pendingJoinCode"));

        // A new spy is needed because the earlier one watches the first controller.
        QSignalSpy restartedChanged(&restarted, &AppController::changed);
        restarted.clearIncomingJoinCode(restarted.sessionWork());
        QCOMPARE(restarted.incomingJoinCode(), std::nullopt);
        // Signed in, a link goes straight to the shell and is not stored.
        restarted.handleIncomingJoinCode("ZZ9999");
        // The spy has watched the clearing and the new link together, and the pair brings one
        // notification, not two.
        QCOMPARE(restartedChanged.count(), 1);
        QCOMPARE(restarted.incomingJoinCode(), std::optional<QString>("ZZ9999"));
        QVERIFY(!world.prefs.contains("pendingJoinCode"));
    }
};

// Runs the tests with a QCoreApplication, which gives the coroutines and timers an event loop
// without needing a display. The .moc include below it is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstAppControllerTeam)
#include "tst_app_controller_team.moc"
