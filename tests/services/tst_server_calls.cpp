#include "services/sync_service.h"
#include "services/network_logger.h"

#include "log_capture.h"
#include "run_task.h"
#include "server_call_text.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::test::calls;

namespace {

// The space and the slash are there to be escaped: they must leave as %20 and %2F, since a bare
// slash would split the code into two path segments. In the selectEventForUser row the same code
// travels unescaped in the JSON body.
const QString kCode = QStringLiteral("2026 CA/MB");
const QString kCodePath = QStringLiteral("/api/events/2026%20CA%2FMB");

using Runner = QCoro::Task<QString> (*)(SyncService &, SessionWork, StandInBackend &);

// Describes one call and its outcomes as text. The runner is a plain function pointer, so a row's
// lambda cannot capture; whatever it needs comes in as an argument, which is why the backend is
// passed even though only the push rows use it.
struct CallCase {
    const char *name;
    Runner run;
    QByteArray method;
    // Compared in full, query included, while replies are registered under the part before the
    // question mark.
    QString target; // path and query as sent
    char headers;   // 'V' json + client, 'J' json, 'C' client, '-' none
    // No value means the request body must be empty, which is not the same as an empty JSON
    // object.
    std::optional<QJsonObject> body;
    ScriptedReply success;
    QString successValue;
    ScriptedReply failure;
    QString failureValue;
    QString offlineValue;   // null: not checked
    QString signedOutValue; // null: the call is sent while signed out too
};

// Builds the whole table anew at each call. The data function hands over only a row's index, so
// the order must not depend on anything that changes between two calls.
QList<CallCase> cases()
{
    const QString absent = QStringLiteral("absent");
    const QString yes = QStringLiteral("true");
    const QString no = QStringLiteral("false");
    const QString done = QStringLiteral("done");
    // A default-constructed QString is null, and the test asks isNull() to decide whether a step
    // applies. Expected values therefore have to be non-null, even where a call reports nothing.
    const QString none;
    const QJsonObject teamReply{{"success", true},
                                {"role", "scout"},
                                {"permissions", QJsonArray{"view_chat"}},
                                {"team", QJsonObject{{"name", "T"}}}};
    // The reply has no detail key, so the text must say detail=absent; a missing field stays
    // visible instead of vanishing from the comparison.
    const QString teamValue =
        QStringLiteral("success=true detail=absent role=scout permissions=view_chat team={\"name\":\"T\"}");
    const ScriptedReply teamOk = ScriptedReply::json(200, QJsonDocument(teamReply));
    return {
        {"checkCompatibility",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.checkCompatibility(w)); }, "GET",
         "/api/compatibility", 'C', std::nullopt,
         reply(200, j("{'compatible':true,'reasons':['a','b'],'server_schema_version':2}")),
         "compatible=true reasons=a,b", reply(401), absent, absent, none},
        {"fetchModuleManifest",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.fetchModuleManifest(w)); }, "GET",
         "/api/modules/manifest", '-', std::nullopt, reply(200, j("{'modules':[]}")), j("{'modules':[]}"), reply(500),
         absent, absent, none},
        {"updateEnabledModules",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The failure reply is 201 on purpose: this call takes 200 as success, and another
             // 2xx status must still give false.
             return describe(s.updateEnabledModules(w, {"a", "b"}));
         },
         "PUT", "/api/modules/settings", 'J', QJsonObject{{"enabled_modules", QJsonArray{"a", "b"}}}, reply(200), yes,
         reply(201), no, no, no},
        {"fetchEvents",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.fetchEvents(w, 2026)); }, "GET",
         "/api/events?season=2026", '-', std::nullopt, reply(200, j("{'events':[{'code':'X'}]}")), j("[{'code':'X'}]"),
         reply(503), absent, absent, none},
        {"fetchTeams", [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.fetchTeams(w, kCode)); },
         "GET", kCodePath + "/teams", '-', std::nullopt, reply(200, j("{'teams':[{'teamNumber':254}]}")),
         j("[{'teamNumber':254}]"), reply(404), absent, absent, none},
        {"fetchMatches without a level",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.fetchMatches(w, kCode)); }, "GET",
         kCodePath + "/matches", '-', std::nullopt, reply(200, j("{'matches':[]}")), "[]", reply(500), absent, absent,
         none},
        {"fetchMatches with a level",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The level ends up in the query. The reply is still found because pathOf cuts the
             // query off before the reply is registered.
             return describe(s.fetchMatches(w, kCode, QStringLiteral("Playoff")));
         },
         "GET", kCodePath + "/matches?tournament_level=Playoff", '-', std::nullopt,
         reply(200, j("{'matches':[{'matchNumber':1}]}")), j("[{'matchNumber':1}]"), reply(500), absent, absent, none},
        {"fetchMatchDetails",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The alliance is given as Red but must arrive as red in the path. The failure reply
             // carries the same valid body with status 201, so the status alone has to turn the
             // result into absent.
             return describe(s.fetchMatchDetails(w, kCode, 12, QStringLiteral("Red")));
         },
         "GET", kCodePath + "/match_details/12/red", '-', std::nullopt, reply(200, j("{'a':1}")), j("{'a':1}"),
         reply(201, j("{'a':1}")), absent, absent, none},
        {"fetchMatchDetailsWithRetry",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // 404 is used as the failure because it ends the call at once; a 503 would be asked
             // for again, which matchDetailsRetryOn503AndNoReply covers.
             return describe(s.fetchMatchDetailsWithRetry(w, kCode, 3, QStringLiteral("BLUE")));
         },
         "GET", kCodePath + "/match_details/3/blue", '-', std::nullopt, reply(200, j("{'a':1}")), j("{'a':1}"),
         reply(404), absent, absent, none},
        {"selectEventForUser",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.selectEventForUser(w, kCode)); },
         "PUT", "/api/events/selection", 'J', QJsonObject{{"event_code", kCode}}, reply(200), yes, reply(204, ""), no,
         no, no},
        {"submitMatchReport",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.submitMatchReport(w, report())); },
         "POST", "/api/reports/match", 'V', report(), reply(201), yes, reply(202), no, no, none},
        {"pushScoutingReport",
         [](SyncService &s, SessionWork w, StandInBackend &b) {
             // The push hands back no result to describe, so the runner waits for its request at
             // the backend instead. That is why 200 and 500 both give done, and why offline is not
             // checked: no request would arrive to end the wait.
             s.pushScoutingReport(w, report());
             return pushed(&b, "POST", "/api/reports/match");
         },
         "POST", "/api/reports/match", 'V', report(), reply(200), done, reply(500), done, none, none},
        {"updateMatchReport",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // 201 counts as a failure for an update, while submitMatchReport above expects true
             // for the same status. The two must not be given one common success check.
             return describe(s.updateMatchReport(w, kReportId, report()));
         },
         "PUT", "/api/reports/match/" + kReportIdPath, 'V', report(), reply(200), yes, reply(201), no, no, none},
        {"deleteMatchReport",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.deleteMatchReport(w, kReportId)); },
         "DELETE", "/api/reports/match/" + kReportIdPath, '-', std::nullopt, reply(204, ""), "204", reply(500), "500",
         absent, none},
        {"submitPitReport",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.submitPitReport(w, report())); },
         "POST", "/api/reports/pit", 'V', report(), reply(200), yes, reply(400), no, no, none},
        {"pushPitReport",
         [](SyncService &s, SessionWork w, StandInBackend &b) {
             // Same scheme as pushScoutingReport: done says that the request arrived, not that the
             // server accepted it.
             s.pushPitReport(w, report());
             return pushed(&b, "POST", "/api/reports/pit");
         },
         "POST", "/api/reports/pit", 'V', report(), reply(201), done, reply(503), done, none, none},
        {"updatePitReport",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The identifier is passed raw and expected in its path form, so this row also covers
             // how it is written into the URL.
             return describe(s.updatePitReport(w, kReportId, report()));
         },
         "PUT", "/api/reports/pit/" + kReportIdPath, 'V', report(), reply(200), yes, reply(500), no, no, none},
        {"deletePitReport",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.deletePitReport(w, kReportId)); },
         "DELETE", "/api/reports/pit/" + kReportIdPath, '-', std::nullopt, reply(200), "200", reply(404), "404", absent,
         none},
        {"joinTeam",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.joinTeam(w, "ABC123", "Ann")); },
         "POST", "/api/teams/join", 'V', QJsonObject{{"join_code", "ABC123"}, {"display_name", "Ann"}}, teamOk,
         teamValue, reply(400, j("{'detail':'Bad code'}")), failedTeam("Failed to join team"),
         failedTeam("Network error"), failedTeam("Sign in to join a team")},
        {"createTeam",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The three failure texts differ by cause: refused by the server, no network, not
             // signed in. The joinTeam row above shows that a detail in a refused reply does not
             // replace the fixed text.
             return describe(s.createTeam(w, "Bots", "254", "Ann"));
         },
         "POST", "/api/teams/create", 'V',
         QJsonObject{{"name", "Bots"}, {"team_number", "254"}, {"display_name", "Ann"}}, teamOk, teamValue, reply(500),
         failedTeam("Failed to create team"), failedTeam("Network error"), failedTeam("Sign in to create a team")},
        {"leaveTeam", [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.leaveTeam(w)); }, "POST",
         "/api/teams/leave", '-', std::nullopt, teamOk, teamValue, reply(500), failedTeam("Failed to leave team"),
         failedTeam("Network error"), failedTeam("Not authenticated")},
        {"pushRosterRegistration",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The body must hold display_name alone: the key is renamed from displayName and the
             // id is left out. The result is done in every case, so the request checks carry the
             // weight of this row.
             return describe(s.pushRosterRegistration(w, {{"id", "u1"}, {"displayName", "Ann"}}));
         },
         "PUT", "/api/roster/profile", 'V', QJsonObject{{"display_name", "Ann"}}, reply(200), done, reply(500), done,
         done, done},
        {"updateOwnProfile",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // A role is passed in but must not be sent, as a profile update may not carry it. The
             // body is compared as a whole object, so one extra key fails the row.
             return describe(s.updateOwnProfile(
                 w, {{"displayName", "Ann"}, {"bio", "Hi"}, {"subteam", "Build"}, {"role", "owner"}}));
         },
         "PUT", "/api/roster/profile", 'V', QJsonObject{{"display_name", "Ann"}, {"bio", "Hi"}, {"subteam", "Build"}},
         reply(200), done, reply(500), done, done, done},
        {"updateMemberRole",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The sent field separates the two cases without a status: offline gives sent=true,
             // signed out gives sent=false. The detail of the 403 is expected without its
             // surrounding spaces, and the space in the member id becomes %20.
             return describe(s.updateMemberRole(w, "m 1", "leadScout"));
         },
         "PUT", "/api/roster/m%201/role", 'V', QJsonObject{{"role", "leadScout"}}, reply(200),
         "accepted=true sent=true status=200 detail=absent", reply(403, j("{'detail':' Only a higher role '}")),
         "accepted=false sent=true status=403 detail=Only a higher role",
         "accepted=false sent=true status=absent detail=absent",
         "accepted=false sent=false status=absent detail=absent"},
        {"removeMember",
         [](SyncService &s, SessionWork w, StandInBackend &) { return describe(s.removeMember(w, "m 1")); }, "DELETE",
         "/api/roster/m%201", '-', std::nullopt, reply(200), yes, reply(204, ""), no, no, no},
        {"requestProfilePictureUpload",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The header value 5 is a JSON number and must come out as the text 5, next to one
             // that is already a string.
             return describe(s.requestProfilePictureUpload(w, "image/png"));
         },
         "POST", "/api/profile/request-upload", 'J', QJsonObject{{"mime", "image/png"}},
         reply(200,
               j("{'upload_url':'https://u.example/x','headers':{'Content-Type':'image/"
                 "png','X-N':5},'upload_id':'up1','method':'PUT','expires_in':60}")),
         "url=https://u.example/x id=up1 headers=Content-Type:image/png,X-N:5", reply(403), absent, absent, absent},
        {"confirmProfilePictureUpload",
         [](SyncService &s, SessionWork w, StandInBackend &) {
             // The address is wrapped in spaces and a newline in the reply and must come back
             // trimmed.
             return describe(s.confirmProfilePictureUpload(w, "up 1"));
         },
         "POST", "/api/profile/confirm-upload", 'J', QJsonObject{{"upload_id", "up 1"}},
         reply(200, j("{'avatar_url':'  https://cdn.example/a.png \\n'}")), "https://cdn.example/a.png", reply(500),
         absent, absent, absent},
    };
}

