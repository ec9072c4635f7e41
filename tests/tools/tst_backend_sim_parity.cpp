// The dev backend program and the tests' stand-in are the same simulation: over copies of one
// seeded state they answer a request of every route family with the same status and body. Only
// what is random by nature differs (tokens, the ids and times inside them), so tokens are
// compared by their claims without those.
#include "backend_sim/content.h"
#include "backend_sim/simulation.h"
#include "base/jwt.h"
#include "dev_backend_process.h"
#include "run_task.h"
#include "stand_in_backend.h"

#include <QCoroNetworkReply>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Shared by both seeded accounts, so the login rows can sign in with it later.
const QString kPassword = QStringLiteral("correct horse battery");

QByteArray compact(const QJsonObject &body)
{
    // An empty object becomes no bytes at all rather than "{}". A row without a body therefore
    // sends none, and send() then leaves out the content type.
    return body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// An unset variable or an unreadable file gives an empty array, which initTestCase turns into a
// failure before anything is seeded.
QByteArray demoSeason()
{
    QFile file(qEnvironmentVariable("QUORVEL_DEMO_SEASON_PATH"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One request straight to a simulation, as the seeding steps send it.
QJsonObject call(sim::Simulation &sim, const QByteArray &method, const QString &path, const QJsonObject &body = {},
                 const QString &bearer = QString())
{
    // Path and target are the same here because the seeding steps use no query string; a path with
    // one would have to be split first.
    sim::Request request;
    request.method = method;
    request.path = path;
    request.target = path;
    request.body = compact(body);
    if (!bearer.isEmpty())
        request.headers.insert("authorization", "Bearer " + bearer.toLatin1());
    // Handled within this process, with no socket or event loop in between, so a step is finished
    // when call() returns and the next may build on it.
    const sim::Reply reply = sim.handle(request);
    // A refused step only warns and the seeding goes on. The values read from its reply are then
    // empty, which the check after the seeding block looks for.
    if (reply.status >= 300)
        qWarning("seeding %s %s -> %d %s", method.constData(), qPrintable(path), reply.status, reply.body.constData());
    return reply.object();
}

// Status 0 means that no HTTP answer arrived.
struct Answer {
    int status = 0;
    QByteArray body;
};

// The arguments are taken by value because a coroutine outlives its first suspension and a
// reference to a caller's temporary could dangle. The manager is a plain pointer and must outlive
// the task.
QCoro::Task<Answer> send(QNetworkAccessManager *nam, QUrl base, QByteArray method, QString target, QByteArray body,
                         QString bearer)
{
    QUrl url = base;
    // Path and query are set apart, since setPath would encode the question mark as part of the
    // path. "/api/events?season=2030" becomes the path "/api/events" and the query "season=2030".
    url.setPath(target.section(QLatin1Char('?'), 0, 0));
    if (target.contains(QLatin1Char('?')))
        url.setQuery(target.section(QLatin1Char('?'), 1));
    QNetworkRequest request(url);
    // A server that hangs ends the request after ten seconds; without headers the status reads as
    // 0 and the row fails instead of blocking the run.
    request.setTransferTimeout(10000);
    request.setRawHeader("X-Client-Schema-Version", "2");
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    // One call serves GET, POST, PUT and DELETE alike, so the method can come straight from the
    // table.
    QNetworkReply *reply = nam->sendCustomRequest(request, method, body);
    co_await reply;
    // Error statuses are not treated specially: the rows that expect 400, 401 or 404 need their
    // bodies as well. Both values must be read before the reply is given up for deletion.
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    co_return answer;
}

// Tokens become their claims without what differs on every issue; refresh tokens are random.
QJsonValue normalized(const QJsonValue &value, const QString &key = QString())
{
    // Walks the tree and hands each member's key down with its value, because a refresh token can
    // be told only by its name.
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), normalized(it.value(), it.key()));
        return out;
    }
    // Items are passed without a key, so the rule for refresh tokens does not reach strings that
    // sit directly in an array.
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(normalized(item));
        return out;
    }
    // Only a string is masked: if one server sent null or left the member out, the difference
    // would still show.
    if (key == QLatin1String("refresh") && value.isString())
        return QStringLiteral("<random>");
    // Access tokens are recognised by their form and not by their key, so they are found under any
    // name. A string that splits like a token but has no readable payload falls through and is
    // compared as it stands.
    if (value.isString() && jwt::split(value.toString())) {
        if (auto claims = jwt::decodePayload(value.toString())) {
            // The claims not listed here stay in the comparison, so tokens issued for different
            // users would still fail the row.
            for (const char *varying : {"iat", "nbf", "exp", "jti", "sid"})
                claims->remove(QLatin1String(varying));
            // The wrapper object keeps a token distinct from a plain string, so a token on one
            // side cannot match other text on the other.
            return QJsonObject{{"token claims", *claims}};
        }
    }
    return value;
}

