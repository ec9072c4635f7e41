// The chat service over a ready socket: sends with acknowledgements and their fallbacks,
// edits and deletes by frame, new messages and their counters, read acknowledgements, typing in
// both directions, and reset.
#include "services/chat_service.h"

#include "log_capture.h"
#include "run_task.h"
#include "services/chat_connection.h"
#include "stand_in_chat.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include "backend_sim/chat.h"
#include "backend_sim/teams.h"
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The pointer goes into the list passed in and lasts no longer than that list's elements. An id
// that is not there gives null, and the callers use the result without a check, so they need the
// conversation to be loaded first.
const ChatConversation *find(const QList<ChatConversation> &list, const QString &id)
{
    for (const ChatConversation &c : list)
        if (c.id == id)
            return &c;
    return nullptr;
}

// c1 with one message of Bo, loaded; the socket ready with c1 subscribed.
bool readyWithConversation(ChatWorld &w)
{
    w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});
    w.chat.setHistory("c1", {StandInChat::message("m0", "c1", StandInChat::at(1), "hi all")});
    runTask(w.service.loadConversations(w.service.sessionNow()));
    runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
    // The connection comes first, and the wait for SUBSCRIBED runs only if it succeeded. framesOf
    // is called with false for frames the server sends and without it for frames the client sends.
    // Waiting matters: while the subscription is unconfirmed a send goes out by REST, and the
    // tests that count socket frames would fail.
    return w.connectLive() && waitUntil([&] { return !w.socket().framesOf("SUBSCRIBED", false).isEmpty(); });
}

// The last message of c1 in cache order. constLast needs a list that is not empty, so c1 must
// already hold a message; the tests load one first or have just sent one.
ChatMessage newest(ChatWorld &w) { return w.service.getMessages("c1").constLast(); }

} // namespace

