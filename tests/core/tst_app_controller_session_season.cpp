// The record of the session a device uses, over a long season: the device's credential counts
// however many times the tokens are renewed, and the device registers once per sign-in; an answer
// to a registration or renewal begun under a session that has ended since stores nothing; a start
// that could not read the keyring decides nothing for good; a sign-out ends on the device at once
// and tells the server afterwards, and one the program's end cut short is finished at the next
// start. Through the real sign-in services over the keychain stand-in and the stand-in backend.
#include "sessions_world.h"
#include "logic/session_fingerprint.h"
#include "temp_preferences.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kRegister = QStringLiteral("/auth/devices/register");
const QString kRenew = QStringLiteral("/auth/devices/renew");
const QString kLogout = QStringLiteral("/auth/logout");
const QString kCredentialKey = QStringLiteral("oac_token");
const QString kDeviceIdKey = QStringLiteral("oac_device_id");
const QString kRecordKey = QStringLiteral("sessionRecord");

// The simulation's own answer to the request, given after `delay`.
ScriptedReply answeredLate(StandInBackend &backend, const RecordedRequest &request, std::chrono::milliseconds delay)
{
    RecordedRequest copy = request;
    ScriptedReply reply = backend.sim().handle(copy);
    reply.delay = delay;
    return reply;
}

// Whether the stored record holds a mark of the secret, in whatever form it keeps it.
bool recordNames(const PreferencesStore &prefs, const QString &secret)
{
    const QString mark = sessionFingerprint(secret);
    for (const QString &entry : prefs.getStringList(kRecordKey).value_or(QStringList()))
        if (entry.endsWith(mark))
            return true;
    return false;
}

} // namespace

