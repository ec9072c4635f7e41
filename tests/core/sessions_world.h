#pragma once

// One computer for the session tests: the stand-in backend and the keyring every copy of the
// program on it shares, and runs of copies of the program, each with its own preferences, through
// the real sign-in services over the keyring stand-in.

#include "base/jwt.h"
#include "core/app_controller.h"
#include "fake_keychain_jobs.h"
#include "memory_preferences_store.h"
#include "modules/module_engine.h"
#include "platform/durable_secure_storage.h"
#include "platform/keychain_secure_storage.h"
#include "run_task.h"
#include "services/chat_service.h"
#include "services/notification_service.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"
#include "tst_app_controller_world.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvel::test {

using Answer = FakeKeychainJobs::Answer;

inline const QString kAnn = QStringLiteral("ann");
inline const QString kAnnEmail = QStringLiteral("ann@example.org");
inline const QString kBo = QStringLiteral("bo");
inline const QString kPassword = QStringLiteral("secret-pass");
inline const QString kMatch = QStringLiteral("/api/reports/match");

// One computer: the stand-in backend, and the keyring every copy of the program shares.
struct Computer {
    ScopedTestClock clock;
    ScopedTimings timings{controllerTimings()};
    AuthWorld server;
    StandInSync sync{server.backend};
    std::shared_ptr<FakeKeychainJobs::Keyring> keyring = std::make_shared<FakeKeychainJobs::Keyring>();

    Computer()
    {
        server.standIn.addAccount(kAnn, kPassword, kAnnEmail, QStringLiteral("u1"));
        server.standIn.addAccount(kBo, kPassword, QStringLiteral("bo@example.org"), QStringLiteral("u2"));
    }
    StandInBackend &backend() { return server.backend; }
    // What left before now has reached the stand-in and is recorded: a request written just
    // before a copy's sign-out or end is read by the stand-in only on a later turn. Bounded by
    // the longest an exchange may last (four request bounds) and one bound more: past it, a
    // request is held or the network never quiets, and the test fails here rather than hang.
    void letTheNetworkSettle()
    {
        const std::chrono::milliseconds bound = 5 * Timings::current().requestTimeout;
        QElapsedTimer clock;
        clock.start();
        qsizetype seen = -1;
        for (int quietTurns = 0; quietTurns < 3;) {
            if (clock.elapsed() > bound.count()) {
                const QString why = QStringLiteral("the network did not settle within %1 ms: %2 requests in flight")
                                        .arg(bound.count())
                                        .arg(backend().inFlight());
                qCritical().noquote() << why;
                throw std::runtime_error(why.toStdString());
            }
            QTest::qWait(10);
            const qsizetype now = backend().requests().size();
            quietTurns = now == seen && backend().inFlight() == 0 ? quietTurns + 1 : 0;
            seen = now;
        }
    }
    // Forgets what was recorded, once what had left has arrived.
    void clearRequests()
    {
        letTheNetworkSettle();
        backend().clearRequests();
    }
};

// One run of one copy of the program: its services over the shared keyring, its own preferences.
struct Run {
    FakeKeychainJobs *jobs;
    KeychainSecureStorage keychain;
    DurableSecureStorage secure{keychain};
    DeviceKeyService keys{secure};
    OacService oac{secure, keys};
    AuthService auth{secure, oac};
    SyncService sync{auth};
    ModuleEngine engine{sync};
    ChatService chat{auth};
    NotificationService notifications;
    AppController controller;

    Run(Computer &computer, PreferencesStore &prefs)
        : jobs(new FakeKeychainJobs(computer.keyring))
        , keychain(std::unique_ptr<KeychainJobs>(jobs))
        , controller(engine, LocalStore(prefs), sync, auth, chat, notifications, prefs)
    {}

    // The start-up chain, and its first sync run to its end.
    void start()
    {
        runTask(keys.init());
        runTask(oac.init());
        runTask(auth.init());
        runTask(controller.bootstrap());
        settle();
    }
    void settle()
    {
        if (!QTest::qWaitFor([this] { return !controller.syncRun().isRunning() && !oac.registrationInFlight(); }, 5000))
            throw std::runtime_error("the sync run did not end");
        QCoreApplication::processEvents();
    }
    AuthResult signIn(const QString &who)
    {
        const AuthResult result = runTask(auth.login(who, kPassword));
        settle();
        return result;
    }
    // A manual sync run to its end.
    void syncNow()
    {
        controller.retryOutboxNow();
        runTask(controller.syncRun().kick());
        settle();
    }
    // The sign-out of the drawer, once confirmed: the reset signs out on the way.
    void signOut() { runTask(controller.factoryReset()); }
};

