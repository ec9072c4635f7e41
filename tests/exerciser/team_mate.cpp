/*
 * Plays a second member, and now and then the demo owner, against the server over HTTP while the
 * walk goes on. A single-shot timer starts act(), which chooses one act, awaits it and only then
 * sets the timer again, so acts do not overlap. The acts go through call(), which signs in when it
 * holds no token and forgets the token on a 401. The object may be destroyed while a request is
 * under way, so the coroutines keep a QPointer to it and test that after an await before touching
 * a member.
 */
#include "team_mate.h"

#include "backend_sim/demo_team.h"
#include "base/api_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>
#include <iterator>

namespace quorvel::test {

namespace {

const QString matePassword = QStringLiteral("exerciser-mate-1");

// Chat lines of every shape the program must lay out: short, long, one unbroken word, a mention.
QString chatLine(QRandomGenerator &rng, int n)
{
    switch (rng.bounded(5)) {
    case 0:
        return QStringLiteral("Pit stop check %1").arg(n);
    case 1:
        return QStringLiteral("Robot 2930 left the start zone early in match %1; the climb failed twice, and the "
                              "intake jammed after the second cycle. Watch its auto.")
            .arg(n);
    case 2:
        // One word of 120 to 319 letters, with nowhere to break the line.
        return QString(120 + int(rng.bounded(200)), QLatin1Char('w'));
    case 3:
        return QStringLiteral("@demo.captain can you look at match %1?").arg(n);
    default:
        return QStringLiteral("👍 %1").arg(n);
    }
}

// Kept out of the coroutine: g++ 12 cannot keep a local array in a coroutine's frame.
const char *const mateRoles[] = {"scout", "analyst", "viewer", "leadScout", "driveCoach"};

} // namespace

// The generator takes the low 32 bits of the seed. The name takes its last five decimal digits, so
// seed 1234567 gives "mate-34567".
TeamMate::TeamMate(quint64 seed, QObject *parent)
    : QObject(parent)
    , rng_(quint32(seed ^ 0x5eed))
    , mateName_(QStringLiteral("mate-%1").arg(seed % 100000))
{
    // Single shot, so the interval runs from the end of one act to the start of the next, however
    // long the requests take.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!busy_)
            act();
    });
}

void TeamMate::start(std::chrono::milliseconds every)
{
    timer_.setInterval(every);
    timer_.start();
}

QCoro::Task<void> TeamMate::act()
{
    busy_ = true;
    const QPointer<TeamMate> self(this);
    // Out of 100, 8 leave, 52 write, 15 change a message and 25 change the role; 63, for example,
    // changes a message. While the mate is away, every act tries to join instead.
    const int pick = int(rng_.bounded(100));
    bool done = false;
    if (mateAway_ || pick < 8)
        done = co_await leaveOrJoin();
    else if (pick < 60)
        done = co_await say();
    else if (pick < 75)
        done = co_await changeMessage();
    else
        done = co_await changeRole();
    if (!self)
        co_return;
    // A failed act is not counted, but the timer is still set again below, so one refusal does not
    // end the teammate's work.
    if (done)
        ++acts_;
    busy_ = false;
    timer_.start();
}

QCoro::Task<bool> TeamMate::signIn(Who who)
{
    const QPointer<TeamMate> self(this);
    const bool owner = who == Who::owner;
    const QJsonObject credentials{{"identifier", owner ? sim::DemoTeam::ownerLogin : mateName_},
                                  {"password", owner ? sim::DemoTeam::ownerPassword : matePassword}};
    HttpRequest request;
    request.method = "POST";
    request.url = ApiConfig::uri(QStringLiteral("/auth/login"));
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(credentials).toJson(QJsonDocument::Compact);
    HttpResult result = co_await http_.send(request);
    if (!self)
        co_return false;
    if (!owner && result.statusCode() == 401) {
        // A stand-in started afresh has never seen the member: it registers and joins again.
        request.url = ApiConfig::uri(QStringLiteral("/auth/register"));
        // Only the address changes; the headers and the credentials are those of the login just
        // refused.
        result = co_await http_.send(request);
        if (!self)
            co_return false;
        // A newly registered member is on no team yet, so the next act is sent to join.
        mateAway_ = true;
    }
    if (result.statusCode() != 200 && result.statusCode() != 201) {
        // Three refusals in a row announce that the owner is lost. The count returns to zero
        // before the signal, so whoever handles it starts from a fresh count.
        if (owner && result.ok() && ++ownerFailures_ >= 3) {
            ownerFailures_ = 0;
            Q_EMIT ownerLost();
        }
        co_return false;
    }
    if (owner)
        ownerFailures_ = 0;
    // A reply that cannot be read gives empty strings, and the empty token makes the next call()
    // sign in again.
    const QJsonObject reply = QJsonDocument::fromJson(result.response().body).object();
    session(who) = Session{reply.value(QStringLiteral("access")).toString(),
                           reply.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString()};
    co_return true;
}

