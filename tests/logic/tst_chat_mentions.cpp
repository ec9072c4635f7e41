// Mention names, tokens and the runs the message bubble styles.
#include "logic/chat_mentions.h"

#include <QTest>

using namespace quorvel;

// Names are first reduced to a key, and tokens are that key with "@" in front. The later slots
// check where such a token may begin in a text, how replies count towards a user, and how a text
// is cut into plain and mention runs.
class TstChatMentions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesNormalise_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // The outer spaces and the "@" go, letters become lower case and the inner space becomes
        // an underscore.
        QTest::newRow("spaces and case") << " @Ada Lovelace " << "ada_lovelace";
        // The accented letter is removed, not replaced by a plain "e".
        QTest::newRow("diacritic dropped") << "Zoë" << "zo";
        QTest::newRow("dot kept") << "ada.l" << "ada.l";
        QTest::newRow("only outside") << "ÄÖ!!" << "";
    }
    void namesNormalise()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(normalizeMentionKey(name), key);
        // When no character of the name survives, the token is empty too, never a lone "@".
        QCOMPARE(buildMentionToken(name), key.isEmpty() ? QString() : "@" + key);
    }

    void mentionsNeedATokenStart_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("mentions");
        // The "@" follows a letter here, so it doesn't start a token even though "ada" isn't the
        // whole word after it.
        QTest::newRow("mail address") << "mail ada@x.org" << false;
        // An opening bracket before "@" is allowed, and "Ada" matches the lower-case key.
        QTest::newRow("parentheses") << "hi (@Ada)" << true;
        QTest::newRow("start") << "@ada_lovelace look" << true;
        QTest::newRow("other name") << "@bob" << false;
    }
    void mentionsNeedATokenStart()
    {
        QFETCH(QString, content);
        QFETCH(bool, mentions);
        QCOMPARE(messageHasMention(content, {"ada", "ada_lovelace"}), mentions);
        // Without keys nothing can match, whatever the content.
        QVERIFY(!messageHasMention(content, {}));
    }

    void repliesMatchTheTrimmedAuthor()
    {
        ChatEmbed reply;
        reply.objectType = "reply_message";
        reply.snapshot = QJsonObject{{"author_id", " u1 "}};
        QVERIFY(messageRepliesToUser({reply}, QString("u1")));
        // A blank user id matches no author.
        QVERIFY(!messageRepliesToUser({reply}, QString(" ")));
        // The snapshot still names u1, so the changed type alone makes the next check fail to
        // match.
        reply.objectType = "team_ref";
        QVERIFY(!messageRepliesToUser({reply}, QString("u1")));
    }

    void spansStyleEveryToken()
    {
        const QList<MentionSpan> spans = buildMentionSpans("hi @ada and (@bob.)!");
        // The dot belongs to the token since keys may contain dots, while the bracket ends it.
        // Joined together, the runs give back the input exactly.
        const QList<MentionSpan> expected{{"hi ", false}, {"@ada", true}, {" and (", false}, {"@bob.", true}, {")!", false}};
        QCOMPARE(spans, expected);
        QVERIFY(buildMentionSpans("").isEmpty());
        QCOMPARE(buildMentionSpans("mail ada@x.org"), (QList<MentionSpan>{{"mail ada@x.org", false}}));
    }
};

QTEST_GUILESS_MAIN(TstChatMentions)
#include "tst_chat_mentions.moc"
