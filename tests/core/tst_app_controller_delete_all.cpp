// A delete-all ends with the session of the account that asked for it: a sign-out, an account
// switch, the guest choice or a reset stops it before its next slice, without waiting for a slice
// in flight; nothing of it goes under the next account's session, and what it had not sent is
// counted by the sign-out question and erased with the account's other waiting changes.
#include "tst_app_controller_world.h"

#include "base/jwt.h"
#include "core/report_outbox.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kPassword = QStringLiteral("secret-pass");
const QString kDeletePath = QStringLiteral("/api/reports/match/*");

// The account whose session a request's token names; empty without one.
QString accountOf(const RecordedRequest &request)
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return {};
    const auto claims = jwt::decodePayload(QString::fromLatin1(header.mid(7)));
    return claims ? jwt::extractUserId(*claims).value_or(QString()) : QString();
}

// Ann (u1) with 120 match reports, and Bo (u2) of the same team. The server answers the first slice
// of a delete-all at once and the later ones late, refusing Ann's session by then.
struct AnnDeletes {
    ControllerWorld world;
    AppController *c = nullptr;
    QStringList progress;
    std::optional<QCoro::Task<DeleteAllOutcome>> deleting;

    AnnDeletes()
    {
        world.signIn(QStringLiteral("u1"));
        world.auth.standIn.addAccount(QStringLiteral("ann"), kPassword, QStringLiteral("ann@example.org"),
                                      QStringLiteral("u1"));
        world.auth.standIn.addAccount(QStringLiteral("bo"), kPassword, QStringLiteral("bo@example.org"),
                                      QStringLiteral("u2"));
        c = &world.bootstrapped();
        saveNumberedMatchReports(*c, 120);
        world.backend().setHandler("DELETE", kDeletePath, [](const RecordedRequest &request) {
            if (request.path.section('/', -1).mid(2).toInt() < 25)
                return ScriptedReply::json(200, QByteArray("{}"));
            ScriptedReply late = ScriptedReply::detail(401, QStringLiteral("Not authenticated"));
            late.delay = std::chrono::milliseconds(250);
            return late;
        });
    }
    AuthService &auth() { return world.auth.auth; }
    QList<RecordedRequest> sent() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : world.auth.backend.requests())
            if (r.method == "DELETE")
                out.append(r);
        return out;
    }
    // Starts the delete-all and waits for its first slice's answers (and, inFlight, for the second
    // slice to be on its way).
    bool start(bool inFlight)
    {
        deleting.emplace(c->deleteAllMatchReports(
            c->sessionWork(), [this](int done, int total) { progress.append(QString("%1/%2").arg(done).arg(total)); }));
        return QTest::qWaitFor([this] { return progress.size() == 1; }, 5000)
            && (!inFlight || QTest::qWaitFor([this] { return sent().size() > 25; }, 5000));
    }
};

} // namespace

