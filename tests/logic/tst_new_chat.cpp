// The new-conversation sheet's rules: how a member is labelled, the sorted and searched list,
// the group button, and the drafts it ends with.
#include "logic/new_chat.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::newchat;

// Makes RosterMember known to Qt's meta-type system, which the test table needs to store it in a
// column and hand it back through QFETCH. The macro has to stand at global scope, so the type is
// named in full here although the namespace is already in use.
Q_DECLARE_METATYPE(quorvel::RosterMember)

namespace {

RosterMember member(const QString &id, const QString &username, const QString &displayName = QString())
{
    RosterMember m;
    m.id = id;
    m.username = username;
    m.displayName = displayName;
    return m;
}

// Keeps the order of the list, so one comparison checks both which members are shown and how they
// are sorted.
QStringList idsOf(const QList<RosterMember> &members)
{
    QStringList ids;
    for (const RosterMember &m : members)
        ids.append(m.id);
    return ids;
}

} // namespace

class TstNewChat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<RosterMember>("m");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("letter");
        // A string column cannot say "absent", so labels() turns a missing subtitle into "-" with
        // value_or before comparing. No row may use "-" as a real display name.
        QTest::addColumn<QString>("subtitle"); // "-" for none
        QTest::newRow("user name, trimmed") << member("u1", "  ada_l ", "Ada Lindqvist") << "ada_l" << "A"
                                            << "Ada Lindqvist";
        // A user name of one blank counts as missing. The display name then moves up to be the
        // label, trimmed from " Bo " to "Bo", and is not repeated as the subtitle.
        QTest::newRow("display name when no user name") << member("u2", " ", " Bo ") << "Bo" << "B" << "-";
        QTest::newRow("long id cut to 8") << member("0123456789abcdef", "", "") << "01234567" << "0" << "-";
        QTest::newRow("short id whole") << member("u3", "", "") << "u3" << "U" << "-";
        QTest::newRow("same name twice shows once") << member("u4", "kai", "kai") << "kai" << "K" << "-";
        // With neither names nor id the label stays empty, and avatarLetter has to answer "?" for
        // an empty text.
        QTest::newRow("empty id") << member("", "", "") << "" << "?" << "-";
    }
    void labels()
    {
        QFETCH(RosterMember, m);
        QFETCH(QString, label);
        QFETCH(QString, letter);
        QFETCH(QString, subtitle);
        QCOMPARE(memberLabel(m), label);
        QCOMPARE(avatarLetter(memberLabel(m)), letter);
        QCOMPARE(memberSubtitle(m).value_or(QStringLiteral("-")), subtitle);
    }

    void shownMembersSortAndSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        // Labels: "zed", "Yan", "ada_l" (display "Ada Lindqvist"), "bo" (display "Robert").
        QTest::newRow("no search: capitals first") << "" << QStringList{"y", "a", "b", "z"};
        QTest::newRow("spaces and capitals as if trimmed and lower")
            << " ADA " << QStringList{"a"};
        QTest::newRow("display name matches though the label is the user name") << "lindq" << QStringList{"a"};
        QTest::newRow("display name of another") << "ROB" << QStringList{"b"};
        QTest::newRow("in several labels") << "a" << QStringList{"y", "a"};
        QTest::newRow("no match") << "qq" << QStringList{};
        QTest::newRow("only spaces is no search") << "   " << QStringList{"y", "a", "b", "z"};
    }
    void shownMembersSortAndSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        // The members go in as z, y, a, b, which is not the expected order, so a list returned
        // unsorted fails the first row.
        const QList<RosterMember> offered{member("z", "zed"), member("y", "Yan"), member("a", "ada_l", "Ada Lindqvist"),
                                          member("b", "bo", "Robert")};
        QCOMPARE(idsOf(shownMembers(offered, search)), ids);
    }

    void groupButtonAndDraft()
    {
        QCOMPARE(groupButtonLabel(0), QStringLiteral("Pick at least 2 usernames"));
        QCOMPARE(groupButtonLabel(1), QStringLiteral("Pick at least 2 usernames"));
        QVERIFY(!canCreateGroup(1));
        QCOMPARE(groupButtonLabel(2), QStringLiteral("Create group chat"));
        QVERIFY(canCreateGroup(2));

        // One member is below the minimum of two, so there is no draft even with a usable name.
        QCOMPARE(groupChatDraft({QStringLiteral("u1")}, QStringLiteral("Pit crew")), std::nullopt);
        // Ids come out sorted with capitals first, whatever order they went in: "U2", "u1", "u3".
        // The name loses its outer blanks.
        const auto draft = groupChatDraft({QStringLiteral("u3"), QStringLiteral("U2"), QStringLiteral("u1")},
                                          QStringLiteral("  Pit crew "));
        QVERIFY(draft);
        QCOMPARE(draft->mode, NewChatMode::groupChat);
        QCOMPARE(draft->memberIds, (QStringList{"U2", "u1", "u3"}));
        QCOMPARE(draft->groupName, std::optional<QString>(QStringLiteral("Pit crew")));

        // A blank name does not stop the group from being made; it becomes nullopt, not an empty
        // string.
        QCOMPARE(groupChatDraft({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("   "))->groupName,
                 std::nullopt);
        QCOMPARE(directMessageDraft(QStringLiteral("u9")),
                 (NewChatDraft{NewChatMode::directMessage, {QStringLiteral("u9")}, std::nullopt}));
    }
};

QTEST_GUILESS_MAIN(TstNewChat)
#include "tst_new_chat.moc"
