#include "logic/chat_embeds.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;

namespace {

DateTime localDate(int year, int month, int day) { return *DateTime::fromFields(year, month, day, 9, 0, 0, 0, false); }

QStringList keysOf(const QJsonObject &json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}

} // namespace

// What the event page posts: no id, display order 0, and exactly the snapshot keys the chat's
// cards read.
class TstShareEmbeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eventEmbed()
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
        QCOMPARE(json.value("snapshot").toObject(),
                 (QJsonObject{{"title", "Sample Regional"},
                              {"name", "Sample Regional"},
                              {"dateRange", "Mar 20 \u2013 Mar 22"}}));
        QCOMPARE(embed.displayTitle(), QStringLiteral("Sample Regional"));
    }

    void teamEmbed()
    {
        EventTeam team;
        team.teamNumber = 1678;
        team.nickname = QStringLiteral("Example Robotics");
        team.nameFull = QStringLiteral("Not part of the embed");

        const ChatEmbed embed = teamShareEmbed(team);
        const QJsonObject json = embed.toJson();
        QCOMPARE(keysOf(json), (QStringList{"display_order", "object_id", "object_type", "snapshot"}));
        QCOMPARE(json.value("object_type").toString(), QStringLiteral("team_ref"));
        QVERIFY(json.value("object_id").isString());
        QCOMPARE(json.value("object_id").toString(), QStringLiteral("1678"));
        QCOMPARE(json.value("display_order").toInteger(), 0);
        QCOMPARE(json.value("snapshot").toObject(),
                 (QJsonObject{{"title", "Team 1678"}, {"nickname", "Example Robotics"}}));
        QCOMPARE(embed.displayTitle(), QStringLiteral("Team 1678"));
    }
};

QTEST_GUILESS_MAIN(TstShareEmbeds)
#include "tst_share_embeds.moc"
