// Whether an incoming chat message raises a notification, and what it says.
#include "logic/chat_notifications.h"

#include <QTest>

using namespace quorvel;

// The test table stores its cells through Qt's meta-type system, so both types are declared to it
// at global scope before any column uses them.
Q_DECLARE_METATYPE(std::optional<ChatNotificationText>)
Q_DECLARE_METATYPE(ChatNotificationInput)

namespace {

// A null QString leaves the content unset, while a blank one such as "  " is stored as text. The
// rows below use both forms. The id "c1" has to agree with teamChat() and text().
ChatMessage message(const QString &content, QList<ChatEmbed> embeds = {}, const QString &author = QStringLiteral("u2"))
{
    ChatMessage m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.authorId = author;
    if (!content.isNull())
        m.content = content;
    m.embeds = std::move(embeds);
    return m;
}

// The snapshot stays empty when no title is given, which leads to the "event #7" wording built
// from type and id.
ChatEmbed embed(const QString &type, const std::optional<QString> &title = std::nullopt)
{
    ChatEmbed e;
    e.objectType = type;
    e.objectId = QStringLiteral("7");
    if (title)
        e.snapshot = QJsonObject{{"title", *title}};
    return e;
}

ChatConversation teamChat()
{
    ChatConversation c;
    c.id = QStringLiteral("c1");
    c.kind = QStringLiteral("team_chat");
    return c;
}

// The starting point of the rows: a team chat, a message and a label with stray spaces, so that
// "Bo" in the expected texts shows the trimming. Fields not set here keep their defaults, and the
// rows rely on those.
ChatNotificationInput input(const ChatMessage &m)
{
    ChatNotificationInput in;
    in.message = m;
    in.conversation = teamChat();
    in.userLabels = {{QStringLiteral("u2"), QStringLiteral("  Bo  ")}};
    return in;
}

std::optional<ChatNotificationText> text(const QString &title, const QString &body)
{
    return ChatNotificationText{title, body, QStringLiteral("c1")};
}

} // namespace

// The decision table starts from one plain message that does raise a notification, then copies it
// and changes a field or two. A different result can thus be traced to that change. Changing
// input() therefore shifts the meaning of many rows at once.
class TstChatNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<ChatNotificationInput>("in");
        QTest::addColumn<std::optional<ChatNotificationText>>("expected");
        const std::optional<ChatNotificationText> none;

        ChatNotificationInput plain = input(message("hi all"));
        // The chat's name serves as title and is repeated before the text in the body.
        QTest::newRow("all, plain") << plain << text("Team Chat", "Team Chat: hi all");

        ChatNotificationInput own = plain;
        own.own = true;
        QTest::newRow("own message") << own << none;

        ChatNotificationInput off = plain;
        off.preference = ChatNotificationPreference::none;
        QTest::newRow("preference none") << off << none;

        ChatNotificationInput mentionsPlain = plain;
        mentionsPlain.preference = ChatNotificationPreference::mentions;
        // Under this preference an ordinary message stays silent; the next row adds a ping and
        // gets through.
        QTest::newRow("mentions, plain") << mentionsPlain << none;

        ChatNotificationInput mentionsPing = mentionsPlain;
        mentionsPing.ping = true;
        // A ping puts the sender in the title, while the body keeps the chat's name in front.
        QTest::newRow("mentions, ping") << mentionsPing << text("Bo mentioned you", "Team Chat: hi all");

        ChatNotificationInput onScreen = plain;
        // The same id as the message's conversation, with the app in front, suppresses the
        // notification.
        onScreen.activeConversationId = QStringLiteral("c1");
        QTest::newRow("open conversation in front") << onScreen << none;

        ChatNotificationInput background = onScreen;
        // The conversation is still the active one, but nobody is looking at it, so the message is
        // announced.
        background.foreground = false;
        QTest::newRow("open conversation, in the background") << background << text("Team Chat", "Team Chat: hi all");

        ChatNotificationInput otherOpen = plain;
        otherOpen.activeConversationId = QStringLiteral("c2");
        QTest::newRow("another conversation open") << otherOpen << text("Team Chat", "Team Chat: hi all");

        ChatNotificationInput notHeld = plain;
        // Without the conversation its name isn't available: the title becomes general and the
        // body loses its prefix.
        notHeld.conversation.reset();
        QTest::newRow("conversation not held") << notHeld << text("New message", "hi all");

        // The image takes precedence over the video listed before it.
        ChatNotificationInput photo = input(message(QString(), {embed("video"), embed("image")}));
        QTest::newRow("picture only") << photo << text("Team Chat", "Bo sent a photo");

        ChatNotificationInput video = input(message(QString(), {embed("video")}));
        QTest::newRow("video only") << video << text("Team Chat", "Bo sent a video");

        // Blank text counts as none, so the embed's title is used for the body.
        ChatNotificationInput report = input(message("  ", {embed("match_report", QStringLiteral("Q12 Team 254"))}));
        QTest::newRow("report with a title") << report << text("Team Chat", "Bo shared Q12 Team 254");

        ChatNotificationInput untitled = input(message(QString(), {embed("event")}));
        QTest::newRow("untitled embed") << untitled << text("Team Chat", "Bo shared event #7");

        ChatNotificationInput empty = input(message(QString()));
        QTest::newRow("nothing at all") << empty << text("Team Chat", "New message");

        // With no label the id itself stands in, cut from 12 to its first 8 characters:
        // "abcdefghijkl" becomes "abcdefgh" in both title and body.
        ChatNotificationInput unlabelled = input(message(QString(), {embed("image")}, QStringLiteral("abcdefghijkl")));
        unlabelled.ping = true;
        QTest::newRow("unlabelled 12-character id") << unlabelled << text("abcdefgh mentioned you", "abcdefgh sent a photo");
    }
    void decision()
    {
        QFETCH(ChatNotificationInput, in);
        QFETCH(std::optional<ChatNotificationText>, expected);
        const std::optional<ChatNotificationText> got = chatNotificationFor(in);
        // QCOMPARE leaves the slot when it fails, so past this line both sides are present or both
        // absent, and reading expected below is valid.
        QCOMPARE(got.has_value(), expected.has_value());
        if (got) {
            QCOMPARE(got->title, expected->title);
            QCOMPARE(got->body, expected->body);
            QCOMPARE(got->conversationId, expected->conversationId);
        }
    }

    void labelsAndIds()
    {
        QCOMPARE(resolveChatUserLabel("u9", {}), QString("u9"));
        // A blank label is treated like a missing one. An id of exactly 8 characters stays whole.
        QCOMPARE(resolveChatUserLabel("12345678", {{"12345678", "   "}}), QString("12345678"));
        // The first argument counts by its remainder after division by 100000, here 23456, and the
        // second is added: 24455.
        QCOMPARE(chatNotificationId(1'700'000'123'456, 999), 23456 + 999);
        QCOMPARE(chatNotificationId(99'999, 0), 99999);
        // One more than 99999 wraps to 0, so ids can repeat for times 100000 apart with the same
        // second argument.
        QCOMPARE(chatNotificationId(100'000, 0), 0);
    }
};

QTEST_APPLESS_MAIN(TstChatNotifications)
#include "tst_chat_notifications.moc"
