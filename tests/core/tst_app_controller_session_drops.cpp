// What a session's work does when the session ends under it: it ends then, without waiting for
// the answers the network holds, and says nothing to whoever signs in next. Through the real
// services over the keychain stand-in and the stand-in backend.
#include "sessions_world.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kSync = QStringLiteral("/api/auth/sync");

// Whose server session each request to the path carried ("" for none).
QStringList sessionsTo(const StandInBackend &backend, const QByteArray &method, const QString &path)
{
    QStringList sessions;
    for (const RecordedRequest &request : backend.requestsTo(method, path))
        sessions.append(sessionOf(QString::fromLatin1(request.header("authorization"))));
    return sessions;
}

} // namespace

class TstAppControllerSessionDrops : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann's sync run is on its way, the network holding every answer of her session, when she
    // signs out: at its account sync, or at sending a report she saved. It ends at the sign-out,
    // without waiting for those answers (a request may take a minute here), and says nothing.
    void workOnItsWayEndsAtTheSignOut_data()
    {
        QTest::addColumn<bool>("reportWaiting");
        QTest::newRow("account sync") << false;
        QTest::newRow("report send") << true;
    }
    void workOnItsWayEndsAtTheSignOut()
    {
        QFETCH(bool, reportWaiting);
        Computer computer;
        Timings patient = controllerTimings();
        patient.requestTimeout = std::chrono::seconds(60);
        ScopedTimings timings(patient);
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString ann = sessionOf(run->auth.accessToken().value_or(QString()));
        computer.backend().holdAnswers([ann](const RecordedRequest &request) {
            return sessionOf(QString::fromLatin1(request.header("authorization"))) == ann;
        });

        if (reportWaiting)
            run->controller.addScoutingReport(run->controller.sessionWork(), matchReport(QStringLiteral("r1")));
        run->controller.syncRun().kick();
        QTRY_VERIFY(computer.backend().heldAnswers() > 0);
        QCOMPARE(computer.backend().countOf("POST", kMatch), reportWaiting ? 1 : 0);
        run->signOut();
        QTRY_VERIFY(!run->controller.syncRun().isRunning());
        QVERIFY(computer.backend().heldAnswers() > 0); // still held: nothing waited for them
        QVERIFY(!run->controller.syncError());
        computer.backend().releaseAnswers();
    }

    // A sync run of Ann's waits for her renewal, which the network holds, while she signs out and
    // she (or Bo) signs in. When it comes the run ends with her session: it says nothing to the
    // member signing in (no error, no sync counted) and that member's own run follows.
    void aSyncEndedWithItsSessionSaysNothingToTheNext_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("the same account") << kAnn;
        QTest::newRow("another account") << kBo;
    }
    void aSyncEndedWithItsSessionSaysNothingToTheNext()
    {
        QFETCH(QString, next);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        run->syncNow();
        const QByteArray annsRefresh = run->auth.refreshToken()->toUtf8();
        computer.clock->advanceMs(2 * 3600 * 1000); // past the access token's hour
        computer.backend().holdAnswers(
            [annsRefresh](const RecordedRequest &request) { return request.body.contains(annsRefresh); });
        run->controller.syncRun().kick();
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        QCOMPARE(runTask(run->auth.login(next, kPassword)).type, AuthResultType::success);
        const QString nextSession = sessionOf(run->auth.accessToken().value_or(QString()));
        const int syncs = run->controller.syncCount();
        const int errors = run->controller.syncErrorCount();
        QStringList errorsSeen;
        connect(&run->controller, &AppController::changed, this, [&run, &errorsSeen] {
            if (const std::optional<QString> &error = run->controller.syncError())
                errorsSeen.append(*error);
        });
        computer.backend().clearRequests(); // Ann's renewal alone is on its way, held
        computer.backend().releaseAnswers();
        QTRY_VERIFY(!computer.backend().requestsTo("GET", kSync).isEmpty());
        run->settle();

        QVERIFY2(errorsSeen.isEmpty(), qPrintable(errorsSeen.join(", ")));
        QCOMPARE(run->controller.syncErrorCount(), errors);
        QCOMPARE(run->controller.syncCount(), syncs + 1); // the next member's own run alone
        QCOMPARE(sessionsTo(computer.backend(), "GET", kSync), QStringList{nextSession});
    }

    // A chat message from an author the roster does not name makes the roster be read again;
    // Ann's read waits for her renewal, which the network holds, while she signs out, signs in
    // again and her new session's chat names another new author. Once her first session's read
    // has ended with it, the new session's own read follows, under that session.
    void aRosterReadAskedMeanwhileRunsForTheNextSession()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        run->syncNow();
        QVERIFY(run->controller.currentTeam());
        const QByteArray annsRefresh = run->auth.refreshToken()->toUtf8();
        computer.clock->advanceMs(2 * 3600 * 1000); // past the access token's hour
        computer.backend().holdAnswers(
            [annsRefresh](const RecordedRequest &request) { return request.body.contains(annsRefresh); });
        Q_EMIT run->chat.authorsSeen({QStringLiteral("u7")});
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);

        run->signOut();
        QCOMPARE(run->signIn(kAnn).type, AuthResultType::success);
        run->controller.completeOnboarding(run->controller.sessionWork());
        run->syncNow();
        QVERIFY(run->controller.currentTeam());
        const QString nextSession = sessionOf(run->auth.accessToken().value_or(QString()));
        computer.backend().clearRequests(); // the first session's renewal alone is on its way, held
        Q_EMIT run->chat.authorsSeen({QStringLiteral("u8")});
        computer.backend().releaseAnswers();

        QTRY_COMPARE(sessionsTo(computer.backend(), "GET", kSync), QStringList{nextSession});
        run->settle();
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionDrops)
#include "tst_app_controller_session_drops.moc"
