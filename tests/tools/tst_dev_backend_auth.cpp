// The stand-in backend program with its state in a file, driven by the application's sign-in and
// device services: registration, login, rotating tokens, the offline credential, what the file
// holds, what survives a restart, and account deletion. The stages run in order against one
// server and build on each other.
#include "base/jwt.h"
#include "dev_backend_world.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kEmail = QStringLiteral("ann@example.org");
const QString kPassword = QStringLiteral("correct horse battery");
const QString kSecondName = QStringLiteral("dave_two");
const QString kSecondPassword = QStringLiteral("staple-gun-42");

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. Moving a slot breaks the stages after it: the account, session and device
// in ann_ are handed from one to the next.
class TestDevBackendAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signInWithRotatingTokens();
    void deviceCredentialVerifiesOffline();
    void passwordsHashedAndLoopbackOnly();
    void stateSurvivesRestart();
    void accountDeletionEndsEverything();
    void cleanupTestCase();

private:
    void startBackend();
    QString statePath() const { return dir_.filePath(QStringLiteral("state.sqlite")); }

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first: the server is gone before the directory
    // holding its state file is removed.
    std::unique_ptr<DevBackendProcess> backend_;
    // Held by pointer so that cleanupTestCase can destroy the member while the server is still
    // running.
    std::unique_ptr<DevBackendMember> ann_ = std::make_unique<DevBackendMember>();
};

void TestDevBackendAuth::startBackend()
{
    // The path is the same on each call, so a second call carries on from the state the first
    // server left. The base address is then set again from the new process.
    backend_ = std::make_unique<DevBackendProcess>(QStringList{QStringLiteral("--db"), statePath()});
    QVERIFY2(backend_->ready(), qPrintable(backend_->log()));
    QVERIFY(ApiConfig::setBase(backend_->base()));
}

void TestDevBackendAuth::initTestCase()
{
    QVERIFY(dir_.isValid());
    startBackend();
}

void TestDevBackendAuth::signInWithRotatingTokens()
{
    AuthService &auth = ann_->auth;
    QCOMPARE(runTask(auth.registerAccount(kEmail, kPassword)).type, AuthResultType::success);
    QCOMPARE(auth.email().value_or(QString()), kEmail);
    const auto claims = jwt::decodePayload(*auth.accessToken());
    QVERIFY(claims);
    QCOMPARE(jwt::extractUserId(*claims), auth.userId());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 exp = jwt::integerClaim(*claims, QStringLiteral("exp")).value_or(0);
    // now is read after registration, so a token living one hour expires at now + 3600 at the
    // latest. With now at 1000000, values from 1000061 to 1003600 pass; a missing claim becomes 0
    // and fails.
    QVERIFY(exp > now + 60 && exp <= now + 3600);

    DevBackendMember other;
    // The upper-case spelling must count as the address already registered, even with a different
    // password.
    QCOMPARE(runTask(other.auth.registerAccount(kEmail.toUpper(), QStringLiteral("another password"))).type,
             AuthResultType::emailTaken);
    const AuthResult weak = runTask(other.auth.registerAccount(QStringLiteral("carol"), QStringLiteral("short")));
    QCOMPARE(weak.type, AuthResultType::serverError);
    QVERIFY(weak.detail->contains(QStringLiteral("8")));
    // A wrong password and an unknown address must give the same result, so the answer doesn't
    // reveal which addresses have accounts.
    QCOMPARE(runTask(other.auth.login(kEmail, QStringLiteral("wrong password"))).type,
             AuthResultType::invalidCredentials);
    QCOMPARE(runTask(other.auth.login(QStringLiteral("nobody@example.org"), kPassword)).type,
             AuthResultType::invalidCredentials);

    // Each renewal hands out a new refresh token; the old one is spent.
    const QString first = *auth.refreshToken();
    QVERIFY(runTask(auth.renewFor(auth.sessionWork())));
    QVERIFY(*auth.refreshToken() != first);
    // The old token is sent past the service, which keeps the newer one. The renewal after it
    // therefore fails although its own token was never spent.
    const QByteArray replay = orderedJsonObject({{QStringLiteral("refresh"), first}});
    QCOMPARE(sendRaw("POST", QStringLiteral("/auth/refresh"), replay).statusCode(), 401);
    // A spent token coming back means a copy exists: the whole session ends with it.
    QVERIFY(!runTask(auth.renewFor(auth.sessionWork())));
    QVERIFY(!auth.refreshToken() && auth.sessionEnded());

    // The two leading spaces must be ignored. This login also gives ann_ the session that the
    // later stages use.
    QCOMPARE(runTask(auth.login(QStringLiteral("  ") + kEmail, kPassword)).type, AuthResultType::success);
    QVERIFY(auth.refreshToken());

    // Signing out ends the session: its access token is refused at once.
    QCOMPARE(runTask(other.auth.login(kEmail, kPassword)).type, AuthResultType::success);
    // Copied before logout so that it can still be sent once the service has let go of its
    // session.
    const QString spent = *other.auth.accessToken();
    runTask(other.auth.logout());
    QTRY_VERIFY(!other.auth.hasUntoldEnds()); // the server heard it
    QCOMPARE(sendRaw("GET", QStringLiteral("/api/auth/sync"), {}, spent).statusCode(), 401);
    // Both sessions belong to the same account; ann_ still gets 200, so signing out ended only the
    // other one.
    QCOMPARE(sendRaw("GET", QStringLiteral("/api/auth/sync"), {}, *auth.accessToken()).statusCode(), 200);
}

