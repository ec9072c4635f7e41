// The message cache and the conversation order: message order, duplicates, the 200-message cap,
// last messages, and what a full load keeps of the member's unconfirmed messages.
#include "services/chat_service.h"

#include "run_task.h"
#include "stand_in_chat.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMessagesRoute = QStringLiteral("/api/chat/conversations/*");

QStringList idsOf(const QList<ChatMessage> &messages)
{
    QStringList ids;
    for (const ChatMessage &m : messages)
        ids.append(m.id);
    return ids;
}

QStringList idsOf(const QList<ChatConversation> &conversations)
{
    QStringList ids;
    for (const ChatConversation &c : conversations)
        ids.append(c.id);
    return ids;
}

// The next messages request (whatever its bounds) answers with these messages.
void queueMessages(ChatWorld &w, const QJsonArray &messages)
{
    w.backend().queueReply("GET", kMessagesRoute,
                           ScriptedReply::json(200, QJsonDocument(QJsonObject{{"messages", messages}})));
}

QJsonObject withKey(QJsonObject message, const QString &key)
{
    message.insert(QStringLiteral("idempotency_key"), key);
    return message;
}

QJsonObject deleted(QJsonObject message)
{
    message.insert(QStringLiteral("deleted"), true);
    return message;
}

// Sends a message the server refuses, leaving a failed optimistic message; returns its key.
QString failedSend(ChatWorld &w, const QString &conversationId, const QString &content)
{
    w.backend().queueReply("POST", kMessagesRoute, ScriptedReply::json(500, QByteArrayLiteral("{}")));
    runTask(w.service.sendMessage(w.service.sessionNow(), conversationId, {}, content));
    return w.service.getMessages(conversationId).constLast().idempotencyKey.value_or(QString());
}

const ChatMessage *findByKey(const QList<ChatMessage> &messages, const QString &key)
{
    for (const ChatMessage &m : messages)
        if (m.idempotencyKey == key)
            return &m;
    return nullptr;
}

} // namespace

class TstChatServiceCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messagesKeepTimeThenIdOrderAndArriveOnce()
    {
        ScopedTestClock clock;
        ChatWorld w;
        const QString key = failedSend(w, "c1", "on its way");
        queueMessages(w,
                      {StandInChat::message("9", "c1", StandInChat::at(5), "nine"),
                       StandInChat::message("10", "c1", StandInChat::at(5), "ten"),
                       StandInChat::message("a", "c1", StandInChat::at(1), "first")});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        // Equal times order by id as text; the failed message (made "now", in 2026-01) stays.
        QCOMPARE(idsOf(w.service.getMessages("c1")), QStringList({"pending_" + key, "a", "10", "9"}));

        // The same id again, the server's copy of the pending message (by key), and a copy of
        // "9" under another id (same author, time and content) are each stored once.
        queueMessages(w,
                      {StandInChat::message("10", "c1", StandInChat::at(5), "ten, edited"),
                       withKey(StandInChat::message("s1", "c1", StandInChat::at(7), "on its way", "u1"), key),
                       StandInChat::message("9b", "c1", StandInChat::at(5), "nine"),
                       StandInChat::message("11", "c1", StandInChat::at(6), "eleven")});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1", std::nullopt, QString("9")));
        const QList<ChatMessage> messages = w.service.getMessages("c1");
        QCOMPARE(idsOf(messages), QStringList({"a", "10", "9b", "11", "s1"}));
        QCOMPARE(messages.at(1).content, std::optional<QString>("ten, edited"));
        QCOMPARE(messages.constLast().sendState, MessageSendState::sent);
        QCOMPARE(messages.constLast().idempotencyKey, std::optional<QString>(key));
    }

    void cacheHoldsTheNewest200AndOlderPagesFetched()
    {
        ChatWorld w;
        QJsonArray many;
        for (int i = 1; i <= 230; ++i)
            many.append(
                StandInChat::message(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), "c1", StandInChat::at(i)));
        queueMessages(w, many);
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QList<ChatMessage> messages = w.service.getMessages("c1");
        QCOMPARE(messages.size(), 200);
        QCOMPARE(messages.constFirst().id, QString("m031"));
        QCOMPARE(messages.constLast().id, QString("m230"));

        QVERIFY(!w.service.reachedHistoryStart("c1")); // a full page came back

        // Older pages fetched by scrolling up stay, without pushing out newer messages.
        QJsonArray older;
        for (int i = 1; i <= 30; ++i)
            older.append(many.at(i - 1));
        queueMessages(w, older);
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1", QString("m031")));
        messages = w.service.getMessages("c1");
        QCOMPARE(messages.size(), 230);
        QCOMPARE(messages.constFirst().id, QString("m001"));
        QCOMPARE(messages.constLast().id, QString("m230"));
        QVERIFY(w.service.reachedHistoryStart("c1")); // fewer than a page: nothing older

        // A message arriving at the bottom pushes the oldest out; the cache keeps its size.
        queueMessages(w, {StandInChat::message("m231", "c1", StandInChat::at(231))});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1", std::nullopt, QString("m230")));
        messages = w.service.getMessages("c1");
        QCOMPARE(messages.size(), 230);
        QCOMPARE(messages.constFirst().id, QString("m002"));
        QCOMPARE(messages.constLast().id, QString("m231"));
        QVERIFY(!w.service.reachedHistoryStart("c1"));

        // The newest page starts afresh at 200.
        queueMessages(w, many);
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QCOMPARE(w.service.getMessages("c1").size(), 200);
        queueMessages(w, {StandInChat::message("m231", "c1", StandInChat::at(231))});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1", std::nullopt, QString("m230")));
        QCOMPARE(w.service.getMessages("c1").size(), 200);
        QCOMPARE(w.service.getMessages("c1").constFirst().id, QString("m032"));
    }

    void conversationsFollowTheirNewestMessage()
    {
        ChatWorld w;
        QJsonObject c3 = StandInChat::conversation("c3", StandInChat::at(1));
        c3.insert("last_message", StandInChat::message("old", "c3", StandInChat::at(30), "from the list"));
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(1)),
                                 StandInChat::conversation("c2", StandInChat::at(2)),
                                 StandInChat::conversation("b2", StandInChat::at(2)), c3});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        // Newest activity first; equal times by id; a listed last message counts for c3.
        QCOMPARE(idsOf(w.service.conversations()), QStringList({"c3", "b2", "c2", "c1"}));

        // The newest message becomes the last message, deleted or not, as in the server's list.
        queueMessages(w,
                      {StandInChat::message("x", "c1", StandInChat::at(40), "shown"),
                       deleted(StandInChat::message("y", "c1", StandInChat::at(41)))});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QCOMPARE(idsOf(w.service.conversations()), QStringList({"c1", "c3", "b2", "c2"}));
        QCOMPARE(w.service.conversations().constFirst().lastMessage->id, QString("y"));
        QVERIFY(w.service.conversations().constFirst().lastMessage->deleted);

        // A message the server does not have (here a failed send, the newest) is not the last message.
        ScopedTestClock clock;
        clock->set(*DateTime::parse(StandInChat::at(50)));
        failedSend(w, "c1", "never arrived");
        queueMessages(w, {StandInChat::message("x", "c1", StandInChat::at(40), "shown")});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QCOMPARE(w.service.getMessages("c1").size(), 2);
        QCOMPARE(w.service.conversations().constFirst().lastMessage->id, QString("x"));

        // Nothing of the server's cached: no last message, back to the creation time.
        queueMessages(w, {});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QCOMPARE(idsOf(w.service.conversations()), QStringList({"c3", "b2", "c2", "c1"}));
        QVERIFY(!w.service.conversations().constLast().lastMessage);
        // c3 has no cache: it keeps the last message of the list.
        QCOMPARE(w.service.conversations().constFirst().lastMessage->id, QString("old"));
    }

    void fullLoadKeepsOnlyUnconfirmedMessagesTheServerLacks()
    {
        ScopedTestClock clock;
        ChatWorld w;
        const QString known = failedSend(w, "c1", "the server has this one");
        clock->advanceMs(1000);
        const QString unknown = failedSend(w, "c1", "the server never saw this");
        queueMessages(w, {StandInChat::message("gone", "c1", StandInChat::at(1))});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QCOMPARE(w.service.getMessages("c1").size(), 3);

        queueMessages(
            w,
            {withKey(StandInChat::message("s1", "c1", StandInChat::at(2), "the server has this one", "u1"), known),
             StandInChat::message("s2", "c1", StandInChat::at(3))});
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        const QList<ChatMessage> messages = w.service.getMessages("c1");
        // "gone" is not in the reply and leaves; the known key's pending copy gives way to s1.
        QCOMPARE(idsOf(messages), QStringList({"pending_" + unknown, "s1", "s2"}));
        QCOMPARE(findByKey(messages, unknown)->sendState, MessageSendState::failed);
    }
};

QTEST_GUILESS_MAIN(TstChatServiceCache)
#include "tst_chat_service_cache.moc"
