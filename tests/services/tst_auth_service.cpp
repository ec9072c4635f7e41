/*
 * Runs AuthService against a scripted server and compares three things after each step: the result
 * returned, the session the service reports, and the keys left in storage. A test builds an
 * AuthWorld, puts accounts or tokens into it, queues a reply for one path, runs a coroutine to its
 * end with runTask and then compares. Storage and replies have to be in place before the call that
 * uses them, and changed timings or a test clock are set up before the world. Rows come from the
 * _data slot of the same name, which Qt Test runs first.
 */
#include "services/auth_service.h"

#include "log_capture.h"
#include "run_task.h"
#include "stand_in_auth.h"
#include "test_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Login, registration and account deletion all give this text, compared word for word, when the
// server does not answer or its answer cannot be used.
const QString kNetworkError = QStringLiteral("Network error - check your connection");
const QString kLogin = QStringLiteral("/auth/login");
const QString kRegister = QStringLiteral("/auth/register");
const QString kRefresh = QStringLiteral("/auth/refresh");

// Only the request timeout is cut, to 300 ms, so that rows whose server stays silent end quickly.
// The other timings keep their defaults.
Timings quickTimings()
{
    Timings t;
    t.requestTimeout = std::chrono::milliseconds(300);
    return t;
}

// One entry for both calls, so that a table row can choose between them. The strings are taken by
// value because the coroutine keeps its own copies while suspended; the service is only pointed to
// and must outlive the task.
QCoro::Task<AuthResult> signIn(AuthService *auth, bool registration, QString identifier, QString password)
{
    if (registration)
        co_return co_await auth->registerAccount(identifier, password);
    co_return co_await auth->login(identifier, password);
}

// A platform Google sign-in that does what the test says.
class ScriptedGoogle final : public GoogleSignIn {
public:
    // This and the outcome are set before the object is moved into the service, since the test's
    // own pointer is empty after that.
    bool withinApp = true;
    GoogleSignInOutcome outcome;
    QCoro::Task<std::optional<QString>> prepare() override { co_return std::nullopt; }
    bool canSignInWithinApp() const override { return withinApp; }
    // Gives a copy, so the scripted outcome stays in place for another call.
    QCoro::Task<GoogleSignInOutcome> signIn() override { co_return GoogleSignInOutcome(outcome); }
    QCoro::Task<void> signOut() override { co_return; }
};

} // namespace

