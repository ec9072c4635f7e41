#include "../core/tst_app_controller_world.h"

#include "services/local_store.h"
#include "services/stress_tests.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// Input that meets the conditions unmetConditionsSendNothing breaks one at a time. The team code
// is padded on purpose: the server has to receive it as JOIN99, so the run must trim it.
ServerStressInput readyInput()
{
    ServerStressInput input;
    input.online = true;
    input.hasRefreshToken = true;
    input.teamCode = QStringLiteral("  JOIN99 ");
    input.seed = 11;
    return input;
}
} // namespace

class TestStressTests : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Batches of 30 run strictly one after another: when a batch's first request arrives, no
    // request of the batch before is still being answered, and never more than 30 are in flight.
    void serverBatchesNeverOverlap()
    {
        ControllerWorld world;
        world.signIn();
        StandInBackend &server = world.backend();
        // One handler serves both routes, so this numbers the requests across match and pit
        // together.
        int arrivals = 0;
        QList<int> inFlightAtBatchStart;
        QStringList teamCodes;
        const auto handler = [&](const sim::Request &r) {
            // Arrivals 0, 30, 60 and so on up to 330 open a batch, which gives 12 samples for 360
            // requests. The check has to come before the increment, or the samples would be taken
            // one request late.
            if (arrivals % stress::batchSize == 0)
                inFlightAtBatchStart.append(server.inFlight());
            ++arrivals;
            teamCodes.append(QJsonDocument::fromJson(r.body).object().value("team_code").toString());
            ScriptedReply reply = ScriptedReply::json(201, QByteArray("{}"));
            // The delay keeps requests open long enough to be counted together; with instant
            // replies an overlap between batches could go unseen.
            reply.delay = std::chrono::milliseconds(3);
            return reply;
        };
        server.setHandler("POST", QStringLiteral("/api/reports/match"), handler);
        server.setHandler("POST", QStringLiteral("/api/reports/pit"), handler);
        // Drops the peak reached while signing in, so the bounds below concern the run alone.
        server.resetMaxInFlight();

        const ServerStressResult r = runTask(stress::runServer(&world.sync, readyInput()));
        QCOMPARE(r.attempted, 360);
        QCOMPARE(r.accepted, 360);
        QCOMPARE(r.rejected, 0);
        // Both counts are optional and are set here because the run went ahead; together they
        // split the 360 submissions.
        QCOMPARE(*r.overwriteAttempts + *r.insertAttempts, 360);
        QVERIFY(*r.overwriteAttempts > 150); // most later submissions aim at ids sent before
        QCOMPARE(arrivals, 360);
        // A 2 in this list would mean that a request of the batch before was still unanswered.
        QCOMPARE(inFlightAtBatchStart, QList<int>(12, 1)); // only the arriving request itself
        // Without this lower bound, a run that sent one request at a time would pass too.
        QVERIFY(server.maxInFlight() > 1);
        QVERIFY(server.maxInFlight() <= stress::batchSize);
        QCOMPARE(teamCodes, QStringList(360, QStringLiteral("JOIN99")));
        // The expected text is 33 characters long, so the cut falls right after the accepted count
        // and the overwrite figure need not be pinned.
        QCOMPARE(serverStressSnackText(r).left(33), QStringLiteral("Nuke complete: 360 attempted, 360"));
    }

    void serverAnswering500AcceptsNothing()
    {
        ControllerWorld world;
        world.signIn();
        // A refused submission still counts as attempted and does not stop the run: 360 attempted,
        // 0 accepted, 360 rejected.
        const ScriptedReply failure = ScriptedReply::json(500, QByteArray("{\"detail\":\"boom\"}"));
        world.backend().setReply("POST", QStringLiteral("/api/reports/match"), failure);
        world.backend().setReply("POST", QStringLiteral("/api/reports/pit"), failure);
        const ServerStressResult r = runTask(stress::runServer(&world.sync, readyInput()));
        QCOMPARE(r.attempted, 360);
        QCOMPARE(r.accepted, 0);
        QCOMPARE(r.rejected, 360);
    }

    void unmetConditionsSendNothing_data()
    {
        // The number picks the one condition to spoil; the rest of the input stays ready, so a row
        // shows that its condition alone holds the run back.
        QTest::addColumn<int>("which");
        QTest::newRow("offline") << 0;
        QTest::newRow("no refresh token") << 1;
        QTest::newRow("no team") << 2;
        QTest::newRow("blank team code") << 3;
    }
    void unmetConditionsSendNothing()
    {
        QFETCH(int, which);
        ControllerWorld world;
        world.signIn();
        ServerStressInput input = readyInput();
        if (which == 0)
            input.online = false;
        if (which == 1)
            input.hasRefreshToken = false;
        if (which == 2)
            input.teamCode.reset();
        // The code is present but has nothing left once trimmed, so a mere check for an empty
        // string would let it through.
        if (which == 3)
            input.teamCode = QStringLiteral("   ");
        const ServerStressResult r = runTask(stress::runServer(&world.sync, input));
        QCOMPARE(r.attempted, 0);
        // A run that never started leaves the count unset, and the snack text shows that as 0.
        QVERIFY(!r.overwriteAttempts);
        QCOMPARE(serverStressSnackText(r),
                 QStringLiteral("Nuke complete: 0 attempted, 0 accepted, 0 rejected, 0 overwrite attempts"));
        QCOMPARE(world.backend().countOf("POST", QStringLiteral("/api/reports/match"))
                     + world.backend().countOf("POST", QStringLiteral("/api/reports/pit")),
                 0);
    }

    // Every key and value the store held before is there as it was, and nothing else.
    void localRunLeavesTheStoreAsFound()
    {
        MemoryPreferencesStore prefs;
        prefs.setString(QStringLiteral("scoutingReports"), QStringLiteral("[{\"id\":\"r1\"}]"));
        prefs.setString(QStringLiteral("currentTeam"), QStringLiteral("{\"name\":\"T\"}"));
        prefs.setBool(QStringLiteral("devToolsEnabled"), true);
        prefs.setString(QStringLiteral("event:2026abc:teams"), QStringLiteral("[]"));
        // Copied before the run as the reference. A key that holds no string is read as a bool.
        QMap<QString, QVariant> before;
        for (const QString &key : prefs.keys())
            before.insert(key, prefs.getString(key).has_value() ? QVariant(*prefs.getString(key))
                                                               : QVariant(prefs.getBool(key).value_or(false)));
        LocalStore store(prefs);
        const int writesBefore = prefs.writeCount;

        // The padded code names the event whose teams key was stored above, so the run is pointed
        // at data that has to survive it.
        const LocalStressResult r = runTask(stress::runLocal(&store, &prefs, QStringLiteral(" 2026abc "), 5));
        QCOMPARE(r.writes, 500);
        QCOMPARE(r.corrupted, 9);
        QCOMPARE(localStressSnackText(r), QStringLiteral("Nuke Local complete: 500 writes"));
        // 500 reported writes stand for at least 1509 calls on the store: 9, plus three for each
        // of the 500.
        QVERIFY(prefs.writeCount - writesBefore >= 9 + 1500); // it did write
        // Equal sizes, together with the presence of the old keys checked below, rule out any
        // leftover key.
        QCOMPARE(prefs.keys().size(), before.size());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QVERIFY(prefs.contains(it.key()));
            if (prefs.getString(it.key()))
                QCOMPARE(QVariant(*prefs.getString(it.key())), it.value());
        }
    }

    void localFailureStillCleansUp()
    {
        MemoryPreferencesStore prefs;
        prefs.setString(QStringLiteral("roster"), QStringLiteral("[]"));
        LocalStore store(prefs);
        // Switched on after the roster is stored, because that goes through the same store and
        // would fail as well.
        prefs.failWrites = true;
        // The write error has to reach the caller; a run that swallowed it and returned totals
        // would fail here.
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError,
                                 runTask(stress::runLocal(&store, &prefs, std::nullopt, 5)));
        prefs.failWrites = false;
        QCOMPARE(prefs.keys(), QStringList{QStringLiteral("roster")});
    }
};

QTEST_GUILESS_MAIN(TestStressTests)
#include "tst_stress_tests.moc"
