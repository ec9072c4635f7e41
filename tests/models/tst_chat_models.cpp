/*
 * Checks how chat conversations, messages and embeds are read from JSON and written back. Most
 * rows hold a small JSON text that goes through obj() into a fromJson(), after which fields or
 * derived views such as titles and sizes are compared. The time zone is fixed before the tests
 * run, because stamps without an offset are read as local time, and the test that expects the
 * current time installs a test clock first. The rows also draw a line between texts, which are
 * read leniently, and embeds or numbers of a wrong kind, which throw JsonReadError.
 */
#include "base/json_read.h"
#include "models/chat_models.h"
#include "test_clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include "json_fixtures.h"

#include <QTest>
#include <ctime>

using namespace quorvel;
using test::at;
using test::obj;
using test::sameTime;

namespace {

// Initialised before main(), so the zone is in place before a test converts its first time. The
// expected values for local stamps depend on it; the outcome is stored because a test can report
// it only later, in initTestCase().
const bool zoneSet = test::useCentralEuropeanTime();

// Leaves id and displayOrder at their defaults, as for an embed that did not come from the server.
ChatEmbed embed(const QString &type, const QString &id, const std::optional<QJsonObject> &snapshot)
{
    ChatEmbed e;
    e.objectType = type;
    e.objectId = id;
    e.snapshot = snapshot;
    return e;
}

using Reader = void (*)(const QJsonObject &);
// Gives the fromJson() of different types one common signature, so that a table column can hold
// it. The lambda captures nothing, which is what lets it convert to a function pointer; the value
// read is dropped, because just the exception matters.
template<typename T>
Reader reader()
{
    return [](const QJsonObject &j) { (void)T::fromJson(j); };
}

} // namespace

Q_DECLARE_METATYPE(Reader)

class TstChatModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails. The second check proves
    // that the zone works: 10:00 local on 1 March is 09:00 UTC, as Central European winter time is
    // one hour ahead.
    void initTestCase()
    {
        QVERIFY(zoneSet);
        QCOMPARE(at("2026-03-01T10:00:00").toUtc().toIsoString(), QStringLiteral("2026-03-01T09:00:00.000Z"));
    }

    void serverStampsReadAsUtc_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("utc");
        QTest::newRow("Z") << "2026-03-01T10:00:00Z"
                           << "2026-03-01T10:00:00.000Z";
        QTest::newRow("offset") << "2026-03-01T12:00:00+02:00"
                                << "2026-03-01T10:00:00.000Z";
        // A Z after an offset is ignored and the offset counts. In the next row 04:30 at -05:30 is
        // 10:00 UTC; going by the Z would give 04:30.
        QTest::newRow("offset and stray Z") << "2026-03-01T10:00:00+00:00Z"
                                            << "2026-03-01T10:00:00.000Z";
        QTest::newRow("negative offset and stray Z") << "2026-03-01T04:30:00-05:30Z"
                                                     << "2026-03-01T10:00:00.000Z";
        QTest::newRow("local") << "2026-03-01T10:00:00"
                               << "2026-03-01T09:00:00.000Z";
        QTest::newRow("spaces around") << "  2026-03-01T10:00:00Z "
                                       << "2026-03-01T10:00:00.000Z";
        // A space in place of the T and an offset of hours alone are accepted, and the
        // microseconds survive. The written text has six decimals here but three in the rows
        // without microseconds.
        QTest::newRow("space and micros") << "2026-03-01 10:00:00.123456+00"
                                          << "2026-03-01T10:00:00.123456Z";
    }
    void serverStampsReadAsUtc()
    {
        QFETCH(QString, stamp);
        QFETCH(QString, utc);
        for (const char *key : {"created_at", "createdAt", "timestamp"}) {
            const ChatMessage m = ChatMessage::fromJson(QJsonObject{{key, stamp}});
            QVERIFY(m.createdAt.isUtc());
            QCOMPARE(m.createdAt.toIsoString(), utc);
        }
        const ChatMessage edited = ChatMessage::fromJson(QJsonObject{{"edited_at", stamp}});
        QCOMPARE(edited.editedAt->toIsoString(), utc);
        const ChatConversation c = ChatConversation::fromJson(QJsonObject{{"createdAt", stamp}});
        QCOMPARE(c.createdAt.toIsoString(), utc);
    }

    void unreadableStampsGiveNow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("missing") << QByteArray("{}");
        QTest::newRow("null") << QByteArray("{'created_at':null,'edited_at':'soon'}");
        QTest::newRow("empty") << QByteArray("{'created_at':'','edited_at':''}");
        QTest::newRow("word") << QByteArray("{'created_at':'yesterday','edited_at':'x'}");
        QTest::newRow("number") << QByteArray("{'created_at':1772359200,'edited_at':5}");
    }
    void unreadableStampsGiveNow()
    {
        QFETCH(QByteArray, json);
        // Installed before the reads, since an unreadable stamp becomes the clock's now and is
        // compared for equality below.
        test::ScopedTestClock clock;
        const ChatMessage m = ChatMessage::fromJson(obj(json));
        QCOMPARE(m.createdAt, clock->now());
        QVERIFY(m.createdAt.isUtc());
        // The first row has no edited_at, so the field may be empty; where an unreadable value
        // fills it, it must hold now, in UTC.
        if (m.editedAt) {
            QCOMPARE(*m.editedAt, clock->now());
            QVERIFY(m.editedAt->isUtc());
        }
        const ChatConversation c = ChatConversation::fromJson(obj(json));
        QCOMPARE(c.createdAt, clock->now());
        QVERIFY(c.createdAt.isUtc());
    }

    void stampKeysInOrder()
    {
        // A null stamp is passed over and the next key is tried: created_at, then createdAt, then
        // timestamp. A null edited_at leaves the field absent instead of giving now.
        const ChatMessage m = ChatMessage::fromJson(obj("{'created_at':null,'createdAt':'2026-03-01T10:00:00Z','"
                                                        "timestamp':'2026-03-02T10:00:00Z','edited_at':null}"));
        QCOMPARE(m.createdAt, at("2026-03-01T10:00:00Z"));
        QVERIFY(!m.editedAt);
        const ChatConversation c =
            ChatConversation::fromJson(obj("{'created_at':'2026-03-01T10:00:00Z','createdAt':'2026-03-02T10:00:00Z'}"));
        QCOMPARE(c.createdAt, at("2026-03-01T10:00:00Z"));
    }

    void wrongKindsFail_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        const Reader message = reader<ChatMessage>();
        QTest::newRow("embeds number") << message << QByteArray("{'embeds':5}") << true;
        QTest::newRow("embeds object") << message << QByteArray("{'embeds':{}}") << true;
        // One bad element fails the whole message, even after a good one. The next row shows that
        // an error inside an embed rises to the message as well.
        QTest::newRow("embed not object") << message << QByteArray("{'embeds':[{},'x']}") << true;
        QTest::newRow("embed bad order") << message << QByteArray("{'embeds':[{'display_order':'1'}]}") << true;
        // Texts and flags of a wrong kind do not throw, and null is accepted for embeds.
        QTest::newRow("odd message values")
            << message << QByteArray("{'id':5,'content':[1],'deleted':'true','embeds':null}") << false;

        const Reader embedReader = reader<ChatEmbed>();
        QTest::newRow("embed id text") << embedReader << QByteArray("{'id':'5'}") << true;
        QTest::newRow("embed order bool") << embedReader << QByteArray("{'display_order':true}") << true;
        QTest::newRow("embed odd snapshot")
            << embedReader << QByteArray("{'snapshot':[1],'object_id':7,'id':null}") << false;

        const Reader conversation = reader<ChatConversation>();
        QTest::newRow("unread text") << conversation << QByteArray("{'unread_count':'3'}") << true;
        QTest::newRow("ping bool") << conversation << QByteArray("{'ping_count':true}") << true;
        // A last_message that is an object must be readable, so its error rises through the
        // conversation; one that is not an object is ignored, as the next row shows.
        QTest::newRow("bad last message") << conversation << QByteArray("{'last_message':{'embeds':1}}") << true;
        QTest::newRow("last message text") << conversation << QByteArray("{'last_message':'hi','title':5}") << false;
    }
    void wrongKindsFail()
    {
        QFETCH(Reader, read);
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        bool threw = false;
        // Just JsonReadError counts as a failed read. Another kind of exception escapes the test
        // function, so it cannot pass for an expected failure.
        try {
            read(obj(json));
        } catch (const JsonReadError &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
    }

    void conversationReads()
    {
        const ChatConversation c = ChatConversation::fromJson(
            obj("{'id':12,'workspace_id':'w1','title':null,'display_title':'Ann','object_type':'match_report',"
                "'object_id':'r1','unread_count':3.9,'ping_count':1,"
                "'last_message':{'id':'m1','content':'hi','created_at':'2026-03-01T10:00:00Z'}}"));
        QCOMPARE(c.id, QStringLiteral("12"));
        QCOMPARE(c.workspaceId, QStringLiteral("w1"));
        // The JSON names no kind, and team_chat is the default.
        QCOMPARE(c.kind, QStringLiteral("team_chat"));
        QVERIFY(!c.title);
        QCOMPARE(c.serverDisplayTitle, QStringLiteral("Ann"));
        QCOMPARE(c.objectType, QStringLiteral("match_report"));
        QCOMPARE(c.objectId, QStringLiteral("r1"));
        // The fraction is cut, not rounded: 3.9 gives 3.
        QCOMPARE(c.unreadCount, 3);
        QCOMPARE(c.pingCount, 1);
        QVERIFY(c.lastMessage);
        QCOMPARE(c.lastMessage->content, QStringLiteral("hi"));
        QVERIFY(!ChatConversation::fromJson(obj("{'last_message':[]}")).lastMessage);
    }

    // The server's display title comes first, then the conversation's own title, each if not
    // empty, then a text chosen by kind. The group chat row has an object type and still reads
    // Group Chat, so the type serves kinds without a text of their own; without a type,
    // Conversation is left.
    void conversationTitle_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::newRow("server title") << QByteArray("{'display_title':'Ann','title':'Scouts'}") << "Ann";
        QTest::newRow("empty server title") << QByteArray("{'display_title':'','title':'Scouts'}") << "Scouts";
        QTest::newRow("team chat") << QByteArray("{'title':''}") << "Team Chat";
        QTest::newRow("direct message") << QByteArray("{'kind':'direct_message','display_title':''}")
                                        << "Direct Message";
        QTest::newRow("group chat") << QByteArray("{'kind':'group_chat','object_type':'report'}") << "Group Chat";
        QTest::newRow("thread") << QByteArray("{'kind':'thread','object_type':'report'}") << "report thread";
        QTest::newRow("unknown") << QByteArray("{'kind':'thread'}") << "Conversation";
    }
    void conversationTitle()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QCOMPARE(ChatConversation::fromJson(obj(json)).displayTitle(), title);
    }

    void conversationWritesUtcWithoutCounts()
    {
        ChatConversation c;
        c.id = "c1";
        c.workspaceId = "w1";
        c.kind = "group_chat";
        c.title = "Pit crew";
        // Local time: 11:00 in March is written as 10:00 UTC, with the milliseconds kept.
        c.createdAt = at("2026-03-01T11:00:00.250");
        c.unreadCount = 4;
        c.pingCount = 2;
        c.lastMessage = ChatMessage::fromJson(obj("{'id':'m1'}"));
        const QJsonObject json = c.toJson();
        QCOMPARE(json.value("created_at").toString(), QStringLiteral("2026-03-01T10:00:00.250Z"));
        QCOMPARE(json.value("title").toString(), QStringLiteral("Pit crew"));
        // The counts and the last message were set above and must still be left out; the other
        // three keys are missing because their fields were not filled.
        for (const char *key :
             {"unread_count", "ping_count", "last_message", "display_title", "object_type", "object_id"})
            QVERIFY2(!json.contains(QLatin1String(key)), key);
    }

    void messageReads()
    {
        const ChatMessage m = ChatMessage::fromJson(
            obj("{'id':'m1','conversation_id':7,'author_id':'u1','content':5,'deleted':'true','idempotency_key':'k1',"
                "'embeds':[{'object_type':'event','object_id':'e1','display_order':1},"
                "{'object_type':'image','object_id':'p1','display_order':0}]}"));
        QCOMPARE(m.conversationId, QStringLiteral("7"));
        QCOMPARE(m.content, QStringLiteral("5"));
        // The text true does not set the flag, and it does not throw either; a JSON true does, as
        // checked below.
        QVERIFY(!m.deleted);
        QCOMPARE(m.idempotencyKey, QStringLiteral("k1"));
        QCOMPARE(m.sendState, MessageSendState::sent);
        QVERIFY(!m.sendError);
        QCOMPARE(m.embeds.size(), 2);
        QCOMPARE(m.embeds[0].objectType, QStringLiteral("event")); // server order kept
        QCOMPARE(m.embeds[1].displayOrder, 0);
        QVERIFY(ChatMessage::fromJson(obj("{'deleted':true}")).deleted);
        QVERIFY(ChatMessage::fromJson({}).embeds.isEmpty());
        QVERIFY(!ChatMessage::fromJson({}).content);
    }

    void messageCopyWith()
    {
        ChatMessage m =
            ChatMessage::fromJson(obj("{'id':'pending_k1','content':'hi','embeds':[{'object_type':'event'}]}"));
        m.sendState = MessageSendState::sending;
        m.idempotencyKey = "k1";
        // The send state alone does not decide isPending(): the confirmed copy further down is
        // still sending, but with the id m9 it is no longer pending.
        QVERIFY(m.isPending());

        // The changes are given by designated initialisers, which C++ wants in declaration order,
        // so sendError has to stand before sendState.
        const ChatMessage failed =
            m.copyWith({.sendError = QStringLiteral("timeout"), .sendState = MessageSendState::failed});
        ChatMessage expected = m;
        expected.sendState = MessageSendState::failed;
        expected.sendError = "timeout";
        QCOMPARE(failed, expected);

        // A field left absent keeps its value: the error cannot be cleared this way.
        const ChatMessage resent = failed.copyWith({.sendState = MessageSendState::sending});
        QCOMPARE(resent.sendError, QStringLiteral("timeout"));
        QCOMPARE(resent.content, QStringLiteral("hi"));
        QCOMPARE(resent.embeds, m.embeds);
        QCOMPARE(resent.id, m.id);

        const ChatMessage confirmed =
            m.copyWith({.deleted = true, .id = QStringLiteral("m9"), .idempotencyKey = QStringLiteral("k2")});
        QCOMPARE(confirmed.id, QStringLiteral("m9"));
        QVERIFY(!confirmed.isPending());
        QVERIFY(confirmed.deleted);
        QCOMPARE(confirmed.idempotencyKey, QStringLiteral("k2"));
        QCOMPARE(confirmed.sendState, MessageSendState::sending);
    }

    void embedViews_data()
    {
        QTest::addColumn<QByteArray>("snapshot"); // empty: no snapshot
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("bytes"); // -1: absent
        QTest::addColumn<QString>("url");  // null: absent
        QTest::addColumn<QString>("thumbnail");
        // The LL suffix is needed, because a value streamed into a row must have the column's
        // exact type, qint64. Without a title in the snapshot the view falls back to type and id,
        // here image #p1.
        QTest::newRow("no snapshot") << QByteArray() << "image #p1" << -1LL << QString() << QString();
        QTest::newRow("full") << QByteArray(
            "{'title':'Pit','size_bytes':2048,'url':' https://c/p.png ','thumbnail_url':'https://c/t.png'}")
                              << "Pit" << 2048LL << "https://c/p.png"
                              << "https://c/t.png";
        // A size may be text or a number, with decimals cut (2048.9 gives 2048); a word or a bool
        // gives no size, not 0.
        QTest::newRow("size as text") << QByteArray("{'size_bytes':'2048'}") << "image #p1" << 2048LL << QString()
                                      << QString();
        QTest::newRow("size as word") << QByteArray("{'size_bytes':'big'}") << "image #p1" << -1LL << QString()
                                      << QString();
        QTest::newRow("size as real") << QByteArray("{'size_bytes':2048.9}") << "image #p1" << 2048LL << QString()
                                      << QString();
        QTest::newRow("size as bool") << QByteArray("{'size_bytes':true}") << "image #p1" << -1LL << QString()
                                      << QString();
        QTest::newRow("blank url") << QByteArray("{'url':'   ','thumbnail_url':''}") << "image #p1" << -1LL << QString()
                                   << QString();
        QTest::newRow("number title") << QByteArray("{'title':42,'url':7}") << "42" << -1LL << "7" << QString();
        QTest::newRow("null title") << QByteArray("{'title':null}") << "image #p1" << -1LL << QString() << QString();
    }
    void embedViews()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(QString, title);
        QFETCH(qint64, bytes);
        QFETCH(QString, url);
        QFETCH(QString, thumbnail);
        // An empty column means no snapshot at all, which is not the same as an empty object, so
        // it must not go through obj().
        const ChatEmbed e = embed("image", "p1", snapshot.isEmpty() ? std::nullopt : std::optional(obj(snapshot)));
        QCOMPARE(e.displayTitle(), title);
        QCOMPARE(e.bytes(), bytes < 0 ? std::nullopt : std::optional(bytes));
        QCOMPARE(e.mediaUrl(), url.isNull() ? std::nullopt : std::optional(url));
        QCOMPARE(e.thumbnailUrl(), thumbnail.isNull() ? std::nullopt : std::optional(thumbnail));
    }

    void embedMediaKind()
    {
        QCOMPARE(embed("image", "1", {}).mediaKind(), ChatMediaKind::image);
        QCOMPARE(embed("video", "1", {}).mediaKind(), ChatMediaKind::video);
        // Types are matched in their exact case, so Image is unknown.
        QCOMPARE(embed("Image", "1", {}).mediaKind(), ChatMediaKind::unknown);
        QCOMPARE(embed("match_report", "1", {}).mediaKind(), ChatMediaKind::unknown);
    }

    void embedReadsAndWrites()
    {
        const ChatEmbed e =
            ChatEmbed::fromJson(obj("{'object_type':'match_report','object_id':'r1','id':17.8,'display_order':2.5,"
                                    "'snapshot':{'teamNumber':'254','matchNumber':'12','score':'87'}}"));
        // Real numbers are cut as the counts are: 17.8 gives 17 and 2.5 gives 2.
        QCOMPARE(e.id, 17);
        QCOMPARE(e.displayOrder, 2);
        QCOMPARE(e.snapshot->value("score").toString(), QStringLiteral("87"));
        QCOMPARE(ChatEmbed::fromJson(e.toJson()), e);

        // This embed has no server id: id and snapshot are left out of the JSON instead of being
        // written as null, while display_order is written even at 0.
        const ChatEmbed unsent = embed("team_ref", "254", std::nullopt);
        const QJsonObject json = unsent.toJson();
        QVERIFY(!json.contains("id"));
        QVERIFY(!json.contains("snapshot"));
        QCOMPARE(json.value("display_order"), QJsonValue(0));
        QCOMPARE(ChatEmbed::fromJson(json), unsent);
        QVERIFY(!ChatEmbed::fromJson(obj("{'snapshot':'x'}")).snapshot);
    }

    void notificationPreference_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<ChatNotificationPreference>("expected");
        QTest::newRow("all") << std::optional<QString>("all") << ChatNotificationPreference::all;
        QTest::newRow("mentions spaced") << std::optional<QString>("  Mentions ")
                                         << ChatNotificationPreference::mentions;
        QTest::newRow("none upper") << std::optional<QString>("NONE") << ChatNotificationPreference::none;
        // An unknown word and an absent setting both fall back to all, not to none.
        QTest::newRow("other word") << std::optional<QString>("some") << ChatNotificationPreference::all;
        QTest::newRow("absent") << std::optional<QString>() << ChatNotificationPreference::all;
    }
    void notificationPreference()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(ChatNotificationPreference, expected);
        QCOMPARE(chatNotificationPreferenceFromString(text), expected);
        // The written name must read back as the same value, so a new preference needs both
        // directions.
        QCOMPARE(chatNotificationPreferenceFromString(chatNotificationPreferenceName(expected)), expected);
    }

    void conversationRoundTrips_data()
    {
        QTest::addColumn<QString>("time");
        QTest::newRow("utc") << "2026-03-01T10:00:00.000Z";
        QTest::newRow("utc micros") << "2026-03-01T10:00:00.000001Z";
        // A summer date, when the zone is two hours ahead: 10:00 local is written as 08:00 UTC and
        // must still compare equal, to the microsecond.
        QTest::newRow("local micros") << "2026-07-01T10:00:00.250123";
    }
    void conversationRoundTrips()
    {
        QFETCH(QString, time);
        ChatConversation c;
        c.id = "c1";
        c.workspaceId = "w1";
        c.kind = "direct_message";
        c.createdAt = at(time);
        // The same conversation goes round twice, first with the optional fields absent, then with
        // them set. The order counts, because nothing clears them again.
        for (bool withOptionals : {false, true}) {
            if (withOptionals) {
                c.title = "";
                c.serverDisplayTitle = "Ann";
                c.objectType = "event";
                c.objectId = "2026txhou";
            }
            const ChatConversation back = ChatConversation::fromJson(c.toJson());
            QCOMPARE(back, c);
            QVERIFY(back.createdAt.isUtc());
        }
    }
};

// Runs the tests with a QCoreApplication and no GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstChatModels)
#include "tst_chat_models.moc"
