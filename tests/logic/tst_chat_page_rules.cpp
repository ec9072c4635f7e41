// The chat page's rules: one or two panes, the default conversation, keeping the open
// conversation in step with the list, who is offered for a new chat, and the mention keys and
// labels handed to the chat.
#include "logic/chat_page.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::chatpage;

// These types appear as columns in the tables below, so Qt's meta-type system has to know them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(quorvel::RosterMember)

namespace {

// Gives a time the stated minutes after a fixed start; the tests depend on the differences alone.
// The cast must come before the multiplication: 50 minutes are 3,000,000,000 microseconds, more
// than a 32-bit int can hold.
DateTime at(int minutes) { return DateTime::fromMicros(1767225600000000LL + qint64(minutes) * 60'000'000, true); }

// Both times are minutes for at(). Without lastMessageAt the conversation has no last message,
// leaving its creation time as its sole sign of activity.
ChatConversation conversation(const QString &id, int createdAt, std::optional<int> lastMessageAt = std::nullopt)
{
    ChatConversation c;
    c.id = id;
    c.createdAt = at(createdAt);
    if (lastMessageAt) {
        ChatMessage m;
        m.id = id + QStringLiteral("-m");
        m.conversationId = id;
        m.createdAt = at(*lastMessageAt);
        c.lastMessage = m;
    }
    return c;
}

RosterMember member(const QString &id, const QString &username, const QString &displayName)
{
    RosterMember m;
    m.id = id;
    m.username = username;
    m.displayName = displayName;
    return m;
}

using Kind = SelectionChange::Kind;
using OptId = std::optional<QString>;

} // namespace

