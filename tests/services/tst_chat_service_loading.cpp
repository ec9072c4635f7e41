// Loading conversations, unread counts and messages, ping counts, the lifecycle refresh, and the
// creation of conversations.
#include "services/chat_service.h"

#include "log_capture.h"
#include "run_task.h"
#include "stand_in_chat.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kConversations = QStringLiteral("/api/chat/conversations");
const QString kUnread = QStringLiteral("/api/chat/unread");
const QString kMessagesRoute = QStringLiteral("/api/chat/conversations/*");

Timings quickTimings()
{
    Timings t;
    t.requestTimeout = std::chrono::milliseconds(200);
    return t;
}

QJsonObject withUnread(QJsonObject conversation, int unread)
{
    conversation.insert(QStringLiteral("unread_count"), unread);
    return conversation;
}

QJsonArray unreadOf(std::initializer_list<std::pair<const char *, int>> counts)
{
    QJsonArray out;
    for (const auto &[id, n] : counts)
        out.append(QJsonObject{{"conversation_id", id}, {"unread_count", n}});
    return out;
}

const ChatConversation *find(const QList<ChatConversation> &list, const QString &id)
{
    for (const ChatConversation &c : list)
        if (c.id == id)
            return &c;
    return nullptr;
}

QStringList targetsOf(const QList<RecordedRequest> &requests)
{
    QStringList out;
    for (const RecordedRequest &r : requests)
        out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.target);
    return out;
}

// Two conversations, unread counts, and one cached message in c1.
void seed(ChatWorld &w)
{
    w.chat.setConversations({withUnread(StandInChat::conversation("c1", StandInChat::at(1)), 5),
                             StandInChat::conversation("c2", StandInChat::at(2))});
    w.chat.setUnread(unreadOf({{"c1", 2}}));
    w.chat.setHistory("c1", {StandInChat::message("m1", "c1", StandInChat::at(3), "hello")});
    runTask(w.service.loadConversations(w.service.sessionNow()));
    runTask(w.service.loadUnread(w.service.sessionNow()));
    runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
    w.backend().clearRequests();
}

} // namespace

