#include "services/oac_service.h"

#include "base/jwt.h"
#include "log_capture.h"
#include "run_task.h"
#include "stand_in_auth.h"
#include "test_clock.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kRegister = QStringLiteral("/auth/devices/register");
const QString kRenew = QStringLiteral("/auth/devices/renew");
const qint64 kNow = 1767225600; // the test clock's start
// These five entries stand for one complete registration. After a successful registration all five
// are present, and after a revoked renewal none are; a failed first registration leaves just the
// two device keys.
const QStringList kCredentialKeys{QStringLiteral("oac_token"), QStringLiteral("oac_server_public_key"),
                                  QStringLiteral("oac_device_id"), QStringLiteral("oac_device_private_key"),
                                  QStringLiteral("oac_device_public_key")};

// Shortens the request timeout to 300 ms, so that a reply that never comes fails quickly.
Timings quickTimings()
{
    Timings t;
    t.requestTimeout = std::chrono::milliseconds(300);
    return t;
}

// Swaps the claims but keeps the old header and signature, so the result is well formed yet its
// signature covers other bytes. The token must split into its parts, as the result is used without
// a check.
QString replacePayload(const QString &token, const QJsonObject &claims)
{
    const auto parts = jwt::split(token);
    return parts->header + QLatin1Char('.')
        + QString::fromLatin1(jwt::base64UrlEncode(QJsonDocument(claims).toJson(QJsonDocument::Compact)))
        + QLatin1Char('.') + parts->signature;
}

int countKeys(const FakeSecureStorage &storage)
{
    int n = 0;
    for (const QString &key : kCredentialKeys)
        n += storage.values.contains(key) ? 1 : 0;
    return n;
}

} // namespace