class TstAppControllerSessionSeason : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann renews her tokens 40 times over two runs (the record is stored between them); every
    // registration after her first one is refused. The device's credential still counts: the
    // device does not register again, and when the server ends the session it keeps Ann on the
    // device, then and at the next start.
    void theCredentialOutlastsRenewals()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        QString credential;
        runSignedInAsAnn(computer, prefs, [&credential](Run &run) { credential = *run.oac.oacToken(); });
        QCOMPARE(computer.backend().countOf("POST", kRegister), 1);
        computer.backend().setReply("POST", kRegister, ScriptedReply::detail(503, QStringLiteral("unavailable")));

        for (int run = 0; run < 2; ++run) {
            Run renewing(computer, prefs);
            renewing.start();
            QVERIFY(renewing.auth.refreshToken());
            for (int i = 0; i < 20; ++i) {
                QVERIFY(runTask(renewing.auth.renewFor(renewing.auth.sessionWork())));
                renewing.settle();
            }
            QVERIFY(renewing.auth.ownsCredential(credential));
        }
        {
            Run run(computer, prefs);
            run.start();
            computer.server.standIn.endAllSessions();
            run.syncNow();
            QVERIFY(run.auth.sessionEnded() && run.auth.offlineAuthorized());
            QCOMPARE(run.controller.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
            QCOMPARE(run.oac.oacToken(), std::optional<QString>(credential));
        }
        Run after(computer, prefs);
        after.start();
        QVERIFY(after.auth.offlineAuthorized());
        QVERIFY(!after.auth.signedOutByServer());
        QCOMPARE(computer.backend().countOf("POST", kRegister), 1);
    }

    // A record stored before the credential's mark was kept apart (its marks all plain): the start
    // moves the credential's mark to its own place, so twenty renewals of the tokens later the
    // credential still counts, then and at the next start.
    void anEarlierRecordsCredentialMarkMovesToItsPlace()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        QString credential;
        runSignedInAsAnn(computer, prefs, [&credential](Run &run) { credential = *run.oac.oacToken(); });
        QStringList earlier;
        for (const QString &entry : prefs.getStringList(kRecordKey).value_or(QStringList()))
            earlier.append(entry.section(QLatin1Char(':'), -1));
        prefs.setStringList(kRecordKey, earlier);
        {
            Run run(computer, prefs);
            run.start();
            QVERIFY(prefs.getStringList(kRecordKey)->contains(QStringLiteral("credential:")
                                                                + sessionFingerprint(credential)));
            for (int i = 0; i < 20; ++i)
                QVERIFY(runTask(run.auth.renewFor(run.auth.sessionWork())));
            QVERIFY(run.auth.ownsCredential(credential));
        }
        Run after(computer, prefs);
        after.start();
        QVERIFY(after.auth.offlineAuthorized());
        QCOMPARE(after.oac.oacToken(), std::optional<QString>(credential));
    }

    // The device's registration (or its credential's renewal) is on its way when Ann's session
    // ends. Its late answer stores nothing: no credential or device id in the keyring or memory,
    // no mark in the record. After an account switch Bo's own registration follows it.
    void aLateAnswerAfterTheEndStoresNothing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("end");
        for (const char *call : {"registration", "renewal"})
            for (const char *end : {"sign-out", "guest choice", "account switch", "account deletion", "server end"})
                QTest::newRow(qPrintable(QString::fromLatin1("%1, %2").arg(QLatin1String(call), QLatin1String(end))))
                    << QString::fromLatin1(call) << QString::fromLatin1(end);
    }
    void aLateAnswerAfterTheEndStoresNothing()
    {
        QFETCH(QString, call);
        QFETCH(QString, end);
        const bool registration = call == QLatin1String("registration");
        const QString path = registration ? kRegister : kRenew;
        Computer computer;
        // Late enough for every end to be over before it, however busy the machine.
        Timings patient = controllerTimings();
        patient.requestTimeout = std::chrono::seconds(6);
        ScopedTimings timings(patient);
        computer.server.standIn.oacLifetime = 2 * 3600;
        MemoryPreferencesStore prefs;
        Run run(computer, prefs);
        run.start();

        // Only the first call is answered late; the simulation has acted on it at once.
        QString lateCredential;
        QString lateDevice;
        computer.backend().setHandler("POST", path, [&](const RecordedRequest &request) {
            const bool first = lateCredential.isEmpty();
            ScriptedReply reply = answeredLate(computer.backend(), request, std::chrono::milliseconds(first ? 2000 : 0));
            if (first) {
                lateCredential = reply.object().value(QStringLiteral("oac")).toString();
                lateDevice = reply.object().value(QStringLiteral("device_id")).toString();
            }
            return reply;
        });
        if (registration) {
            QCOMPARE(runTask(run.auth.login(kAnn, kPassword)).type, AuthResultType::success);
        } else {
            QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
            QTRY_VERIFY(run.oac.oacToken());
            // Within half the credential's life of its end: the next token renewal renews it too.
            computer.clock->advanceMs(90 * 60 * 1000);
            QVERIFY(runTask(run.auth.renewFor(run.auth.sessionWork())));
        }
        run.controller.completeOnboarding(run.controller.sessionWork());
        QTRY_VERIFY(!lateCredential.isEmpty());
        const QString earlier = run.oac.oacToken().value_or(QString());

        if (end == QLatin1String("sign-out")) {
            run.signOut();
        } else if (end == QLatin1String("guest choice")) {
            runTask(run.controller.startGuestSession());
        } else if (end == QLatin1String("account switch")) {
            QCOMPARE(runTask(run.auth.login(kBo, kPassword)).type, AuthResultType::success);
            QVERIFY(run.auth.awaitsAccountSwitch());
            runTask(run.controller.factoryReset());
            runTask(run.auth.completeAccountSwitch());
        } else if (end == QLatin1String("account deletion")) {
            QVERIFY(runTask(run.auth.deleteAccount(run.auth.sessionWork())).deleted);
            runTask(run.controller.factoryReset());
        } else {
            computer.server.standIn.endAllSessions();
            QVERIFY(!runTask(run.auth.renewFor(run.auth.sessionWork())));
        }
        QVERIFY(run.oac.registrationInFlight());
        if (end == QLatin1String("account switch")) // Bo's own registration follows Ann's
            QTRY_COMPARE(run.oac.oacUserId(), std::optional<QString>(QStringLiteral("u2")));
        run.settle();

        QVERIFY(computer.keyring->value(kCredentialKey) != lateCredential);
        QVERIFY(run.oac.oacToken() != std::optional<QString>(lateCredential));
        QVERIFY(!run.auth.sessionRecord().holds(lateCredential));
        QVERIFY(!recordNames(prefs, lateCredential));
        if (registration)
            QVERIFY(computer.keyring->value(kDeviceIdKey) != lateDevice);
        if (end == QLatin1String("server end")) {
            // Ann stays named on the device; only a credential from before the end keeps her on it.
            QVERIFY(run.auth.sessionEnded());
            QCOMPARE(run.auth.offlineAuthorized(), !registration);
            QCOMPARE(run.oac.oacToken().value_or(QString()), earlier);
        } else if (end != QLatin1String("account switch")) {
            QVERIFY(!run.auth.holdsAccount());
            QVERIFY(!computer.keyring->contains(kCredentialKey));
            QVERIFY(!computer.keyring->contains(kDeviceIdKey));
        } else {
            QCOMPARE(computer.backend().countOf("POST", kRegister), 2); // Ann's first, then Bo's
        }
    }

    // A device of an earlier version (no record, no ended marks naming Ann's session) whose keyring
    // does not answer at its first start, then cancels the prompt, then keeps its collection
    // locked, then has its unlock prompt dismissed (both read as "not found" by the keyring's
    // own lookup): those starts show Ann signed out and write no record, and the first start that
    // reads the keyring takes her session back.
    void anUpgradeStartWithASilentKeyringDecidesNothing()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs);
        prefs.remove(kRecordKey);
        for (const Answer reads : {Answer::timeOut, Answer::refuse, Answer::locked, Answer::dismissed}) {
            Run run(computer, prefs);
            run.jobs->reads = reads;
            run.start();
            QVERIFY(run.auth.signedOutByServer());
            QVERIFY(!prefs.contains(kRecordKey));
        }
        computer.clearRequests();
        Run run(computer, prefs);
        run.start();
        QVERIFY(run.auth.refreshToken());
        QVERIFY(run.auth.offlineAuthorized());
        QVERIFY(!run.auth.sessionEnded());
        QVERIFY(prefs.contains(kRecordKey));
        run.syncNow();
        QVERIFY(!run.controller.syncError());
        QVERIFY(!authorised(computer.backend()).isEmpty());
    }

    // A sign-out while the server answers slowly, with an access token that has expired: the
    // device is signed out and erased before the server hears anything, the sign-out returns
    // before the renewal the logout needs is answered, and the logout goes after it with the
    // renewed token, none of which is kept.
    void aSignOutEndsOnTheDeviceAtOnce()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs, [](Run &run) { run.syncNow(); });
        Run run(computer, prefs);
        run.start();
        QVERIFY(run.controller.onboardingComplete());
        computer.clock->advanceMs(2 * 3600 * 1000);

        struct Seen {
            bool signedIn = true;
            bool erased = false;
        };
        const auto seen = [&] {
            return Seen{run.auth.isLoggedIn() || run.controller.onboardingComplete(),
                        !prefs.contains(QStringLiteral("accountId")) && !prefs.contains(QStringLiteral("currentTeam"))};
        };
        std::optional<Seen> atRenewal;
        std::optional<Seen> atLogout;
        computer.backend().setHandler("POST", QStringLiteral("/auth/refresh"), [&](const RecordedRequest &request) {
            atRenewal = seen();
            return answeredLate(computer.backend(), request, std::chrono::milliseconds(1500));
        });
        computer.backend().setHandler("POST", kLogout, [&](const RecordedRequest &request) {
            atLogout = seen();
            return answeredLate(computer.backend(), request, std::chrono::milliseconds(0));
        });

        run.signOut();
        QVERIFY(!run.auth.holdsAccount());
        QVERIFY(!run.controller.onboardingComplete());
        QVERIFY(!prefs.contains(QStringLiteral("accountId")));
        QCOMPARE(computer.backend().countOf("POST", kLogout), 0);

        QTRY_COMPARE(computer.backend().countOf("POST", kLogout), 1);
        QVERIFY(atRenewal && !atRenewal->signedIn && atRenewal->erased);
        QVERIFY(atLogout && !atLogout->signedIn && atLogout->erased);
        QVERIFY(!computer.keyring->contains(QStringLiteral("auth_refresh_token")));
        QVERIFY(!computer.keyring->contains(QStringLiteral("auth_access_token")));
        QVERIFY(prefs.contains(kRecordKey) && liveRecord(prefs).isEmpty());
        QVERIFY(!run.auth.refreshToken() && !run.auth.accessToken());
    }

    // The program ends between the end's start and the erase (as the keyring is asked its first
    // removal, the files on disk are what a start finds), for every end that erases the device.
    // That start finishes it: the account's data erased, its session gone from the keyring and
    // ended on the server, never Ann "Session Ended" with her data.
    void aSignOutCutShortIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("end");
        for (const char *end : {"sign-out", "guest choice", "account deletion"})
            QTest::newRow(end) << QString::fromLatin1(end);
    }
    void aSignOutCutShortIsFinishedAtTheNextStart()
    {
        QFETCH(QString, end);
        Computer computer;
        TempPreferences disk;
        runSignedInAsAnn(computer, disk.store(), [&computer](Run &run) {
            run.syncNow();
            computer.backend().setReply("POST", kMatch, ScriptedReply::json(503, QByteArray("{}")));
            runTask(run.controller.addScoutingReport(run.controller.sessionWork(), matchReport(QStringLiteral("r1"))));
            QTRY_VERIFY(!run.controller.isFlushingOutbox());
        });

        QTemporaryDir killed;
        const QString killedPath = killed.filePath(QStringLiteral("preferences.sqlite"));
        std::optional<FakeKeychainJobs::Keyring> keyringAtKill;
        {
            Run run(computer, disk.store());
            run.start();
            QCOMPARE(run.controller.unsentReports().waiting, 1);
            run.jobs->onStart = [&](FakeKeychainJobs::Kind kind, const QString &) {
                if (kind != FakeKeychainJobs::Kind::remove || keyringAtKill)
                    return;
                keyringAtKill = *computer.keyring;
                for (const char *suffix : {"", "-wal"})
                    QFile::copy(disk.path() + QLatin1String(suffix), killedPath + QLatin1String(suffix));
            };
            if (end == QLatin1String("sign-out")) {
                run.signOut();
                QTRY_COMPARE(computer.backend().countOf("POST", kLogout), 1);
            } else if (end == QLatin1String("guest choice")) {
                runTask(run.controller.startGuestSession());
            } else {
                QVERIFY(runTask(run.auth.deleteAccount(run.auth.sessionWork())).deleted);
                runTask(run.controller.factoryReset());
            }
        }
        QVERIFY(keyringAtKill && keyringAtKill->contains(QStringLiteral("auth_refresh_token")));
        *computer.keyring = *keyringAtKill;

        SqlitePreferencesStore found(killedPath);
        QVERIFY(found.contains(QStringLiteral("scoutingReports")));
        computer.clearRequests();
        {
            Run next(computer, found);
            next.start();
            QVERIFY(!next.auth.holdsAccount());
            QVERIFY(!next.controller.onboardingComplete());
            QVERIFY(!next.controller.currentTeam());
            QVERIFY(next.controller.scoutingReports().isEmpty());
            QCOMPARE(next.controller.unsentReports().waiting, 0);
            QVERIFY(!found.contains(QStringLiteral("scoutingReports")));
            QVERIFY(!found.contains(QStringLiteral("signOutPending")));
            QTRY_VERIFY(!computer.keyring->contains(QStringLiteral("auth_refresh_token")));
            QVERIFY(!computer.keyring->contains(kCredentialKey));
            // The server hears of it once: a logout where nothing told it yet (the guest choice
            // sends none); a sign-out's logout or the deletion have ended that session already,
            // which the renewal the logout needs finds out.
            const QStringList told = end == QLatin1String("guest choice") ? QStringList{"POST /auth/logout"}
                                                                           : QStringList();
            QTRY_COMPARE(computer.backend().countOf("POST", QStringLiteral("/auth/refresh")), 1);
            QTRY_COMPARE(authorised(computer.backend()), told);
        }

        // And the start after it is a first start.
        Run after(computer, found);
        after.start();
        QVERIFY(!after.auth.holdsAccount() && !after.controller.onboardingComplete());
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionSeason)
#include "tst_app_controller_session_season.moc"