// Cuts a target down to the key used for replies and counts: /api/events?season=2026 gives
// /api/events, and a target without a query is returned whole.
QString pathOf(const QString &target) { return target.section(QLatin1Char('?'), 0, 0); }

// Checks the headers of one request against the row's letter. A failing QCOMPARE or QVERIFY2
// leaves only this function, so the caller has to ask QTest::currentTestFailed() before it goes
// on.
void verifyHeaders(const RecordedRequest &sent, char set)
{
    const bool json = set == 'V' || set == 'J';
    const bool client = set == 'V' || set == 'C';
    QCOMPARE(sent.header("accept"), QByteArray("application/json"));
    // Without a JSON body the content type need not be missing, only not JSON: Qt may fill in a
    // default for a POST without one, as in leaveTeam.
    if (json)
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    else
        QVERIFY2(!sent.header("content-type").contains("json"), sent.header("content-type").constData());
    // Compares presence with the flag, so a call that should not carry the client headers fails
    // when it does.
    QCOMPARE(sent.hasHeader("x-client-schema-version"), client);
    QCOMPARE(sent.hasHeader("x-client-version"), client);
    if (client) {
        QCOMPARE(sent.header("x-client-schema-version"), QByteArray("2"));
        QCOMPARE(sent.header("x-client-version"), QByteArray("1.0.0"));
    }
}

} // namespace

