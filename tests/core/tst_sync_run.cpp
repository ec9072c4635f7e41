// The sync run over a recording host: its order, one run at a time, its status events, its
// failures, the periodic rhythm, and a pull for a former event.
#include "core/sync_run.h"

#include "log_capture.h"
#include "platform/timings.h"
#include "run_task.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kAccount = QStringLiteral("/api/auth/sync");
const QString kMatch = QStringLiteral("/api/reports/match");
const QString kPit = QStringLiteral("/api/reports/pit");

// JSON fixtures are written with single quotes for readability.
QByteArray j(const char *json) { return QByteArray(json).replace('\'', '"'); }

// The application state's side of the run, recording what it was handed and in which order.
class RecordingHost final : public SyncRunHost {
public:
    QStringList steps;
    std::optional<AuthSyncResponse> account;
    std::optional<ReportSyncResult> reports;
    std::optional<QString> event;
    QString failIn; // "outbox", "account" or "reports": that step throws

    QCoro::Task<void> sendWaitingChanges() override
    {
        step(QStringLiteral("outbox"), "outbox flush failed");
        co_return;
    }
    QCoro::Task<void> applyAccount(SessionWork, AuthSyncResponse response) override
    {
        account = response;
        step(QStringLiteral("account"), "account apply failed");
        co_return;
    }
    std::optional<QString> eventToPull() const override { return event; }
    QCoro::Task<void> applyPulledReports(ReportSyncResult result) override
    {
        reports = result;
        step(QStringLiteral("reports"), "reports apply failed");
        co_return;
    }

private:
    void step(const QString &name, const char *failure)
    {
        steps.append(name);
        if (failIn == name)
            throw std::runtime_error(failure);
    }
};

QList<SyncStatus> statuses(const QSignalSpy &spy)
{
    QList<SyncStatus> out;
    for (const auto &args : spy)
        out.append(args.at(0).value<SyncStatus>());
    return out;
}

// Lets queued status events arrive.
void settle() { QTest::qWait(20); }

// A signed-in world with the sync routes, the gateway and a run over a recording host.
struct RunWorld {
    explicit RunWorld(bool signedIn = true, bool attached = true)
    {
        if (signedIn)
            world.seedTokens(QStringLiteral("u1"));
        world.backend.clearRequests();
        if (attached)
            run->attach();
    }
    AuthWorld world;
    StandInSync routes{world.backend};
    std::unique_ptr<SyncService> sync = std::make_unique<SyncService>(world.auth);
    RecordingHost host;
    std::unique_ptr<SyncRun> run = std::make_unique<SyncRun>(*sync, world.auth, host);
    StandInBackend &backend() { return world.backend; }
};

QString described(const RecordedRequest &request)
{
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
}

} // namespace

Q_DECLARE_METATYPE(quorvel::SyncStatus)

class TstSyncRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedOutKickSendsAndPublishesNothing()
    {
        RunWorld w(false);
        QSignalSpy spy(w.run.get(), &SyncRun::statusChanged);
        runTask(w.run->kick());
        settle();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(w.backend().requests().size(), 0);
        QVERIFY(w.host.steps.isEmpty());
        QVERIFY(!w.run->isRunning());
    }

    void oneRunAtATimeWithTwoStatusEvents()
    {
        RunWorld w;
        QSignalSpy spy(w.run.get(), &SyncRun::statusChanged);
        w.backend().setReply("GET", kMatch, ScriptedReply::json(200, j("{'reports':[]}")));

        QCoro::Task<void> first = w.run->kick();
        QVERIFY(w.run->isRunning());
        QCOMPARE(spy.count(), 0); // published, but heard only once this step is over
        QCoro::Task<void> second = w.run->kick();
        QVERIFY(second.isReady());
        runTask(std::move(first));
        settle();

        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, std::nullopt}}));
        QVERIFY(!w.run->isRunning());
        QCOMPARE(w.backend().countOf("GET", kAccount), 1);
        QCOMPARE(w.backend().countOf("GET", kMatch), 1);
    }

    // The outbox first, then the account, then both pulls side by side, then the reports.
    void runOrderAndPullsSideBySide()
    {
        RunWorld w;
        ScriptedReply slow = ScriptedReply::json(200, j("{'reports':[{'report_id':'m1'}]}"));
        slow.delay = std::chrono::milliseconds(150);
        w.backend().setReply("GET", kMatch, slow);
        QElapsedTimer clock;
        QHash<QString, qint64> arrived;
        connect(&w.backend(), &StandInBackend::requestReceived, this, [&](const RecordedRequest &request) {
            w.host.steps.append(described(request));
            arrived.insert(request.path, clock.elapsed());
        });
        clock.start();

        runTask(w.run->kick());

        QCOMPARE(w.host.steps.size(), 6);
        QCOMPARE(w.host.steps.mid(0, 3), (QStringList{"outbox", "GET /api/auth/sync", "account"}));
        QCOMPARE(QSet<QString>(w.host.steps.begin() + 3, w.host.steps.begin() + 5),
                 (QSet<QString>{"GET /api/reports/match", "GET /api/reports/pit"}));
        QCOMPARE(w.host.steps.mid(5), QStringList{"reports"});
        // The pit pull went out while the match pull still waited for its answer.
        QVERIFY(std::abs(arrived.value(kPit) - arrived.value(kMatch)) < 100);
        QCOMPARE(w.host.reports->matchReports->size(), 1);
    }

    void failingStepEndsTheRunWithItsText_data()
    {
        QTest::addColumn<QString>("failIn");
        QTest::addColumn<QString>("error");
        QTest::newRow("outbox flush") << "outbox"
                                      << "outbox flush failed";
        QTest::newRow("account step") << "account"
                                      << "account apply failed";
        QTest::newRow("reports step") << "reports"
                                      << "reports apply failed";
    }
    void failingStepEndsTheRunWithItsText()
    {
        QFETCH(QString, failIn);
        QFETCH(QString, error);
        RunWorld w;
        w.host.failIn = failIn;
        QSignalSpy spy(w.run.get(), &SyncRun::statusChanged);

        runTask(w.run->kick());
        settle();
        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, error}}));
        QVERIFY(!w.run->isRunning());
        if (failIn == QLatin1String("outbox"))
            QCOMPARE(w.backend().requests().size(), 0);

        // The next run starts afresh.
        w.host.failIn.clear();
        spy.clear();
        w.host.reports.reset();
        runTask(w.run->kick());
        settle();
        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, std::nullopt}}));
        QVERIFY(w.host.reports);
    }

    // A pull whose reply is cut off (too large, or trickling past its deadline) ends the run with
    // its own text, also when the account sync answered, and nothing of it is applied. A peer
    // that answers nothing at all is still "offline".
    void cutReplyEndsWithItsOwnText_data()
    {
        const QString kTooLarge = "Sync failed: the server's reply was too large.";
        QTest::addColumn<QString>("cut");
        QTest::addColumn<bool>("accountAnswers");
        QTest::addColumn<QString>("error");
        QTest::newRow("too large, nothing else answered") << "large" << false << kTooLarge;
        QTest::newRow("too large, account answered") << "large" << true << kTooLarge;
        QTest::newRow("too long, account answered")
            << "long" << true << QString("Sync failed: the server took too long to reply.");
        QTest::newRow("no progress at all") << "silent" << false << SyncRun::offlineText();
    }
    void cutReplyEndsWithItsOwnText()
    {
        QFETCH(QString, cut);
        QFETCH(bool, accountAnswers);
        QFETCH(QString, error);
        Timings t;
        t.requestTimeout = std::chrono::milliseconds(100);
        t.replyCapBytes = 16 * 1024;
        ScopedTimings timings(t);
        RunWorld w;
        ScriptedReply reply = ScriptedReply::json(200, j("{'reports':[]}"));
        if (cut == QLatin1String("large")) {
            reply.body = QByteArray(32 * 1024, ' ') + reply.body;
        } else if (cut == QLatin1String("long")) {
            reply.body = QByteArray(200, ' ') + reply.body;
            reply.trickle = std::chrono::milliseconds(20);
            reply.trickleBytes = 1;
        } else {
            reply.delay = std::chrono::milliseconds(1000);
        }
        for (const QString &path : {kMatch, kPit})
            w.backend().setReply("GET", path, reply);
        if (!accountAnswers)
            w.backend().setReply("GET", kAccount, reply);
        QSignalSpy spy(w.run.get(), &SyncRun::statusChanged);

        runTask(w.run->kick(), std::chrono::milliseconds(5000));
        settle();
        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, error}}));
        QVERIFY(!w.host.reports);
    }

    // Signed in on this device only (the server ended the session): the run is that error at
    // once, with nothing sent and no step of the host run.
    void endedSessionIsAnErrorWithoutRequests()
    {
        RunWorld w(false);
        w.world.seedOfflineCredential(QStringLiteral("u1"));
        runTask(w.world.auth.init());
        QVERIFY(w.world.auth.sessionEnded());
        QSignalSpy spy(w.run.get(), &SyncRun::statusChanged);
        runTask(w.run->kick());
        settle();
        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, SyncRun::sessionEndedText()}}));
        QCOMPARE(w.backend().requests().size(), 0);
        QVERIFY(w.host.steps.isEmpty());
        QVERIFY(!w.run->isRunning());
    }

    // Answered, but nothing usable: every reply a 5xx or a 2xx that cannot be read. Any other
    // answer (a readable list, a refusal) is a run that reached the server properly.
    void answersWithNothingUsable_data()
    {
        QTest::addColumn<int>("accountStatus");
        QTest::addColumn<QByteArray>("accountBody");
        QTest::addColumn<int>("pullStatus");
        QTest::addColumn<QByteArray>("pullBody");
        QTest::addColumn<bool>("trouble");
        const QByteArray page = "<html>busy</html>";
        const QByteArray list = j("{'reports':[]}");
        QTest::newRow("503 everywhere") << 503 << QByteArray("{}") << 503 << QByteArray("{}") << true;
        QTest::newRow("unreadable 200s") << 200 << page << 200 << page << true;
        QTest::newRow("account unreadable, pulls 500") << 200 << j("{'permissions':5}") << 500 << page << true;
        QTest::newRow("one readable pull") << 503 << QByteArray("{}") << 200 << list << false;
        QTest::newRow("a refusal is an answer") << 403 << j("{'detail':'no'}") << 503 << page << false;
    }
    void answersWithNothingUsable()
    {
        QFETCH(int, accountStatus);
        QFETCH(QByteArray, accountBody);
        QFETCH(int, pullStatus);
        QFETCH(QByteArray, pullBody);
        QFETCH(bool, trouble);
        RunWorld w;
        w.backend().setReply("GET", kAccount, ScriptedReply::text(accountStatus, accountBody, "application/json"));
        for (const QString &path : {kMatch, kPit})
            w.backend().setReply("GET", path, ScriptedReply::text(pullStatus, pullBody, "application/json"));
        QSignalSpy spy(w.run.get(), &SyncRun::statusChanged);
        runTask(w.run->kick());
        settle();
        const std::optional<QString> error =
            trouble ? std::optional<QString>(SyncRun::serverTroubleText()) : std::nullopt;
        QCOMPARE(statuses(spy), (QList<SyncStatus>{{true, std::nullopt}, {false, error}}));
    }

    // The reports step runs only when a list came back; a list not fetched stays absent.
    void reportsStepOnlyForFetchedLists_data()
    {
        QTest::addColumn<int>("matchStatus");
        QTest::addColumn<QByteArray>("matchBody");
        QTest::addColumn<int>("pitStatus");
        QTest::addColumn<QByteArray>("pitBody");
        QTest::addColumn<bool>("called");
        const QByteArray two = j("{'reports':[{'report_id':'a','data':{}},{'report_id':'b','data':{}}]}");
        const QByteArray empty = j("{'reports':[]}");
        QTest::newRow("match 500, pit 200 with two") << 500 << empty << 200 << two << true;
        QTest::newRow("both 503") << 503 << empty << 503 << empty << false;
        QTest::newRow("empty list is fetched") << 200 << empty << 503 << empty << true;
        QTest::newRow("unreadable bodies") << 200 << QByteArray("[]") << 200 << j("{'reports':5}") << false;
    }
    void reportsStepOnlyForFetchedLists()
    {
        QFETCH(int, matchStatus);
        QFETCH(QByteArray, matchBody);
        QFETCH(int, pitStatus);
        QFETCH(QByteArray, pitBody);
        QFETCH(bool, called);
        RunWorld w;
        w.host.event = QStringLiteral("2026 CA&MB");
        w.backend().setReply("GET", kMatch, ScriptedReply::json(matchStatus, matchBody));
        w.backend().setReply("GET", kPit, ScriptedReply::json(pitStatus, pitBody));

        runTask(w.run->kick());

        // Pulled for the host's event.
        for (const QString &path : {kMatch, kPit})
            QCOMPARE(w.backend().requestsTo("GET", path).first().query.queryItemValue("event_code", QUrl::FullyDecoded),
                     QString("2026 CA&MB"));
        QCOMPARE(w.host.reports.has_value(), called);
        if (called) {
            QCOMPARE(w.host.reports->matchReports.has_value(), matchStatus == 200);
            QCOMPARE(w.host.reports->pitReports.has_value(), pitStatus == 200);
        }
    }

    void accountStepOnlyForAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::newRow("401") << 401 << j("{'role':'admin'}") << false;
        QTest::newRow("500") << 500 << j("{'role':'admin'}") << false;
        QTest::newRow("permissions with a number")
            << 200 << j("{'role':'admin','permissions':['sync_data',5]}") << false;
        QTest::newRow("readable") << 200 << j("{'role':'admin'}") << true;
    }
    void accountStepOnlyForAnAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        RunWorld w;
        w.backend().setReply("GET", kAccount, ScriptedReply::json(status, body));

        runTask(w.run->kick());

        QCOMPARE(w.host.account.has_value(), read);
        if (read)
            QCOMPARE(w.host.account->role, QStringLiteral("admin"));
        // The pulls run whatever the account sync gave.
        QCOMPARE(w.backend().countOf("GET", kMatch), 1);
        QCOMPARE(w.backend().countOf("GET", kPit), 1);
        QVERIFY(w.host.reports);
    }

    // A controller that was never bootstrapped (the fallback start) talks to the server only.
    void unattachedRunOnlyTalksToTheServer()
    {
        RunWorld w(true, false);
        w.host.event = QStringLiteral("E1");
        QSignalSpy spy(w.run.get(), &SyncRun::statusChanged);
        runTask(w.run->kick());
        settle();
        QVERIFY2(w.host.steps.isEmpty(), qPrintable(w.host.steps.join(',')));
        QCOMPARE(w.backend().countOf("GET", kAccount), 1);
        QCOMPARE(w.backend().requestsTo("GET", kMatch).first().query.queryItemValue("event_code"), QString("E1"));
        QCOMPARE(spy.count(), 2);
    }

    // Each call kicks; a second call restarts the rhythm instead of adding a second timer.
    void periodicSyncKeepsOneTimer()
    {
        Timings t;
        t.syncInterval = std::chrono::milliseconds(100);
        ScopedTimings timings(t);
        RunWorld w;
        // Each start kicks at once: the run is under way before the call returns. (Counting
        // requests instead races the timer's own runs on a loaded machine.)
        w.run->startPeriodicSync();
        QVERIFY(w.run->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(w.backend().countOf("GET", kAccount) >= 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.run->isRunning(), 2000);
        w.run->startPeriodicSync(); // restarts the timer and kicks at once
        QVERIFY(w.run->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.run->isRunning(), 2000);

        // One timer: about one run per interval (two timers would give about two).
        const int before = w.backend().countOf("GET", kAccount);
        QTest::qWait(450);
        const int runs = w.backend().countOf("GET", kAccount) - before;
        QVERIFY2(runs >= 2 && runs <= 5, qPrintable(QString::number(runs)));
    }

    // The run or the gateway may go away mid-run (a controller is replaced): the run just ends.
    void goneDuringARun_data()
    {
        QTest::addColumn<bool>("runGoes");
        QTest::newRow("the run") << true;
        QTest::newRow("the gateway") << false;
    }
    void goneDuringARun()
    {
        QFETCH(bool, runGoes);
        RunWorld w;
        ScriptedReply slow = ScriptedReply::json(200, j("{'reports':[]}"));
        slow.delay = std::chrono::milliseconds(100);
        w.backend().setReply("GET", kMatch, slow);
        w.backend().setReply("GET", kPit, slow);

        QCoro::Task<void> run = w.run->kick();
        QTRY_COMPARE_WITH_TIMEOUT(w.backend().countOf("GET", kPit), 1, 2000);
        if (runGoes)
            w.run.reset();
        else
            w.sync.reset();
        runTask(std::move(run));
        QTest::qWait(150);
        if (runGoes)
            QVERIFY(!w.host.reports);
        else
            QVERIFY(!w.run->isRunning());
    }

    // A pull for an event that is no longer selected is dropped; the run asks to run again.
    void pullForAFormerEventIsDropped()
    {
        RunWorld w;
        ScriptedReply slow = ScriptedReply::json(200, j("{'reports':[]}"));
        slow.delay = std::chrono::milliseconds(150);
        w.backend().setReply("GET", kMatch, slow);
        LogCapture log;
        QCoro::Task<void> run = w.run->kick();
        QTRY_COMPARE_WITH_TIMEOUT(w.backend().countOf("GET", kMatch), 1, 2000);
        w.run->noteEventSelection();
        w.run->requestRun(); // under way: remembered for later
        QVERIFY(!w.run->takeRerun());
        runTask(std::move(run));
        QVERIFY(!w.host.reports);
        QVERIFY(log.contains("AppController: reports of a former event dropped"));
        QVERIFY(w.run->takeRerun());
        QVERIFY(!w.run->takeRerun());

        // With no run under way a request runs at once.
        w.run->requestRun();
        QVERIFY(w.run->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.run->isRunning(), 2000);
        QVERIFY(w.host.reports);
        QVERIFY(!w.run->takeRerun());
    }
};

QTEST_GUILESS_MAIN(TstSyncRun)
#include "tst_sync_run.moc"