void TestDevBackendAuth::deviceCredentialVerifiesOffline()
{
    DevBackendMember &ann = *ann_;
    runTask(ann.oac.ensureRegistered());
    QVERIFY(ann.keys.isRegistered());
    QVERIFY(ann.oac.serverPublicKey());
    const OacVerificationResult verified = ann.oac.verifyOffline();
    QCOMPARE(verified.status, OacStatus::valid);
    QCOMPARE(verified.claims->value(QStringLiteral("sub")).toString(), ann.userId());

    const QString before = *ann.oac.oacToken();
    QVERIFY(runTask(ann.oac.renewOac()));
    QVERIFY(*ann.oac.oacToken() != before);
    QCOMPARE(ann.oac.verifyOffline().status, OacStatus::valid);

    // The next start of the application without a network signs the member in offline.
    DevBackendMember restarted;
    // The copied storage without its two tokens leaves the device's values as the only way to sign
    // in.
    restarted.storage.values = ann.storage.values;
    restarted.storage.values.remove(QStringLiteral("auth_access_token"));
    restarted.storage.values.remove(QStringLiteral("auth_refresh_token"));
    // The keys and the credential are loaded before auth, so both are in place when auth decides
    // whether the member may work offline.
    runTask(restarted.keys.init());
    runTask(restarted.oac.init());
    runTask(restarted.auth.init());
    QVERIFY(restarted.auth.offlineAuthorized());
    QCOMPARE(restarted.auth.userId(), ann.auth.userId());

    const QByteArray unknown = orderedJsonObject({{QStringLiteral("device_id"), QStringLiteral("not-a-device")}});
    // The access token is good, so 404 is about the device id; a refused session would give 401.
    QCOMPARE(sendRaw("POST", QStringLiteral("/auth/devices/renew"), unknown, *ann.auth.accessToken()).statusCode(),
             404);
}