class TstChatServiceLoading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsReplaceTheStateAndNotify()
    {
        ChatWorld w;
        seed(w);
        QSignalSpy changed(&w.service, &ChatService::changed);
        w.chat.setConversations({StandInChat::conversation("c3", StandInChat::at(9))});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(w.service.conversations().size(), 1);
        // The cache outlives the list.
        QCOMPARE(w.service.getMessages("c1").size(), 1);
    }

    void loadFailuresChangeNothing_data()
    {
        QTest::addColumn<QString>("load");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("log");
        const QList<std::pair<QString, QString>> loads{{"conversations", "Failed to load conversations: "},
                                                       {"unread", "Failed to load unread: "},
                                                       {"messages", "Failed to load messages: "}};
        for (const auto &[load, log] : loads) {
            const QString logged = QStringLiteral("[ChatService] ") + log;
            QTest::addRow("%s: 500", qPrintable(load)) << load << "500" << QString();
            QTest::addRow("%s: not JSON", qPrintable(load)) << load << "not JSON" << logged;
            QTest::addRow("%s: bad element", qPrintable(load)) << load << "bad element" << logged;
            QTest::addRow("%s: no reply", qPrintable(load)) << load << "no reply" << logged;
        }
    }
    void loadFailuresChangeNothing()
    {
        QFETCH(QString, load);
        QFETCH(QString, failure);
        QFETCH(QString, log);
        ChatWorld w;
        seed(w);
        ScopedTimings timings(quickTimings());
        const QList<ChatConversation> conversations = w.service.conversations();
        const QList<ChatMessage> messages = w.service.getMessages("c1");

        const QString route = load == "conversations" ? kConversations : load == "unread" ? kUnread : kMessagesRoute;
        const QByteArray badElement = load == "conversations"
            ? "{\"conversations\":[{\"id\":\"c9\",\"unread_count\":\"many\"}]}"
            : load == "unread" ? "{\"conversations\":[{\"conversation_id\":\"c1\",\"unread_count\":\"x\"}]}"
                               : "{\"messages\":[{\"id\":\"m9\",\"embeds\":\"none\"}]}";
        ScriptedReply reply = ScriptedReply::json(500, QByteArrayLiteral("{\"detail\":\"boom\"}"));
        if (failure == "not JSON")
            reply = ScriptedReply::text(200, "<html>maintenance</html>", "text/html");
        else if (failure == "bad element")
            reply = ScriptedReply::json(200, badElement);
        else if (failure == "no reply")
            reply = ScriptedReply::silent();
        w.backend().queueReply("GET", route, reply);

        QSignalSpy changed(&w.service, &ChatService::changed);
        LogCapture capture;
        if (load == "conversations")
            runTask(w.service.loadConversations(w.service.sessionNow()));
        else if (load == "unread")
            runTask(w.service.loadUnread(w.service.sessionNow()));
        else
            runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));

        QCOMPARE(changed.count(), 0);
        QCOMPARE(w.service.conversations(), conversations);
        QCOMPARE(w.service.getMessages("c1"), messages);
        if (log.isEmpty())
            QVERIFY2(!capture.contains("[ChatService]"), qPrintable(capture.lines().join('\n')));
        else
            QVERIFY2(capture.contains(log), qPrintable(capture.lines().join('\n')));
    }

    void anUnreachableServerIsToldFromAnEmptyList()
    {
        ChatWorld w;
        ScopedTimings timings(quickTimings());
        QSignalSpy changed(&w.service, &ChatService::changed);
        w.backend().queueReply("GET", kConversations, ScriptedReply::silent());
        runTask(w.service.loadConversations(w.service.sessionNow()));
        QVERIFY(w.service.conversationsUnreachable());
        QCOMPARE(changed.count(), 1); // the empty list now says why it is empty
        w.backend().queueReply("GET", kConversations, ScriptedReply::json(502, QByteArrayLiteral("{}")));
        runTask(w.service.loadConversations(w.service.sessionNow()));
        QVERIFY(w.service.conversationsUnreachable());
        QCOMPARE(changed.count(), 1);
        // Any answer of the server's own, a refusal included, means it was reached.
        w.backend().queueReply("GET", kConversations, ScriptedReply::json(403, QByteArrayLiteral("{\"detail\":\"no\"}")));
        runTask(w.service.loadConversations(w.service.sessionNow()));
        QVERIFY(!w.service.conversationsUnreachable());
        QCOMPARE(changed.count(), 2);

        w.backend().queueReply("GET", kConversations, ScriptedReply::silent());
        runTask(w.service.loadConversations(w.service.sessionNow()));
        w.service.reset();
        QVERIFY(!w.service.conversationsUnreachable());
    }

    void unreadCountsAndPings()
    {
        ChatWorld w;
        w.service.setMentionKeys({"Ann"});
        QJsonObject reply = StandInChat::message("m10", "c1", StandInChat::at(10));
        reply.insert("embeds",
                     QJsonArray{QJsonObject{{"object_type", "quoted_message"},
                                            {"object_id", "m2"},
                                            {"snapshot", QJsonObject{{"author_id", " u1 "}}}}});
        QJsonArray history;
        for (int i = 1; i <= 5; ++i)
            history.append(StandInChat::message(QStringLiteral("m%1").arg(i), "c1", StandInChat::at(i), "chatter"));
        history.append(StandInChat::message("m6", "c1", StandInChat::at(6), "@ann, too old to count"));
        history.append(StandInChat::message("m7", "c1", StandInChat::at(7), "note to self @ann", "u1"));
        history.append(StandInChat::message("m8", "c1", StandInChat::at(8), "look (@Ann)"));
        history.append(StandInChat::message("m9", "c1", StandInChat::at(9), "mail bob@ann.org"));
        history.append(reply);
        w.chat.setHistory("c1", history);
        w.chat.setConversations({withUnread(StandInChat::conversation("c1", StandInChat::at(1)), 9),
                                 withUnread(StandInChat::conversation("c2", StandInChat::at(2)), 7)});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));

        // Among the newest four: the mention in parentheses and the reply to u1; not the own
        // message, not the e-mail address. c2 is missing from the reply and an unknown id is ignored.
        w.chat.setUnread(unreadOf({{"c1", 4}, {"zz", 3}}));
        QSignalSpy changed(&w.service, &ChatService::changed);
        runTask(w.service.loadUnread(w.service.sessionNow()));
        QCOMPARE(changed.count(), 1);
        QList<ChatConversation> list = w.service.conversations();
        QCOMPARE(find(list, "c1")->unreadCount, 4);
        QCOMPARE(find(list, "c1")->pingCount, 2);
        QCOMPARE(find(list, "c2")->unreadCount, 0);

        // Other mention keys recount at once.
        w.service.setMentionKeys({"Bob"});
        QCOMPARE(changed.count(), 2);
        QCOMPARE(find(w.service.conversations(), "c1")->pingCount, 1);

        w.chat.setUnread({});
        runTask(w.service.loadUnread(w.service.sessionNow()));
        list = w.service.conversations();
        QCOMPARE(find(list, "c1")->unreadCount, 0);
        QCOMPARE(find(list, "c1")->pingCount, 0);
    }

    void messagePagesAskForFiftyAfterOrBefore()
    {
        ChatWorld w;
        runTask(w.service.loadMessages(w.service.sessionNow(), "a/b?c"));
        runTask(w.service.loadMessages(w.service.sessionNow(), "a/b?c", QString("m 1&x")));
        runTask(w.service.loadMessages(w.service.sessionNow(), "a/b?c", std::nullopt, QString("m9")));
        const QString path = QStringLiteral("/api/chat/conversations/a%2Fb%3Fc/messages");
        QCOMPARE(targetsOf(w.backend().requests()),
                 QStringList({"GET " + path + "?limit=50", "GET " + path + "?limit=50&before=m%201%26x",
                              "GET " + path + "?limit=50&after=m9"}));
    }

    void becomingActiveRefreshesTheOpenConversation()
    {
        // Later than every seeded message, so the unconfirmed message below is the newest.
        ScopedTestClock clock;
        clock->set(*DateTime::parse("2026-04-01T00:00:00Z"));
        ChatWorld w;
        w.chat.setHistory("c1",
                          {StandInChat::message("m1", "c1", StandInChat::at(1)),
                           StandInChat::message("m2", "c1", StandInChat::at(2))});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        w.backend().queueReply("POST", kMessagesRoute, ScriptedReply::json(503, QByteArrayLiteral("{}")));
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("later")));
        w.backend().clearRequests();

        w.service.didChangeAppLifecycleState(Qt::ApplicationActive);
        w.service.setActiveConversationId(QString("c1"));
        w.service.didChangeAppLifecycleState(Qt::ApplicationInactive);
        QTest::qWait(50);
        QVERIFY2(w.backend().requests().isEmpty(), qPrintable(targetsOf(w.backend().requests()).join(',')));

        w.service.didChangeAppLifecycleState(Qt::ApplicationActive);
        QTRY_COMPARE(w.backend().requests().size(), 3);
        QStringList targets = targetsOf(w.backend().requests());
        targets.sort();
        QCOMPARE(targets,
                 QStringList({"GET /api/chat/conversations",
                              "GET /api/chat/conversations/c1/messages?limit=50&after=m2", "GET /api/chat/unread"}));

        // Back again within five seconds: no second round; after them, one more.
        w.backend().clearRequests();
        clock->advanceMs(4000);
        w.service.didChangeAppLifecycleState(Qt::ApplicationActive);
        QTest::qWait(50);
        QVERIFY(w.backend().requests().isEmpty());
        clock->advanceMs(1500);
        w.service.didChangeAppLifecycleState(Qt::ApplicationActive);
        QTRY_COMPARE(w.backend().requests().size(), 3);
    }

    void activeConversationView()
    {
        ChatWorld w;
        w.service.setActiveConversationId(QString("c1"));
        w.service.setActiveConversationShowsLatest("c2", false);
        QVERIFY(w.service.activeShowsLatest());
        w.service.setActiveConversationShowsLatest("c1", false);
        QVERIFY(!w.service.activeShowsLatest());
        w.service.setActiveConversationId(QString("c2"));
        QVERIFY(w.service.activeShowsLatest());
    }

    void createSendsTheBodyAndReturnsTheHeldConversation_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("group without title")
            << false << std::optional<QString>()
            << QByteArray("{\"kind\":\"group_chat\",\"member_user_ids\":[\"u2\",\"u3\"]}");
        QTest::newRow("group, spaces only")
            << false << std::optional<QString>("   ")
            << QByteArray("{\"kind\":\"group_chat\",\"member_user_ids\":[\"u2\",\"u3\"]}");
        QTest::newRow("group, trimmed title")
            << false << std::optional<QString>("  Pit crew ")
            << QByteArray("{\"kind\":\"group_chat\",\"member_user_ids\":[\"u2\",\"u3\"],\"title\":\"Pit crew\"}");
        QTest::newRow("direct") << true << std::optional<QString>()
                                << QByteArray("{\"kind\":\"direct_message\",\"member_user_ids\":[\"u2\"]}");
    }
    void createSendsTheBodyAndReturnsTheHeldConversation()
    {
        QFETCH(bool, direct);
        QFETCH(std::optional<QString>, title);
        QFETCH(QByteArray, body);
        ChatWorld w;
        // The refreshed list names the new conversation as the server shows it to this member.
        QJsonObject listed = StandInChat::conversation("conv-1", StandInChat::at(1));
        listed.insert("display_title", "Ann and Bo");
        w.backend().queueReply(
            "GET", kConversations,
            ScriptedReply::json(200, QJsonDocument(QJsonObject{{"conversations", QJsonArray{listed}}})));
        w.chat.setUnread(unreadOf({{"conv-1", 1}}));
        QSignalSpy changed(&w.service, &ChatService::changed);

        const ChatCreateResult result = direct
            ? runTask(w.service.createDirectMessage(w.service.sessionNow(), "u2"))
            : runTask(w.service.createGroupChat(w.service.sessionNow(), {"u2", "u3"}, title));
        QVERIFY(result.ok());
        QCOMPARE(result.conversation->serverDisplayTitle, std::optional<QString>("Ann and Bo"));
        QCOMPARE(result.conversation->unreadCount, 1);
        QCOMPARE(w.backend().requests().constFirst().body, body);
        QCOMPARE(w.backend().requests().constFirst().header("content-type"), QByteArray("application/json"));
        QCOMPARE(targetsOf(w.backend().requests()),
                 QStringList({"POST /api/chat/conversations", "GET /api/chat/conversations", "GET /api/chat/unread"}));
        QCOMPARE(changed.count(), 3);
    }

    void createFailuresReachTheCaller_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("detail, trimmed") << 409 << QByteArray("{\"detail\":\"  A chat with them exists \"}")
                                         << "A chat with them exists";
        QTest::newRow("empty detail") << 400 << QByteArray("{\"detail\":\"  \"}") << "Failed to create conversation";
        QTest::newRow("detail not text") << 422 << QByteArray("{\"detail\":[{\"msg\":\"bad\"}]}")
                                         << "Failed to create conversation";
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << "Failed to create conversation";
        QTest::newRow("no reply") << 0 << QByteArray() << "timed out after 200 ms without progress";
    }
    void createFailuresReachTheCaller()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        ChatWorld w;
        ScopedTimings timings(quickTimings());
        w.backend().queueReply("POST", kConversations,
                               status ? ScriptedReply::text(status, reply, "application/json")
                                      : ScriptedReply::silent());
        LogCapture capture;
        const ChatCreateResult result =
            runTask(w.service.createGroupChat(w.service.sessionNow(), {"u2"}, QString("Drive team")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error, error);
        QVERIFY(capture.contains("[ChatService] Failed to create conversation: " + error));
        QCOMPARE(w.backend().requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstChatServiceLoading)
#include "tst_chat_service_loading.moc"
