// The program's end: a session this copy could not keep in the keyring is told ended to the
// server, one the keyring holds is left for the next start, and the end waits no longer than its
// bound, also on a keyring or a server that does not answer. Through the real services over the
// keychain stand-in and the stand-in backend.
#include "../core/sessions_world.h"
#include "app/end_of_run.h"
#include "services/keyring_slots.h"

#include <QElapsedTimer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

namespace slot = keyring_slots;
using std::chrono::milliseconds;

const QString kLogout = QStringLiteral("/auth/logout");
constexpr milliseconds kBound{1000};

Timings endTimings()
{
    Timings t = controllerTimings();
    t.unkeptSessionAtExit = kBound;
    return t;
}

// The server session of each logout the server received.
QStringList loggedOut(const StandInBackend &backend)
{
    QStringList sessions;
    for (const RecordedRequest &request : backend.requestsTo("POST", kLogout))
        sessions.append(sessionOf(QString::fromLatin1(request.header("authorization"))));
    return sessions;
}

// Ann's session is renewed while the keyring does not take the renewal's writes at once: they
// wait in memory for a retry (the keyring failed them), or behind a read of the refresh token's
// slot that the keyring holds, or for good (it refused them).
void renewUnstored(Computer &computer, Run &run, const QString &how)
{
    if (how == QLatin1String("queued")) {
        run.jobs->reads = Answer::held;
        run.secure.readStored(slot::refresh);
        QTRY_COMPARE(run.jobs->heldJobs(), 1);
        run.jobs->reads = Answer::done;
    } else {
        run.jobs->writes = how == QLatin1String("refused") ? Answer::refuse : Answer::fail;
    }
    QVERIFY(runTask(run.auth.renewFor(run.auth.sessionWork())));
    QVERIFY(run.secure.holdsUnstored(slot::refresh));
    QVERIFY(computer.keyring->value(slot::refresh) != *run.auth.refreshToken());
    if (how == QLatin1String("retry"))
        run.jobs->writes = Answer::done; // it answers again; the retry's wait is half a minute
}

} // namespace

class TstEndOfRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann is signed in as the program ends. Where the keyring holds her session, stored all along
    // or by a write that lands within the end's bound (one waiting for its retry while the
    // keyring answers again, one queued behind a read of its slot), the end tells nothing and the
    // next start holds her session. Where the keyring refused it, the end tells the server it
    // ended, and the next start shows her signed out.
    void theEndTellsOnlyASessionTheKeyringDoesNotHold_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("stored") << "stored" << true;
        QTest::newRow("a write waiting for its retry") << "retry" << true;
        QTest::newRow("a write queued behind a read of its slot") << "queued" << true;
        QTest::newRow("a renewal landing during the end") << "renewed during the end" << true;
        QTest::newRow("a renewal landing while the end's read finds the keyring locked") << "renewed, locked"
                                                                                       << true;
        QTest::newRow("refused") << "refused" << false;
    }
    void theEndTellsOnlyASessionTheKeyringDoesNotHold()
    {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        Computer computer;
        ScopedTimings timings(endTimings());
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const bool renewedDuringTheEnd = how == QLatin1String("renewed during the end");
        if (how != QLatin1String("stored") && how != QLatin1String("renewed, locked"))
            renewUnstored(computer, *run, renewedDuringTheEnd ? QStringLiteral("retry") : how);
        const QString session = sessionOf(*run->auth.accessToken());
        const QString refresh = *run->auth.refreshToken();
        computer.clearRequests();
        if (how == QLatin1String("queued"))
            QTimer::singleShot(milliseconds(50), &run->secure, [&run] { run->jobs->release(); });
        // The end's write of the waiting token is held by the keyring (its prompt) while another
        // renewal is answered; the keyring answers once that renewal's tokens are in memory, their
        // writes asked behind the held one.
        QTimer renewed;
        if (renewedDuringTheEnd) {
            run->jobs->writes = Answer::held;
            run->auth.renewFor(run->auth.sessionWork());
            connect(&renewed, &QTimer::timeout, &run->secure, [&run, &refresh] {
                if (run->auth.refreshToken() != std::optional<QString>(refresh)) {
                    run->jobs->writes = Answer::done;
                    run->jobs->release();
                }
            });
            renewed.start(5);
        }
        // The end's read of the slot waits in the keyring while a renewal is answered, its write
        // asked behind that read; the read then finds the collection locked.
        if (how == QLatin1String("renewed, locked")) {
            run->jobs->reads = Answer::held;
            run->auth.renewFor(run->auth.sessionWork());
            connect(&renewed, &QTimer::timeout, &run->secure, [&run, &refresh] {
                if (run->auth.refreshToken() != std::optional<QString>(refresh) && run->jobs->heldJobs() > 0) {
                    run->jobs->reads = Answer::done;
                    run->jobs->releaseAs(Answer::locked);
                }
            });
            renewed.start(5);
        }

        QElapsedTimer clock;
        clock.start();
        finishRun(run->auth);
        renewed.stop();
        QVERIFY2(clock.elapsed() < kBound.count(), qPrintable(QString::number(clock.elapsed())));
        computer.letTheNetworkSettle();
        QCOMPARE(loggedOut(computer.backend()), kept ? QStringList() : QStringList{session});
        if (kept)
            QCOMPARE(computer.keyring->value(slot::refresh), *run->auth.refreshToken());
        if (renewedDuringTheEnd || how == QLatin1String("renewed, locked"))
            QVERIFY(*run->auth.refreshToken() != refresh);
        run.reset();

        Run next(computer, prefs);
        next.start();
        QCOMPARE(next.auth.refreshToken().has_value(), kept);
        QCOMPARE(next.auth.sessionEnded(), !kept);
        QCOMPARE(next.auth.userId(), std::optional<QString>(idOf(kAnn)));
    }

    // The end waits no longer than its bound for a keyring that does not answer the read that
    // would tell whether it holds the session, nor for a server that does not answer the logout
    // of one it could not keep. A write of the session that waits on a keyring that does not
    // answer is given part of the bound: the server is still told within it.
    void theEndIsBounded_data()
    {
        QTest::addColumn<QString>("silent");
        QTest::addColumn<bool>("told");
        QTest::newRow("the keyring's read") << "read" << false;
        QTest::newRow("the server's answer to the logout") << "logout" << true;
        QTest::newRow("the keyring's write") << "write" << true;
    }
    void theEndIsBounded()
    {
        QFETCH(QString, silent);
        QFETCH(bool, told);
        Computer computer;
        ScopedTimings timings(endTimings());
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        if (silent == QLatin1String("logout"))
            renewUnstored(computer, *run, QStringLiteral("refused"));
        if (silent == QLatin1String("write"))
            renewUnstored(computer, *run, QStringLiteral("retry"));
        const QString session = sessionOf(*run->auth.accessToken());
        computer.clearRequests();
        if (silent == QLatin1String("read"))
            run->jobs->reads = Answer::held;
        if (silent == QLatin1String("write"))
            run->jobs->writes = Answer::held;
        computer.backend().holdAnswers([](const RecordedRequest &request) { return request.path == kLogout; });

        QElapsedTimer clock;
        clock.start();
        finishRun(run->auth);
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= kBound.count() - 50 && took < kBound.count() + 1000, qPrintable(QString::number(took)));
        // Told within the bound: the server has the logout as the end returns.
        QCOMPARE(loggedOut(computer.backend()), told ? QStringList{session} : QStringList());

        run->jobs->release();
        computer.backend().releaseAnswers();
        QTRY_COMPARE(run->jobs->heldJobs(), 0);
        computer.letTheNetworkSettle();
    }
};

QTEST_MAIN(TstEndOfRun)
#include "tst_end_of_run.moc"
