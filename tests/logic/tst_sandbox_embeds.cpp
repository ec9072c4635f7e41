/*
 * Builds chat embeds for a report, an event and a team from what is stored, and checks them
 * against a table. The builders run while the table is filled, so the test body sees finished
 * embeds and compares type, object id and snapshot. With nothing stored a fixed sample is used;
 * otherwise the first stored item decides.
 */
#include "logic/sandbox_embeds.h"

#include <QTest>

using namespace quorvel;

// Lets a ChatEmbed be a column of the test table.
Q_DECLARE_METATYPE(quorvel::ChatEmbed)

namespace {

// The snapshot must be present, since it is dereferenced without a check; embeds() verifies that
// before calling. A missing key gives an empty string.
QString snap(const ChatEmbed &e, const char *key) { return e.snapshot->value(QLatin1String(key)).toString(); }

EventData sampleEvent(const QString &code, int fromDay, int toDay)
{
    EventData e;
    e.eventCode = code;
    e.name = QStringLiteral("Lake Event");
    e.startDate = *DateTime::fromFields(2026, 3, fromDay, 12, 0, 0, 0, false);
    e.endDate = *DateTime::fromFields(2026, 3, toDay, 12, 0, 0, 0, false);
    return e;
}

} // namespace

class TestSandboxEmbeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the device holds decides each embed; without it the made-up sample stands in.
    void embeds_data()
    {
        QTest::addColumn<ChatEmbed>("embed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("objectId");
        QTest::addColumn<QStringList>("snapshot"); // key, value, key, value
        ScoutingReport r;
        r.id = QStringLiteral("rep-1");
        r.teamNumber = QStringLiteral("971");
        r.matchNumber = QStringLiteral("07");
        // The robot name is left unset, so the sample nickname has to stand in while the team
        // number stays real.
        EventTeam unnamed;
        unnamed.teamNumber = 1678;
        EventTeam named;
        named.teamNumber = 254;
        named.robotName = QStringLiteral("Vortex");

        QTest::newRow("report: none") << sandboxReportEmbed({}) << "match_report" << "sandbox-mock"
                                      << QStringList{"teamNumber", "254", "matchNumber", "1"};
        QTest::newRow("report: first stored") << sandboxReportEmbed({r}) << "match_report" << "rep-1"
                                              << QStringList{"teamNumber", "971", "matchNumber", "07"};
        QTest::newRow("event: none") << sandboxEventEmbed({}, std::nullopt) << "event" << "sandbox"
                                     << QStringList{"name", "Sandbox Event", "dateRange", "Mar 1 – Mar 3"};
        // The selected code replaces just the object id; name and dates remain those of the
        // sample.
        QTest::newRow("event: selected code only")
            << sandboxEventEmbed({}, QStringLiteral("2026abc")) << "event" << "2026abc"
            << QStringList{"name", "Sandbox Event", "dateRange", "Mar 1 – Mar 3"};
        // A stored event wins over the selected code "x". Its date range is written in numbers,
        // unlike the sample's.
        QTest::newRow("event: first stored") << sandboxEventEmbed({sampleEvent("2026lake", 1, 3)}, QStringLiteral("x"))
                                             << "event" << "2026lake"
                                             << QStringList{"name", "Lake Event", "dateRange", "3/1 – 3/3"};
        QTest::newRow("team: none") << sandboxTeamRefEmbed({}) << "team_ref" << "254"
                                    << QStringList{"nickname", "Example Robot"};
        // The first team is used even though the second one has a name.
        QTest::newRow("team: empty robot name") << sandboxTeamRefEmbed({unnamed, named}) << "team_ref" << "1678"
                                                << QStringList{"nickname", "Example Robot"};
        QTest::newRow("team: robot name") << sandboxTeamRefEmbed({named}) << "team_ref" << "254"
                                          << QStringList{"nickname", "Vortex"};
    }
    void embeds()
    {
        QFETCH(ChatEmbed, embed);
        QFETCH(QString, type);
        QFETCH(QString, objectId);
        QFETCH(QStringList, snapshot);
        QCOMPARE(embed.objectType, type);
        QCOMPARE(embed.objectId, objectId);
        QCOMPARE(embed.displayOrder, 0);
        QVERIFY(!embed.id.has_value());
        QVERIFY(embed.snapshot.has_value());
        // Comparing the sizes catches extra keys, which the loop below would not notice.
        QCOMPARE(embed.snapshot->size(), snapshot.size() / 2);
        for (qsizetype i = 0; i + 1 < snapshot.size(); i += 2)
            QCOMPARE(snap(embed, snapshot.at(i).toLatin1().constData()), snapshot.at(i + 1));
    }
};

QTEST_MAIN(TestSandboxEmbeds)
#include "tst_sandbox_embeds.moc"
