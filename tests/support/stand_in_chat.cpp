/*
 * Seeds chat data for tests in two layers: conversations and messages go into the simulation's
 * state, while the conversation list and the unread counts are scripted replies that hide what the
 * state would answer. ensureConversation joins the two, so that an id named in a scripted list or
 * a history also exists in the state. ChatWorld puts a signed-in chat service on top, with socket
 * timings short enough to wait for through waitUntil.
 */
#include "stand_in_chat.h"

#include "backend_sim/chat.h"
#include "backend_sim/store.h"
#include "stand_in_world.h"

#include <QJsonDocument>
#include <QTest>

namespace quorvel::test {

namespace {

ScriptedReply reply(int status, const QJsonObject &body) { return ScriptedReply::json(status, QJsonDocument(body)); }

} // namespace

// Minutes and seconds are padded to two digits, so at(75) gives "2026-03-01T09:01:15Z" and the
// stamps sort as text. The hour is fixed, which keeps the valid range at 0 to 3599.
QString StandInChat::at(int seconds)
{
    return QStringLiteral("2026-03-01T09:%1:%2Z")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject StandInChat::conversation(const QString &id, const QString &createdAt, const QString &kind)
{
    return QJsonObject{{"id", id}, {"workspace_id", kStandInTeamId}, {"kind", kind}, {"created_at", createdAt}};
}

QJsonObject StandInChat::message(const QString &id, const QString &conversationId, const QString &createdAt,
                                 const QString &content, const QString &authorId)
{
    QJsonObject m{{"id", id}, {"conversation_id", conversationId}, {"author_id", authorId}, {"created_at", createdAt}};
    // A null content leaves the key out altogether, while an empty but non-null string is sent as
    // "".
    if (!content.isNull())
        m.insert(QStringLiteral("content"), content);
    return m;
}

StandInChat::StandInChat(StandInBackend &backend)
    : backend_(backend)
{
    sim::Simulation &sim = backend.sim();
    seedStandInTeam(sim);
    seedStandInMember(sim, QStringLiteral("u2"), QStringLiteral("Bo"));
    seedStandInMember(sim, QStringLiteral("u3"), QStringLiteral("Cy"));
    // The team conversation exists from the start, so created conversations count from "conv-1".
    if (!sim.chat().hasConversation(QStringLiteral("team-chat")))
        sim.chat().addConversation(QStringLiteral("team-chat"), kStandInTeamId, QStringLiteral("team_chat"), at(0),
                                   QString(), {});
}

void StandInChat::ensureConversation(const QString &id, const QString &createdAt, const QString &title)
{
    sim::Simulation &sim = backend_.sim();
    // An existing conversation is left as it is: a new title or creation time given for the same
    // id does not reach the state.
    if (sim.chat().hasConversation(id))
        return;
    // The members are read at this moment, so someone added to the team later is not in a
    // conversation made earlier.
    QStringList members;
    for (const QVariantMap &row :
         sim.store().all(QStringLiteral("SELECT account_id FROM members WHERE team_id = ?"), {kStandInTeamId}))
        members.append(row.value(QStringLiteral("account_id")).toString());
    // A group of the whole team: the state holds one team conversation, the scripted list may hold more.
    sim.chat().addConversation(id, kStandInTeamId, QStringLiteral("group_chat"),
                               createdAt.isEmpty() ? at(0) : createdAt, title, members);
}

void StandInChat::setConversations(const QJsonArray &conversations)
{
    for (const QJsonValue &c : conversations) {
        const QJsonObject object = c.toObject();
        ensureConversation(object.value(QStringLiteral("id")).toString(),
                           object.value(QStringLiteral("created_at")).toString(),
                           object.value(QStringLiteral("title")).toString());
    }
    // The reply is a fixed document that holds the given objects unchanged. Messages posted
    // afterwards do not alter it; a test that wants a new list calls this again.
    backend_.setReply("GET", QStringLiteral("/api/chat/conversations"),
                      reply(200, QJsonObject{{"conversations", conversations}}));
}

void StandInChat::setUnread(const QJsonArray &counts)
{
    backend_.setReply("GET", QStringLiteral("/api/chat/unread"), reply(200, QJsonObject{{"conversations", counts}}));
}

void StandInChat::setHistory(const QString &conversationId, const QJsonArray &messages)
{
    // The conversation has to exist before messages are added. One made here has no title and is
    // stamped at(0).
    ensureConversation(conversationId, QString());
    sim::Chat &chat = backend_.sim().chat();
    chat.clearMessages(conversationId);
    for (const QJsonValue &m : messages)
        chat.addMessage(conversationId, m.toObject());
}

QJsonArray StandInChat::history(const QString &conversationId) const
{
    return backend_.sim().chat().messages(conversationId);
}

Timings liveChatTimings()
{
    // Fields not named here keep their defaults. With chatSecond at 10 ms, the 300 ms heartbeat
    // stands for 30 protocol seconds and the 200 ms acknowledgement deadline for 20. A request
    // gives up after 2000 ms, inside the 3000 ms that waitUntil allows by default.
    Timings t;
    t.requestTimeout = std::chrono::milliseconds(2000);
    t.chatSecond = std::chrono::milliseconds(10);
    t.chatHeartbeat = std::chrono::milliseconds(300);
    t.chatWatchdogGrace = std::chrono::milliseconds(150);
    t.chatOpenGrace = std::chrono::milliseconds(150);
    t.chatReconnectFirst = std::chrono::milliseconds(10);
    t.chatReconnectMax = std::chrono::milliseconds(300);
    t.chatAckDeadline = std::chrono::milliseconds(200);
    t.chatSubscribeWait = std::chrono::milliseconds(100);
    t.chatTypingSubscribeWait = std::chrono::milliseconds(80);
    t.chatTypingCleanup = std::chrono::milliseconds(20);
    t.chatDisconnectWait = std::chrono::milliseconds(300);
    t.chatRefresh = std::chrono::milliseconds(600000);
    return t;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool ChatWorld::connectLive()
{
    // The session is taken at the time of the call, so sign in first. The result is polled,
    // because the connection comes up while the event loop turns.
    service.connectSocket(service.sessionNow());
    return waitUntil([this] { return service.isConnected(); });
}

// The members are built in declaration order before this body runs: auth starts the backend, chat
// seeds it, and service is made over auth, still signed out. Clearing the requests afterwards lets
// a test count its own alone.
ChatWorld::ChatWorld()
{
    auth.seedTokens(QStringLiteral("u1"));
    auth.backend.clearRequests();
}

} // namespace quorvel::test
