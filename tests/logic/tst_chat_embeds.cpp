/*
 * Builds each kind of chat embed and checks what is stored in it, either through its JSON form or
 * directly in its snapshot. The snapshot is a small copy of the values a reader needs to show the
 * embed without loading the object. Readers get at it through displayTitle, which falls back to
 * kind and id, and snapshotText, which turns single values into text. Whole objects are compared
 * where possible, so an additional key fails a test just as a missing one does.
 */
#include "logic/chat_embeds.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;

namespace {

// Nine o'clock on the given day. The result is dereferenced at once, so pass only dates that
// exist.
DateTime localDate(int year, int month, int day) { return *DateTime::fromFields(year, month, day, 9, 0, 0, 0, false); }

// The sorted list of all keys. Comparing it as a whole also fails on a key too many, such as a
// server id.
QStringList keysOf(const QJsonObject &json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}

} // namespace

// Every kind of embed as its writer builds it: no server id, the caller's display order, and
// exactly the snapshot keys the readers use.
class TstChatEmbeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eventShare()
    {
        EventData event;
        event.eventCode = QStringLiteral("2025abcd");
        event.name = QStringLiteral("Sample Regional");
        event.startDate = localDate(2025, 3, 20);
        event.endDate = localDate(2025, 3, 22);

        const ChatEmbed embed = eventShareEmbed(event);
        const QJsonObject json = embed.toJson();
        QCOMPARE(keysOf(json), (QStringList{"display_order", "object_id", "object_type", "snapshot"}));
        QCOMPARE(json.value("object_type").toString(), QStringLiteral("event"));
        QCOMPARE(json.value("object_id").toString(), QStringLiteral("2025abcd")); // lower case kept
        QCOMPARE(json.value("display_order").toInteger(), 0);
        // The name is stored twice, as title and as name. The range uses month names and an en
        // dash here, while eventEmbed writes the same kind of range as "3/5 - 3/7".
        QCOMPARE(json.value("snapshot").toObject(),
                 (QJsonObject{{"title", "Sample Regional"},
                              {"name", "Sample Regional"},
                              {"dateRange", "Mar 20 \u2013 Mar 22"}}));
        QCOMPARE(embed.displayTitle(), QStringLiteral("Sample Regional"));
    }

    void teamShare()
    {
        EventTeam team;
        team.teamNumber = 1678;
        team.nickname = QStringLiteral("Example Robotics");
        // Filled in so that the exact comparison of the snapshot below would fail if the full name
        // slipped in.
        team.nameFull = QStringLiteral("Not part of the embed");

        const ChatEmbed embed = teamShareEmbed(team);
        const QJsonObject json = embed.toJson();
        QCOMPARE(keysOf(json), (QStringList{"display_order", "object_id", "object_type", "snapshot"}));
        QCOMPARE(json.value("object_type").toString(), QStringLiteral("team_ref"));
        // The team number is set as a number but must be sent as text. A JSON number would read as
        // an empty string through toString().
        QVERIFY(json.value("object_id").isString());
        QCOMPARE(json.value("object_id").toString(), QStringLiteral("1678"));
        QCOMPARE(json.value("display_order").toInteger(), 0);
        QCOMPARE(json.value("snapshot").toObject(),
                 (QJsonObject{{"title", "Team 1678"}, {"nickname", "Example Robotics"}}));
        QCOMPARE(embed.displayTitle(), QStringLiteral("Team 1678"));
    }

    void replyQuotesAtMostEightyCharacters()
    {
        RosterMember ada;
        ada.id = "user-ada";
        ada.username = "ada";
        ChatMessage quoted;
        quoted.id = "pending_k1";
        quoted.authorId = "user-ada";
        // Eighty-four characters, of which the surrounding spaces are trimmed before the length is
        // judged. The 80 that remain just fit, so no dots follow.
        quoted.content = "  " + QString(80, 'a') + "  ";
        ChatEmbed e = quotedMessageEmbed(quoted, {ada}, 2);
        QCOMPARE(e.objectType, QString("quoted_message"));
        QCOMPARE(e.objectId, QString("pending_k1"));
        QCOMPARE(e.displayOrder, 2);
        QCOMPARE(e.snapshot->value("title").toString(), "Reply: " + QString(80, 'a'));
        QCOMPARE(e.snapshot->value("author").toString(), QString("ada"));
        QCOMPARE(e.snapshot->value("author_id").toString(), QString("user-ada"));

        // One character over the limit: the title keeps 80 and adds three dots, while "content"
        // still holds all 81.
        quoted.content = QString(81, 'b');
        quoted.authorId = "0123456789abcdef";
        e = quotedMessageEmbed(quoted, {ada}, 0);
        QCOMPARE(e.snapshot->value("title").toString(), "Reply: " + QString(80, 'b') + "...");
        QCOMPARE(e.snapshot->value("content").toString(), QString(81, 'b'));
        // The display name comes from the roster passed in. An unknown author is shown by the
        // first eight characters of the id.
        QCOMPARE(e.snapshot->value("author").toString(), QString("01234567")); // not on the roster

        // A message without text, for instance one that carries only embeds, gets a placeholder in
        // the title. Its content reads as empty, so the placeholder does not pass for something
        // the author wrote.
        quoted.content.reset();
        e = quotedMessageEmbed(quoted, {}, 0);
        QCOMPARE(e.snapshot->value("title").toString(), QString("Reply: [embed]"));
        QCOMPARE(e.snapshot->value("content").toString(), QString());
    }

    void matchReportsInBothShapes()
    {
        ScoutingReport r;
        r.id = "r-9";
        r.teamNumber = "254";
        r.matchNumber = "12";
        r.autoFuelScored = 3;
        r.teleopFuelScored = 7;
        // The two tower levels differ on purpose: "tower" must be 2, the teleop level, and not 1.
        // The fuel counts differ for the same reason.
        r.autoTowerLevel = 1;
        r.teleopTowerLevel = 2;
        r.autoSuccessful = true;

        const ChatEmbed a = matchReportEmbed(r, 1);
        QCOMPARE(a.snapshot, (QJsonObject{{"title", "Match Report - Team 254"}, {"teamNumber", "254"},
                                          {"matchNumber", "12"}, {"auto", true}, {"teleopFuel", 7}, {"tower", 2}}));
        QCOMPARE(snapshotText(a, "score"), std::nullopt);

        // The shared form carries a score as text in place of the separate values, and has no
        // title. A reader must therefore cope with either set of keys.
        const ChatEmbed b = matchReportShareEmbed(r);
        QCOMPARE(b.snapshot, (QJsonObject{{"teamNumber", "254"}, {"matchNumber", "12"}, {"score", "45"}}));
        // No title: chips, previews and notifications name it by kind and id.
        QCOMPARE(b.displayTitle(), QString("match_report #r-9"));
    }

    void typedAndSummaryEmbeds()
    {
        // The id is the trimmed text in lower case with an underscore for the space, while the
        // title keeps the capitals as typed. Input that is blank after trimming gives no embed at
        // all.
        QCOMPARE(manualPageEmbed("  Auto Rules ", 0)->objectId, QString("auto_rules"));
        QCOMPARE(manualPageEmbed("  Auto Rules ", 0)->snapshot->value("title").toString(), QString("Auto Rules"));
        QVERIFY(!manualPageEmbed("   ", 0));
        // The number is trimmed as well. Only typed text is known here, so the snapshot has no
        // nickname, unlike that of teamShareEmbed.
        QCOMPARE(teamRefEmbed(" 1678 ", 3)->snapshot, (QJsonObject{{"title", "Team 1678"}}));
        QVERIFY(!teamRefEmbed("", 0));

        EventData event;
        event.eventCode = "2025mil";
        event.name = "Lakes";
        event.startDate = localDate(2025, 3, 5);
        event.endDate = localDate(2025, 3, 7);
        QCOMPARE(quorvel::eventEmbed(event, 0).snapshot->value("dateRange").toString(), QString("3/5 - 3/7"));

        // With neither match nor pit reports there is nothing to sum up and no embed. The result
        // has to be checked before use unless the caller knows that a list is filled.
        QVERIFY(!scoutingSummaryEmbed({}, {}, 1000, 0));
        ScoutingReport older, newer;
        older.teamNumber = "1";
        older.timestamp = localDate(2025, 3, 1);
        newer.teamNumber = "2";
        newer.matchNumber = "4";
        newer.teleopFuelScored = 9;
        newer.teleopTowerLevel = 3;
        newer.timestamp = localDate(2025, 3, 2);
        PitScoutingReport pit;
        pit.teamNumber = "3";
        pit.drivetrainType = "swerve";
        pit.preferredRole = "defense";
        // The newer report stands last in the list, so simply taking the first one would name team
        // 1. The number 1234 passed by the caller becomes the object id as text.
        const ChatEmbed summary = *scoutingSummaryEmbed({older, newer}, {pit}, 1234, 0);
        QCOMPARE(summary.objectId, QString("1234"));
        QCOMPARE(summary.snapshot->value("summary").toString(),
                 QString("Latest match: Team 2, match 4, teleop fuel 9, tower 3 \u2022 Latest pit: Team 3, swerve, defense"));
        QCOMPARE(summary.snapshot->value("match_team").toString(), QString("2"));
        QCOMPARE(summary.snapshot->value("pit_team").toString(), QString("3"));
    }

    void snapshotValuesReadAsText()
    {
        ChatEmbed e;
        e.snapshot = QJsonObject{{"n", 12}, {"b", true}, {"z", QJsonValue::Null}, {"s", "x"}};
        // Whole numbers appear without decimals and booleans as words. A JSON null, a missing key
        // and an absent snapshot all give an empty optional, so a caller needs just one check.
        QCOMPARE(snapshotText(e, "n"), std::optional<QString>("12"));
        QCOMPARE(snapshotText(e, "b"), std::optional<QString>("true"));
        QCOMPARE(snapshotText(e, "z"), std::nullopt);
        QCOMPARE(snapshotText(e, "missing"), std::nullopt);
        e.snapshot.reset();
        QCOMPARE(snapshotText(e, "s"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TstChatEmbeds)
#include "tst_chat_embeds.moc"
