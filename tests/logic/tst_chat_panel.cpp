// The message panel's and compose bar's rules: counter and send, mention insertion, author
// groups, day separators, typing line, and which actions a row offers.
#include "logic/chat_panel.h"

#include <QTest>

using namespace quorvel;

namespace {

ChatMessage msg(const QString &id, const QString &author, const DateTime &at, const QString &text = QStringLiteral("hi"))
{
    ChatMessage m;
    m.id = id;
    m.authorId = author;
    m.createdAt = at;
    m.content = text;
    return m;
}

// Local time in one fixed month. The fields must form a real date, as the result is dereferenced
// directly.
DateTime local(int d, int h, int mi, int s = 0) { return *DateTime::fromFields(2026, 3, d, h, mi, s, 0, false); }

// The display name comes before the user name here, and both are QStrings, so a swapped call would
// compile unnoticed.
RosterMember member(const QString &id, const QString &display, const QString &user)
{
    RosterMember m;
    m.id = id;
    m.displayName = display;
    m.username = user;
    return m;
}

} // namespace

// The functions take plain values and return plain results, so the rules are checked without a
// window. Message lists go in oldest first, while the rows built from them come out newest first;
// keep that in mind when reading the indexes.
class TestChatPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void counterAndSend()
    {
        // The counter is absent up to 3800 characters. One more makes it appear with 4000 - 3801 =
        // 199.
        QVERIFY(!composeCharactersLeft(3800));
        QCOMPARE(composeCharactersLeft(3801), 199);
        // At the limit the counter shows 0, which is a value and not the absent state.
        QCOMPARE(composeCharactersLeft(4000), 0);
        QVERIFY(!composeCanSend(QString(), 0, false));
        QVERIFY(!composeCanSend(QStringLiteral("   \n "), 0, false));
        // Empty text can be sent when the count in the second argument is above zero.
        QVERIFY(composeCanSend(QString(), 1, false));
        QVERIFY(composeCanSend(QStringLiteral("x"), 0, false));
        QVERIFY(!composeCanSend(QStringLiteral("x"), 1, true)); // one send at a time
    }

    void mentionInsertion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::newRow("empty field") << "" << -1 << -1 << "@ada" << 4;
        // A space is added because a letter stands before the caret. The new caret is 2 + 1 + 4 =
        // 7, right after the token.
        QTest::newRow("after hi") << "hi" << 2 << 2 << "hi @ada" << 7;
        QTest::newRow("no selection counts as the end") << "hi" << -1 << -1 << "hi @ada" << 7;
        // The space already in the text serves as separator, so none is added and the caret stops
        // before it.
        QTest::newRow("before an inner space") << "hi there" << 2 << 2 << "hi @ada there" << 7;
        // Spaces are needed on both sides, and the caret moves past the added one: 2 + 1 + 4 + 1 =
        // 8.
        QTest::newRow("between two letters") << "hithere" << 2 << 2 << "hi @ada there" << 8;
        QTest::newRow("after a space") << "hi " << 3 << 3 << "hi @ada" << 7;
        // The end is exclusive, so 3 to 6 covers "bob". The "!" is no space, so one goes in before
        // it, giving a caret of 3 + 4 + 1 = 8.
        QTest::newRow("a selected word") << "hi bob!" << 3 << 6 << "hi @ada !" << 8;
    }
    void mentionInsertion()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        const MentionInsertion r = insertMention(text, start, end, QStringLiteral("@ada"));
        QCOMPARE(r.text, expected);
        QCOMPARE(r.caret, caret);
        // With an empty token even a selected word must stay, as in the "hi bob!" row.
        QCOMPARE(insertMention(text, start, end, QString()).text, text); // no token, no change
    }

    void authorGrouping_data()
    {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("sameAuthor");
        QTest::addColumn<bool>("olderDeleted");
        QTest::addColumn<bool>("authorLine");
        QTest::newRow("2:59 later groups") << 179 << true << false << false;
        // Exactly three minutes no longer groups; 179 seconds still does.
        QTest::newRow("3:00 later opens a group") << 180 << true << false << true;
        // The following message carries an earlier time by 30 seconds, and that alone doesn't
        // break the group.
        QTest::newRow("earlier groups too") << -30 << true << false << false;
        QTest::newRow("another author") << 5 << false << false << true;
        // Without its own header the message would read as that of the author shown above.
        QTest::newRow("after the same author's deleted message") << 5 << true << true << true;
    }
    void authorGrouping()
    {
        QFETCH(int, secondsLater);
        QFETCH(bool, sameAuthor);
        QFETCH(bool, olderDeleted);
        QFETCH(bool, authorLine);
        ChatMessage older = msg("a", "u1", local(5, 10, 0));
        older.deleted = olderDeleted;
        const ChatMessage newer =
            msg("b", sameAuthor ? "u1" : "u2", older.createdAt.addMicros(qint64(secondsLater) * 1'000'000));
        QCOMPARE(showsAuthorLine(&older, newer), authorLine);
        // With no older message there is nothing to group with, so the author is shown.
        QVERIFY(showsAuthorLine(nullptr, newer));
    }

    void rowsSeparatorsAndActions()
    {
        // Seconds apart across local midnight: a separator; the oldest always has one.
        QList<ChatMessage> list{msg("m1", "u2", local(5, 23, 59, 58)), msg("m2", "u2", local(6, 0, 0, 3)),
                                msg("m3", "me", local(6, 0, 1)), msg("pending_k", "me", local(6, 0, 2))};
        // The last entry becomes the failed one; its edit and delete actions are checked below.
        list[3].sendState = MessageSendState::failed;
        const QList<MessageRowModel> rows =
            buildMessageRows(list, QStringLiteral("me"), {true, true, false},
                             [](const ChatMessage &m) { return m.authorId == QStringLiteral("u2"); });
        QCOMPARE(rows.size(), 4);
        // Row i holds list entry 3 - i: row 0 is "pending_k", row 1 "m3", row 2 "m2" and row 3
        // "m1".
        QCOMPARE(rows.at(0).message.id, QStringLiteral("pending_k")); // newest first
        QCOMPARE(rows.at(3).daySeparator, true);
        // "m2" was sent at 00:00:03, 5 seconds after "m1" but on the next date.
        QCOMPARE(rows.at(2).daySeparator, true);
        QCOMPARE(rows.at(1).daySeparator, false);
        // The day separator above this row doesn't bring the author line back by itself.
        QCOMPARE(rows.at(2).showAuthor, false); // same author 5 seconds later
        QVERIFY(rows.at(3).ping && !rows.at(1).ping);
        // Own settled message: edit and delete; own pending or failed: neither; others: neither.
        QVERIFY(rows.at(1).canEdit && rows.at(1).canDelete && rows.at(1).own);
        QVERIFY(!rows.at(0).canEdit && !rows.at(0).canDelete);
        QVERIFY(!rows.at(3).canEdit && !rows.at(3).canDelete);
        // Deleting others' messages covers the member's own ones as well.
        const QList<MessageRowModel> moderator = buildMessageRows(list, QStringLiteral("me"), {false, false, true}, {});
        // Rows 1 and 3 are the member's own message and another's. The third flag allows deleting
        // both but gives no right to edit.
        QVERIFY(moderator.at(1).canDelete && !moderator.at(1).canEdit && moderator.at(3).canDelete);
    }

    void confirmedEnds()
    {
        QList<ChatMessage> list{msg("pending_a", "me", local(5, 1, 0)), msg("m1", "u2", local(5, 1, 1)),
                                msg("m2", "u2", local(5, 1, 2)), msg("pending_b", "me", local(5, 1, 3))};
        // The newest entry of all is pending, so the search steps over it to "m2"; at the other
        // end "pending_a" is skipped in the same way.
        QCOMPARE(newestConfirmedId(list), QStringLiteral("m2"));
        QCOMPARE(oldestConfirmedId(list), QStringLiteral("m1"));
        // A list of pending entries alone has no confirmed id.
        QVERIFY(!newestConfirmedId({list.at(0), list.at(3)}));
        QVERIFY(!oldestConfirmedId({}));
    }

    void typingAndMentions()
    {
        QCOMPARE(typingLine({}), QString());
        QCOMPARE(typingLine({"Ada"}), QStringLiteral("Ada is typing..."));
        // From several names on the verb becomes plural, and all three names are listed.
        QCOMPARE(typingLine({"a", "b", "c"}), QStringLiteral("a, b, c are typing..."));
        const QList<RosterMember> roster{member("1", "Ada Lovelace", "ada"), member("2", "", "bo_b"),
                                         member("3", "Cy", "")};
        // A query of spaces filters nothing out.
        QCOMPARE(filterMentionRoster(roster, QStringLiteral("  ")).size(), 3);
        // The query is trimmed and compared without regard to case, and it may match inside the
        // name: "LOVE" finds "Lovelace".
        QCOMPARE(filterMentionRoster(roster, QStringLiteral(" LOVE ")).size(), 1);
        // This member has no display name, so the match comes from the user name.
        QCOMPARE(filterMentionRoster(roster, QStringLiteral("bo")).first().id, QStringLiteral("2"));
        QCOMPARE(mentionLabel(roster.at(1)), QStringLiteral("bo_b"));
        // The token is made from the user name when there is one; the display name would have
        // given "@ada_lovelace".
        QCOMPARE(mentionTokenFor(roster.at(0)), QStringLiteral("@ada"));
        // With no user name the display name is used, in lower case.
        QCOMPARE(mentionTokenFor(roster.at(2)), QStringLiteral("@cy"));
    }
};

QTEST_GUILESS_MAIN(TestChatPanel)
#include "tst_chat_panel.moc"