// The arguments are taken by value, because a reference could outlive its object while the
// coroutine is suspended. Nothing returned means failure; an empty object is a success whose reply
// had no JSON object.
QCoro::Task<std::optional<QJsonObject>> TeamMate::call(Who who, QByteArray method, QString path, QJsonObject body)
{
    const QPointer<TeamMate> self(this);
    if (session(who).token.isEmpty() && !co_await signIn(who))
        co_return std::nullopt;
    if (!self)
        co_return std::nullopt;
    HttpRequest request;
    request.method = method;
    request.url = ApiConfig::uri(path);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "Bearer " + session(who).token.toUtf8());
    if (method != "GET")
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpResult result = co_await http_.send(request);
    if (!self)
        co_return std::nullopt;
    // This call still fails. It is the next one that finds no token and signs in.
    if (result.statusCode() == 401)
        session(who) = Session{};
    if (result.statusCode() < 200 || result.statusCode() > 299)
        co_return std::nullopt;
    co_return QJsonDocument::fromJson(result.response().body).object();
}

QCoro::Task<bool> TeamMate::say()
{
    const QPointer<TeamMate> self(this);
    if (conversationId_.isEmpty()) {
        const auto list = co_await call(Who::mate, "GET", QStringLiteral("/api/chat/conversations"), QJsonObject());
        if (!self || !list)
            co_return false;
        // The loop runs to the end, so with several team chats the last one is used.
        for (const QJsonValue &c : list->value(QStringLiteral("conversations")).toArray())
            if (c.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("team_chat"))
                conversationId_ = c.toObject().value(QStringLiteral("id")).toString();
        if (conversationId_.isEmpty())
            co_return false;
    }
    // Each message gets a new key, so two lines with the same text are still two messages.
    const QJsonObject message{{"content", chatLine(rng_, acts_)},
                              {"idempotency_key", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    const auto sent = co_await call(Who::mate, "POST",
                                    QStringLiteral("/api/chat/conversations/%1/messages").arg(conversationId_), message);
    if (!self)
        co_return false;
    if (!sent) {
        conversationId_.clear(); // a stand-in started afresh has other ids
        co_return false;
    }
    lastMessageId_ = sent->value(QStringLiteral("id")).toString();
    Q_EMIT acted(QStringLiteral("mate wrote in the team chat"));
    co_return true;
}

QCoro::Task<bool> TeamMate::changeMessage()
{
    // With no message to change yet, or after the last one was used up, the mate writes one
    // instead.
    if (lastMessageId_.isEmpty())
        co_return co_await say();
    const QPointer<TeamMate> self(this);
    const QString path = QStringLiteral("/api/chat/messages/") + lastMessageId_;
    const bool remove = rng_.bounded(2) == 0;
    // Not in a conditional expression: g++ 12 starts both awaited calls of one.
    QJsonObject edit;
    if (!remove)
        edit.insert(QStringLiteral("content"), chatLine(rng_, acts_) + QStringLiteral(" (edited)"));
    const QByteArray method = remove ? "DELETE" : "PUT";
    const auto done = co_await call(Who::mate, method, path, edit);
    if (!self)
        co_return false;
    // Forgotten whether or not the request worked, so a message the server no longer knows is not
    // tried twice.
    lastMessageId_.clear();
    if (done)
        Q_EMIT acted(remove ? QStringLiteral("mate deleted a message") : QStringLiteral("mate edited a message"));
    co_return done.has_value();
}

QCoro::Task<bool> TeamMate::changeRole()
{
    const QPointer<TeamMate> self(this);
    // The owner makes the change, but the address needs the mate's user id, which only a sign-in
    // of the mate brings.
    if (mate_.userId.isEmpty() && !co_await signIn(Who::mate))
        co_return false;
    if (!self)
        co_return false;
    const QString role = QString::fromLatin1(mateRoles[rng_.bounded(int(std::size(mateRoles)))]);
    QJsonObject body;
    body.insert(QStringLiteral("role"), role);
    const auto done = co_await call(Who::owner, "PUT", QStringLiteral("/api/roster/%1/role").arg(mate_.userId), body);
    if (!self)
        co_return false;
    if (done)
        Q_EMIT acted(QStringLiteral("owner made the mate ") + role);
    co_return done.has_value();
}

QCoro::Task<bool> TeamMate::leaveOrJoin()
{
    const QPointer<TeamMate> self(this);
    // Read once before the request, since signing in on the way may set mateAway_.
    const bool join = mateAway_;
    QJsonObject body;
    if (join)
        body.insert(QStringLiteral("join_code"), sim::DemoTeam::joinCode);
    const QString path = join ? QStringLiteral("/api/teams/join") : QStringLiteral("/api/teams/leave");
    const auto done = co_await call(Who::mate, "POST", path, body);
    if (!self)
        co_return false;
    // A refused join (already on the team) leaves next time instead of asking again for ever.
    mateAway_ = !join && done;
    // Only a successful leave has set mateAway_. Either way the chat is looked up again before the
    // next line is written.
    if (done) {
        conversationId_.clear();
        Q_EMIT acted(join ? QStringLiteral("mate joined the team") : QStringLiteral("mate left the team"));
    }
    co_return done.has_value();
}

} // namespace quorvel::test
