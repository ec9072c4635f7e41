// Sending with the optimistic message, its failure states and the retry; edits and deletes; and
// the calls the event page's share sheet makes.
#include "services/chat_service.h"

#include "log_capture.h"
#include "run_task.h"
#include "stand_in_chat.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMessagesRoute = QStringLiteral("/api/chat/conversations/*");

// Shortens the request timeout to 200 ms, so that rows in which the backend stays silent end
// quickly.
Timings quickTimings()
{
    Timings t;
    t.requestTimeout = std::chrono::milliseconds(200);
    return t;
}

ChatEmbed eventEmbed()
{
    ChatEmbed e;
    e.objectType = QStringLiteral("event");
    e.objectId = QStringLiteral("2026MIKET");
    // QJsonObject keeps its keys sorted, so this goes out as dateRange, name, title, whatever the
    // order written here. The pattern in the share sheet test relies on that.
    e.snapshot = QJsonObject{{"title", "Kettering"}, {"name", "Kettering"}, {"dateRange", "Mar 6 – Mar 8"}};
    return e;
}

// A clock after every seeded message, so the member's new messages sort last.
struct LaterClock {
    LaterClock() { clock->set(*DateTime::parse(QStringLiteral("2026-04-01T00:00:00Z"))); }
    ScopedTestClock clock;
};

// A conversation "c1" in the list, with one message of another member (or the author given) cached.
void seed(ChatWorld &w, const QString &author = QStringLiteral("u2"))
{
    w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(1))});
    w.chat.setHistory("c1", {StandInChat::message("m0", "c1", StandInChat::at(2), "hi all", author)});
    // The conversation list and then its messages are loaded through the service itself, so the
    // cache is filled the same way as in the app.
    runTask(w.service.loadConversations(w.service.sessionNow()));
    runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
    // Without this, the loads above would be counted along with the requests a test makes.
    w.backend().clearRequests();
}

// The parameters are taken by value because a coroutine outlives its caller's temporaries: after
// the first suspension, references to them could dangle. The QPointer also becomes null if the
// service is destroyed.
QCoro::Task<void> shareLikeTheEventPage(QPointer<ChatService> chat, QString conversationId, ChatEmbed embed)
{
    const QList<ChatConversation> list = chat->conversations();
    Q_UNUSED(list);
    // The calls run strictly one after the other, and each asks for the current session anew
    // instead of keeping one across suspensions.
    co_await chat->connectSocket(chat->sessionNow());
    co_await chat->loadConversations(chat->sessionNow());
    co_await chat->loadUnread(chat->sessionNow());
    // g++ 12 cannot compile a braced list inside a co_await expression: build it first.
    const QList<ChatEmbed> embeds{embed};
    co_await chat->sendMessage(chat->sessionNow(), conversationId, embeds);
}

} // namespace