// Every test builds its own ChatWorld, so messages, counters and recorded frames do not carry over
// from one test or data row to the next. Where ScopedTimings or a test clock set up at the start
// is used, it is declared before the world, so it is in force while the world is built and is
// still there when the world is destroyed.
class TstChatServiceLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendOverTheSocketIsAcknowledged()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        // The setup has already made requests of its own; clearing them leaves the zero POST count
        // below to speak for this send alone.
        w.backend().clearRequests();
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("over the socket")));
        // The task can end before the frame has reached the server, so the frame is waited for and
        // not compared at once.
        QVERIFY(waitUntil([&] { return w.socket().framesOf("MESSAGE_CREATE").size() == 1; }));
        const QList<QJsonObject> creates = w.socket().framesOf("MESSAGE_CREATE");
        QVERIFY(!creates.constFirst().contains("embeds")); // text only
        QVERIFY(waitUntil([&] { return newest(w).sendState == MessageSendState::sent; }));
        QVERIFY(!newest(w).isPending());
        QCOMPARE(w.service.getMessages("c1").size(), 2); // the ack and the server's copy make one message
        QCOMPARE(w.backend().countOf("POST", "/api/chat/conversations/c1/messages"), 0);
        // The frame's author is the server's business: the stored copy carries u1, the signed-in
        // member.
        QCOMPARE(w.chat.history("c1").last().toObject().value("author_id").toString(), QString("u1"));
    }

    // The socket is ready but c1 is never confirmed as subscribed. A send then goes by POST and is
    // sent as soon as the task ends, with no acknowledgement to wait for, while the client asks
    // for the subscription again so that later sends can use the socket.
    void withheldSubscriptionFallsBackToRestAndAsksAgain()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.socket().script().withheld.insert("SUBSCRIBED");
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        QVERIFY(w.connectLive());
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("first")));
        QCOMPARE(w.backend().countOf("POST", "/api/chat/conversations/c1/messages"), 1);
        QCOMPARE(newest(w).sendState, MessageSendState::sent);
        // Counts the client's SUBSCRIBE frames for c1; each comparison adds 1 or 0.
        const auto subscribes = [&] {
            int n = 0;
            for (const QJsonObject &d : w.socket().framesOf("SUBSCRIBE"))
                n += d.value("conversation_id").toString() == "c1";
            return n;
        };
        // Taken after the first send, because connecting and that send may have asked already.
        // Only the difference is checked, so exactly one more request must belong to the second
        // send.
        const int before = subscribes();
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("second")));
        QCOMPARE(subscribes(), before + 1);
        QCOMPARE(w.backend().countOf("POST", "/api/chat/conversations/c1/messages"), 2);
    }

    void acknowledgementsAndTheirAbsence()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        // MESSAGE_NEW is withheld along with the acknowledgement because the server's copy carries
        // the same key and would mark the message sent by itself.
        w.socket().script().withheld = {"MESSAGE_ACK", "MESSAGE_NEW"};

        // No ack in time: failed, without an error text; a late ack without "id" still makes it
        // sent and keeps its id.
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("late")));
        // The key is read while the message is the newest one. It is the only link between this
        // message and the acknowledgement sent by hand further down.
        const QString key = *newest(w).idempotencyKey;
        QVERIFY(waitUntil([&] { return newest(w).sendState == MessageSendState::failed; }));
        QCOMPARE(newest(w).sendError, std::nullopt);
        w.socket().sendToAll("MESSAGE_ACK", QJsonObject{{"idempotency_key", key}});
        QVERIFY(waitUntil([&] { return newest(w).sendState == MessageSendState::sent; }));
        // An acknowledgement that names only the key brings no server id, so the message keeps the
        // id made from its key: a key of k would leave it as pending_k.
        QCOMPARE(newest(w).id, "pending_" + key);

        // The server's ERROR for the key gives its text.
        w.socket().script().errorForKey.insert("any", {4003, "nope"});
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("refused")));
        const QString refusedKey = *newest(w).idempotencyKey;
        w.socket().sendToAll("ERROR", QJsonObject{{"code", 4003}, {"message", "Not allowed here"},
                                                  {"idempotency_key", refusedKey}, {"conversation_id", "c1"}});
        // Waits for the text and not just for the failed state, because a missing acknowledgement
        // also ends in failed, but with no text.
        QVERIFY(waitUntil([&] { return newest(w).sendError == std::optional<QString>("Not allowed here"); }));
        QCOMPARE(newest(w).sendState, MessageSendState::failed);

        // Retry clears the old reason and sends the same key again.
        w.socket().script().withheld.clear();
        runTask(w.service.retrySend(w.service.sessionNow(), "c1", refusedKey));
        // Three creates in all: "late", "refused" and the retry of "refused". The last one must
        // repeat the refused key, which lets the server and the cache see it as the same message
        // and not a new one.
        QVERIFY(waitUntil([&] { return w.socket().framesOf("MESSAGE_CREATE").size() == 3; }));
        QCOMPARE(w.socket().framesOf("MESSAGE_CREATE").constLast().value("idempotency_key").toString(), refusedKey);
        QVERIFY(waitUntil([&] { return newest(w).sendState == MessageSendState::sent; }));
        QCOMPARE(newest(w).sendError, std::nullopt);
    }

    // Closing the socket settles messages still waiting for an acknowledgement at once, without
    // waiting for their deadline. That is why the failed state is compared straight after the
    // disconnect task and not polled for.
    void disconnectBeforeTheAckLeavesTheMessageFailed()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        w.socket().script().withheld = {"MESSAGE_ACK", "MESSAGE_NEW"};
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("cut off")));
        // With both answers withheld the message can only be sending here, as long as the
        // acknowledgement deadline has not yet passed.
        QCOMPARE(newest(w).sendState, MessageSendState::sending);
        runTask(w.service.disconnectSocket());
        QCOMPARE(newest(w).sendState, MessageSendState::failed);
        // The server did store it: the next load brings its copy, matched by key.
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QCOMPARE(newest(w).sendState, MessageSendState::sent);
        // Two messages, m0 and the one sent. A third would mean that the pending message and the
        // server's copy were kept side by side.
        QCOMPARE(w.service.getMessages("c1").size(), 2);
    }

    void editsAndDeletesWaitForTheServersWord()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});
        // The setup is written out here and not taken from readyWithConversation because the
        // message has to be u1's own for the edit and the delete.
        w.chat.setHistory("c1", {StandInChat::message("m1", "c1", StandInChat::at(1), "mine", "u1")});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QVERIFY(w.connectLive());
        QVERIFY(waitUntil([&] { return !w.socket().framesOf("SUBSCRIBED", false).isEmpty(); }));

        // The server still applies the edit but does not announce it. This separates what the
        // server holds from what the client shows.
        w.socket().script().withheld.insert("MESSAGE_UPDATED");
        runTask(w.service.editMessage(w.service.sessionNow(), "m1", "edited"));
        // Nothing should change in the cache, so there is no condition to wait for; the pause
        // gives a premature change time to show. Afterwards the server has "edited" while the
        // client still reads "mine".
        QTest::qWait(100);
        QCOMPARE(newest(w).content, std::optional<QString>("mine"));
        QCOMPARE(w.chat.history("c1").first().toObject().value("content").toString(), QString("edited"));

        w.socket().script().withheld.clear();
        runTask(w.service.editMessage(w.service.sessionNow(), "m1", "edited again"));
        QVERIFY(waitUntil([&] { return newest(w).content == std::optional<QString>("edited again"); }));
        runTask(w.service.deleteMessage(w.service.sessionNow(), "m1"));
        // A deleted message stays in the cache with its flag set, so it is still the newest one
        // and can be looked at here.
        QVERIFY(waitUntil([&] { return newest(w).deleted; }));
        // With the socket ready, the edits went by frame; a PUT would mean the REST path had been
        // used as well.
        QCOMPARE(w.backend().countOf("PUT", "/api/chat/messages/m1"), 0);
    }

    void aDeletedNewestMessageReadsTheSameOpenedOrNot()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        // c1 is open here (its messages cached), as for the author who deletes; c2 was never
        // opened, as for another member: both end on the deleted message.
        QJsonObject c2 = StandInChat::conversation("c2", StandInChat::at(0));
        // c2 has no cached messages, so the last message from the conversation list is the only
        // one the delete of n2 can mark.
        c2.insert("last_message", StandInChat::message("n2", "c2", StandInChat::at(2), "second"));
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0)), c2});
        w.chat.setHistory("c1", {StandInChat::message("m1", "c1", StandInChat::at(1), "first"),
                                 StandInChat::message("m2", "c1", StandInChat::at(2), "second")});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QVERIFY(w.connectLive());
        w.socket().sendToAll("MESSAGE_DELETED", QJsonObject{{"id", "m2"}, {"conversation_id", "c1"}});
        w.socket().sendToAll("MESSAGE_DELETED", QJsonObject{{"id", "n2"}, {"conversation_id", "c2"}});
        // The frame for c1 was sent first and one socket keeps its frames in order, so when c2
        // shows its deletion the one for c1 has come in too.
        QVERIFY(waitUntil([&] { return find(w.service.conversations(), "c2")->lastMessage->deleted; }));
        const ChatConversation *opened = find(w.service.conversations(), "c1");
        QCOMPARE(opened->lastMessage->id, QString("m2"));
        QVERIFY(opened->lastMessage->deleted);
    }

    void newMessagesCountOnceAndNotOwnOrInView()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        // The key is "Ann" and the messages say "@ann", so the match must not depend on upper or
        // lower case.
        w.service.setMentionKeys({"Ann"});
        QVERIFY(readyWithConversation(w));
        // The spy is attached after the setup, so the loading of m0 cannot be counted as an
        // arrival.
        QSignalSpy arrived(&w.service, &ChatService::messageArrived);
        const QJsonObject ping = StandInChat::message("m5", "c1", StandInChat::at(5), "hey @ann");
        w.socket().sendToAll("MESSAGE_NEW", ping);
        QVERIFY(waitUntil([&] { return arrived.count() == 1; }));
        QCOMPARE(find(w.service.conversations(), "c1")->unreadCount, 1);
        QCOMPARE(find(w.service.conversations(), "c1")->pingCount, 1);

        // The same message again (or in a resume batch) is no news.
        w.socket().sendToAll("MESSAGE_NEW", ping);
        w.socket().sendToAll("RESUME_BATCH", QJsonObject{{"conversation_id", "c1"}, {"messages", QJsonArray{ping}}});
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m6", "c1", StandInChat::at(6), "@ann mine", "u1"));
        // m6 is sent last and serves as a marker: once m0, m5 and m6 are all cached, the repeats
        // of m5 sent before it have been dealt with. It also mentions @ann, but comes from u1, so
        // neither counter may move.
        QVERIFY(waitUntil([&] { return w.service.getMessages("c1").size() == 3; }));
        QTest::qWait(50);
        QCOMPARE(find(w.service.conversations(), "c1")->unreadCount, 1);
        QCOMPARE(find(w.service.conversations(), "c1")->pingCount, 1);
        QCOMPARE(arrived.count(), 2); // m5 once, and the own m6

        // In view: counters cleared and the read acknowledged at once.
        w.service.setActiveConversationId(QString("c1"));
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m7", "c1", StandInChat::at(7), "seen"));
        QVERIFY(waitUntil([&] { return !w.socket().framesOf("READ_ACK").isEmpty(); }));
        // The acknowledgement names the message that has just arrived, not the one that was newest
        // when the conversation came into view.
        QCOMPARE(w.socket().framesOf("READ_ACK").constLast().value("message_id").toString(), QString("m7"));
        QCOMPARE(find(w.service.conversations(), "c1")->unreadCount, 0);
    }

    // Whoever names members hears of every author the server's messages bring, whichever way
    // they came, so a teammate who joined since the roster was read can be looked up; a deleted
    // message names no one.
    void authorsOfArrivingMessages_data()
    {
        // The value selects the way the two messages reach the client. All three ways must give
        // the same result, so the checks after the branches are shared.
        QTest::addColumn<QString>("how");
        QTest::newRow("newest page") << "page";
        QTest::newRow("new message") << "new";
        QTest::newRow("resume batch") << "resume";
    }
    void authorsOfArrivingMessages()
    {
        QFETCH(QString, how);
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        QSignalSpy seen(&w.service, &ChatService::authorsSeen);
        const QJsonObject fresh = StandInChat::message("m8", "c1", StandInChat::at(8), "hello", "u9");
        // The deleted message carries an author, u8, so the test shows that the name is left out
        // because of the deletion and not because it was missing.
        QJsonObject gone = StandInChat::message("m9", "c1", StandInChat::at(9), QString(), "u8");
        gone.insert("deleted", true);
        if (how == "page") {
            // m0 stays in the history because a full load drops confirmed messages the reply does
            // not contain. With it, every row ends at three messages and one wait serves them all.
            w.chat.setHistory("c1", {StandInChat::message("m0", "c1", StandInChat::at(1), "hi all"), fresh, gone});
            runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        } else if (how == "new") {
            w.socket().sendToAll("MESSAGE_NEW", fresh);
            w.socket().sendToAll("MESSAGE_NEW", gone);
        } else {
            const QJsonObject batch{{"conversation_id", "c1"}, {"messages", QJsonArray{fresh, gone}}};
            w.socket().sendToAll("RESUME_BATCH", batch);
        }
        // Waiting for all three makes sure the deleted message was handled before u8 is looked
        // for; otherwise its absence would prove nothing.
        QVERIFY(waitUntil([&] { return w.service.getMessages("c1").size() == 3; }));
        QStringList authors;
        // Authors may come in one signal or in several, depending on the path, so the lists are
        // joined before counting. u9 must appear exactly once over all of them.
        for (const QList<QVariant> &signal : std::as_const(seen))
            authors += signal.at(0).toStringList();
        QVERIFY2(authors.contains("u9") && !authors.contains("u8"), qPrintable(authors.join(' ')));
        QCOMPARE(authors.count("u9"), 1);
    }

    // One read acknowledgement a window, and none dropped: reads inside the window go out as
    // one, with the newest message, when it ends.
    void readsInsideTheThrottleAreSentWhenItEnds_data()
    {
        // The throttle is the same for both transports; the row only decides whether
        // acknowledgements leave as READ_ACK frames or as POST requests.
        QTest::addColumn<bool>("live");
        QTest::newRow("over the socket") << true;
        QTest::newRow("by REST") << false;
    }
    void readsInsideTheThrottleAreSentWhenItEnds()
    {
        QFETCH(bool, live);
        Timings t = liveChatTimings();
        t.chatReadThrottle = std::chrono::milliseconds(100); // reads 20 ms apart stand for 200 ms of 1 s
        ScopedTimings timings(t);
        ScopedTestClock clock;
        // Starts the test clock at the real time, turned from milliseconds into microseconds, so
        // that 5 ms becomes 5000.
        clock->set(DateTime::fromMicros(QDateTime::currentMSecsSinceEpoch() * 1000));
        ChatWorld w;
        if (live) {
            QVERIFY(readyWithConversation(w));
        } else {
            // This row never connects, so the reads have no socket to use and go by REST.
            w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});
            runTask(w.service.loadConversations(w.service.sessionNow()));
        }
        // Gives the acknowledged message ids in the order they were sent, whichever transport the
        // row uses, so the expectations below are written once.
        const auto acknowledged = [&] {
            QStringList ids;
            if (live) {
                for (const QJsonObject &d : w.socket().framesOf("READ_ACK"))
                    ids << d.value("message_id").toString();
            } else {
                for (const RecordedRequest &r : w.backend().requestsTo("POST", "/api/chat/conversations/c1/read"))
                    ids << QJsonDocument::fromJson(r.body).object().value("message_id").toString();
            }
            return ids;
        };
        runTask(w.service.markRead(w.service.sessionNow(), "c1", "m0"));
        QVERIFY(waitUntil([&] { return acknowledged() == QStringList{"m0"}; }));
        clock->advanceMs(20);
        runTask(w.service.markRead(w.service.sessionNow(), "c1", "m1"));
        clock->advanceMs(20);
        runTask(w.service.markRead(w.service.sessionNow(), "c1", "m2"));
        // The reads of m1 and m2 come 20 and 40 ms after m0, inside the 100 ms window, so neither
        // may have left yet.
        QCOMPARE(acknowledged(), QStringList{"m0"});
        // The test advances the clock no further here: the held read has to go out on its own when
        // the window ends, without another markRead to push it.
        QVERIFY(waitUntil([&] { return acknowledged().size() == 2; }));
        // m1 is never sent by itself. Acknowledging m2 covers it, as m2 replaced it while the
        // window was open.
        QCOMPARE(acknowledged(), QStringList({"m0", "m2"}));
        // The same read once more, later, has nothing to say.
        clock->advanceMs(500);
        runTask(w.service.markRead(w.service.sessionNow(), "c1", "m2"));
        // The clock is already well past the window, so the throttle is not what keeps the repeat
        // quiet. The pause is longer than 100 ms, so an acknowledgement put off by mistake would
        // still show up.
        QTest::qWait(150);
        QCOMPARE(acknowledged(), QStringList({"m0", "m2"}));
    }

    // A message sent just before a drop is delivered: its copy comes back by RESUME_BATCH or a
    // page load, and it stays sent past its acknowledgement deadline and a later error about its
    // key, once, here and there.
    void deliveredCopyEndsTheAcknowledgementWait_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("resume batch") << "resume";
        QTest::newRow("newest page") << "full";
        QTest::newRow("newer page") << "after";
    }
    void deliveredCopyEndsTheAcknowledgementWait()
    {
        QFETCH(QString, how);
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        // Neither answer can confirm the message, so the copy that comes by the row's own path has
        // to do it.
        w.socket().script().withheld = {"MESSAGE_ACK", "MESSAGE_NEW"};
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("just before the drop")));
        const QString key = *newest(w).idempotencyKey;
        QVERIFY(waitUntil([&] { return w.chat.history("c1").size() == 2; })); // the server stored it
        if (how == "resume") {
            // The client reconnects by itself after a drop and resumes; the test only waits for
            // the batch. The two other rows keep the socket open and bring the copy by a page
            // load.
            w.socket().dropAll();
            w.socket().script().withheld.clear();
            QVERIFY(waitUntil([&] { return !w.socket().framesOf("RESUME_BATCH", false).isEmpty(); }));
        } else if (how == "full") {
            runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        } else {
            // Asks for what is newer than m0, so the reply holds just the stored copy and m0 must
            // stay in the cache.
            runTask(w.service.loadMessages(w.service.sessionNow(), "c1", std::nullopt, QString("m0")));
        }
        QVERIFY(waitUntil([&] { return newest(w).sendState == MessageSendState::sent; }));
        // A deadline still running for the key would strike during this pause and turn the sent
        // message into a failed one.
        QTest::qWait(int(Timings::current().chatAckDeadline.count() * 2)); // past the deadline
        const QList<ChatMessage> messages = w.service.getMessages("c1");
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.constLast().sendState, MessageSendState::sent);
        QCOMPARE(messages.constLast().idempotencyKey, std::optional<QString>(key));
        QVERIFY(!messages.constLast().isPending());
        QCOMPARE(w.chat.history("c1").size(), 2);
        // A refusal of its key said later (of a repeat) does not turn it back.
        LogCapture log;
        w.socket().sendToAll("ERROR", QJsonObject{{"code", 4003}, {"message", "Already sent"},
                                                  {"idempotency_key", key}, {"conversation_id", "c1"}});
        // A correct client changes nothing on this error, so the log line is the only sign that
        // the frame has been handled. The capture has to exist before the frame is sent.
        QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("WS ERROR 4003")); }));
        QCOMPARE(newest(w).sendState, MessageSendState::sent);
        QCOMPARE(newest(w).sendError, std::nullopt);
    }

    // A message left failed (its acknowledgement never came) whose copy the server stored: the
    // copy, matched by its key, makes it sent however it comes, and Retry has nothing to send.
    // Going offline closes a ready connection as a drop does, so the next READY resumes too.
    void aFailedMessageIsSentOnceItsCopyArrives_data()
    {
        // Each row brings the stored copy by a different path, after the message has already
        // failed; in the previous test it was still waiting.
        QTest::addColumn<QString>("how");
        QTest::newRow("resume batch after going offline") << "offline";
        QTest::newRow("resume batch after a drop") << "drop";
        QTest::newRow("newest page") << "full";
        QTest::newRow("newer page") << "after";
        QTest::newRow("older page") << "before";
        QTest::newRow("message event") << "event";
    }
    void aFailedMessageIsSentOnceItsCopyArrives()
    {
        QFETCH(QString, how);
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        w.socket().script().withheld = {"MESSAGE_ACK", "MESSAGE_NEW"};
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("in the gap")));
        const QString key = *newest(w).idempotencyKey;
        QVERIFY(waitUntil([&] { return w.chat.history("c1").size() == 2; })); // the server stored it
        if (how == "offline")
            w.service.setOnline(false);
        // In the offline row, closing the connection fails the message; in the others the
        // acknowledgement deadline does.
        QVERIFY(waitUntil([&] { return newest(w).sendState == MessageSendState::failed; }));
        QVERIFY(newest(w).isPending());

        // Kept as the server holds it, key included, before the older page row adds another
        // message to the history.
        const QJsonObject stored = w.chat.history("c1").last().toObject();
        w.socket().script().withheld.clear();
        if (how == "offline") {
            // The old connection must be gone before going online again, or the test could carry
            // on over it and no resume would take place.
            QVERIFY(waitUntil([&] { return !w.service.isConnected(); }));
            w.service.setOnline(true);
        } else if (how == "drop") {
            w.socket().dropAll();
        } else if (how == "full") {
            runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        } else if (how == "after") {
            runTask(w.service.loadMessages(w.service.sessionNow(), "c1", std::nullopt, QString("m0")));
        } else if (how == "before") {
            QJsonArray later = w.chat.history("c1");
            // m9 exists only on the server and gives the request an upper bound: the page before
            // m9 contains m0 and the stored copy. m9 itself is not fetched, so the sent message is
            // still the newest in the cache.
            later.append(StandInChat::message("m9", "c1", StandInChat::at(50), "later"));
            w.chat.setHistory("c1", later);
            runTask(w.service.loadMessages(w.service.sessionNow(), "c1", QString("m9")));
        } else {
            w.socket().sendToAll("MESSAGE_NEW", stored);
        }
        QVERIFY2(waitUntil([&] { return newest(w).sendState == MessageSendState::sent; }), qPrintable(how));
        const ChatMessage sent = newest(w);
        // The server's id replaces the pending one, while the key stays, so that later frames
        // about the key still find the message.
        QCOMPARE(sent.id, stored.value("id").toString());
        QCOMPARE(sent.idempotencyKey, std::optional<QString>(key));
        QCOMPARE(sent.sendError, std::nullopt);
        QCOMPARE(w.service.getMessages("c1").size(), 2);

        // Retry finds nothing failed to send again; the server holds one copy.
        const qsizetype creates = w.socket().framesOf("MESSAGE_CREATE").size();
        // The key now belongs to a sent message. The retry must leave the number of creates as it
        // was, or the same text would go to the server again.
        runTask(w.service.retrySend(w.service.sessionNow(), "c1", key));
        QCOMPARE(w.socket().framesOf("MESSAGE_CREATE").size(), creates);
        QCOMPARE(w.service.getMessages("c1").size(), 2);
        QCOMPARE(newest(w).sendState, MessageSendState::sent);
        // The older page row added m9 to the server's history, so it ends with m0, the message and
        // m9; the other rows end with two.
        QCOMPARE(w.chat.history("c1").size(), how == "before" ? 3 : 2);
    }

    void typingOutIsThrottledAndTypingInExpires()
    {
        ScopedTimings timings(liveChatTimings());
        ScopedTestClock clock;
        clock->set(DateTime::fromMicros(QDateTime::currentMSecsSinceEpoch() * 1000));
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        // A key every 100 ms for 5 seconds.
        for (int i = 0; i < 50; ++i) {
            // Fifty calls at 0, 100, 200 and so on up to 4900 ms of test time, run in next to no
            // real time. Only the test clock can tell the throttle that time has passed.
            w.service.startTyping("c1");
            clock->advanceMs(100);
        }
        QTest::qWait(50);
        // The first key sends a signal at once, and one more goes out when the throttle allows it;
        // the other 48 are swallowed.
        QCOMPARE(w.socket().framesOf("TYPING_START").size(), 2);

        // A teammate's signal; our own echo is ignored.
        w.socket().sendToAll("TYPING", QJsonObject{{"conversation_id", "c1"}, {"user_id", "u1"}});
        w.socket().sendToAll("TYPING", QJsonObject{{"conversation_id", "c1"}, {"user_id", "u2"}});
        // The echo for u1 was sent before this signal, so once u2 shows, u1 has been seen and
        // ignored, which the size of one confirms.
        QVERIFY(waitUntil([&] { return w.service.getTypingUsers("c1").contains("u2"); }));
        QCOMPARE(w.service.getTypingUsers("c1").size(), 1);
        // The signal must last through 7.9 s and be gone at 8.1 s, after the further 200 ms below.
        // The short real pause lets an expiry that comes too early show itself.
        clock->advanceMs(7900);
        QTest::qWait(60);
        QVERIFY(w.service.getTypingUsers("c1").contains("u2"));
        clock->advanceMs(200);
        QVERIFY(waitUntil([&] { return w.service.getTypingUsers("c1").isEmpty(); }, 500));
    }

    void resetDropsTheAccountsChatButADropKeepsIt()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(readyWithConversation(w));
        w.socket().dropAll();
        // The loss has to be seen first. Without this wait the next one could pass on the old
        // connection before the client had noticed the drop.
        QVERIFY(waitUntil([&] { return !w.service.isConnected(); }));
        QVERIFY(waitUntil([&] { return w.service.isConnected(); }));
        QCOMPARE(w.service.conversations().size(), 1);
        QCOMPARE(w.service.getMessages("c1").size(), 1);

        w.service.setKnownUserLabels({{"u2", "Bo"}});
        w.socket().sendToAll("TYPING", QJsonObject{{"conversation_id", "c1"}, {"user_id", "u2"}});
        // Typing users and labels are filled in before the reset, so that finding them empty
        // afterwards means something.
        QVERIFY(waitUntil([&] { return !w.service.getTypingUsers("c1").isEmpty(); }));
        runTask(w.service.disconnectSocket());
        w.service.reset();
        QVERIFY(w.service.conversations().isEmpty());
        QVERIFY(w.service.getMessages("c1").isEmpty());
        QVERIFY(w.service.getTypingUsers("c1").isEmpty());
        QVERIFY(w.service.knownUserLabels().isEmpty());
        QVERIFY(!w.service.connection().resumePending());
        // The next READY has nothing to resume.
        w.socket().clearFrames();
        // The frames were cleared just above because the earlier drop may have left a RESUME among
        // them; the zero below then concerns this connection only.
        QVERIFY(w.connectLive());
        QTest::qWait(50);
        QCOMPARE(w.socket().framesOf("RESUME").size(), 0);
    }

    void serverChecksTheTokenTheTeamAndTheAuthor()
    {
        ChatWorld w;
        w.backend().sim().teams().addTeam("Others", "1111", "OTHER1", "team-other");
        // A conversation of a team the signed-in member is not in. Each request about it below has
        // to be turned down.
        w.backend().sim().chat().addConversation("elsewhere", "team-other", "team_chat", StandInChat::at(0), {}, {});
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});

        // A client of our own, saying what the application never would.
        QWebSocket raw;
        QStringList received;
        connect(&raw, &QWebSocket::textMessageReceived, &raw, [&](const QString &t) { received.append(t); });
        const auto sendRaw = [&](const QString &op, const QJsonObject &d) {
            raw.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"op", op}, {"d", d}}).toJson()));
        };
        // Counts the frames the server has sent of one kind. The counts run on over both
        // connections, which is why HELLO is expected to reach 2 and ERROR climbs to 4.
        const auto got = [&](const QString &op) {
            return w.socket().framesOf(op, false).size();
        };
        raw.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(w.backend().port())));
        QVERIFY(waitUntil([&] { return got("HELLO") == 1 && raw.state() == QAbstractSocket::ConnectedState; }));

        sendRaw("SUBSCRIBE", {{"conversation_id", "c1"}});
        QVERIFY(waitUntil([&] { return got("ERROR") == 1; })); // not identified yet
        sendRaw("IDENTIFY", {{"token", "forged"}});
        QVERIFY(waitUntil([&] { return got("ERROR") == 2; }));
        QCOMPARE(got("READY"), 0);
        // The forged token costs the client its connection. The same socket object is opened again
        // below, so it has to be fully closed first.
        QVERIFY(waitUntil([&] { return raw.state() == QAbstractSocket::UnconnectedState; }));

        raw.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(w.backend().port())));
        QVERIFY(waitUntil([&] { return got("HELLO") == 2 && raw.state() == QAbstractSocket::ConnectedState; }));
        // The session's real token, so the refusals that follow are about the team and not about
        // identity.
        sendRaw("IDENTIFY", {{"token", *w.auth.auth.accessToken()}});
        QVERIFY(waitUntil([&] { return got("READY") == 1; }));
        sendRaw("SUBSCRIBE", {{"conversation_id", "elsewhere"}});
        // Subscribing to a foreign conversation is answered with UNSUBSCRIBED and not with an
        // error, so ERROR stays at 2 until the typing signal.
        QVERIFY(waitUntil([&] { return got("UNSUBSCRIBED") == 1; }));
        sendRaw("TYPING_START", {{"conversation_id", "elsewhere"}});
        QVERIFY(waitUntil([&] { return got("ERROR") == 3; }));
        sendRaw("MESSAGE_CREATE", {{"conversation_id", "elsewhere"}, {"idempotency_key", "k0"}, {"content", "in"}});
        QVERIFY(waitUntil([&] { return got("ERROR") == 4; }));
        QCOMPARE(w.socket().framesOf("ERROR", false).constLast().value("code").toInt(), 404);

        sendRaw("MESSAGE_CREATE", {{"conversation_id", "c1"}, {"idempotency_key", "k1"}, {"content", "hi"},
                                   {"author_id", "u2"}});
        QVERIFY(waitUntil([&] { return got("MESSAGE_ACK") == 1; }));
        // The frame claimed u2 as its author, but the server stored u1, the owner of the token.
        QCOMPARE(w.chat.history("c1").last().toObject().value("author_id").toString(), QString("u1"));
        // The refused create left nothing behind in the other team's conversation.
        QCOMPARE(w.backend().sim().chat().messages("elsewhere").size(), 0);
    }
};

// Runs the tests under a QCoreApplication: the sockets and timers need an event loop, but no
// display is required. The moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TstChatServiceLive)
#include "tst_chat_service_live.moc"