class TstOacService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row describes a change to a valid credential and the exact status and message it must
    // give. Several rows break two rules at once to pin which one is checked first, so reordering
    // the checks in the service can fail them even if each check still works.
    void verifiesOfflineRuleByRule_data()
    {
        QTest::addColumn<QString>("form");      // how the stored credential is made
        QTest::addColumn<QJsonObject>("set");   // claims changed from a valid credential
        QTest::addColumn<QStringList>("drop");  // claims removed from it
        QTest::addColumn<qint64>("clockShift"); // seconds the clock moves before verifying
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // empty: none
        // The statuses are kept as ints to fit the column; the test casts them back to OacStatus.
        const int valid = int(OacStatus::valid), forged = int(OacStatus::invalidSignature),
                  expired = int(OacStatus::expired), mismatch = int(OacStatus::deviceMismatch),
                  missing = int(OacStatus::missing), malformed = int(OacStatus::malformed);
        const QString notOac = QStringLiteral("Token is not a valid OAC");
        QTest::newRow("valid") << "signed" << QJsonObject{} << QStringList{} << qint64(0) << valid << "";
        QTest::newRow("nothing stored") << "none" << QJsonObject{} << QStringList{} << qint64(0) << missing
                                        << "No OAC stored — device registration required";
        QTest::newRow("payload not JSON")
            << "garbage" << QJsonObject{} << QStringList{} << qint64(0) << malformed << "OAC token is malformed";
        // The token itself is good here, but without the stored server key its signature cannot be
        // checked, and that counts as an invalid signature and not as a missing credential.
        QTest::newRow("no server key") << "noServerKey" << QJsonObject{} << QStringList{} << qint64(0) << forged
                                       << notOac;
        QTest::newRow("another key signed it")
            << "otherKey" << QJsonObject{} << QStringList{} << qint64(0) << forged << notOac;
        // The token names no algorithm and has an empty signature. It must fail, so the header may
        // not decide whether a signature is needed.
        QTest::newRow("alg none") << "none-alg" << QJsonObject{} << QStringList{} << qint64(0) << forged << notOac;
        // The public key is no secret, so anyone could compute this HMAC. It would pass only if
        // the header were allowed to choose the algorithm and the PEM text were taken as the HMAC
        // key.
        QTest::newRow("HMAC keyed with the public key")
            << "hmacPem" << QJsonObject{} << QStringList{} << qint64(0) << forged << notOac;
        QTest::newRow("tampered payload")
            << "tampered" << QJsonObject{} << QStringList{} << qint64(0) << forged << notOac;
        QTest::newRow("wrong type") << "signed" << QJsonObject{{"type", "access"}} << QStringList{} << qint64(0)
                                    << forged << notOac;
        QTest::newRow("wrong scope") << "signed" << QJsonObject{{"scope", "online"}} << QStringList{} << qint64(0)
                                     << forged << notOac;
        // Both the type and the subject are wrong, and the expected message is the one for the
        // type, so the type is checked before the subject.
        QTest::newRow("type before subject")
            << "signed" << QJsonObject{{"type", "x"}} << QStringList{"sub"} << qint64(0) << forged << notOac;
        QTest::newRow("no subject") << "signed" << QJsonObject{} << QStringList{"sub"} << qint64(0) << forged
                                    << "OAC missing subject";
        QTest::newRow("empty subject") << "signed" << QJsonObject{{"sub", ""}} << QStringList{} << qint64(0) << forged
                                       << "OAC missing subject";
        // Moving the clock back 240 seconds puts the issue time four minutes ahead. The nbf claim
        // is dropped so that only the issue time can decide. Four minutes pass and six fail, so
        // the tolerance lies between 240 and 360 seconds.
        QTest::newRow("issued 4 min ahead")
            << "signed" << QJsonObject{} << QStringList{"nbf"} << qint64(-240) << valid << "";
        QTest::newRow("issued 6 min ahead")
            << "signed" << QJsonObject{} << QStringList{"nbf"} << qint64(-360) << forged << "OAC issued in the future";
        // Here the clock stays put and nbf itself moves, which tests the start time apart from the
        // issue time, with the same four and six minute pair.
        QTest::newRow("active in 4 min") << "signed" << QJsonObject{{"nbf", kNow + 240}} << QStringList{} << qint64(0)
                                         << valid << "";
        QTest::newRow("active in 6 min") << "signed" << QJsonObject{{"nbf", kNow + 360}} << QStringList{} << qint64(0)
                                         << forged << "OAC not active yet";
        // The credential lives 30 days, or 2592000 seconds. A shift of 2592240 is four minutes
        // past the end and still valid, while 2592360 is six minutes past and expired.
        QTest::newRow("expired 4 min ago")
            << "signed" << QJsonObject{} << QStringList{} << qint64(30 * 86400 + 240) << valid << "";
        QTest::newRow("expired 6 min ago") << "signed" << QJsonObject{} << QStringList{} << qint64(30 * 86400 + 360)
                                           << expired << "OAC expired — reconnect to renew";
        // The device id is wrong and the key hash is missing, yet the answer must be expired, so
        // expiry is judged before either device check.
        QTest::newRow("expiry before device checks")
            << "signed" << QJsonObject{{"device_id", "other"}} << QStringList{"dpk"} << qint64(30 * 86400 + 360)
            << expired << "OAC expired — reconnect to renew";
        // A missing hash means the credential is malformed; a hash that is present but different
        // is a device mismatch, as the last row shows.
        QTest::newRow("no device hash") << "signed" << QJsonObject{} << QStringList{"dpk"} << qint64(0) << malformed
                                        << "OAC missing device public key hash";
        QTest::newRow("other device id") << "signed" << QJsonObject{{"device_id", "device-other"}} << QStringList{}
                                         << qint64(0) << mismatch << "Device ID mismatch";
        // With device_id removed, the id in did is compared instead and gives the same mismatch.
        QTest::newRow("other did") << "signed" << QJsonObject{{"did", "device-other"}} << QStringList{"device_id"}
                                   << qint64(0) << mismatch << "Device ID mismatch";
        // The device_id claim is optional: its absence alone does not fail the credential.
        QTest::newRow("no device id claim")
            << "signed" << QJsonObject{} << QStringList{"device_id"} << qint64(0) << valid << "";
        // The hash has a plausible length but belongs to other keys. Removing device_id keeps the
        // id check from failing first, so the mismatch must come from the key hash and carries its
        // own message.
        QTest::newRow("copied to a machine with other keys")
            << "signed" << QJsonObject{{"dpk", QString(64, QLatin1Char('a'))}} << QStringList{"device_id"} << qint64(0)
            << mismatch << "Device ownership proof failed — possible data copy";
    }
    // The order matters: claims are changed, then signed, then stored; the service is initialized,
    // and the clock moves last.
    void verifiesOfflineRuleByRule()
    {
        QFETCH(QString, form);
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, drop);
        QFETCH(qint64, clockShift);
        QFETCH(int, status);
        QFETCH(QString, message);
        ScopedTestClock clock;
        AuthWorld world;
        world.seedOfflineCredential(QStringLiteral("u1"));
        // The claims use the hash of the device's current keys and the seeded device id, so a row
        // that changes nothing verifies as valid.
        QJsonObject claims =
            world.standIn.oacClaims(QStringLiteral("u1"), *world.keys.publicKeyHash(), QStringLiteral("device-seeded"));
        // Claims are set first and dropped second, so a name found in both lists ends up absent.
        for (auto it = set.begin(); it != set.end(); ++it)
            claims.insert(it.key(), it.value());
        for (const QString &key : drop)
            claims.remove(key);

        // Signing comes after the changes, so the rows marked "signed" reach the claim rules
        // behind a good signature. The other forms replace this token or remove something from
        // storage.
        QString token = world.standIn.signOac(claims);
        const QJsonObject eddsa{{"alg", "EdDSA"}, {"typ", "JWT"}};
        if (form == QLatin1String("none")) {
            world.storage.values.remove(QStringLiteral("oac_token"));
        } else if (form == QLatin1String("garbage")) {
            token = QStringLiteral("eyJhbGciOiJFZERTQSJ9.bm90IGpzb24.c2ln");
        } else if (form == QLatin1String("noServerKey")) {
            world.storage.values.remove(QStringLiteral("oac_server_public_key"));
        } else if (form == QLatin1String("otherKey")) {
            // Header and claims are right and the signature is genuine, but it comes from a key
            // pair other than the one whose public half is stored.
            Ed25519Signer other;
            token = composeToken(eddsa, claims, [&other](const QByteArray &input) { return other.sign(input); });
        } else if (form == QLatin1String("none-alg")) {
            token = composeToken(QJsonObject{{"alg", "none"}}, claims, [](const QByteArray &) { return QByteArray(); });
        } else if (form == QLatin1String("hmacPem")) {
            token = hmacToken(claims, world.standIn.oacPublicKeyPem().toUtf8());
        } else if (form == QLatin1String("tampered")) {
            QJsonObject other = claims;
            // The subject changes after signing, so the old signature no longer covers the
            // payload.
            other.insert("sub", "u2");
            token = replacePayload(token, other);
        }
        // The "none" form has just removed the entry, and storing the token here would put it
        // back.
        if (form != QLatin1String("none"))
            world.storage.values.insert(QStringLiteral("oac_token"), token);
        runTask(world.oac.init());
        // The shift is given in seconds and the clock takes milliseconds, so -240 becomes -240000.
        clock->advanceMs(clockShift * 1000);

        const OacVerificationResult result = world.oac.verifyOffline();

        QCOMPARE(oacStatusText(result.status), oacStatusText(OacStatus(status)));
        QCOMPARE(result.message.value_or(QString()), message);
        // An expired credential still hands back its claims, as a valid one does. The other
        // statuses must return none, so a caller cannot read the content of a credential that
        // failed.
        const bool withClaims = result.status == OacStatus::valid || result.status == OacStatus::expired;
        QCOMPARE(result.claims.has_value(), withClaims);
        if (withClaims)
            QCOMPARE(result.claims->value("sub").toString(), QStringLiteral("u1"));
    }

    // The first call is already in flight before the event loop runs, so the second one joins it.
    // Both tasks must finish, yet the server sees a single POST.
    void callsArrivingDuringARegistrationShareIt()
    {
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));

        auto first = world.oac.ensureRegistered();
        QVERIFY(world.oac.registrationInFlight());
        auto second = world.oac.ensureRegistered();
        runTask(std::move(first));
        runTask(std::move(second));

        QCOMPARE(world.backend.countOf("POST", kRegister), 1);
        QVERIFY(!world.oac.registrationInFlight());
        QVERIFY(world.keys.isRegistered());
        QCOMPARE(countKeys(world.storage), kCredentialKeys.size());
        QCOMPARE(world.oac.verifyOffline().status, OacStatus::valid);
        const RecordedRequest sent = world.backend.requestsTo("POST", kRegister).first();
        QCOMPARE(sent.header("authorization"), "Bearer " + world.auth.accessToken()->toLatin1());
        QCOMPARE(sent.json().object().value("device_public_key").toString(), *world.keys.publicKeyPem());

        // Registered with a fresh credential: nothing more to do.
        runTask(world.oac.ensureRegistered());
        // This counts requests of every kind, so it also rules out a renewal of the fresh
        // credential.
        QCOMPARE(world.backend.requests().size(), 1);
    }

    // Without a refresh token ensureRegistered stops before it makes device keys, so storage stays
    // empty. Calling registerDevice directly does create them, as registrationFailures shows.
    void withoutARefreshTokenNothingIsSent()
    {
        AuthWorld world;
        runTask(world.oac.ensureRegistered());
        QCOMPARE(world.backend.requests().size(), 0);
        QVERIFY(world.storage.values.isEmpty());
    }

    void renewsACredentialNearItsExpiry()
    {
        // The clock is installed first, so that the credential's times are issued on it.
        ScopedTestClock clock;
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        runTask(world.oac.ensureRegistered());
        const QString first = *world.oac.oacToken();
        const QString serverKey = *world.oac.serverPublicKey();

        // The shift is 2505590 seconds out of 2592000, which leaves 86410, just over a day. The
        // next step of 20 seconds leaves 86390, just under it, and that is when renewal starts.
        clock->advanceMs((29 * 86400 - 10) * 1000LL); // a little more than a day left
        world.seedTokens(QStringLiteral("u1"));       // the access token's hour is long over
        runTask(world.oac.ensureRegistered());
        QCOMPARE(world.backend.countOf("POST", kRenew), 0);

        clock->advanceMs(20 * 1000); // now within the last day
        runTask(world.oac.ensureRegistered());
        QCOMPARE(world.backend.countOf("POST", kRenew), 1);
        // The count is still one, so the credential was renewed and the device was not registered
        // again.
        QCOMPARE(world.backend.countOf("POST", kRegister), 1);
        QVERIFY(*world.oac.oacToken() != first);
        // The new token must reach storage as well as memory, or a restart would bring the old one
        // back. The server key is left as it was.
        QCOMPARE(world.storage.values.value(QStringLiteral("oac_token")), *world.oac.oacToken());
        QCOMPARE(*world.oac.serverPublicKey(), serverKey);
    }

    // Only 403 and 404 wipe the registration, since they say that the server no longer accepts
    // this device. Other failures keep the old credential, so a server fault or a lost connection
    // does not take away offline use.
    void renewalOutcomes_data()
    {
        QTest::addColumn<int>("status"); // 0: the stand-in's own answer; -1: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("renewed");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("200") << 0 << QByteArray() << true << false << "OacService: OAC renewed";
        QTest::newRow("403") << 403 << QByteArray("{}") << false << true
                             << "OacService: device revoked (403) — clearing OAC";
        QTest::newRow("404") << 404 << QByteArray("{}") << false << true
                             << "OacService: device not found (404) — clearing";
        QTest::newRow("500") << 500 << QByteArray("{}") << false << false << "OacService: renewal failed — 500";
        QTest::newRow("200 without oac") << 200 << QByteArray("{}") << false << false
                                         << "OacService: renewal failed — 200";
        // The expected text stops after the dash, because the rest is the error's own wording.
        QTest::newRow("no answer") << -1 << QByteArray() << false << false << "OacService: renewal error — ";
    }
    void renewalOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, renewed);
        QFETCH(bool, cleared);
        QFETCH(QString, logLine);
        ScopedTimings timings(quickTimings());
        LogCapture log;
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        runTask(world.oac.ensureRegistered());
        const QString before = *world.oac.oacToken();
        if (status == -1)
            world.backend.queueReply("POST", kRenew, ScriptedReply::silent());
        else if (status > 0)
            world.backend.queueReply("POST", kRenew, ScriptedReply::json(status, body));

        QCOMPARE(runTask(world.oac.renewOac()), renewed);

        QVERIFY(log.contains(logLine));
        // Clearing removes the device keys too, not just the token, so all five entries must go.
        // There is no outcome in which only some of them remain.
        QCOMPARE(countKeys(world.storage), cleared ? 0 : kCredentialKeys.size());
        QCOMPARE(world.keys.isRegistered(), !cleared);
        QCOMPARE(world.oac.oacToken().has_value(), !cleared);
        // The token must differ from the earlier one exactly when the renewal succeeded, so a
        // failed attempt has to leave it unchanged.
        if (!cleared)
            QCOMPARE(*world.oac.oacToken() != before, renewed);
    }

    // A reply that parses but is refused logs "failed" with its status and body, while one that
    // cannot be parsed or never comes logs "error". The last row sends nothing, so its status and
    // body go unused.
    void registrationFailures_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("201 without oac") << true << 201 << QByteArray(R"({"device_id":"d1"})")
                                         << "OacService: registration failed — 201: {\"device_id\":\"d1\"}";
        QTest::newRow("500") << true << 500 << QByteArray(R"({"detail":"down"})")
                             << "OacService: registration failed — 500: {\"detail\":\"down\"}";
        QTest::newRow("201 not JSON") << true << 201 << QByteArray("<html/>") << "OacService: registration error — ";
        QTest::newRow("no answer") << true << -1 << QByteArray() << "OacService: registration error — ";
        QTest::newRow("no access token") << false << 0 << QByteArray()
                                         << "OacService: cannot register device — no access token";
    }
    void registrationFailures()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        ScopedTimings timings(quickTimings());
        LogCapture log;
        AuthWorld world;
        if (signedIn)
            world.seedTokens(QStringLiteral("u1"));
        if (status == -1)
            world.backend.queueReply("POST", kRegister, ScriptedReply::silent());
        else if (status > 0)
            world.backend.queueReply("POST", kRegister, ScriptedReply::json(status, body));

        // The device keys are made before the access token is looked up: even the row without a
        // token expects them in storage afterwards. A later attempt can then find them there.
        QVERIFY(!runTask(world.oac.registerDevice()));

        QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(world.backend.countOf("POST", kRegister), signedIn ? 1 : 0);
        // The new keys stay; nothing else is stored.
        QVERIFY(world.storage.values.contains(QStringLiteral("oac_device_private_key")));
        QVERIFY(world.storage.values.contains(QStringLiteral("oac_device_public_key")));
        // The first row's reply does carry a device id, yet it must not be stored, because an id
        // without its credential would leave the device half registered.
        QVERIFY(!world.storage.values.contains(QStringLiteral("oac_device_id")));
        QVERIFY(!world.storage.values.contains(QStringLiteral("oac_token")));
        QVERIFY(!world.keys.deviceId() && !world.oac.oacToken());
    }

    // The user is signed in but the device has never registered, so the refusal must come from the
    // local check, before a request is made.
    void renewalNeedsARegisteredDevice()
    {
        LogCapture log;
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        QVERIFY(!runTask(world.oac.renewOac()));
        QVERIFY(log.contains(QStringLiteral("OacService: cannot renew — device not registered")));
        QCOMPARE(world.backend.requests().size(), 0);
    }

    void secretsStayOutOfTheDebugLog()
    {
        ScopedTimings timings(quickTimings());
        LogCapture log;
        AuthWorld world;
        world.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("u1"));
        QStringList secrets;

        QCOMPARE(runTask(world.auth.login(QStringLiteral("ann"), QStringLiteral("pw"))).type, AuthResultType::success);
        // Login returns before the device registration it starts has finished, so this polls while
        // the event loop runs.
        QTRY_VERIFY(world.keys.isRegistered());
        // These values are copied now because the renewals below replace tokens. The list ends up
        // with old and new ones, and each is searched for in the whole log.
        secrets << *world.auth.accessToken() << *world.auth.refreshToken() << *world.oac.oacToken()
                << world.storage.values.value(QStringLiteral("oac_device_private_key"))
                << world.storage.values.value(QStringLiteral("oac_device_public_key"));
        QVERIFY(runTask(world.oac.renewOac()));
        QVERIFY(runTask(world.auth.renewFor(world.auth.sessionWork())));
        secrets << *world.oac.oacToken() << *world.auth.accessToken() << *world.auth.refreshToken();

        // Replies that hold credentials but are refused still must not print them.
        const QString leaked = world.standIn.signOac(QJsonObject{{"sub", "u1"}});
        // The refused reply contains a real signed token, so a log line that printed the body
        // would expose it.
        world.backend.queueReply(
            "POST", kRegister,
            ScriptedReply::json(200, QJsonDocument(QJsonObject{{"device_id", "d"}, {"oac", leaked}})));
        runTask(world.oac.registerDevice());
        // This reply has an access token but no refresh token. Its value is a plain word, so only
        // the comparison with the list can find it in the log.
        world.backend.queueReply("POST", QStringLiteral("/auth/refresh"),
                                 ScriptedReply::json(200, QByteArray(R"({"access":"secret-access"})")));
        runTask(world.auth.renewFor(world.auth.sessionWork()));
        runTask(world.auth.logout());
        secrets << leaked << QStringLiteral("secret-access");

        // Proves that the refusal was logged at all, so the search below is not passing on
        // silence. The bracket stands where registrationFailures expects the raw body.
        QVERIFY(log.contains(QStringLiteral("OacService: registration failed — 200: [")));
        for (const QString &line : log.lines()) {
            // Encoded JSON Web Tokens commonly start with these letters, so this also catches a
            // token, or the start of one, that is not in the list.
            QVERIFY2(!line.contains(QStringLiteral("eyJ")), qPrintable(line));
            for (const QString &secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TstOacService)
#include "tst_oac_service.moc"