// The rules are called as plain functions with small hand-made lists and rosters, so no page has
// to exist. The selection table is the densest part: each row gives the state of the page and the
// single change that should follow from it.
class TstChatPageRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoPanesFrom600()
    {
        // The limit itself belongs to the two-pane side.
        QVERIFY(usesTwoPanes(600));
        QVERIFY(!usesTwoPanes(599));
        QVERIFY(usesTwoPanes(1400));
    }

    void defaultIsTheLatestActivity()
    {
        // With nothing to choose from the result is empty, not an empty id.
        QCOMPARE(pickDefaultConversation({}), std::nullopt);
        // "b" was made last, but "a" has a message later still; "c" has an older message.
        const QList<ChatConversation> list{conversation("c", 0, 5), conversation("a", 1, 30), conversation("b", 20)};
        // The activity times are 5 for "c", 30 for "a" and 20 for "b", so "a" wins although "b"
        // was created after it.
        QCOMPARE(pickDefaultConversation(list), OptId(QStringLiteral("a")));
        // A conversation without messages competes by its creation time: 20 for "b" beats the
        // message at 5 in "c".
        QCOMPARE(pickDefaultConversation({conversation("c", 0, 5), conversation("b", 20)}), OptId(QStringLiteral("b")));
    }

    void selection_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<OptId>("selected");
        QTest::addColumn<bool>("showingList");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<OptId>("remembered");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("opened");
        const OptId none;
        const OptId a(QStringLiteral("a"));
        // This id is never put in the list, so it stands for a conversation that has disappeared.
        const OptId gone(QStringLiteral("gone"));
        // The list holds "a" (older) and "b" (latest).
        QTest::newRow("listed choice stays") << false << a << false << false << none << int(Kind::keep) << "";
        // The remembered choice comes before recency: "b" has the later message, yet "a" is
        // opened.
        QTest::newRow("wide opens the remembered") << false << none << true << true << a << int(Kind::open) << "a";
        QTest::newRow("wide without memory opens the latest") << false << none << true << true << none
                                                               << int(Kind::open) << "b";
        QTest::newRow("remembered but gone: the latest") << false << none << true << true << gone << int(Kind::open)
                                                         << "b";
        // The reader was inside a conversation, not at the list, so another one is opened even in
        // one pane.
        QTest::newRow("open conversation left the list, one pane") << false << gone << false << false << gone
                                                                   << int(Kind::open) << "b";
        // In one pane the list is a place of its own. Opening the remembered "a" here would pull
        // the reader away from it.
        QTest::newRow("one pane at the list clears") << false << none << true << false << a << int(Kind::clear) << "";
        QTest::newRow("empty list clears a choice") << true << a << false << true << a << int(Kind::clear) << "";
        // There is no choice to clear, so this is kept apart from the clear in the row above.
        QTest::newRow("empty list, nothing chosen") << true << none << true << true << none << int(Kind::nothing) << "";
    }
    void selection()
    {
        QFETCH(bool, empty);
        QFETCH(OptId, selected);
        QFETCH(bool, showingList);
        QFETCH(bool, wide);
        QFETCH(OptId, remembered);
        QFETCH(int, kind);
        QFETCH(QString, opened);
        QList<ChatConversation> list;
        // The last messages are at minutes 50 and 10, which makes "b" the latest in the rows that
        // open it.
        if (!empty)
            list = {conversation("b", 0, 50), conversation("a", 0, 10)};
        // The state is filled by position: selected, showingList, wide, remembered. Two
        // neighbouring flags are both bool, so swapping them would still compile.
        const SelectionChange change = syncSelection(list, SelectionState{selected, showingList, wide, remembered});
        QCOMPARE(int(change.kind), kind);
        // For changes that open nothing the expected id is empty, so a stray id fails here too.
        QCOMPARE(change.conversationId, opened);
    }

    void newChatCandidates_data()
    {
        QTest::addColumn<QList<RosterMember>>("roster");
        QTest::addColumn<OptId>("self");
        QTest::addColumn<QStringList>("ids");
        const RosterMember me = member("me", "ann", "Ann");
        // Neither name holds anything but spaces, so there is no handle to offer.
        const RosterMember nameless = member("x", "  ", "");
        const RosterMember onlyDisplay = member("d", "", " Dee ");
        const RosterMember bo = member("bo", "bo", "");
        QTest::newRow("only the member") << QList<RosterMember>{me} << OptId("me") << QStringList{};
        QTest::newRow("only nameless others") << QList<RosterMember>{me, nameless} << OptId("me") << QStringList{};
        // Own entry and the nameless one drop out, and the others keep the roster's order.
        QTest::newRow("handles from either name") << QList<RosterMember>{me, onlyDisplay, bo, nameless} << OptId("me")
                                                  << QStringList{"d", "bo"};
        // With no own id nobody can be recognised as oneself, so "me" stays in the list.
        QTest::newRow("own id unknown keeps everyone named") << QList<RosterMember>{me, bo} << OptId()
                                                             << QStringList{"me", "bo"};
    }
    void newChatCandidates()
    {
        QFETCH(QList<RosterMember>, roster);
        QFETCH(OptId, self);
        QFETCH(QStringList, ids);
        QStringList got;
        // The namespace must be written out, because this slot has the same name and would hide
        // the function.
        for (const RosterMember &m : chatpage::newChatCandidates(roster, self))
            got.append(m.id);
        QCOMPARE(got, ids);
        // An empty user name falls back to the display name, trimmed.
        QCOMPARE(memberChatHandle(member("d", "", " Dee ")), QStringLiteral("Dee"));
    }

    void mentionKeysAndLabels()
    {
        const QList<RosterMember> roster{member("u1", "Ann.Lee", "Ann Lee"), member("u2", "bo", ""),
                                         member("u3", "", "Cy"), member("u4", "", "")};
        // The e-mail gives the part before "@", the user name is put in lower case, and the roster
        // entry found by id adds its two names: "Ann.Lee" keeps its dot, "Ann Lee" gets an
        // underscore.
        QCOMPARE(mentionKeys(QStringLiteral("annie@example.org"), QStringLiteral("ANN"), QStringLiteral("u1"), roster),
                 (QSet<QString>{"annie", "ann", "ann.lee", "ann_lee"}));
        // No "@" in the e-mail, no user name, an id in nobody's entry.
        QCOMPARE(mentionKeys(QStringLiteral("annie"), QString(), QStringLiteral("zz"), roster), QSet<QString>{});
        // A missing e-mail and a missing id add no keys and don't stop the user name from giving
        // one.
        QCOMPARE(mentionKeys(std::nullopt, QStringLiteral("bo"), std::nullopt, roster), QSet<QString>{"bo"});

        const QHash<QString, QString> labels = knownUserLabels(roster);
        // The display name is preferred; u2 below has none and falls back to the user name.
        QCOMPARE(labels.value(QStringLiteral("u1")), QStringLiteral("Ann Lee"));
        QCOMPARE(labels.value(QStringLiteral("u2")), QStringLiteral("bo"));
        QCOMPARE(labels.value(QStringLiteral("u3")), QStringLiteral("Cy"));
        // A member without names gets no entry at all, so a lookup can tell it from a label.
        QVERIFY(!labels.contains(QStringLiteral("u4")));
    }

    void failureTextDropsTheFirstExceptionPrefix()
    {
        QCOMPARE(failureText(QStringLiteral("Exception: Members must be teammates")),
                 QStringLiteral("Members must be teammates"));
        // The prefix is removed even in mid-text, but just once: the second one stays.
        QCOMPARE(failureText(QStringLiteral("Failed: Exception: x Exception: y")),
                 QStringLiteral("Failed: x Exception: y"));
        QCOMPARE(failureText(QStringLiteral("Failed to create conversation")),
                 QStringLiteral("Failed to create conversation"));
    }
};

QTEST_GUILESS_MAIN(TstChatPageRules)
#include "tst_chat_page_rules.moc"