class TstChatServiceSending : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageShowsAtOnceAndBecomesTheServersCopy()
    {
        LaterClock later;
        ChatWorld w;
        seed(w);
        // Holds a copy of the whole message list for each notification, since the optimistic state
        // is gone by the time runTask returns.
        QList<QList<ChatMessage>> seen;
        connect(&w.service, &ChatService::changed, &w.service, [&] { seen.append(w.service.getMessages("c1")); });

        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("on my way")));

        // First notification: the optimistic message, before the server answered.
        QCOMPARE(seen.size(), 2);
        const ChatMessage optimistic = seen.at(0).constLast();
        const QString key = optimistic.idempotencyKey.value_or(QString());
        // The key has to be a random (version 4) UUID.
        QCOMPARE(QUuid::fromString(key).version(), QUuid::Random);
        // Parsing the key and printing it again gives the same text only if it is in lower case,
        // hyphenated and without braces.
        QCOMPARE(QUuid::fromString(key).toString(QUuid::WithoutBraces), key);
        // The temporary id is derived from the key, so the message can be recognised until the
        // server assigns a real one.
        QCOMPARE(optimistic.id, "pending_" + key);
        QCOMPARE(optimistic.sendState, MessageSendState::sending);
        QCOMPARE(optimistic.authorId, QString("u1"));
        // The time comes from the test clock, set to April 2026, which places the message after
        // "m0" and makes constLast() the right way to find it.
        QCOMPARE(optimistic.createdAt, later.clock->now());

        const RecordedRequest post = w.backend().requestsTo("POST", "/api/chat/conversations/c1/messages").constFirst();
        // The whole body is compared: with no embeds given, the "embeds" key is left out entirely
        // instead of being sent as an empty list.
        QCOMPARE(post.body, "{\"idempotency_key\":\"" + key.toUtf8() + "\",\"content\":\"on my way\"}");

        // Then the server's message in its place, and the conversation's last message.
        const ChatMessage stored = w.service.getMessages("c1").constLast();
        // Two messages, "m0" and the server's copy. Three would mean that the optimistic one had
        // been kept beside its replacement.
        QCOMPARE(w.service.getMessages("c1").size(), 2);
        QCOMPARE(stored.id, QString("m-1"));
        QCOMPARE(stored.sendState, MessageSendState::sent);
        QCOMPARE(w.service.conversations().constFirst().lastMessage, std::optional<ChatMessage>(stored));
    }

    void shareSheetSendsOneEmbedWithoutContent()
    {
        ChatWorld w;
        w.socket().script().refuse = true; // no live connection: the REST form is what this shows
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(1))});
        runTask(shareLikeTheEventPage(&w.service, "c1", eventEmbed()));
        const QByteArray body = w.backend().requestsTo("POST", "/api/chat/conversations/c1/messages").constFirst().body;
        // Matches the body from start to end, so an added "content" key would fail it. The key
        // varies from run to run and is matched only as 36 hexadecimal digits or hyphens; the
        // single embed gets display_order 0.
        static const QRegularExpression form(
            "^\\{\"idempotency_key\":\"[0-9a-f-]{36}\",\"embeds\":\\[\\{\"object_type\":\"event\",\"object_id\":"
            "\"2026MIKET\","
            "\"snapshot\":\\{\"dateRange\":\"Mar 6 – Mar "
            "8\",\"name\":\"Kettering\",\"title\":\"Kettering\"\\},\"display_order\":0\\}\\]\\}$");
        // Decoded as UTF-8 because the date range contains an en dash, which takes several bytes.
        // On a mismatch the raw body is printed.
        QVERIFY2(form.match(QString::fromUtf8(body)).hasMatch(), body.constData());
        QCOMPARE(w.service.getMessages("c1").constLast().sendState, MessageSendState::sent);
    }

    void refusedOrFailedSendsLeaveTheMessageFailed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        // An empty optional means that the message fails without a reason to show, which differs
        // from an empty text.
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("log");
        // Only 201 counts as stored. A 200 is treated as a refusal, and its detail becomes the
        // error shown.
        QTest::newRow("200 is not 201") << 200 << QByteArray("{\"detail\":\"Slow down\"}")
                                        << std::optional<QString>("Slow down") << QString();
        // A detail that is not a string is still shown, turned into text: the number 42 becomes
        // "42".
        QTest::newRow("403, detail not text")
            << 403 << QByteArray("{\"detail\":42}") << std::optional<QString>("42") << QString();
        QTest::newRow("500 without detail")
            << 500 << QByteArray("{\"error\":\"x\"}") << std::optional<QString>() << QString();
        QTest::newRow("not JSON") << 502 << QByteArray("<html/>") << std::optional<QString>() << QString();
        // The status says stored, but an array holds no message to put in place of the optimistic
        // one. This counts as a failure and, unlike a plain refusal, is logged.
        QTest::newRow("201 unreadable") << 201 << QByteArray("[]") << std::optional<QString>()
                                        << "[ChatService] HTTP send failed: ";
        // Status 0 stands for no answer at all; the test then queues a silent reply and the
        // shortened timeout ends the request.
        QTest::newRow("no reply") << 0 << QByteArray() << std::optional<QString>()
                                  << "[ChatService] HTTP send failed: timed out";
    }
    void refusedOrFailedSendsLeaveTheMessageFailed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, log);
        LaterClock later;
        ChatWorld w;
        seed(w);
        // Set only after seeding, so the loads in seed still run with the usual timeouts.
        ScopedTimings timings(quickTimings());
        w.backend().queueReply("POST", kMessagesRoute,
                               status ? ScriptedReply::text(status, reply, "application/json")
                                      : ScriptedReply::silent());
        QSignalSpy changed(&w.service, &ChatService::changed);
        LogCapture capture;
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {eventEmbed()}, QString("see this")));

        const ChatMessage failed = w.service.getMessages("c1").constLast();
        // The failed message keeps its temporary identity, which is what a later retry needs to
        // find it.
        QVERIFY(failed.isPending());
        QCOMPARE(failed.sendState, MessageSendState::failed);
        QCOMPARE(failed.sendError, error);
        // One notification when the message appears and one when it fails.
        QCOMPARE(changed.count(), 2);
        // The optimistic message never becomes the last message.
        QCOMPARE(w.service.conversations().constFirst().lastMessage->id, QString("m0"));
        // Rows without an expected line demand silence from the service: a refusal by the server
        // is shown on the message, not logged.
        if (log.isEmpty())
            QVERIFY(!capture.contains("[ChatService]"));
        else
            QVERIFY2(capture.contains(log), qPrintable(capture.lines().join('\n')));
    }

    void retryKeepsTheKeyAndId()
    {
        LaterClock later;
        ChatWorld w;
        seed(w);
        w.backend().queueReply("POST", kMessagesRoute,
                               ScriptedReply::json(429, QByteArrayLiteral("{\"detail\":\"Too fast\"}")));
        runTask(w.service.sendMessage(w.service.sessionNow(), "c1", {}, QString("again?")));
        const ChatMessage failed = w.service.getMessages("c1").constLast();
        const QString key = *failed.idempotencyKey;

        // A key that matches no message has to be ignored: the count stays at the one request from
        // the first send.
        runTask(w.service.retrySend(w.service.sessionNow(), "c1", "no-such-key"));
        QCOMPARE(w.backend().countOf("POST", "/api/chat/conversations/c1/messages"), 1);

        // Refused again without a reason: the retry cleared the earlier one, so none is shown.
        w.backend().queueReply("POST", kMessagesRoute, ScriptedReply::json(500, QByteArrayLiteral("{}")));
        // Keeps only the first notification of the retry, the moment when the message has gone
        // back to sending but no answer has come.
        QList<ChatMessage> whileSending;
        const auto c = connect(&w.service, &ChatService::changed, &w.service, [&] {
            if (whileSending.isEmpty())
                whileSending.append(w.service.getMessages("c1").constLast());
        });
        runTask(w.service.retrySend(w.service.sessionNow(), "c1", key));
        // The handler is needed for this attempt only, so it is removed before the next retry.
        disconnect(c);
        QCOMPARE(whileSending.constFirst().sendState, MessageSendState::sending);
        // The same id shows that the retry reuses the existing entry instead of adding a new one.
        QCOMPARE(whileSending.constFirst().id, failed.id);
        QCOMPARE(w.service.getMessages("c1").constLast().sendError, std::nullopt);

        runTask(w.service.retrySend(w.service.sessionNow(), "c1", key));
        const QList<RecordedRequest> posts = w.backend().requestsTo("POST", "/api/chat/conversations/c1/messages");
        QCOMPARE(posts.size(), 3);
        // The send, the refused retry and the successful one all carry one key, which lets a
        // server recognise them as the same message.
        for (const RecordedRequest &post : posts)
            QCOMPARE(post.json().object().value("idempotency_key").toString(), key);
        QCOMPARE(w.service.getMessages("c1").constLast().sendState, MessageSendState::sent);
        // Three attempts still leave just "m0" and one new message.
        QCOMPARE(w.service.getMessages("c1").size(), 2);
    }

    void editsAndDeletesGoByRest()
    {
        ChatWorld w;
        seed(w, QStringLiteral("u1")); // only authors edit their messages
        QSignalSpy changed(&w.service, &ChatService::changed);
        runTask(w.service.editMessage(w.service.sessionNow(), "m0", "hi everyone"));
        QCOMPARE(w.backend().requestsTo("PUT", "/api/chat/messages/m0").constFirst().body,
                 QByteArray("{\"content\":\"hi everyone\"}"));
        QCOMPARE(w.service.getMessages("c1").constFirst().content, std::optional<QString>("hi everyone"));
        QVERIFY(w.service.getMessages("c1").constFirst().editedAt);
        // "m0" is also the conversation's last message, held there as a copy of its own, so an
        // edit has to reach both places.
        QCOMPARE(w.service.conversations().constFirst().lastMessage->content, std::optional<QString>("hi everyone"));
        // Both copies are updated under a single notification.
        QCOMPARE(changed.count(), 1);

        runTask(w.service.deleteMessage(w.service.sessionNow(), "m0"));
        // Deleting marks the message and leaves it in the list, so it can still be found at its
        // old position.
        QVERIFY(w.service.getMessages("c1").constFirst().deleted);
        QVERIFY(w.service.conversations().constFirst().lastMessage->deleted);
        QCOMPARE(changed.count(), 2);
    }

    void editAndDeleteOutcomesThatChangeNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("log");
        QTest::newRow("edit refused") << "edit" << 403 << QByteArray("{\"detail\":\"no\"}") << QString();
        // The reply succeeds but names conversation "c9", which is not cached. The "m0" under "c1"
        // must not be touched on the strength of the id alone.
        QTest::newRow("edit of another conversation's id")
            << "edit" << 200 << QByteArray("{\"id\":\"m0\",\"conversation_id\":\"c9\"}") << QString();
        QTest::newRow("edit, no reply") << "edit" << 0 << QByteArray() << "[ChatService] Edit failed: ";
        QTest::newRow("delete refused") << "delete" << 404 << QByteArray("{\"detail\":\"gone\"}") << QString();
        // The reply does not say which conversation the message was in, so nothing is marked, and
        // this is not logged as an error either.
        QTest::newRow("delete without conversation")
            << "delete" << 200 << QByteArray("{\"status\":\"deleted\"}") << QString();
        // A 200 whose body cannot be parsed is handled as a failure and logged, unlike the
        // readable replies above.
        QTest::newRow("delete, not JSON") << "delete" << 200 << QByteArray("ok") << "[ChatService] Delete failed: ";
        QTest::newRow("delete, no reply") << "delete" << 0 << QByteArray() << "[ChatService] Delete failed: ";
    }
    void editAndDeleteOutcomesThatChangeNothing()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, log);
        ChatWorld w;
        seed(w);
        ScopedTimings timings(quickTimings());
        w.backend().queueReply(op == "edit" ? "PUT" : "DELETE", "/api/chat/messages/*",
                               status ? ScriptedReply::text(status, reply, "application/json")
                                      : ScriptedReply::silent());
        // A copy of the full list, so the comparison afterwards catches a change to any field, not
        // only to the content.
        const QList<ChatMessage> before = w.service.getMessages("c1");
        QSignalSpy changed(&w.service, &ChatService::changed);
        LogCapture capture;
        if (op == "edit")
            runTask(w.service.editMessage(w.service.sessionNow(), "m0", "changed"));
        else
            runTask(w.service.deleteMessage(w.service.sessionNow(), "m0"));
        QCOMPARE(w.service.getMessages("c1"), before);
        QCOMPARE(changed.count(), 0);
        if (log.isEmpty())
            QVERIFY(!capture.contains("[ChatService]"));
        else
            QVERIFY2(capture.contains(log), qPrintable(capture.lines().join('\n')));
    }

    // Ids go into the address as data. Characters with a meaning in URLs have to be encoded, or an
    // id could lead to another route.
    void messageIdsAreOnePathSegment()
    {
        ChatWorld w;
        // Nothing is seeded here, so these calls also show that the request goes out for messages
        // the cache does not know.
        runTask(w.service.editMessage(w.service.sessionNow(), "../a b", "x"));
        runTask(w.service.deleteMessage(w.service.sessionNow(), "x/../../auth/logout"));
        // Unencoded, the question mark would end the path and turn the rest into a query; it has
        // to arrive as %3F.
        runTask(w.service.sendMessage(w.service.sessionNow(), "c/1?x", {}, QString("hi")));
        QStringList paths;
        for (const RecordedRequest &r : w.backend().requests())
            paths.append(r.path);
        QCOMPARE(paths,
                 QStringList({"/api/chat/messages/..%2Fa%20b", "/api/chat/messages/x%2F..%2F..%2Fauth%2Flogout",
                              "/api/chat/conversations/c%2F1%3Fx/messages"}));
    }
};

// Network and timers need only a core event loop, so no GUI application is started.
QTEST_GUILESS_MAIN(TstChatServiceSending)
#include "tst_chat_service_sending.moc"
