// The chat service against the stand-in backend program: the team conversation, messages between
// teammates, edits and deletes by role, group and direct conversations, paging, and what members
// of another team cannot reach. The stages run in order against one server and build on each
// other.
#include "base/api_config.h"
#include "dev_backend_world.h"
#include "run_task.h"
#include "stand_in_chat.h"
#include "test_clock.h"
#include "services/chat_service.h"
#include "services/plain_http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One installation of the application, with its chat service.
struct Member : DevBackendMember {
    // ChatService is built on the auth object of the base struct. Base parts are constructed
    // before members and destroyed after them, so auth is there for the whole life of chat.
    ChatService chat{auth};
};

// The body is filled in only for a result that is ok. For a refused request it stays an empty
// object, so checks on refusals compare the status alone.
struct Raw {
    int status = 0;
    QJsonObject body;
};

// One request outside the service, as the member (or nobody).
Raw send(const QByteArray &method, const QString &pathAndQuery, const QJsonObject &body = {},
         const Member *as = nullptr)
{
    // The address is split at the first question mark because path and query are set separately.
    // "/messages?limit=1&before=7" becomes the path "/messages" and the query "limit=1&before=7";
    // section(..., 1) keeps everything after that first mark. The path is resolved against the
    // base that initTestCase sets, so this must not run before it.
    HttpRequest request;
    request.method = method;
    QUrl url = ApiConfig::uri(pathAndQuery.section(QLatin1Char('?'), 0, 0));
    if (pathAndQuery.contains(QLatin1Char('?')))
        url.setQuery(pathAndQuery.section(QLatin1Char('?'), 1));
    request.url = url;
    // An empty object means no body at all, so the GET and DELETE calls below go out without a
    // content type.
    if (!body.isEmpty()) {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    // With no member given there is no Authorization header, which is how the 401 cases are made.
    // A member without a token would still send the header, with nothing after "Bearer ".
    if (as)
        request.setHeader("Authorization", "Bearer " + as->auth.accessToken().value_or(QString()).toUtf8());
    PlainHttpClient client;
    const HttpResult result = runTask(client.send(request));
    // A reply that is not a JSON object also ends up as an empty body, so a later value() lookup
    // gives an undefined value instead of failing here.
    return Raw{result.statusCode(),
               result.ok() ? QJsonDocument::fromJson(result.response().body).object() : QJsonObject()};
}

QStringList contentsOf(const QList<ChatMessage> &messages)
{
    QStringList out;
    for (const ChatMessage &m : messages)
        out.append(m.content.value_or(QStringLiteral("<none>")));
    return out;
}

qint64 unreadIn(const Member &member, const QString &conversationId)
{
    // This reads what the service already holds and asks the server nothing, so loadUnread has to
    // run first for a current figure. The -1 for an unknown conversation keeps "not in the list"
    // apart from "nothing unread".
    for (const ChatConversation &c : member.chat.conversations())
        if (c.id == conversationId)
            return c.unreadCount;
    return -1;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and that order matters here. The first
// stage fills teamChat_ and annMessage_, which later stages use, and the messages posted on the
// way add up to the unread counts checked in pagesAndReadPositions. Moving a stage, or adding a
// message to one, changes those counts.
class TstDevBackendChat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The program has to be running before its address is known, and the base has to be set
        // before the first registration, since requests are resolved against it.
        backend_ = std::make_unique<DevBackendProcess>(QStringList());
        QVERIFY2(backend_->ready(), qPrintable("the stand-in backend did not start\n" + backend_->log()));
        QVERIFY(ApiConfig::setBase(backend_->base()));
        // The pairs hold pointers so that registration signs in the very members the later stages
        // use. One name is a plain user name and the others are mail addresses, so both forms are
        // registered.
        const QList<std::pair<Member *, QString>> accounts{
            {&ann_, "ann@example.org"}, {&bo_, "bo_scout"}, {&cy_, "cy@example.org"}};
        for (const auto &[member, name] : accounts)
            QCOMPARE(runTask(member->auth.registerAccount(name, QStringLiteral("long enough password"))).type,
                     AuthResultType::success);
        // Ann's team comes first because Bo joins with the code in its reply. Cy founds a separate
        // team and so becomes the outsider of the later stages.
        const TeamActionResponse team =
            runTask(ann_.sync.createTeam(ann_.auth.sessionWork(), "Demo Bots", "9042", "Ann"));
        // QVERIFY leaves the function on failure, so team.team is not read below unless the
        // creation succeeded.
        QVERIFY(team.success);
        QVERIFY(
            runTask(bo_.sync.joinTeam(bo_.auth.sessionWork(), team.team->value("team_code").toString(), "Bo")).success);
        QVERIFY(runTask(cy_.sync.createTeam(cy_.auth.sessionWork(), "Other Bots", "1111", "Cy")).success);
    }

    void teammatesTalkInTheTeamConversation()
    {
        runTask(ann_.chat.loadConversations(ann_.chat.sessionNow()));
        // Nobody has created a conversation yet, so the one found here came with the team.
        QCOMPARE(ann_.chat.conversations().size(), 1);
        const ChatConversation team = ann_.chat.conversations().constFirst();
        QCOMPARE(team.kind, QString("team_chat"));
        QCOMPARE(team.displayTitle(), QString("Team Chat"));
        teamChat_ = team.id;

        // The empty braces are the list of embeds; the text follows it. Once the task has
        // finished, the last message Ann's service holds must be this one, already marked as sent.
        runTask(ann_.chat.sendMessage(ann_.chat.sessionNow(), teamChat_, {}, QString("hello @bo")));
        const ChatMessage sent = ann_.chat.getMessages(teamChat_).constLast();
        QCOMPARE(sent.sendState, MessageSendState::sent);
        QVERIFY(!sent.isPending());
        QCOMPARE(sent.authorId, ann_.userId());
        // The id is read after the send has completed, because later stages use it in requests to
        // the server.
        annMessage_ = sent.id;

        // Bo sees it as unread, and a ping once the messages are loaded.
        bo_.chat.setMentionKeys({"bo"});
        runTask(bo_.chat.loadConversations(bo_.chat.sessionNow()));
        QCOMPARE(bo_.chat.conversations().constFirst().id, teamChat_);
        runTask(bo_.chat.loadMessages(bo_.chat.sessionNow(), teamChat_));
        // The counts are fetched after the messages. They still show one unread message, so
        // loading a conversation does not mark it as read. The ping comes from the mention key
        // "bo" set above, which matches "@bo" in Ann's text.
        runTask(bo_.chat.loadUnread(bo_.chat.sessionNow()));
        QCOMPARE(bo_.chat.conversations().constFirst().unreadCount, 1);
        QCOMPARE(bo_.chat.conversations().constFirst().pingCount, 1);
        QCOMPARE(contentsOf(bo_.chat.getMessages(teamChat_)), QStringList({"hello @bo"}));

        // This message has an embed and no text. The whole embed is compared afterwards, so its
        // type, id and snapshot must survive the send.
        ChatEmbed embed;
        embed.objectType = "team_ref";
        embed.objectId = "254";
        embed.snapshot = QJsonObject{{"title", "Team 254"}, {"nickname", "The Cheesy Poofs"}};
        runTask(bo_.chat.sendMessage(bo_.chat.sessionNow(), teamChat_, {embed}));
        QCOMPARE(bo_.chat.getMessages(teamChat_).constLast().embeds, QList<ChatEmbed>({embed}));
        QCOMPARE(bo_.chat.getMessages(teamChat_).constLast().sendState, MessageSendState::sent);

        // A repeated key gives back the stored message; an empty message is refused.
        const QString path = "/api/chat/conversations/" + teamChat_ + "/messages";
        // Both requests carry the key "k-1", so the second must answer with the id of the first
        // and store nothing new. A second copy would also raise Bo's unread count in
        // pagesAndReadPositions from 4 to 5.
        const Raw first = send("POST", path, {{"idempotency_key", "k-1"}, {"content", "once"}}, &ann_);
        const Raw again = send("POST", path, {{"idempotency_key", "k-1"}, {"content", "once"}}, &ann_);
        QCOMPARE(first.status, 201);
        QCOMPARE(again.body.value("id"), first.body.value("id"));
        // Content made of spaces counts as empty. The key is a new one, so the refusal cannot be
        // mixed up with the repeat of "k-1".
        QCOMPARE(send("POST", path, {{"idempotency_key", "k-2"}, {"content", "  "}}, &ann_).status, 400);
    }

    void onlyAuthorsEditAndRolesDecideDeletes()
    {
        // Bo is on the team and can see the message, so he is told 403. Cy, who is on another
        // team, gets 404 for the same two requests in the next stage.
        QCOMPARE(send("PUT", "/api/chat/messages/" + annMessage_, {{"content", "hijacked"}}, &bo_).status, 403);
        QCOMPARE(send("DELETE", "/api/chat/messages/" + annMessage_, {}, &bo_).status, 403);

        runTask(ann_.chat.loadMessages(ann_.chat.sessionNow(), teamChat_));
        runTask(ann_.chat.editMessage(ann_.chat.sessionNow(), annMessage_, "hello @bo, edited"));
        // The messages are read again on each call and the match is returned as a copy, so each
        // check sees the state after the latest operation. An id that is not found gives a default
        // message.
        const auto find = [this](const QString &id) {
            for (const ChatMessage &m : ann_.chat.getMessages(teamChat_))
                if (m.id == id)
                    return m;
            return ChatMessage();
        };
        QCOMPARE(find(annMessage_).content, std::optional<QString>("hello @bo, edited"));
        QVERIFY(find(annMessage_).editedAt);

        // A deleted message keeps its place in the list and is marked instead of removed, which is
        // why it can still be found by its id here and after the reload.
        runTask(ann_.chat.deleteMessage(ann_.chat.sessionNow(), annMessage_));
        QVERIFY(find(annMessage_).deleted);
        // What was said does not come back with the next load.
        runTask(ann_.chat.loadMessages(ann_.chat.sessionNow(), teamChat_));
        QVERIFY(find(annMessage_).deleted);
        QVERIFY(!find(annMessage_).content);
    }

    void otherTeamsAndStrangersReachNothing()
    {
        runTask(cy_.chat.loadConversations(cy_.chat.sessionNow()));
        QCOMPARE(cy_.chat.conversations().size(), 1);
        QVERIFY(cy_.chat.conversations().constFirst().id != teamChat_);

        const QString path = "/api/chat/conversations/" + teamChat_;
        // The answer is 404 and not 403, so a member of another team does not learn from it that
        // the id exists. The routes for single messages name no conversation, so the membership
        // check has to work from the message id as well.
        QCOMPARE(send("GET", path + "/messages?limit=50", {}, &cy_).status, 404);
        QCOMPARE(send("POST", path + "/messages", {{"idempotency_key", "x"}, {"content", "hi"}}, &cy_).status, 404);
        QCOMPARE(send("POST", path + "/read", {{"message_id", annMessage_}}, &cy_).status, 404);
        QCOMPARE(send("PUT", "/api/chat/messages/" + annMessage_, {{"content", "x"}}, &cy_).status, 404);
        QCOMPARE(send("DELETE", "/api/chat/messages/" + annMessage_, {}, &cy_).status, 404);
        QCOMPARE(send("GET", "/api/chat/conversations").status, 401);
        QCOMPARE(send("GET", path + "/messages").status, 401);

        // A valid login without a team is a third case: the token is accepted, so it is not 401,
        // but there is no team to count unread messages for.
        Member loner;
        QCOMPARE(runTask(loner.auth.registerAccount("dee@example.org", "long enough password")).type,
                 AuthResultType::success);
        QCOMPARE(send("GET", "/api/chat/unread", {}, &loner).status, 403);
    }

    void directAndGroupConversationsStayWithTheirMembers()
    {
        const ChatCreateResult direct = runTask(ann_.chat.createDirectMessage(ann_.chat.sessionNow(), bo_.userId()));
        QVERIFY2(direct.ok(), qPrintable(direct.error));
        // For Ann the conversation is titled with the other person's name, the one Bo gave when
        // joining.
        QCOMPARE(direct.conversation->displayTitle(), QString("Bo"));
        // Asking again for the same teammate must give the existing conversation. Ann's list then
        // holds two entries, the team conversation and this one.
        QCOMPARE(runTask(ann_.chat.createDirectMessage(ann_.chat.sessionNow(), bo_.userId())).conversation->id,
                 direct.conversation->id);
        QCOMPARE(ann_.chat.conversations().size(), 2);

        // Cy is a real account on another team, so the refusal is about membership and not about
        // an unknown id. It arrives as an error text in the result.
        const ChatCreateResult outsider =
            runTask(ann_.chat.createGroupChat(ann_.chat.sessionNow(), {cy_.userId()}, QString("Scouts")));
        QVERIFY(!outsider.ok());
        QCOMPARE(outsider.error, QString("Everyone in a conversation must be on your team"));

        runTask(ann_.chat.sendMessage(ann_.chat.sessionNow(), direct.conversation->id, {}, QString("just us")));
        runTask(bo_.chat.loadConversations(bo_.chat.sessionNow()));
        QCOMPARE(bo_.chat.conversations().size(), 2);
        QCOMPARE(send("GET", "/api/chat/conversations/" + direct.conversation->id + "/messages", {}, &cy_).status, 404);
    }

    void pagesAndReadPositions()
    {
        const QString path = "/api/chat/conversations/" + teamChat_ + "/messages";
        // Every post needs its own key, since a repeated one would return the stored message
        // instead of adding another.
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(send("POST", path,
                          {{"idempotency_key", QString("page-%1").arg(i)}, {"content", QString("p%1").arg(i)}}, &ann_)
                         .status,
                     201);
        // A page without a position holds the newest messages, ordered oldest first: with limit=2
        // that is p2 at index 0 and p3 at index 1.
        const QJsonArray newest = send("GET", path + "?limit=2", {}, &bo_).body.value("messages").toArray();
        QCOMPARE(newest.size(), 2);
        QCOMPARE(newest.at(1).toObject().value("content").toString(), QString("p3"));
        const QString p2 = newest.at(0).toObject().value("id").toString();
        // Both bounds leave out the message they name. Before p2 with limit=1 gives p1, the
        // nearest older message rather than the oldest of the conversation; after p2 leaves just
        // p3, hence the size of 1 below.
        const QJsonArray older = send("GET", path + "?limit=1&before=" + p2, {}, &bo_).body.value("messages").toArray();
        QCOMPARE(older.at(0).toObject().value("content").toString(), QString("p1"));
        const QJsonArray later = send("GET", path + "?limit=50&after=" + p2, {}, &bo_).body.value("messages").toArray();
        QCOMPARE(later.size(), 1);

        // Reading up to p3 clears Bo's unread count; writing counts as reading, and the
        // member's own messages never count.
        runTask(bo_.chat.loadConversations(bo_.chat.sessionNow()));
        runTask(bo_.chat.loadUnread(bo_.chat.sessionNow()));
        // Bo last wrote when he sent the embed, which counts as reading up to there. After it came
        // "once", p1, p2 and p3 from Ann, which makes 4.
        QCOMPARE(unreadIn(bo_, teamChat_), 4);
        // This request goes past Bo's service, so his local count stays at 4 until loadUnread
        // fetches the new one.
        QCOMPARE(send("POST", "/api/chat/conversations/" + teamChat_ + "/read",
                      {{"message_id", newest.at(1).toObject().value("id")}}, &bo_)
                     .status,
                 200);
        runTask(bo_.chat.loadUnread(bo_.chat.sessionNow()));
        QCOMPARE(unreadIn(bo_, teamChat_), 0);
        QCOMPARE(send("POST", path, {{"idempotency_key", "page-4"}, {"content", "p4"}}, &bo_).status, 201);
        runTask(ann_.chat.loadUnread(ann_.chat.sessionNow()));
        runTask(bo_.chat.loadUnread(bo_.chat.sessionNow()));
        // Ann last wrote p3, so p4 from Bo is the single message after her position. Bo wrote p4
        // himself and stays at 0.
        QCOMPARE(unreadIn(ann_, teamChat_), 1);
        QCOMPARE(unreadIn(bo_, teamChat_), 0);
    }

    // Two members online at once: Ann's message reaches Bo's service by MESSAGE_NEW with no
    // reload, and Bo sees Ann typing until it arrives.
    void teammatesTalkLive()
    {
        ScopedTimings timings(liveChatTimings());
        for (Member *m : {&ann_, &bo_}) {
            runTask(m->chat.loadConversations(m->chat.sessionNow()));
            m->chat.connectSocket(m->chat.sessionNow());
        }
        // A typing signal sent before Bo is subscribed could pass him by, so both subscriptions
        // are awaited before anything is sent.
        QVERIFY(waitUntil([&] { return ann_.chat.isSubscribed(teamChat_) && bo_.chat.isSubscribed(teamChat_); }));

        ann_.chat.startTyping(teamChat_);
        QVERIFY(waitUntil([&] { return bo_.chat.getTypingUsers(teamChat_).contains(ann_.userId()); }));
        QVERIFY(ann_.chat.getTypingUsers(teamChat_).isEmpty()); // her own signal is not shown to her

        // Bo's service still holds messages from earlier stages, so arrival is measured as exactly
        // one more than before.
        const qsizetype before = bo_.chat.getMessages(teamChat_).size();
        runTask(ann_.chat.sendMessage(ann_.chat.sessionNow(), teamChat_, {}, QString("live from Ann")));
        QVERIFY(waitUntil([&] { return bo_.chat.getMessages(teamChat_).size() == before + 1; }));
        const ChatMessage arrived = bo_.chat.getMessages(teamChat_).constLast();
        QCOMPARE(arrived.content, std::optional<QString>("live from Ann"));
        QCOMPARE(arrived.authorId, ann_.userId());
        QVERIFY(bo_.chat.getTypingUsers(teamChat_).isEmpty());
        // Over the socket the end of the sendMessage task does not yet mean the message is
        // confirmed, so the sent state is waited for here instead of being compared at once as in
        // the first stage.
        QVERIFY(waitUntil([&] { return ann_.chat.getMessages(teamChat_).constLast().sendState == MessageSendState::sent; }));
        QVERIFY(!ann_.chat.getMessages(teamChat_).constLast().isPending());

        // Edits by frame come back to both.
        runTask(ann_.chat.editMessage(ann_.chat.sessionNow(), ann_.chat.getMessages(teamChat_).constLast().id,
                                      "live, edited"));
        QVERIFY(waitUntil([&] { return bo_.chat.getMessages(teamChat_).constLast().content == std::optional<QString>("live, edited"); }));
        // Both sockets are closed while the shortened timings are still in force and the server is
        // still running.
        for (Member *m : {&ann_, &bo_})
            runTask(m->chat.disconnectSocket());
    }

    // The base is shared by the whole process, so it must not keep pointing at a program that is
    // about to end.
    void cleanupTestCase() { ApiConfig::resetBase(); }

private:
    // Members are destroyed in reverse order of declaration, so the backend, declared first,
    // outlives the three services that talk to it.
    std::unique_ptr<DevBackendProcess> backend_;
    Member ann_;
    Member bo_;
    Member cy_;
    QString teamChat_;
    QString annMessage_;
};

QTEST_GUILESS_MAIN(TstDevBackendChat)
#include "tst_dev_backend_chat.moc"
