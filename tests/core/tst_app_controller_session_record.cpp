// A start's work over the device's record of its session is bounded whatever that record holds
// (a damaged one, or one that is not this device's), and what a start finds of an ended session
// writes nothing of it back to the keyring. Through the real services over the keychain stand-in
// and the stand-in backend.
#include "sessions_world.h"
#include "logic/session_fingerprint.h"
#include "services/keyring_slots.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

namespace slot = keyring_slots;
using Kind = KeychainJobs::Kind;

const QString kRecord = QStringLiteral("sessionRecord");
const QString kUntoldPrefix = QStringLiteral("untold:");

qsizetype untoldIn(const PreferencesStore &prefs)
{
    const QStringList record = prefs.getStringList(kRecord).value_or(QStringList());
    return std::count_if(record.cbegin(), record.cend(),
                         [](const QString &entry) { return entry.startsWith(kUntoldPrefix); });
}

} // namespace

class TstAppControllerSessionRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann's record holds 1,000 ended sessions whose logout the server is said not to have heard,
    // none of them in the keyring (a damaged record), and after them the two newest, which are
    // there. The start reads the keyring for the newest of them within the record's bound only,
    // tells the two, keeps Ann's session, and stores the record once for all it drops.
    void aStartIsBoundedWhateverTheRecordHolds()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs);
        QStringList record = prefs.getStringList(kRecord).value_or(QStringList());
        for (int i = 0; i < 1000; ++i)
            record.append(kUntoldPrefix + sessionFingerprint(QStringLiteral("damaged %1").arg(i)));
        QStringList untold;
        for (int i = 0; i < 2; ++i) {
            const QString refresh = computer.server.standIn.issueTokens(idOf(kBo)).second;
            computer.keyring->insert(slot::untoldLogout(sessionFingerprint(refresh)), refresh);
            record.append(kUntoldPrefix + sessionFingerprint(refresh));
            untold.append(refresh);
        }
        prefs.setStringList(kRecord, record);
        computer.clearRequests();

        prefs.writesOf.clear();
        Run run(computer, prefs);
        QSet<QString> untoldRead;
        run.jobs->onStart = [&untoldRead](Kind kind, const QString &key) {
            if (kind == Kind::read && key.startsWith(slot::untoldLogout(QString())))
                untoldRead.insert(key);
        };
        run.start();

        QVERIFY(run.auth.refreshToken() && !run.auth.sessionEnded());
        QTRY_COMPARE(computer.backend().countOf("POST", QStringLiteral("/auth/logout")), 2);
        for (const QString &refresh : untold)
            QTRY_VERIFY(!computer.keyring->contains(slot::untoldLogout(sessionFingerprint(refresh))));
        QTRY_COMPARE(untoldIn(prefs), 0);
        // The slots asked of the keyring are those of the newest ends alone (each told one is read
        // again as its slot is removed).
        QVERIFY2(untoldRead.size() <= SessionRecord::kUntoldKept, qPrintable(QString::number(untoldRead.size())));
        QTRY_VERIFY(prefs.getStringList(kRecord).value_or(QStringList()).filter(QStringLiteral("told:")).isEmpty());
        // Once cut to its bound, once for those found gone, and for each told one once as it is
        // heard and once as its slot is gone.
        const int saved = prefs.writesOf.value(kRecord);
        QVERIFY2(saved <= 2 + 2 * untold.size(), qPrintable(QString::number(saved)));
    }

    // Ann's record has 4,000 marks appended after her session's own (a damaged record): her
    // refresh token's mark, or her offline credential's, is the oldest of its kind. The start
    // still takes her session and credential back as this device's, and stores the record cut to
    // its bounds with them in it, so the start after it does too.
    void aDamagedRecordStillFindsItsSession_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("token marks appended") << QString();
        QTest::newRow("credential marks appended") << QStringLiteral("credential:");
    }
    void aDamagedRecordStillFindsItsSession()
    {
        QFETCH(QString, prefix);
        Computer computer;
        MemoryPreferencesStore prefs;
        QString refresh;
        QString credential;
        runSignedInAsAnn(computer, prefs, [&](Run &run) {
            refresh = *run.auth.refreshToken();
            credential = *run.oac.oacToken();
        });
        QStringList record = prefs.getStringList(kRecord).value_or(QStringList());
        for (int i = 0; i < 4000; ++i)
            record.append(prefix + sessionFingerprint(QStringLiteral("damaged %1").arg(i)));
        prefs.setStringList(kRecord, record);

        for (int start = 0; start < 2; ++start) {
            Run run(computer, prefs);
            run.start();
            QCOMPARE(run.auth.refreshToken(), std::optional<QString>(refresh));
            QVERIFY(!run.auth.sessionEnded());
            QVERIFY(run.auth.offlineAuthorized());
            QCOMPARE(run.oac.oacToken(), std::optional<QString>(credential));
            const QStringList live = liveRecord(prefs);
            QVERIFY(live.contains(sessionFingerprint(refresh)));
            QVERIFY(live.contains(sessionFingerprint(credential)));
            QVERIFY2(live.size() <= 20, qPrintable(QString::number(live.size())));
        }
    }

    // Ann's access token is in the keyring without her account id: left by a sign-out the
    // program's end cut short (the device holds no account now), or beside her own session. The
    // start writes her id back only for the session it keeps.
    void onlyAKeptSessionsIdIsWrittenBack_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::newRow("a sign-out's leftover") << true;
        QTest::newRow("the device's own session") << false;
    }
    void onlyAKeptSessionsIdIsWrittenBack()
    {
        QFETCH(bool, ended);
        Computer computer;
        MemoryPreferencesStore prefs;
        QString access;
        runSignedInAsAnn(computer, prefs, [&](Run &run) {
            access = *run.auth.accessToken();
            if (!ended)
                return;
            run.signOut();
            QTRY_VERIFY(!run.auth.hasUntoldEnds() && !computer.keyring->contains(slot::refresh));
        });
        computer.keyring->insert(slot::access, access);
        computer.keyring->remove(slot::userId);

        Run run(computer, prefs);
        run.start();
        QCOMPARE(run.auth.holdsAccount(), !ended);
        QTRY_VERIFY(run.jobs->heldJobs() == 0 && !run.secure.hasUnsaved());
        QCoreApplication::processEvents();
        QCOMPARE(computer.keyring->value(slot::userId), ended ? QString() : idOf(kAnn));
    }

    // Ann's refresh token is in the keyring beside the access token of another session, Bo's or
    // another of her own (the keyring took a sign-in's refresh token but not its access token
    // before the program ended). The start holds her session's access token only, and nothing
    // goes to the server under the other one.
    void aStartTakesNoOtherSessionsAccessToken_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("another account's") << kBo;
        QTest::newRow("another session of the same account") << kAnn;
    }
    void aStartTakesNoOtherSessionsAccessToken()
    {
        QFETCH(QString, who);
        Computer computer;
        MemoryPreferencesStore prefs;
        QString own;
        runSignedInAsAnn(computer, prefs, [&own](Run &run) { own = sessionOf(*run.auth.accessToken()); });
        const QString other = computer.server.standIn.issueTokens(idOf(who)).first;
        computer.keyring->insert(slot::access, other);
        computer.clearRequests();

        Run run(computer, prefs);
        run.start();
        QVERIFY(run.auth.refreshToken() && !run.auth.sessionEnded());
        QCOMPARE(sessionOf(run.auth.accessToken().value_or(QString())), own);
        QCOMPARE(run.auth.userId(), idOf(kAnn));
        for (const RecordedRequest &request : computer.backend().requests())
            QVERIFY2(sessionOf(QString::fromLatin1(request.header("authorization"))) != sessionOf(other),
                     qPrintable(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path));
    }

    // Ann's tokens were renewed, and the program ended before the keyring took the renewal's
    // writes, her account id or the device's credential: it holds her sign-in's (spent) refresh
    // token, with the sign-in's access token beside it or with nothing that names her. The start
    // takes that refresh token as her session's (the record holds it); the server refuses it, and
    // the device still names her account, signed out, never a guest's.
    void aRenewalTheKeyringMissedLeavesTheAccountNamed_data()
    {
        QTest::addColumn<bool>("accessKept");
        QTest::newRow("the sign-in's access token beside it") << true;
        QTest::newRow("nothing beside it names the account") << false;
    }
    void aRenewalTheKeyringMissedLeavesTheAccountNamed()
    {
        QFETCH(bool, accessKept);
        Computer computer;
        MemoryPreferencesStore prefs;
        QString access;
        QString refresh;
        runSignedInAsAnn(computer, prefs, [&](Run &run) {
            access = *run.auth.accessToken();
            refresh = *run.auth.refreshToken();
            computer.clock->advanceMs(2 * 3600 * 1000);
            QVERIFY(runTask(run.auth.renewFor(run.auth.sessionWork())));
            QTRY_VERIFY(run.jobs->heldJobs() == 0 && !run.secure.hasUnsaved());
        });
        if (accessKept)
            computer.keyring->insert(slot::access, access);
        else
            computer.keyring->remove(slot::access);
        computer.keyring->insert(slot::refresh, refresh);
        computer.keyring->remove(slot::userId);
        computer.keyring->remove(slot::email);
        computer.keyring->remove(slot::credential);

        Run run(computer, prefs);
        run.start();
        QTRY_VERIFY(run.auth.sessionEnded());
        QVERIFY(run.auth.holdsAccount());
        QCOMPARE(run.auth.userId(), idOf(kAnn));
        QCOMPARE(run.controller.userId(), idOf(kAnn));
    }

    // The keyring kept the account id (and the e-mail) of a member signed in before beside Bo's
    // session: their writes after Bo's sign-in did not land, nor, in some rows, his access
    // token's. The start (or the unlock of a keyring locked at the start) takes the account the
    // device's record names with the session, keeps Bo signed in, puts his id in its slot and
    // drops the other member's e-mail.
    void aStaleAccountIdDoesNotSetTheSessionAside_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("locked");
        QTest::newRow("the access token names Bo") << QStringLiteral("Bo's") << false;
        QTest::newRow("an earlier session's access token") << QStringLiteral("Ann's") << false;
        QTest::newRow("no access token") << QString() << false;
        QTest::newRow("locked at the start, then unlocked") << QStringLiteral("Ann's") << true;
    }
    void aStaleAccountIdDoesNotSetTheSessionAside()
    {
        QFETCH(QString, access);
        QFETCH(bool, locked);
        Computer computer;
        MemoryPreferencesStore prefs;
        {
            std::unique_ptr<Run> run = signedIn(computer, prefs, kBo);
            QVERIFY(run);
            QTRY_VERIFY(!run->secure.hasUnsaved());
        }
        computer.keyring->insert(slot::userId, idOf(kAnn));
        computer.keyring->insert(slot::email, kAnnEmail);
        if (access.isEmpty())
            computer.keyring->remove(slot::access);
        else if (access == QLatin1String("Ann's"))
            computer.keyring->insert(slot::access, computer.server.standIn.issueTokens(idOf(kAnn)).first);

        if (locked) {
            Timings quick = Timings::current();
            quick.keychainRetryFirst = std::chrono::milliseconds(50);
            Timings::set(quick);
        }
        Run run(computer, prefs);
        if (locked)
            run.jobs->reads = Answer::locked;
        run.start();
        if (locked) {
            QVERIFY(run.auth.sessionLocked());
            run.jobs->reads = Answer::done;
            run.jobs->answerAllLate();
            QTRY_VERIFY(run.auth.refreshToken());
        }
        QVERIFY(!run.auth.sessionEnded());
        QVERIFY(run.auth.refreshToken());
        QCOMPARE(run.auth.userId(), idOf(kBo));
        QCOMPARE(run.controller.userId(), idOf(kBo));
        QCOMPARE(run.auth.email(), std::nullopt);
        QTRY_COMPARE(computer.keyring->value(slot::userId), idOf(kBo));
        QTRY_VERIFY(!computer.keyring->contains(slot::email));
    }

    // A renewal's writes are cut short by a kill once the first of them has landed. What the
    // keyring holds then still renews: the next start, past the access token's hour, keeps Ann
    // signed in (a new access token beside the refresh token the renewal spent would have ended
    // her session at that renewal).
    void aRenewalCutShortAfterItsFirstWriteKeepsTheSession()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        QTRY_VERIFY(!run->secure.hasUnsaved());
        int writes = 0;
        run->jobs->onStart = [&run, &writes](Kind kind, const QString &) {
            if (kind == Kind::write && ++writes == 2)
                run->jobs->writes = Answer::held;
        };
        run->auth.renewFor(run->auth.sessionWork());
        QTRY_COMPARE(run->jobs->heldJobs(), 1);
        // The kill leaves the keyring and the record as they are now; the held write is let go
        // only so that nothing stays suspended.
        const FakeKeychainJobs::Keyring keyringAtKill = *computer.keyring;
        const QStringList recordAtKill = prefs.getStringList(kRecord).value_or(QStringList{});
        run->jobs->onStart = nullptr;
        run->jobs->release();
        QTRY_COMPARE(run->jobs->heldJobs(), 0);
        run.reset();
        *computer.keyring = keyringAtKill;
        prefs.setStringList(kRecord, recordAtKill);

        computer.clock->advanceMs(2 * 3600 * 1000);
        Run next(computer, prefs);
        next.start();
        QVERIFY(!next.auth.sessionEnded());
        QVERIFY(runTask(next.auth.renewFor(next.auth.sessionWork())));
        QCOMPARE(next.auth.userId(), idOf(kAnn));
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionRecord)
#include "tst_app_controller_session_record.moc"