class TstAppControllerDeleteAll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann (u1) deletes 120 reports; the server answers the first slice at once and the second one
    // late, refusing Ann's ended session by then. Her session ends while the second slice is on its
    // way, or between the first two slices; then, where the row says, Bo (u2) signs in.
    void aDeleteAllEndsWithItsSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("inFlight"); // else between the first two slices
        QTest::newRow("sign-out, then Bo signs in") << "sign-out" << true;
        QTest::newRow("account switch to Bo") << "switch" << true;
        QTest::newRow("guest choice") << "guest" << true;
        QTest::newRow("reset between slices") << "reset" << false;
    }
    void aDeleteAllEndsWithItsSession()
    {
        QFETCH(QString, how);
        QFETCH(bool, inFlight);
        AnnDeletes ann;
        AppController &c = *ann.c;
        AuthService &auth = ann.auth();
        // Between slices: a pause long enough to act in.
        Timings timings = controllerTimings();
        timings.batchDeleteSlice = std::chrono::milliseconds(inFlight ? 150 : 2000);
        ScopedTimings paced(timings);
        QVERIFY(ann.start(inFlight));
        // What the sign-out question counts: every deletion not answered yet.
        QCOMPARE(c.unsentReports().deletions, 95);

        if (how == "sign-out") {
            runTask(auth.logout());
            runTask(c.factoryReset());
        } else if (how == "switch") {
            QCOMPARE(runTask(auth.login(QStringLiteral("bo"), kPassword)).type, AuthResultType::success);
            QVERIFY(auth.awaitsAccountSwitch());
            runTask(c.factoryReset());
            runTask(auth.completeAccountSwitch());
        } else if (how == "guest") {
            runTask(c.startGuestSession());
        } else {
            // The reset signs the session out on the server first: the delete-all ends before that.
            ScriptedReply slowLogout = ScriptedReply::json(200, QByteArray("{}"));
            slowLogout.delay = std::chrono::milliseconds(400);
            ann.world.backend().setReply("POST", "/auth/logout", slowLogout);
            QCoro::Task<void> resetting = c.factoryReset();
            QTRY_VERIFY_WITH_TIMEOUT(ann.deleting->isReady(), 150);
            runTask(std::move(resetting));
        }
        // Ended with it, before the slice on its way was answered.
        QTRY_VERIFY_WITH_TIMEOUT(ann.deleting->isReady(), 150);
        QCOMPARE(runTask(std::move(*ann.deleting)), (DeleteAllOutcome{95, 0, true}));
        QCOMPARE(ann.progress, QStringList{"25/120"});
        // Erased with the account's other waiting changes.
        QCOMPARE(c.unsentReports(), (UnsentReports{0, 0}));
        QVERIFY(c.pendingReportOps().isEmpty());
        QVERIFY(ann.world.prefs.getArrayElements("pendingReportOps").value_or(QList<QByteArray>()).isEmpty());

        if (how == "sign-out")
            QCOMPARE(runTask(auth.login(QStringLiteral("bo"), kPassword)).type, AuthResultType::success);
        // The late refusals of Ann's slice come in under Bo's session, and a sync run goes.
        QTest::qWait(400);
        c.retryOutboxNow();
        runTask(c.syncRun().kick());
        ann.world.waitForSyncRun();
        // Only the slices sent before the end went, all with Ann's session (a slice's requests the
        // network had not sent yet go later with her token, and are refused).
        const QList<RecordedRequest> deletions = ann.sent();
        QVERIFY(deletions.size() <= (inFlight ? 50 : 25));
        for (const RecordedRequest &request : deletions) {
            QCOMPARE(accountOf(request), QStringLiteral("u1"));
            QVERIFY(request.path.section('/', -1).mid(2).toInt() < 50);
        }
    }

    // The server ends Ann's session while a slice is on its way (the renewal is refused): the
    // delete-all ends at once, and what it had not sent waits for her next session as her changes
    // (said so: they go when she signs in again).
    void aSessionEndedByTheServerStopsItAndKeepsTheRest()
    {
        AnnDeletes ann;
        QVERIFY(ann.start(true));
        ann.world.auth.standIn.endAllSessions();
        QTRY_VERIFY(!ann.auth().refreshToken());
        QTRY_VERIFY_WITH_TIMEOUT(ann.deleting->isReady(), 150);
        QCOMPARE(runTask(std::move(*ann.deleting)), (DeleteAllOutcome{95, 0, false, true}));
        QCOMPARE(ann.c->unsentReports(), (UnsentReports{0, 0, 95}));
        for (const PendingReportOp &op : ann.c->pendingReportOps())
            QCOMPARE(op.account, std::optional<QString>("u1"));
        QCOMPARE(ann.world.prefs.getArrayElements("pendingReportOps").value_or(QList<QByteArray>()).size(), 95);
        QVERIFY(ann.c->scoutingReports().isEmpty());
    }

    // A delete-all the server could not take (answered 503): its 60 deletions wait. "Retry now"
    // sends them at once, without waiting for the next sync run.
    void retryNowSendsTheWaitingDeletions()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        saveNumberedMatchReports(c, 60);
        world.backend().setReply("DELETE", kDeletePath, ScriptedReply::json(503, QByteArray("{}")));
        QCOMPARE(runTask(c.deleteAllMatchReports(c.sessionWork())), (DeleteAllOutcome{60, 0, false}));
        QCOMPARE(c.unsentReports().deletions, 60);

        world.backend().setReply("DELETE", kDeletePath, ScriptedReply::json(200, QByteArray("{}")));
        world.backend().clearRequests();
        c.retryOutboxNow();
        QTRY_COMPARE(c.unsentReports().deletions, 0);
        int sent = 0;
        for (const RecordedRequest &request : world.backend().requests())
            sent += request.method == "DELETE" ? 1 : 0;
        QCOMPARE(sent, 60);
        QVERIFY(!c.syncRun().isRunning());
        QVERIFY(world.prefs.getArrayElements("pendingReportOps").value_or(QList<QByteArray>{"x"}).isEmpty());
    }

    // 60 deletions against a server that takes every request and answers none: each slice's six
    // on their way time out together, and the rest of the slice ends with them without being
    // sent, so the member hears after one bound per slice, not one per six deletions; all 60
    // wait. A server that answers each one late, within the bound, still gets and answers all.
    void aServerThatNeverAnswersIsHeardFromAfterOneBoundPerSlice_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("sent");
        QTest::addColumn<DeleteAllOutcome>("outcome");
        QTest::newRow("never answers") << false << 3 * 6 << DeleteAllOutcome{60, 0, false};
        QTest::newRow("answers each after a quarter of a bound") << true << 60 << DeleteAllOutcome{};
    }
    void aServerThatNeverAnswersIsHeardFromAfterOneBoundPerSlice()
    {
        QFETCH(bool, answers);
        QFETCH(int, sent);
        QFETCH(DeleteAllOutcome, outcome);
        ControllerWorld world;
        Timings t = controllerTimings();
        t.requestTimeout = std::chrono::milliseconds(400);
        t.batchDeleteSlice = std::chrono::milliseconds(1);
        ScopedTimings timings(t);
        world.signIn();
        AppController &c = world.bootstrapped();
        saveNumberedMatchReports(c, 60);
        ScriptedReply late = ScriptedReply::json(200, QByteArray("{}"));
        late.delay = t.requestTimeout / 4;
        world.backend().setReply("DELETE", kDeletePath, answers ? late : ScriptedReply::silent());

        QCOMPARE(runTask(c.deleteAllMatchReports(c.sessionWork()), std::chrono::seconds(30)), outcome);
        int deletions = 0;
        for (const RecordedRequest &request : world.backend().requests())
            deletions += request.method == "DELETE" ? 1 : 0;
        QCOMPARE(deletions, sent);
        QCOMPARE(c.unsentReports().deletions, outcome.waiting);
    }

    // A long list's deletions are stored a part per turn, none in the call itself (the window
    // goes on); a pull meanwhile brings none of the reports back, nothing is sent before every
    // deletion is stored, and the stored list ends empty.
    void aLongListIsStoredInPartsBeforeAnythingIsSent_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::newRow("list stored as elements") << false;
        QTest::newRow("list stored as one text, as an earlier version did") << true;
    }
    void aLongListIsStoredInPartsBeforeAnythingIsSent()
    {
        QFETCH(bool, asText);
        ControllerWorld world;
        Timings quick = controllerTimings();
        quick.batchDeleteSlice = std::chrono::milliseconds(1);
        ScopedTimings timings(quick);
        world.signIn();
        const int count = 2 * int(ReportOutbox::kStoredPerTurn) + 7;
        QList<ScoutingReport> reports;
        QJsonArray held;
        for (int i = 0; i < count; ++i) {
            reports.append(matchReport(QString("r-%1").arg(i)));
            held.append(StandInSync::reportItem(reports.last().id, reports.last().toJson()));
        }
        if (asText)
            world.storeJson("scoutingReports", ScoutingReport::listToJson(reports));
        AppController &c = world.bootstrapped();
        if (!asText)
            runTask(c.saveScoutingReportsBatch(c.sessionWork(), reports));
        QCOMPARE(c.scoutingReports().size(), count);
        world.standIn.setMatchReports(held);
        qsizetype storedAtFirstSend = -1;
        world.backend().setHandler("DELETE", kDeletePath, [&](const RecordedRequest &) {
            if (storedAtFirstSend < 0)
                storedAtFirstSend =
                    world.prefs.getArrayElements("pendingReportOps").value_or(QList<QByteArray>()).size();
            return ScriptedReply::json(200, QByteArray("{}"));
        });

        const int writes = world.prefs.writeCount;
        QCoro::Task<DeleteAllOutcome> deleting = c.deleteAllMatchReports(c.sessionWork());
        QCOMPARE(world.prefs.writeCount, writes);
        QVERIFY(c.scoutingReports().isEmpty());
        QCOMPARE(c.unsentReports().deletions, count);
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(c.scoutingReports().isEmpty());

        QCOMPARE(runTask(std::move(deleting), std::chrono::seconds(30)), DeleteAllOutcome{});
        QCOMPARE(storedAtFirstSend, count);
        QCOMPARE(world.backend().countOf("DELETE", "/api/reports/match/r-0"), 1);
        QVERIFY(world.prefs.getArrayElements("pendingReportOps").value_or(QList<QByteArray>{"x"}).isEmpty());
        QTRY_COMPARE(world.prefs.getText("scoutingReports"), std::optional<QByteArray>("[]"));
        QVERIFY(c.scoutingReports().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstAppControllerDeleteAll)
#include "tst_app_controller_delete_all.moc"