// Each test function makes its own AuthWorld, so tokens, stored keys and recorded requests do not
// carry over from one row to the next. Checks such as "exactly one request" rely on this.
class TstAuthService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The identifier is sent trimmed but the password keeps its spaces, as they may belong to it:
    // "  pw " arrives unchanged. The bodies are compared byte for byte, so key order counts too:
    // identifier, password, then either email or username.
    void sendsThePasswordPayload_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QByteArray>("expectedBody");
        QTest::newRow("login, e-mail typed with spaces")
            << false << "  ann@example.org \t"
            << QByteArray(R"({"identifier":"ann@example.org","password":"  pw ","email":"ann@example.org"})");
        QTest::newRow("login, user name")
            << false << " ann " << QByteArray(R"({"identifier":"ann","password":"  pw ","username":"ann"})");
        QTest::newRow("register, e-mail")
            << true << "bo@example.org"
            << QByteArray(R"({"identifier":"bo@example.org","password":"  pw ","email":"bo@example.org"})");
        QTest::newRow("register, not quite an e-mail")
            << true << "bo@example"
            << QByteArray(R"({"identifier":"bo@example","password":"  pw ","username":"bo@example"})");
    }
    void sendsThePasswordPayload()
    {
        QFETCH(bool, registration);
        QFETCH(QString, identifier);
        QFETCH(QByteArray, expectedBody);
        AuthWorld world;
        // The outcome is dropped on purpose: no account exists here, and only the request that
        // reached the server matters.
        runTask(signIn(&world.auth, registration, identifier, QStringLiteral("  pw ")));
        const auto sent = world.backend.requestsTo("POST", registration ? kRegister : kLogin);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, expectedBody);
        QCOMPARE(sent.first().header("content-type"), QByteArray("application/json"));
        QVERIFY(!sent.first().hasHeader("authorization"));
    }

    // The status is judged by operation: 401 means wrong credentials for a login but a plain
    // server error for a registration, and 409 means taken for a registration. A JSON body without
    // a detail gives a fixed text for the operation, and a body that cannot be used mostly counts
    // as a network error.
    void mapsEveryOutcome_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<int>("status"); // 0: the stand-in's own answer; -1: no answer at all
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("detail");
        const int ok = int(AuthResultType::success), bad = int(AuthResultType::invalidCredentials),
                  taken = int(AuthResultType::emailTaken), net = int(AuthResultType::networkError),
                  server = int(AuthResultType::serverError);
        const QByteArray json = "application/json", html = "text/html";
        const QByteArray page = "<html><body>Bad Gateway</body></html>";
        QTest::newRow("login 200") << false << 0 << QByteArray() << json << ok << QString();
        QTest::newRow("login 401 json") << false << 401 << QByteArray(R"({"detail":"nope"})") << json << bad
                                        << "Invalid email, username, or password";
        // For a login, 401 settles the outcome by itself. The HTML page does not turn it into a
        // network error, and in the row above the server's own "nope" is not shown either.
        QTest::newRow("login 401 html") << false << 401 << page << html << bad
                                        << "Invalid email, username, or password";
        QTest::newRow("login 500 detail") << false << 500 << QByteArray(R"({"detail":"Down for maintenance"})") << json
                                          << server << "Down for maintenance";
        QTest::newRow("login 429 no detail") << false << 429 << QByteArray("{}") << json << server << "Login failed";
        // An HTML page with this status counts as a network error, although the 500 with a JSON
        // detail two rows up is a server error. What differs is whether the body can be read.
        QTest::newRow("login 502 html") << false << 502 << page << html << net << kNetworkError;
        // A success status is not enough: with only an access token and no refresh token there is
        // no session to keep, so the login fails.
        QTest::newRow("login 200 without tokens")
            << false << 200 << QByteArray(R"({"access":"a"})") << json << net << kNetworkError;
        // A detail that is present but not text makes the whole answer unusable, unlike a missing
        // detail, which gives "Login failed" as a server error.
        QTest::newRow("login 400 detail not text")
            << false << 400 << QByteArray(R"({"detail":[{"msg":"x"}]})") << json << net << kNetworkError;
        QTest::newRow("login no answer") << false << -1 << QByteArray() << json << net << kNetworkError;
        QTest::newRow("register 201") << true << 0 << QByteArray() << json << ok << QString();
        QTest::newRow("register 409 detail")
            << true << 409 << QByteArray(R"({"detail":"Taken, sorry"})") << json << taken << "Taken, sorry";
        QTest::newRow("register 409 no detail")
            << true << 409 << QByteArray("{}") << json << taken << "Identifier already in use";
        QTest::newRow("register 401") << true << 401 << QByteArray("{}") << json << server << "Registration failed";
        // Both tokens are in the body, yet the registration fails, because only status 201 counts
        // as success for it.
        QTest::newRow("register 200 is not 201")
            << true << 200 << QByteArray(R"({"access":"a","refresh":"r"})") << json << server << "Registration failed";
        QTest::newRow("register 502 html") << true << 502 << page << html << net << kNetworkError;
        QTest::newRow("register no answer") << true << -1 << QByteArray() << json << net << kNetworkError;
    }
    void mapsEveryOutcome()
    {
        QFETCH(bool, registration);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, type);
        QFETCH(QString, detail);
        // Has to stay in scope until the sign-in has finished, because the rows with no answer end
        // only when the request timeout runs out.
        ScopedTimings timings(quickTimings());
        LogCapture log;
        AuthWorld world;
        world.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("u1"));
        const QString path = registration ? kRegister : kLogin;
        if (status == -1)
            world.backend.queueReply("POST", path, ScriptedReply::silent());
        else if (status > 0)
            world.backend.queueReply("POST", path, ScriptedReply::text(status, body, contentType));

        const QString identifier = registration ? QStringLiteral("newbie") : QStringLiteral("ann");
        // The server takes new passwords of 8 characters or more.
        const QString password = registration ? QStringLiteral("long enough") : QStringLiteral("pw");
        const AuthResult result = runTask(signIn(&world.auth, registration, identifier, password));

        // Compared as text so that a failure prints the names of the outcomes and not bare
        // numbers.
        QCOMPARE(authResultTypeText(result.type), authResultTypeText(AuthResultType(type)));
        // A missing detail and an empty one both read as the empty text here, which is what the
        // success rows expect.
        QCOMPARE(result.detail.value_or(QString()), detail);
        // Ties the result to the session in both directions: a success must sign in, and no
        // failure may leave the service signed in.
        QCOMPARE(world.auth.isLoggedIn(), result.type == AuthResultType::success);
        if (result.type == AuthResultType::networkError)
            QVERIFY(log.contains(registration ? QStringLiteral("AuthService.register: network error: ")
                                              : QStringLiteral("AuthService.login: network error: ")));
    }

    void signInKeepsTokensAndResolvesTheEmail_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QJsonObject>("extra");     // added to the token reply
        QTest::addColumn<QString>("expectedEmail"); // empty: none
        QTest::newRow("user object first")
            << "ann" << QJsonObject{{"user", QJsonObject{{"email", " u@example.org "}}}, {"email", "e@example.org"}}
            << "u@example.org";
        QTest::newRow("blank user e-mail falls through")
            << "ann" << QJsonObject{{"user", QJsonObject{{"email", " "}}}, {"email", "e@example.org"}}
            << "e@example.org";
        QTest::newRow("identifier e-mail last") << " ann@example.org " << QJsonObject{} << "ann@example.org";
        QTest::newRow("none for a user name") << "ann" << QJsonObject{} << "";
    }
    void signInKeepsTokensAndResolvesTheEmail()
    {
        QFETCH(QString, identifier);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, expectedEmail);
        AuthWorld world;
        // Left over from an earlier account. In the row without an address, the login has to
        // remove it, or the new account would be shown with the old one's e-mail.
        world.storage.values.insert(QStringLiteral("auth_email"), QStringLiteral("previous@example.org"));
        // The reply carries no user id of its own, so the "u7" expected below has to come out of
        // the tokens.
        const auto [access, refresh] = world.standIn.issueTokens(QStringLiteral("u7"));
        QJsonObject reply = extra;
        reply.insert("access", access);
        reply.insert("refresh", refresh);
        world.backend.queueReply("POST", kLogin, ScriptedReply::json(200, QJsonDocument(reply)));
        QSignalSpy changed(&world.auth, &AuthService::changed);

        const AuthResult result = runTask(world.auth.login(identifier, QStringLiteral("pw")));

        QCOMPARE(result.type, AuthResultType::success);
        QCOMPARE(world.auth.accessToken(), std::optional<QString>(access));
        QCOMPARE(world.auth.refreshToken(), std::optional<QString>(refresh));
        QCOMPARE(world.auth.userId(), std::optional<QString>(QStringLiteral("u7")));
        QCOMPARE(world.auth.email().value_or(QString()), expectedEmail);
        QCOMPARE(world.storage.values.value(QStringLiteral("auth_access_token")), access);
        QCOMPARE(world.storage.values.value(QStringLiteral("auth_refresh_token")), refresh);
        QCOMPARE(world.storage.values.value(QStringLiteral("auth_user_id")), QStringLiteral("u7"));
        QCOMPARE(world.storage.values.value(QStringLiteral("auth_email")), expectedEmail);
        // Reading a missing key also gives an empty string, so the comparison above cannot tell an
        // empty entry from a removed one. This check asks for the key to be gone.
        QCOMPARE(world.storage.values.contains(QStringLiteral("auth_email")), !expectedEmail.isEmpty());
        QVERIFY(changed.count() >= 1);
        // The device registration follows in the background.
        QTRY_COMPARE(world.backend.countOf("POST", QStringLiteral("/auth/devices/register")), 1);
    }

    // The rows place the safety margin somewhere between 30 and 90 s: a token with 30 s left is
    // renewed, one with 90 s left is used. A token without exp stays valid, while one that cannot
    // be read counts as expired.
    void tokenExpiry_data()
    {
        QTest::addColumn<QString>("shape"); // "claims" or a broken form
        QTest::addColumn<QJsonObject>("claims");
        QTest::addColumn<bool>("expired");
        // A literal because the table is built before the test creates its clock. The two must
        // agree, or the offsets of +30, +90 and -5 s lose their meaning.
        const qint64 now = 1767225600; // the test clock's start
        QTest::newRow("no exp never expires") << "claims" << QJsonObject{{"sub", "u1"}} << false;
        QTest::newRow("exp 30 s ahead counts as expired")
            << "claims" << QJsonObject{{"sub", "u1"}, {"exp", now + 30}} << true;
        QTest::newRow("exp 90 s ahead is valid") << "claims" << QJsonObject{{"sub", "u1"}, {"exp", now + 90}} << false;
        QTest::newRow("exp passed") << "claims" << QJsonObject{{"sub", "u1"}, {"exp", now - 5}} << true;
        QTest::newRow("middle part not Base64") << "badBase64" << QJsonObject{} << true;
        QTest::newRow("two parts") << "twoParts" << QJsonObject{} << true;
    }
    void tokenExpiry()
    {
        QFETCH(QString, shape);
        QFETCH(QJsonObject, claims);
        QFETCH(bool, expired);
        // Without the fixed clock the exp values would be measured against real time and the valid
        // row would expire.
        ScopedTestClock clock;
        AuthWorld world;
        QString access = hmacToken(claims, "k");
        // A signed token has three parts split by dots. The first broken form has characters in
        // its middle part that Base64 does not know, the second has no signature part.
        if (shape == QLatin1String("badBase64"))
            access = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30*~!.c2ln");
        else if (shape == QLatin1String("twoParts"))
            access = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30");
        world.storage.values.insert(QStringLiteral("auth_access_token"), access);
        world.storage.values.insert(QStringLiteral("auth_refresh_token"),
                                    world.standIn.issueTokens(QStringLiteral("u1")).second);

        runTask(world.auth.init());
        const auto token = runTask(world.auth.accessTokenFor(world.auth.sessionWork()));

        // A renewal shows in two ways, one request and a token that differs from the stored one.
        // The valid rows must show neither.
        QCOMPARE(world.backend.countOf("POST", kRefresh), expired ? 1 : 0);
        QVERIFY(token.has_value());
        QCOMPARE(*token == access, !expired);
    }

    // The sub claim comes first, then user_id, whose number 42 becomes the text "42". With no
    // access token, the id comes from the offline credential, and a token that does not decode
    // gives none, though its session still counts.
    void initTakesTheUserId_data()
    {
        QTest::addColumn<QString>("access"); // "" for none
        QTest::addColumn<bool>("refresh");   // a refresh token stored beside it: a whole session
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("expected"); // "" for none
        // Both claims are present with different values, so the expected "u-sub" proves which of
        // them wins.
        const QString sub = hmacToken({{"sub", "u-sub"}, {"user_id", "u-uid"}}, "k");
        QTest::newRow("sub of the access token") << sub << true << false << "u-sub";
        QTest::newRow("sub of an access token alone") << sub << false << false << "u-sub";
        QTest::newRow("user_id when there is no sub") << hmacToken({{"user_id", 42}}, "k") << true << false << "42";
        QTest::newRow("nothing from a token that does not decode")
            << "eyJhbGciOiJIUzI1NiJ9.*.c2ln" << true << false << "";
        QTest::newRow("the credential's subject offline") << "" << false << true << "u-oac";
        QTest::newRow("nothing signed out") << "" << false << false << "";
    }
    void initTakesTheUserId()
    {
        QFETCH(QString, access);
        QFETCH(bool, refresh);
        QFETCH(bool, offline);
        QFETCH(QString, expected);
        AuthWorld world;
        if (!access.isEmpty())
            world.storage.values.insert(QStringLiteral("auth_access_token"), access);
        if (refresh)
            world.storage.values.insert(QStringLiteral("auth_refresh_token"), QStringLiteral("r"));
        if (offline)
            world.seedOfflineCredential(QStringLiteral("u-oac"));

        runTask(world.auth.init());

        QCOMPARE(world.auth.userId().value_or(QString()), expected);
        QCOMPARE(world.auth.offlineAuthorized(), offline);
        QCOMPARE(world.auth.isLoggedIn(), offline || refresh);
        // Into the keyring only once the start keeps a session it found; an access token alone
        // is none.
        QVERIFY(!world.storage.values.contains(QStringLiteral("auth_user_id")));
        world.auth.keepRecord();
        // A missing key reads as an empty string, so this also holds for the session whose token
        // gave no user id.
        QCOMPARE(world.storage.values.value(QStringLiteral("auth_user_id")), offline || refresh ? expected : QString());
        // Reading the stored session and keeping its record work without the network, even when a
        // refresh token is there to be used.
        QCOMPARE(world.backend.requests().size(), 0);
    }

    // 400, 401 and 403 all count as the server's final refusal and remove both tokens. The offline
    // credential changes only what is left: with it the member stays signed in on the device.
    void refusedRenewalClearsTheSession_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("status");
        QTest::newRow("401, online only: signed out, the account named") << false << 401;
        QTest::newRow("400, online only") << false << 400;
        QTest::newRow("403, online only") << false << 403;
        QTest::newRow("401, offline credential: signed in on this device") << true << 401;
    }
    void refusedRenewalClearsTheSession()
    {
        QFETCH(bool, offline);
        QFETCH(int, status);
        LogCapture log;
        AuthWorld world;
        if (offline)
            world.seedOfflineCredential(QStringLiteral("u1"));
        world.storage.values.insert(QStringLiteral("auth_email"), QStringLiteral("ann@example.org"));
        world.seedTokens(QStringLiteral("u1"));
        world.backend.queueReply("POST", kRefresh, ScriptedReply::json(status, QByteArray("{}")));
        // Created after the seeding, so the single change expected below is that of the refused
        // renewal alone.
        QSignalSpy changed(&world.auth, &AuthService::changed);

        QVERIFY(!runTask(world.auth.renewFor(world.auth.sessionWork())));

        QVERIFY(!world.auth.accessToken() && !world.auth.refreshToken());
        QVERIFY(!world.storage.values.contains(QStringLiteral("auth_access_token")));
        QVERIFY(!world.storage.values.contains(QStringLiteral("auth_refresh_token")));
        // The account stays named either way: its data is still here, and only it may take it up.
        QCOMPARE(world.auth.email(), std::optional<QString>(QStringLiteral("ann@example.org")));
        QCOMPARE(world.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        QVERIFY(world.storage.values.contains(QStringLiteral("auth_email")));
        QCOMPARE(world.auth.isLoggedIn(), offline);
        QVERIFY(world.auth.sessionEnded());
        // The session has ended in all rows, but the server has signed the member out only where
        // no offline credential keeps the device signed in.
        QCOMPARE(world.auth.signedOutByServer(), !offline);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.contains(QStringLiteral(
                     "AuthService.refreshTokens: online refresh rejected, preserving valid offline OAC session")),
                 offline);
    }

    // A server in trouble is not a refusal: the member stays signed in and a later renewal works.
    void aBriefServerErrorKeepsTheSession_data()
    {
        QTest::addColumn<int>("status");
        // 408 and 429 belong here although they are 4xx codes: they say "later", not "no", so the
        // tokens must survive them as they survive the 5xx codes.
        for (int status : {500, 502, 503, 408, 429})
            QTest::newRow(qPrintable(QString::number(status))) << status;
    }
    void aBriefServerErrorKeepsTheSession()
    {
        QFETCH(int, status);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        const auto refresh = world.auth.refreshToken();
        world.backend.queueReply("POST", kRefresh, ScriptedReply::json(status, QByteArray("{}")));
        QSignalSpy changed(&world.auth, &AuthService::changed);

        QVERIFY(!runTask(world.auth.renewFor(world.auth.sessionWork())));
        QCOMPARE(world.auth.refreshToken(), refresh);
        QCOMPARE(world.storage.values.value(QStringLiteral("auth_refresh_token")), *refresh);
        QVERIFY(world.auth.accessToken().has_value());
        QVERIFY(world.auth.isLoggedIn());
        // Nothing about the session has changed, so listeners must not be told that it has.
        QCOMPARE(changed.count(), 0);

        // Later the server answers again: the kept refresh token still renews.
        QVERIFY(runTask(world.auth.renewFor(world.auth.sessionWork())));
        QVERIFY(world.auth.refreshToken() != refresh);
        QVERIFY(runTask(world.auth.accessTokenFor(world.auth.sessionWork())).has_value());
        // One failed renewal and one that worked. The token request just above used the fresh
        // token and added no third.
        QCOMPARE(world.backend.countOf("POST", kRefresh), 2);
    }

    // Tokens that live 45 s: a renewal must not make the fresh token count as expiring, nor renew
    // the device credential, which starts the next renewal.
    void shortLivedTokensDoNotLoop()
    {
        ScopedTestClock clock;
        AuthWorld world;
        world.seedOfflineCredential(QStringLiteral("u1"));
        world.standIn.accessLifetime = 45;
        const auto [access, refresh] = world.standIn.issueTokens(QStringLiteral("u1"));
        world.storage.values.insert(QStringLiteral("auth_access_token"), access);
        world.storage.values.insert(QStringLiteral("auth_refresh_token"), refresh);
        runTask(world.auth.init());
        QCOMPARE(world.backend.countOf("POST", kRefresh), 0); // fresh: not renewed at start

        // An idle client asks for a token every 5 s for three minutes.
        const int seconds = 180;
        for (int t = 0; t < seconds; t += 5) {
            // Only the test clock jumps, so three minutes of token life pass in a fraction of that
            // time.
            clock->advanceMs(5000);
            QVERIFY(runTask(world.auth.accessTokenFor(world.auth.sessionWork())).has_value());
            QTest::qWait(5); // room for renewals started in the background
        }
        // Each token is renewed once, once half of its life has gone.
        const qsizetype renewals = world.backend.countOf("POST", kRefresh);
        // Half of 45 s is 22.5 s, so with steps of 5 s a token is renewed at about 25 s, which
        // gives some 7 renewals in 180 s. The limit of 180 / 20 = 9 leaves a little room, but a
        // loop renewing on each of the 36 requests would break it.
        QVERIFY2(renewals >= 1 && renewals <= seconds / 20, qPrintable(QString::number(renewals)));
        QCOMPARE(world.backend.countOf("POST", QStringLiteral("/auth/devices/renew")), 0);
        QVERIFY(world.auth.isLoggedIn());
    }

    // A refusal speaks only for the refresh token it was sent with. If a login has replaced that
    // token in the meantime, the late 401 must not remove the new session from memory or storage.
    void aRefusalOfAReplacedTokenClearsNothing()
    {
        AuthWorld world;
        world.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("u1"));
        world.seedTokens(QStringLiteral("u1"));
        ScriptedReply late = ScriptedReply::json(401, QByteArray("{}"));
        // Long enough for the login, whose answer is not delayed, to finish first. Without the
        // delay the refusal could arrive while the old token is still in use.
        late.delay = std::chrono::milliseconds(300);
        world.backend.queueReply("POST", kRefresh, late);

        // A QCoro task starts running when it is called, so the renewal is under way with the old
        // token before the login begins. It is waited for only afterwards.
        auto refresh = world.auth.renewFor(world.auth.sessionWork());
        QCOMPARE(runTask(world.auth.login(QStringLiteral("ann"), QStringLiteral("pw"))).type, AuthResultType::success);
        const auto signedIn = world.auth.refreshToken();
        // The renewal itself still reports failure, even though the member is signed in by now.
        // The task is moved because it cannot be copied.
        QVERIFY(!runTask(std::move(refresh)));

        QCOMPARE(world.auth.refreshToken(), signedIn);
        QCOMPARE(world.storage.values.value(QStringLiteral("auth_refresh_token")), *signedIn);
    }

    // The two limits are set far apart, 200 ms for the start and 20 s for a request. The renewal
    // has to end within the 3 s given to runTask, which it could not do if it waited for the
    // ordinary request timeout.
    void startUpRenewalHasTheStartUpBound()
    {
        Timings t;
        t.startupNetworkBound = std::chrono::milliseconds(200);
        t.requestTimeout = std::chrono::milliseconds(20000);
        ScopedTimings timings(t);
        ScopedTestClock clock;
        AuthWorld world;
        // The lifetime has to be set before the tokens are issued, and the clock moved after: 10 s
        // of life and a jump of 20 s leave an expired access token beside a refresh token still
        // worth using.
        world.standIn.accessLifetime = 10;
        const auto [access, refresh] = world.standIn.issueTokens(QStringLiteral("u1"));
        clock->advanceMs(20000); // expired at start
        world.storage.values.insert(QStringLiteral("auth_access_token"), access);
        world.storage.values.insert(QStringLiteral("auth_refresh_token"), refresh);
        world.backend.queueReply("POST", kRefresh, ScriptedReply::silent());

        runTask(world.auth.init());
        QCOMPARE(world.backend.countOf("POST", kRefresh), 0); // reading the stored session sends nothing
        runTask(world.auth.renewAtStart(), std::chrono::milliseconds(3000));

        QCOMPARE(world.backend.countOf("POST", kRefresh), 1);
        QCOMPARE(world.auth.refreshToken(), std::optional<QString>(refresh)); // no answer keeps them
        QVERIFY(world.auth.isLoggedIn());
    }

    void desktopHasNoGoogleSignIn()
    {
        // Created before the world, so that lines logged while the service is being set up are
        // caught too.
        LogCapture log;
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        QVERIFY(world.auth.refreshToken().has_value());
        // Counted before googleLogin runs, so the one line comes from setting up the service and
        // not from the attempt below.
        QCOMPARE(log.lines().filter(QStringLiteral("Google sign-in unavailable")).size(), 1);
        QVERIFY(!world.auth.googleOffered()); // so no page offers it

        const AuthResult result = runTask(world.auth.googleLogin());

        // Trying anyway gives the same type and text as a Google sign-in that failed, so a caller
        // needs no special case for this platform.
        QCOMPARE(result.type, AuthResultType::networkError);
        QCOMPARE(result.detail,
                 std::optional<QString>(QStringLiteral("Google sign-in failed - check your connection")));
        QVERIFY(log.contains(QStringLiteral("Google sign-in error: ")));
        QVERIFY(!world.auth.googleInitialized());
    }

    void googleOutcomes_data()
    {
        QTest::addColumn<bool>("withinApp");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("detail");
        using K = GoogleSignInOutcome::Kind;
        // The scripted outcome would be a success, so the error can come only from the platform
        // saying it cannot sign in within the app.
        QTest::newRow("web") << false << int(K::signedIn) << int(AuthResultType::serverError)
                             << "Google sign-in on web must use the official Google button.";
        QTest::newRow("cancelled") << true << int(K::cancelled) << int(AuthResultType::invalidCredentials)
                                   << "Sign-in cancelled";
        QTest::newRow("failed") << true << int(K::failed) << int(AuthResultType::networkError)
                                << "Google sign-in failed - check your connection";
        QTest::newRow("signed in") << true << int(K::signedIn) << int(AuthResultType::success) << "";
    }
    void googleOutcomes()
    {
        QFETCH(bool, withinApp);
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(QString, detail);
        AuthWorld world;
        auto google = std::make_unique<ScriptedGoogle>();
        google->withinApp = withinApp;
        // Each row carries both an id and an error text, and the kind decides what counts. "boom"
        // never reaches the caller: the failed row expects the general text.
        google->outcome =
            GoogleSignInOutcome{GoogleSignInOutcome::Kind(kind), QStringLiteral("google-id"), QStringLiteral("boom")};
        // A second service over the world's storage, because the Google sign-in is handed over,
        // with its ownership, when a service is built. The checks below therefore ask this one and
        // not world.auth.
        AuthService auth(world.storage, world.oac, std::move(google));
        QVERIFY(auth.googleOffered());
        const auto [access, refresh] = world.standIn.issueTokens(QStringLiteral("u9"));
        // Set in all rows, so a row that must fail but went on to the server would sign in and be
        // caught by the refresh token check.
        world.backend.setReply(
            "POST", QStringLiteral("/auth/google"),
            ScriptedReply::json(
                200, QJsonDocument(QJsonObject{{"access", access}, {"refresh", refresh}, {"email", "g@example.org"}})));

        const AuthResult result = runTask(auth.googleLogin());

        QCOMPARE(int(result.type), type);
        QCOMPARE(result.detail.value_or(QString()), detail);
        QCOMPARE(auth.refreshToken().has_value(), result.type == AuthResultType::success);
        if (result.type == AuthResultType::success)
            QCOMPARE(auth.email(), std::optional<QString>(QStringLiteral("g@example.org")));
    }

    // While the session has ended, signing in as the same account is saved at once. Another
    // account is held, with nothing of it stored, until the member lets it in (saved as a new
    // identity) or keeps it out (its new session is ended on the server).
    void signInWhileTheSessionHasEnded_data()
    {
        // letIn is read only in the held rows. The first two rows reach the same account, u1, by
        // name and by an address in other capitals; "bo" is u2.
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("letIn");
        QTest::newRow("same account, user name") << "ann" << false << false;
        QTest::newRow("same account, e-mail in capitals") << "ANN@example.org" << false << false;
        QTest::newRow("another account, kept out") << "bo" << true << false;
        QTest::newRow("another account, let in") << "bo" << true << true;
    }
    void signInWhileTheSessionHasEnded()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, held);
        QFETCH(bool, letIn);
        const QString pw = QStringLiteral("password");
        AuthWorld world;
        world.standIn.addAccount(QStringLiteral("ann"), pw, QStringLiteral("ann@example.org"), QStringLiteral("u1"));
        world.standIn.addAccount(QStringLiteral("bo"), pw, QStringLiteral("bo@example.org"), QStringLiteral("u2"));
        world.seedOfflineCredential(QStringLiteral("u1"));
        world.storage.values.insert(QStringLiteral("auth_email"), QStringLiteral("ann@example.org"));
        world.seedTokens(QStringLiteral("u1"));
        // Makes the renewal below be refused, which brings about the state under test: the session
        // has ended while the offline credential still names u1.
        world.standIn.endAllSessions();
        QVERIFY(!runTask(world.auth.renewFor(world.auth.sessionWork())));
        QVERIFY(world.auth.sessionEnded());

        // The login succeeds even when the account is then held. Success alone does not say that
        // the new session is in use; awaitsAccountSwitch does.
        QCOMPARE(runTask(world.auth.login(identifier, pw)).type, AuthResultType::success);

        QCOMPARE(world.auth.awaitsAccountSwitch(), held);
        const QString stored = world.storage.values.value(QStringLiteral("auth_refresh_token"));
        if (!held) {
            QVERIFY(!world.auth.sessionEnded());
            QCOMPARE(world.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
            // The token of the ended session would fail this check, so a new one must have been
            // stored.
            QVERIFY(world.standIn.isLiveRefreshToken(stored));
            return;
        }
        // While held, the service goes on naming the old account throughout, and the new refresh
        // token is not in storage, so a restart at this point could not bring up the wrong
        // account.
        QVERIFY(world.auth.sessionEnded());
        QCOMPARE(world.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(world.auth.email(), std::optional<QString>(QStringLiteral("ann@example.org")));
        QVERIFY(stored.isEmpty());
        if (letIn) {
            runTask(world.auth.completeAccountSwitch());
            QCOMPARE(world.auth.userId(), std::optional<QString>(QStringLiteral("u2")));
            QCOMPARE(world.auth.email(), std::optional<QString>(QStringLiteral("bo@example.org")));
            QVERIFY(world.standIn.isLiveRefreshToken(world.storage.values.value(QStringLiteral("auth_refresh_token"))));
        } else {
            runTask(world.auth.cancelAccountSwitch());
            // The held session is ended on the server in the background, after the cancel has
            // returned, so the request is waited for.
            QTRY_COMPARE(world.backend.countOf("POST", QStringLiteral("/auth/logout")), 1);
            QVERIFY(world.auth.sessionEnded());
            QCOMPARE(world.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        }
        // Either choice settles the matter, and no held account is left behind.
        QVERIFY(!world.auth.awaitsAccountSwitch());
    }

    void logoutDeletesEverySecret_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("signed in online") << true;
        QTest::newRow("offline credential only") << false;
    }
    void logoutDeletesEverySecret()
    {
        QFETCH(bool, online);
        AuthWorld world;
        world.seedOfflineCredential(QStringLiteral("u1"));
        // Seeding tokens leaves the service with its session loaded. The other row has only the
        // credential in place and needs init to read it.
        if (online)
            world.seedTokens(QStringLiteral("u1"));
        else
            runTask(world.auth.init());
        QVERIFY(world.auth.offlineAuthorized());
        // Taken before the logout, which removes it from the service. The request sent afterwards
        // still has to carry it.
        const QString token = world.auth.accessToken().value_or(QString());
        // The server's answer comes a while after it has the logout: the slot that keeps the
        // logout for a later start goes only once that answer is in.
        world.backend.setAnswerDelay([](const RecordedRequest &request) {
            return std::chrono::milliseconds(request.path == QLatin1String("/auth/logout") ? 100 : 0);
        });

        runTask(world.auth.logout());

        // The server hears of it after the device's end, in the background.
        QVERIFY(!world.auth.isLoggedIn());
        QTRY_VERIFY(!world.auth.hasUntoldEnds());
        // Counts requests to all paths, so the logout may send nothing else. With only the offline
        // credential there is no server session to end, and nothing is sent.
        QCOMPARE(world.backend.requests().size(), online ? 1 : 0);
        if (online)
            QCOMPARE(world.backend.requestsTo("POST", QStringLiteral("/auth/logout")).value(0).header("authorization"),
                     "Bearer " + token.toLatin1());
        // The whole storage is checked, not a list of known keys, so a secret added later and
        // forgotten at logout fails here, with its key named in the message.
        QVERIFY2(world.storage.values.isEmpty(), qPrintable(world.storage.values.keys().join(QLatin1Char(','))));
        QVERIFY(!world.auth.isLoggedIn());
        QVERIFY(!world.oac.oacToken() && !world.keys.deviceId() && !world.keys.publicKey());
    }

    // Deleting while signed out is refused on the device without a request. A refusal gives the
    // server's detail if there is one and a fixed text if not; an unreadable or missing answer
    // gives the network text.
    void deleteAccount_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status"); // 0: the stand-in's own answer; -1: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: success
        QTest::newRow("signed out") << false << 0 << QByteArray() << "Not authenticated";
        QTest::newRow("deleted") << true << 0 << QByteArray() << "";
        QTest::newRow("refused with detail") << true << 403 << QByteArray(R"({"detail":"Owners must hand over first"})")
                                             << "Owners must hand over first";
        QTest::newRow("refused without detail") << true << 500 << QByteArray("{}") << "Failed to delete account";
        // The test sends this page as application/json, so it is the body that cannot be read, not
        // the content type, that leads to the network error.
        QTest::newRow("html page") << true << 502 << QByteArray("<html></html>") << kNetworkError;
        QTest::newRow("no answer") << true << -1 << QByteArray() << kNetworkError;
    }
    void deleteAccount()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ScopedTimings timings(quickTimings());
        AuthWorld world;
        if (signedIn)
            world.seedTokens(QStringLiteral("u1"));
        if (status == -1)
            world.backend.queueReply("DELETE", QStringLiteral("/auth/account"), ScriptedReply::silent());
        else if (status > 0)
            world.backend.queueReply("DELETE", QStringLiteral("/auth/account"),
                                     ScriptedReply::text(status, body, "application/json"));

        const auto message = runTask(world.auth.deleteAccount(world.auth.sessionWork()));

        QCOMPARE(message.error.value_or(QString()), expected);
        QCOMPARE(message.deleted, signedIn && expected.isEmpty());
        QCOMPARE(world.backend.countOf("DELETE", QStringLiteral("/auth/account")), signedIn ? 1 : 0);
        // A failed deletion leaves the member signed in, so that it can be tried again. Only a
        // confirmed one ends the session and, as checked below, empties the storage.
        QCOMPARE(world.auth.isLoggedIn(), signedIn && !expected.isEmpty());
        if (expected.isEmpty())
            QVERIFY(world.storage.values.isEmpty());
    }
};

// Runs on a QCoreApplication without a window system, which still gives the event loop that timers
// and coroutines need. The moc file is included below because a class with Q_OBJECT is defined in
// this source file.
QTEST_GUILESS_MAIN(TstAuthService)
#include "tst_auth_service.moc"