QByteArray normalizedBody(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Bodies that are not a JSON object, such as the PDF and the map tile, are compared byte for
    // byte.
    if (!doc.isObject())
        return body;
    // Parsing and writing again drops differences in spacing and member order, as QJsonObject
    // keeps its keys sorted. The indented form puts members on lines of their own, which makes a
    // mismatch easier to find.
    return QJsonDocument(normalized(doc.object()).toObject()).toJson(QJsonDocument::Indented);
}

} // namespace

// One seeded database is copied for two servers, which then receive the same requests in the same
// order. Qt Test runs initTestCase before it asks for the rows, so the table can use the tokens
// and ids collected there.
class TstBackendSimParity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The order matters: seed, let the seeding simulation go, copy its database, then start the
    // servers. Seeding the servers separately would give them different random ids and codes, and
    // their answers could not be compared.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        const QByteArray season = demoSeason();
        QVERIFY(!season.isEmpty());
        const QString seeded = dir_.filePath(QStringLiteral("seeded.sqlite"));
        {
            // Cheap password digests: the digest names its own cost, so both servers check it quickly.
            sim::Options options;
            options.databasePath = seeded;
            options.passwordIterations = 1;
            options.accessLifetime = 3600;
            sim::Simulation sim(options);
            sim.loadSeason(season, QDate::currentDate().year());
            const QJsonObject ann =
                call(sim, "POST", "/auth/register", {{"identifier", "ann@example.org"}, {"password", kPassword}});
            const QJsonObject bo =
                call(sim, "POST", "/auth/register", {{"identifier", "bo_scout"}, {"password", kPassword}});
            // The signed-in rows go out under Ann's token. Bo's is needed only during the seeding
            // and stays local.
            access_ = ann.value("access").toString();
            refresh_ = ann.value("refresh").toString();
            const QString boAccess = bo.value("access").toString();
            boId_ = bo.value("user").toObject().value("id").toString();
            // Ann founds the team, and its code from this reply is what Bo joins with, so the
            // steps cannot be swapped. Bo's report and chat message come after he has joined.
            const QJsonObject team =
                call(sim, "POST", "/api/teams/create",
                     {{"name", "Parity Robotics"}, {"team_number", "4242"}, {"display_name", "Ann"}}, access_);
            joinCode_ = team.value("team").toObject().value("team_code").toString();
            call(sim, "POST", "/api/teams/join", {{"join_code", joinCode_}, {"display_name", "Bo"}}, boAccess);
            call(sim, "PUT", "/api/events/selection", {{"event_code", "QVDEMO"}}, access_);
            call(sim, "PUT", "/api/modules/settings", {{"enabled_modules", QJsonArray{"match_scouting"}}}, access_);
            // Gives the "reports: pull" row a stored report to return, so that it does not compare
            // two empty lists.
            call(sim, "POST", "/api/reports/match",
                 {{"id", "r-1"}, {"eventCode", "QVDEMO"}, {"teamNumber", "249"}, {"matchNumber", "3"}}, boAccess);
            const QJsonObject list = call(sim, "GET", "/api/chat/conversations", {}, access_);
            // Takes the first conversation in Ann's list. Were the list empty, the id would be
            // empty too and the check after this block would stop the run.
            teamChat_ = list.value("conversations").toArray().first().toObject().value("id").toString();
            call(sim, "POST", "/api/chat/conversations/" + teamChat_ + "/messages",
                 {{"idempotency_key", "k1"}, {"content", "Pits at nine"}}, boAccess);
            // A fixed value of 32 bytes is enough, as the rows only renew the device by its id and
            // sign nothing with a key.
            const QByteArray publicValue(32, 'q');
            const QString pem = "-----BEGIN PUBLIC KEY-----\n" + QString::fromLatin1(publicValue.toBase64())
                + "\n-----END PUBLIC KEY-----";
            deviceId_ = call(sim, "POST", "/auth/devices/register", {{"device_public_key", pem}}, access_)
                            .value("device_id")
                            .toString();
        }
        // The calls above only warn on failure, so this is where a broken seeding stops the run,
        // before the rows fail one by one for less obvious reasons.
        QVERIFY(!access_.isEmpty() && !joinCode_.isEmpty() && !teamChat_.isEmpty() && !deviceId_.isEmpty());
        // The seeding simulation went out of scope with the block above, so it no longer holds the
        // database while it is copied. Separate copies keep one server's writes from changing the
        // other's answers.
        const QString programCopy = dir_.filePath(QStringLiteral("program.sqlite"));
        const QString standInCopy = dir_.filePath(QStringLiteral("stand_in.sqlite"));
        QVERIFY(QFile::copy(seeded, programCopy) && QFile::copy(seeded, standInCopy));

        // No port is given, so the program takes a free one and parallel runs do not collide.
        program_ = std::make_unique<DevBackendProcess>(QStringList{QStringLiteral("--db"), programCopy});
        // The program is not ready if it could not start, ended early or did not print its address
        // in time; its error output is the best clue to which.
        QVERIFY2(program_->ready(), qPrintable(program_->log()));
        sim::Options options;
        options.databasePath = standInCopy;
        standIn_ = std::make_unique<StandInBackend>(options);
        // The season and the demo content are loaded through calls here, while the program is
        // given nothing but its database. The events, matches and content rows compare what both
        // then serve for the current year.
        standIn_->sim().loadSeason(season, QDate::currentDate().year());
        standIn_->sim().content().seedDemo(QDate::currentDate().year());
        QVERIFY(standIn_->start());
    }

    // Rows run from top to bottom against servers that keep their state, so what one row changes
    // the later ones see, on both sides alike. A new row that removes or resets something belongs
    // after those that need it.
    void sameAnswerForEveryRouteFamily_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        const QString year = QString::number(QDate::currentDate().year());
        QTest::newRow("auth: login") << QByteArray("POST") << "/auth/login"
                                     << QJsonObject{{"identifier", "ann@example.org"}, {"password", kPassword}} << false
                                     << 200;
        // The seeded refresh token is presented once to each server, and each looks it up in its
        // own copy, so one server's use of it does not affect the other.
        QTest::newRow("auth: refresh") << QByteArray("POST") << "/auth/refresh" << QJsonObject{{"refresh", refresh_}}
                                       << false << 200;
        QTest::newRow("auth: wrong password")
            << QByteArray("POST") << "/auth/login" << QJsonObject{{"identifier", "bo_scout"}, {"password", "nope"}}
            << false << 401;
        // Uses the device registered during the seeding, whose id is the same in both copies.
        QTest::newRow("devices: renew") << QByteArray("POST") << "/auth/devices/renew"
                                        << QJsonObject{{"device_id", deviceId_}} << true << 200;
        QTest::newRow("account sync") << QByteArray("GET") << "/api/auth/sync" << QJsonObject{} << true << 200;
        QTest::newRow("account sync, signed out")
            << QByteArray("GET") << "/api/auth/sync" << QJsonObject{} << false << 401;
        QTest::newRow("compatibility") << QByteArray("GET") << "/api/compatibility" << QJsonObject{} << false << 200;
        QTest::newRow("modules: manifest")
            << QByteArray("GET") << "/api/modules/manifest" << QJsonObject{} << true << 200;
        // Clears the list that the seeding set to match_scouting, so an actual change is answered
        // here.
        QTest::newRow("modules: settings") << QByteArray("PUT") << "/api/modules/settings"
                                           << QJsonObject{{"enabled_modules", QJsonArray{}}} << true << 200;
        // Ann already belongs to this team and sends its code in lower case: neither may turn the
        // answer into an error.
        QTest::newRow("teams: join") << QByteArray("POST") << "/api/teams/join"
                                     << QJsonObject{{"join_code", joinCode_.toLower()}} << true << 200;
        // Has to come before the removal row, while Bo is still in the team.
        QTest::newRow("roster: role") << QByteArray("PUT") << "/api/roster/" + boId_ + "/role"
                                      << QJsonObject{{"role", "analyst"}} << true << 200;
        QTest::newRow("roster: profile") << QByteArray("PUT") << "/api/roster/profile"
                                         << QJsonObject{{"display_name", "Ann Lee"}, {"subteam", "Design"}} << true << 200;
        // Bo is out of the team on both servers from here on; his report and his message are still
        // asked for below.
        QTest::newRow("roster: remove") << QByteArray("DELETE") << "/api/roster/" + boId_ << QJsonObject{} << true
                                        << 200;
        QTest::newRow("profile: bad picture type") << QByteArray("POST") << "/api/profile/request-upload"
                                                   << QJsonObject{{"mime", "text/html"}} << true << 400;
        QTest::newRow("profile: confirm unknown upload") << QByteArray("POST") << "/api/profile/confirm-upload"
                                                         << QJsonObject{{"upload_id", "nope"}} << true << 404;
        QTest::newRow("profile: unknown picture") << QByteArray("GET") << "/media/avatars/nope" << QJsonObject{}
                                                  << false << 404;
        QTest::newRow("events") << QByteArray("GET") << "/api/events?season=" + year << QJsonObject{} << true << 200;
        QTest::newRow("events: teams") << QByteArray("GET") << "/api/events/QVDEMO/teams" << QJsonObject{} << true
                                       << 200;
        QTest::newRow("matches") << QByteArray("GET") << "/api/events/QVDEMO/matches?tournament_level=Qualification"
                                 << QJsonObject{} << true << 200;
        QTest::newRow("matches: details")
            << QByteArray("GET") << "/api/events/QVDEMO/match_details/1/red" << QJsonObject{} << true << 200;
        // Reads back the report r-1 that Bo submitted during the seeding.
        QTest::newRow("reports: pull") << QByteArray("GET") << "/api/reports/match?event_code=QVDEMO" << QJsonObject{}
                                       << true << 200;
        QTest::newRow("reports: submit") << QByteArray("POST") << "/api/reports/pit"
                                         << QJsonObject{{"id", "p-1"}, {"teamNumber", "249"}} << true << 201;
        QTest::newRow("chat: conversations")
            << QByteArray("GET") << "/api/chat/conversations" << QJsonObject{} << true << 200;
        // The messages include the seeded "Pits at nine", whose id and time agree because both
        // databases are copies of one.
        QTest::newRow("chat: messages") << QByteArray("GET")
                                        << "/api/chat/conversations/" + teamChat_ + "/messages?limit=50"
                                        << QJsonObject{} << true << 200;
        // The conversation exists and belongs to Ann's team, which leaves the audio kind as the
        // point of the refusal.
        QTest::newRow("chat: upload of another kind")
            << QByteArray("POST") << "/api/chat/media/request-upload"
            << QJsonObject{{"conversation_id", teamChat_}, {"filename", "a.ogg"}, {"mime", "audio/ogg"},
                           {"size_bytes", 3}, {"media_kind", "audio"}}
            << true << 400;
        QTest::newRow("maker: issue report")
            << QByteArray("POST") << "/issue-reports"
            << QJsonObject{{"issue_type", "Network Issue"}, {"description", "Sync stalls"}} << false << 201;
        QTest::newRow("maker: map tile") << QByteArray("GET") << "/tiles/15/2015/14398.png" << QJsonObject{} << false
                                         << 200;
        QTest::newRow("content: manual index")
            << QByteArray("GET") << "/content/files/manifests/frc/index.json" << QJsonObject{} << false << 200;
        // The name follows the current year, the same one the seeding loaded, so the row does not
        // go stale at the turn of a season.
        QTest::newRow("content: manifest")
            << QByteArray("GET") << "/content/files/manifests/frc/" + year + ".json" << QJsonObject{} << false << 200;
        QTest::newRow("content: manual PDF")
            << QByteArray("GET") << "/content/files/manuals/" + year + ".pdf" << QJsonObject{} << false << 200;
        QTest::newRow("content: unknown file")
            << QByteArray("GET") << "/content/files/manuals/1999.pdf" << QJsonObject{} << false << 404;
        QTest::newRow("documents: terms") << QByteArray("GET") << "/docs/files/docs/boarding.html" << QJsonObject{}
                                          << false << 200;
        // Sent with a valid token, so the 404 speaks for the route and cannot be mistaken for a
        // missing sign-in.
        QTest::newRow("unknown route") << QByteArray("GET") << "/api/nothing" << QJsonObject{} << true << 404;
    }
    void sameAnswerForEveryRouteFamily()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QJsonObject, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        // An empty bearer makes send() leave out the Authorization header altogether, which is
        // what the signed-out rows need.
        const QString bearer = signedIn ? access_ : QString();
        const Answer fromProgram = runTask(send(&nam_, program_->base(), method, target, compact(body), bearer));
        const Answer fromStandIn = runTask(send(&nam_, standIn_->baseUrl(), method, target, compact(body), bearer));
        QVERIFY2(fromProgram.status == status, qPrintable(fromProgram.body + '\n' + program_->log()));
        QCOMPARE(fromStandIn.status, fromProgram.status);
        // A manifest names its PDF by the address it was asked at.
        const QByteArray standInBody = QByteArray(fromStandIn.body).replace(standIn_->baseUrl().toEncoded(), "<origin>");
        const QByteArray programBody = QByteArray(fromProgram.body).replace(program_->base().toEncoded(), "<origin>");
        QCOMPARE(normalizedBody(standInBody), normalizedBody(programBody));
        // Two empty bodies would count as equal above, so this makes sure that there was something
        // to compare.
        QVERIFY(!fromProgram.body.isEmpty());
    }

    // Both servers go before the temporary directory that holds their databases. Resetting
    // program_ kills the child process, and a pointer still null after a failed start is no
    // problem.
    void cleanupTestCase()
    {
        standIn_.reset();
        program_.reset();
    }

private:
    // Declared first and therefore destroyed last, so the databases outlive whatever still uses
    // them.
    QTemporaryDir dir_;
    // The test macro creates the application object before this class, which the manager relies on
    // for its event loop.
    QNetworkAccessManager nam_;
    std::unique_ptr<DevBackendProcess> program_;
    std::unique_ptr<StandInBackend> standIn_;
    // Values from the seeding, filled in once by initTestCase and then only read. They hold for
    // both servers because both start from the same database.
    QString access_;
    QString refresh_;
    QString boId_;
    QString joinCode_;
    QString teamChat_;
    QString deviceId_;
};

// Networking needs an event loop but no GUI, so a core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TstBackendSimParity)
#include "tst_backend_sim_parity.moc"