void TestDevBackendAuth::passwordsHashedAndLoopbackOnly()
{
    // A second account gives two salts to compare below, and stateSurvivesRestart logs in with it
    // again.
    DevBackendMember second;
    QCOMPARE(runTask(second.auth.registerAccount(kSecondName, kSecondPassword)).type, AuthResultType::success);
    {
        // The connection and its query live in this block because Qt wants both gone before
        // removeDatabase() is called for their name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(statePath());
        QVERIFY(db.open());
        // The demo team's members are seeded, not registered (see backend_sim/demo_team.h).
        QSqlQuery query(QStringLiteral("SELECT password_hash FROM accounts WHERE id NOT LIKE 'demo-%'"), db);
        QStringList salts;
        while (query.next()) {
            // A stored value such as pbkdf2_sha256$100000$salt$hash splits into four parts:
            // scheme, rounds, salt and hash.
            const QStringList parts = query.value(0).toString().split(QLatin1Char('$'));
            QCOMPARE(parts.size(), 4);
            QCOMPARE(parts.at(0), QStringLiteral("pbkdf2_sha256"));
            QVERIFY(parts.at(1).toInt() >= 100000);
            salts.append(parts.at(2));
        }
        // Two rows are the first member and this one; the refused registrations for the taken
        // address and the short password left none.
        QCOMPARE(salts.size(), 2);
        QVERIFY(salts.at(0) != salts.at(1));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Mode 0600 passes, while 0640 fails on the group's read bit.
    QVERIFY(!(QFile::permissions(statePath()) & others));
    // SQLite may keep recent writes in the -wal file before they reach the main one, so both are
    // searched. One that can't be opened, for instance because it doesn't exist, is passed over.
    for (const QString &file : {statePath(), statePath() + QStringLiteral("-wal")}) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.contains(kPassword.toUtf8()));
        QVERIFY(!bytes.contains(kSecondPassword.toUtf8()));
        QVERIFY(!bytes.contains(ann_->auth.refreshToken()->toUtf8()));
    }

    // Listening sockets on this port: the kernel's table names 127.0.0.1 (0100007F) only.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        QSKIP("no /proc/net/tcp on this machine");
    // The table writes ports as four upper-case hex digits, so port 8080 is looked for as :1F90.
    const QString port = QStringLiteral(":%1").arg(backend_->port(), 4, 16, QLatin1Char('0')).toUpper();
    int listening = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        // Field 1 is the local address and field 3 the state, where 0A means listening. The size
        // check comes first so that short lines, such as the empty last one, are never indexed.
        if (fields.size() > 3 && fields.at(1).endsWith(port) && fields.at(3) == QLatin1String("0A")) {
            QCOMPARE(fields.at(1), QStringLiteral("0100007F") + port);
            ++listening;
        }
    }
    // Without this count the loop would also pass when it had matched no line at all.
    QCOMPARE(listening, 1);
    QFile table6(QStringLiteral("/proc/net/tcp6"));
    // A listening socket has an all-zero remote address, so this text would show the same port
    // open over IPv6.
    if (table6.open(QIODevice::ReadOnly))
        QVERIFY(!table6.readAll().contains(port.toLatin1() + " 00000000000000000000000000000000:0000 0A"));

    // A request naming another host (a web page that pointed its name at 127.0.0.1) is refused.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, backend_->port());
    QVERIFY(socket.waitForConnected(5000));
    // Written by hand so that the Host header can differ from the address actually connected to.
    socket.write("GET /api/compatibility HTTP/1.1\r\nHost: attacker.example\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // Reading stops once the status line is complete, or after five seconds without data.
    while (!answer.contains("\r\n") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 421"), answer.constData());
}

void TestDevBackendAuth::stateSurvivesRestart()
{
    // Whoever creates the team becomes its owner, which is the role expected back after the
    // restart.
    QVERIFY(runTask(ann_->sync.createTeam(ann_->auth.sessionWork(), QStringLiteral("Kept Bots"), QStringLiteral("77"),
                                          QStringLiteral("Ann")))
                .success);
    QVERIFY(runTask(ann_->sync.submitPitReport(
        ann_->auth.sessionWork(), QJsonObject{{"id", "pit-1"}, {"teamNumber", "77"}, {"eventCode", "QVDEMO"}})));

    // The old server must stop first: startBackend() builds the new process before assigning it,
    // so without this two would share one state file.
    backend_.reset();
    startBackend();
    // Sessions, the team, its reports and the credential's signing key were kept in the file.
    QVERIFY(runTask(ann_->auth.renewFor(ann_->auth.sessionWork())));
    const auto account = runTask(ann_->sync.authSync(ann_->auth.sessionWork()));
    QVERIFY(account && account->team);
    QCOMPARE(account->team->value(QStringLiteral("name")).toString(), QStringLiteral("Kept Bots"));
    QCOMPARE(account->role, QStringLiteral("owner"));
    const auto pit = runTask(ann_->sync.fetchPitReports(ann_->auth.sessionWork(), QStringLiteral("QVDEMO")));
    QVERIFY(pit);
    QCOMPARE(pit->size(), 1);
    QVERIFY(runTask(ann_->oac.renewOac()));
    QCOMPARE(ann_->oac.verifyOffline().status, OacStatus::valid);
    // User names are matched without regard to case.
    DevBackendMember second;
    QCOMPARE(runTask(second.auth.login(kSecondName.toUpper(), kSecondPassword)).type, AuthResultType::success);
}

void TestDevBackendAuth::accountDeletionEndsEverything()
{
    // Both values are copied before the deletion, which signs the member out, so they can be tried
    // against the server afterwards.
    const QString access = *ann_->auth.accessToken();
    const QString deviceId = *ann_->keys.deviceId();
    QVERIFY(runTask(ann_->auth.deleteAccount(ann_->auth.sessionWork())).deleted);
    QVERIFY(!ann_->auth.isLoggedIn());
    QCOMPARE(sendRaw("GET", QStringLiteral("/api/auth/sync"), {}, access).statusCode(), 401);
    DevBackendMember again;
    // A deleted account answers like one that never existed.
    QCOMPARE(runTask(again.auth.login(kEmail, kPassword)).type, AuthResultType::invalidCredentials);
    // The address is free again; the old device is not the new account's.
    QCOMPARE(runTask(again.auth.registerAccount(kEmail, kPassword)).type, AuthResultType::success);
    const QByteArray renew = orderedJsonObject({{QStringLiteral("device_id"), deviceId}});
    // The new account's token is accepted, so 404 shows that the device did not pass to it with
    // the address.
    QCOMPARE(sendRaw("POST", QStringLiteral("/auth/devices/renew"), renew, *again.auth.accessToken()).statusCode(),
             404);
}

void TestDevBackendAuth::cleanupTestCase()
{
    ann_.reset();
    // The pid is read while the process object still exists; 0 means no server was started, and
    // the check below is skipped.
    const qint64 pid = backend_ ? backend_->pid() : 0;
    backend_.reset();
    // Destroying the process object must also have ended the process, or its /proc entry would
    // still be there.
    if (pid > 0)
        QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    // The base address is shared by the whole program, so it is put back once the server is gone.
    ApiConfig::resetBase();
}

// No widgets are used, so a core application is enough; it supplies the event loop and the test
// needs no display.
QTEST_GUILESS_MAIN(TestDevBackendAuth)
#include "tst_dev_backend_auth.moc"