// Pairs each test with a data function of the same name plus _data, which is how QTest finds the
// rows. World, service and log capture are made inside the tests, so no state passes from one row
// to the next.
class TstServerCalls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCallOfTheTable_data()
    {
        // An int column suffices, whereas a CallCase would have to be made known to the meta-type
        // system first.
        QTest::addColumn<int>("row");
        const auto all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all.at(i).name) << i;
    }
    void everyCallOfTheTable()
    {
        QFETCH(int, row);
        // Has to be a copy: the list is a temporary, and a reference into it would dangle after
        // this statement.
        const CallCase c = cases().at(row);
        // Short waits keep the row that retries match details quick if its attempts are repeated.
        Timings t;
        t.matchDetailsRetryFirst = std::chrono::milliseconds(2);
        t.matchDetailsRetrySecond = std::chrono::milliseconds(4);
        ScopedTimings timings(t);
        AuthWorld world;
        StandInSync routes(world.backend);
        NetworkLogger exchanges;
        // Declared after the auth world and the logger it is given, so it is destroyed before
        // them.
        SyncService sync(world.auth, exchanges);
        const QString path = pathOf(c.target);
        // A push ends when its request reaches the server; its answer (401 while signed out)
        // must be handled before the next step, or it would renew the tokens seeded next.
        const auto settled = [&exchanges] {
            // With no entries at all none_of is true, so a call that sent nothing counts as
            // settled straight away.
            const QList<NetworkEntry> entries = exchanges.entries();
            return std::none_of(entries.cbegin(), entries.cend(),
                                [](const NetworkEntry &e) { return e.status() == RequestStatus::pending; });
        };

        // Signed out: the signed-in-only calls give their failure value and send nothing.
        const QString signedOut = runTask(c.run(sync, world.auth.sessionWork(), world.backend));
        QTRY_VERIFY(settled());
        if (!c.signedOutValue.isNull()) {
            QCOMPARE(signedOut, c.signedOutValue);
            // Counts all requests at the backend, not just this route, so an attempt to renew
            // tokens would fail the row too.
            QCOMPARE(world.backend.requests().size(), 0);
        } else {
            QCOMPARE(world.backend.countOf(c.method, path), 1);
            // With no session there is no token to send, and the header must be left out
            // altogether.
            QVERIFY(!world.backend.requestsTo(c.method, path).at(0).hasHeader("authorization"));
        }

        world.seedTokens(QStringLiteral("u1"));
        // Drops the request of the signed-out step; otherwise the count of 1 and the index 0 below
        // would meet the wrong request.
        world.backend.clearRequests();
        world.backend.setReply(c.method, path, c.success);
        QCOMPARE(runTask(c.run(sync, world.auth.sessionWork(), world.backend)), c.successValue);
        QTRY_VERIFY(settled());
        // The total must be exactly one, which also rules out a repeat or a token renewal on the
        // success path.
        QCOMPARE(world.backend.requests().size(), 1);
        const RecordedRequest sent = world.backend.requests().at(0);
        QCOMPARE(sent.method, c.method);
        QCOMPARE(sent.target, c.target);
        verifyHeaders(sent, c.headers);
        if (QTest::currentTestFailed())
            return;
        // The tokens seeded above are what make it valid to dereference the access token here.
        QCOMPARE(sent.header("authorization"), "Bearer " + world.auth.accessToken()->toLatin1());
        // Comparing parsed objects makes the order of keys irrelevant, while a missing or
        // additional key still fails.
        if (c.body)
            QCOMPARE(sent.json().object(), *c.body);
        else
            QVERIFY(sent.body.isEmpty());

        // Replaces the success reply on the same route; only the result is compared from here on,
        // not the request.
        world.backend.setReply(c.method, path, c.failure);
        QCOMPARE(runTask(c.run(sync, world.auth.sessionWork(), world.backend)), c.failureValue);
        QTRY_VERIFY(settled());

        // The tokens are still in place, so this is the case of a signed-in user without a
        // connection. The unreachable base applies only inside this block.
        if (!c.offlineValue.isNull()) {
            ScopedApiBase offline(unreachableBase());
            QCOMPARE(runTask(c.run(sync, world.auth.sessionWork(), world.backend)), c.offlineValue);
        }
    }

    // The list calls tell a failure (no list) from an empty list; a body that is not a JSON
    // object is logged.
    void listRepliesTellFailureFromEmpty_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("logged");
        QTest::newRow("empty list") << 200 << (j("{'events':[]}")) << "[]" << false;
        QTest::newRow("key absent") << 200 << (j("{'other':1}")) << "[]" << false;
        // A null under the key is treated like a missing key: both give an empty list, not a
        // failure.
        QTest::newRow("key null") << 200 << (j("{'events':null}")) << "[]" << false;
        // Of six elements the two objects remain, in their order; the number, string, nested list
        // and null are dropped without failing the call.
        QTest::newRow("non-objects skipped")
            << 200 << (j("{'events':[{'a':1},5,'x',[1],null,{'b':2}]}")) << js("[{'a':1},{'b':2}]") << false;
        // The body is a proper object, so nothing is logged, yet a wrong type under the key makes
        // the result absent.
        QTest::newRow("value not a list") << 200 << (j("{'events':{'a':1}}")) << "absent" << false;
        // The body alone would give an empty list; the status has to win.
        QTest::newRow("503") << 503 << (j("{'events':[]}")) << "absent" << false;
        QTest::newRow("error page is not parsed") << 500 << QByteArray("<html>oops</html>") << "absent" << false;
        // Valid JSON, but with a list at the top instead of an object, so it is logged like a body
        // that cannot be parsed.
        QTest::newRow("body is a list") << 200 << QByteArray("[{\"a\":1}]") << "absent" << true;
        QTest::newRow("body is not JSON") << 200 << QByteArray("<html>ok</html>") << "absent" << true;
        // A 204 gets past the status check and fails on its empty body, hence the log line that
        // the 500 row does not have.
        QTest::newRow("empty 204") << 204 << QByteArray() << "absent" << true;
    }
    // Uses fetchEvents to check the list handling, with the reply registered under the path
    // without the season query.
    void listRepliesTellFailureFromEmpty()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(bool, logged);
        AuthWorld world;
        SyncService sync(world.auth);
        world.backend.setReply("GET", QStringLiteral("/api/events"), ScriptedReply::json(status, body));
        LogCapture log;

        QCOMPARE(text(runTask(sync.fetchEvents(world.auth.sessionWork(), 2025))), expected);
        const QString prefix = QStringLiteral("SyncService._readJsonMap: failed to parse response body: ");
        // The line must be longer than the prefix, so a message that gives no reason does not
        // count. Rows that expect false check that no such line appears.
        const bool found = std::any_of(log.lines().cbegin(), log.lines().cend(), [&](const QString &line) {
            return line.startsWith(prefix) && line.size() > prefix.size();
        });
        QCOMPARE(found, logged);
    }

    void matchDetailsRetryOn503AndNoReply_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // 0: no reply (time-out)
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("expected");
        // The attempt number in the body shows which queued reply was used: 3 means that two
        // refusals came first.
        QTest::newRow("503, 503, 200") << QList<int>{503, 503, 200} << 3 << js("{'attempt':3}");
        QTest::newRow("404 at once") << QList<int>{404} << 1 << "absent";
        QTest::newRow("500 at once") << QList<int>{500} << 1 << "absent";
        QTest::newRow("503 three times") << QList<int>{503, 503, 503} << 3 << "absent";
        QTest::newRow("no reply, then 200") << QList<int>{0, 200} << 2 << js("{'attempt':2}");
        QTest::newRow("no reply three times") << QList<int>{0, 0, 0} << 3 << "absent";
    }
    void matchDetailsRetryOn503AndNoReply()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, requests);
        QFETCH(QString, expected);
        // A reply that comes must always beat the time-out, also on a loaded machine; only the
        // silent ones reach it.
        Timings t;
        t.matchDetailsRetryFirst = std::chrono::milliseconds(20);
        t.matchDetailsRetrySecond = std::chrono::milliseconds(200);
        t.requestTimeout = std::chrono::milliseconds(400);
        ScopedTimings timings(t);
        LogCapture log;
        AuthWorld world;
        SyncService sync(world.auth);
        const QString path = QStringLiteral("/api/events/CODE/match_details/7/red");
        // Queues one reply per attempt, numbered from 1. A 0 stands for a silent reply, which
        // leaves the request to run into the time-out.
        for (int i = 0; i < statuses.size(); ++i) {
            const QByteArray body = "{\"attempt\":" + QByteArray::number(i + 1) + "}";
            world.backend.queueReply(
                "GET", path, statuses.at(i) == 0 ? ScriptedReply::silent() : ScriptedReply::json(statuses.at(i), body));
        }
        // Arrival times are taken from one clock started just before the call, so they can be
        // compared with each other and with the zero that the first bound starts from.
        QElapsedTimer clock;
        QList<qint64> arrivals;
        connect(&world.backend, &StandInBackend::requestReceived, this,
                [&](const RecordedRequest &) { arrivals.append(clock.elapsed()); });
        clock.start();

        QCOMPARE(text(runTask(sync.fetchMatchDetailsWithRetry(world.auth.sessionWork(), "CODE", 7, "Red"))), expected);
        // Must hold before the loop below indexes the arrivals by attempt.
        QCOMPARE(world.backend.countOf("GET", path), requests);
        // Waits follow the attempts in order: the first wait, then the longer second one, as the
        // log says. And they are waited for: an answered attempt's wait starts after the answer,
        // so after the request arrived; a silent one's starts a time-out after it was sent, at
        // the earliest where the previous bound put it. These bounds hold however late a request
        // reaches the server. Coarse timers may fire a little early.
        QStringList waits;
        // The wait is the last word but one of the log line, so a change to the end of that
        // message breaks this test.
        for (const QString &line : log.lines())
            if (line.startsWith(QLatin1String("SyncService: match details 7 red not ready; asking again in ")))
                waits.append(line.section(QLatin1Char(' '), -2, -2));
        // No wait follows the last attempt: one request expects no waits, two expect 20, three
        // expect 20 and 200.
        QCOMPARE(waits, (QStringList{"20", "200"}.mid(0, requests - 1)));
        qint64 sent = 0; // the earliest the attempt can have been sent
        for (int i = 1; i < requests; ++i) {
            const bool silent = statuses.at(i - 1) == 0;
            const qint64 from = silent ? sent : arrivals.at(i - 1);
            // Nine tenths of the expected gap, to allow for early timers. After an answer that is
            // 18 ms, then 180 ms; after silence it is (400 + 20) * 9 / 10 = 378 ms, then 540 ms.
            const qint64 span = ((silent ? 400 : 0) + (i == 1 ? 20 : 200)) * 9 / 10;
            QVERIFY2(arrivals.at(i) - from >= span, qPrintable(QStringLiteral("attempt %1: %2 ms after %3 ms")
                                                                   .arg(i + 1)
                                                                   .arg(arrivals.at(i) - from)
                                                                   .arg(from)));
            // Carries the bound to the next attempt. With three silent replies the second request
            // may not arrive before 378 ms, nor the third before 378 + 540 = 918 ms.
            sent = from + span;
        }
    }
};

QTEST_GUILESS_MAIN(TstServerCalls)
#include "tst_server_calls.moc"