// A run of the copy on `prefs` in which Ann signs in (and completes the first-run pages), then
// whatever `also` does, before the copy quits.
inline void runSignedInAsAnn(Computer &computer, PreferencesStore &prefs, const std::function<void(Run &)> &also = {})
{
    Run run(computer, prefs);
    run.start();
    QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
    QTRY_VERIFY(run.oac.oacToken()); // the device's offline credential too
    run.controller.completeOnboarding(run.controller.sessionWork());
    if (also)
        also(run);
}

// The id each stand-in account has (Ann u1, Bo u2, any third member u3).
inline QString idOf(const QString &who)
{
    return who == kAnn ? QStringLiteral("u1") : who == kBo ? QStringLiteral("u2") : QStringLiteral("u3");
}

// Ann's access token has expired, so whatever she sends next waits for a renewal, whose answer
// the network holds; what was recorded so far is forgotten.
inline void expireAndHoldRenewals(Computer &computer)
{
    computer.clock->advanceMs(2 * 3600 * 1000); // past the access token's hour
    computer.clearRequests();
    computer.backend().holdAnswers(
        [](const RecordedRequest &request) { return request.path == QLatin1String("/auth/refresh"); });
}

// The server session an access token (or an Authorization header's bearer) names: its "sid".
inline QString sessionOf(const QString &bearerOrToken)
{
    const auto claims = jwt::decodePayload(bearerOrToken.section(QLatin1Char(' '), -1));
    return claims ? claims->value(QStringLiteral("sid")).toString() : QString();
}

// A deletion sent now, its answer kept where the test reads it.
inline QCoro::Task<void> deleteInto(SyncService *sync, SessionWork session, QString id, std::optional<int> *status,
                                    bool *done)
{
    *status = co_await sync->deleteMatchReport(session, id);
    *done = true;
}

// A copy of the program on `prefs` in which `who` signs in, completes the first-run pages and
// gets the device's credential; none when any of that fails.
inline std::unique_ptr<Run> signedIn(Computer &computer, PreferencesStore &prefs, const QString &who)
{
    auto run = std::make_unique<Run>(computer, prefs);
    run->start();
    if (run->signIn(who).type != AuthResultType::success)
        return nullptr;
    run->controller.completeOnboarding(run->controller.sessionWork());
    if (!QTest::qWaitFor([&run, &who] { return run->oac.oacUserId() == idOf(who); }, 5000))
        return nullptr;
    run->settle();
    return run;
}

// What went to the server carrying a session.
inline QStringList authorised(const StandInBackend &backend)
{
    QStringList lines;
    for (const RecordedRequest &request : backend.requests())
        if (request.hasHeader("authorization"))
            lines.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    return lines;
}

// The same, but for the logouts that tell the server of an ended session (the one thing such a
// session's token may still carry).
inline QStringList authorisedBesideLogouts(const StandInBackend &backend)
{
    QStringList lines = authorised(backend);
    lines.removeAll(QStringLiteral("POST /auth/logout"));
    return lines;
}

// The marks of the session the device uses, as its stored record holds them (an ended session's
// marks, kept only to find its leftovers, the logouts waiting for the server or for their slot's
// removal, the access token's mark and the account, which make no stored session count, left out).
inline QStringList liveRecord(const PreferencesStore &prefs)
{
    QStringList marks;
    for (const QString &entry : prefs.getStringList(QStringLiteral("sessionRecord")).value_or(QStringList()))
        if (!entry.startsWith(QLatin1String("ended:")) && !entry.startsWith(QLatin1String("untold:"))
            && !entry.startsWith(QLatin1String("told:")) && !entry.startsWith(QLatin1String("access:"))
            && !entry.startsWith(QLatin1String("account:")))
            marks.append(entry.section(QLatin1Char(':'), -1));
    return marks;
}

} // namespace quorvel::test
