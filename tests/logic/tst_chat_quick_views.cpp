// What the quick views show of a shared report, event or team.
#include "logic/chat_quick_views.h"

#include <QTest>

using namespace quorvel;

namespace {

// Builds the shared object a chat message carries. With no snapshot given the field stays unset,
// so the view under test has to fall back on the lists passed beside it.
ChatEmbed embed(const QString &type, const QString &id, const std::optional<QJsonObject> &snapshot = std::nullopt)
{
    ChatEmbed e;
    e.objectType = type;
    e.objectId = id;
    e.snapshot = snapshot;
    return e;
}

// Team and match numbers stay text here, which lets a case hold "0254" beside "254".
ScoutingReport match(const QString &id, const QString &team, const QString &number)
{
    ScoutingReport r;
    r.id = id;
    r.teamNumber = team;
    r.matchNumber = number;
    return r;
}

} // namespace

class TstChatQuickViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void starRatings_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("filled");
        QTest::newRow("0") << 0.0 << "0.0/5" << 0;
        QTest::newRow("3.5 fills four") << 3.5 << "3.5/5" << 4;
        QTest::newRow("4") << 4.0 << "4.0/5" << 4;
        QTest::newRow("5") << 5.0 << "5.0/5" << 5;
        // Text and stars follow different rules: the text keeps the second decimal, while the
        // stars round up, 3.5 to 4 and 0.25 to 1. Rounding to the nearest would fill no star here.
        QTest::newRow("0.25") << 0.25 << "0.25/5" << 1;
    }
    void starRatings()
    {
        QFETCH(double, rating);
        QFETCH(QString, text);
        QFETCH(int, filled);
        QCOMPARE(formatStarRating(rating), text);
        QCOMPARE(filledStarCount(rating), filled);
    }

    void reportViews()
    {
        // The local r1 and the snapshot below disagree, 254 and 12 against 1678 and 7, so each
        // expected value shows which source won.
        const QList<ScoutingReport> local{match("r1", "254", "12")};
        // Shape B with a local copy: the snapshot's numbers and score.
        const ReportQuickView shapeB = reportQuickView(
            embed("match_report", "r1", QJsonObject{{"teamNumber", 1678}, {"matchNumber", 7}, {"score", "42"}}), local, {});
        QVERIFY(shapeB.isMatch && shapeB.matchReport);
        QCOMPARE(shapeB.teamNumber, QString("1678"));
        QCOMPARE(shapeB.matchLabel, QString("Q7"));
        QCOMPARE(shapeB.score, std::optional<QString>("42"));
        QCOMPARE(shapeB.snapshotMatchNumber, std::optional<QString>("7"));

        // No snapshot numbers: the local report's, but "Open in Scouting" gets no match number.
        const ReportQuickView localOnly = reportQuickView(embed("match_report", "r1"), local, {});
        QCOMPARE(localOnly.teamNumber, QString("254"));
        QCOMPARE(localOnly.matchLabel, QString("Q12"));
        QVERIFY(!localOnly.snapshotMatchNumber);
        QVERIFY(!localOnly.score);

        // Neither: "Unknown" and "Q?".
        const ReportQuickView nothing = reportQuickView(embed("match_report", "r9", QJsonObject{{"score", ""}}), local, {});
        QVERIFY(!nothing.isLocal());
        QCOMPARE(nothing.teamNumber, QString("Unknown"));
        QCOMPARE(nothing.matchLabel, QString("Q?"));
        // An empty score in the snapshot counts as no score, so the field is unset and not an
        // empty string.
        QVERIFY(!nothing.score);

        PitScoutingReport pit;
        pit.id = "p1";
        pit.teamNumber = "971";
        pit.drivetrainType = "swerve";
        // The sources mix field by field: the snapshot holds just the role, so team and drivetrain
        // come from the local pit report.
        const ReportQuickView pitView =
            reportQuickView(embed("pit_report", "p1", QJsonObject{{"preferredRole", "defense"}}), local, {pit});
        QVERIFY(!pitView.isMatch && pitView.pitReport);
        QCOMPARE(pitView.teamNumber, QString("971"));
        QCOMPARE(pitView.drivetrain, QString("swerve"));
        QCOMPARE(pitView.role, QString("defense"));
    }

    void traitChipsNameUnknownTemplatesByTheirId()
    {
        QCOMPARE(traitChipText(RobotTrait{"not_in_catalogue", "yes"}), QString("not_in_catalogue: yes"));
    }

    void eventViews()
    {
        EventData known;
        known.eventCode = "2025abc";
        // The result is dereferenced unchecked, so these have to stay real calendar values.
        known.startDate = *DateTime::fromFields(2025, 3, 5, 9, 0, 0, 0, false);
        known.endDate = *DateTime::fromFields(2025, 3, 7, 9, 0, 0, 0, false);
        // With no snapshot and no name set on the known event, the name falls back to the code in
        // capitals. The active flag comes from the third argument equalling the embed's id, the
        // event from finding that id in the list.
        const EventQuickView active = eventQuickView(embed("event", "2025abc"), {known}, QString("2025abc"));
        QVERIFY(active.active && active.event);
        QCOMPARE(active.name, QString("2025ABC"));
        QCOMPARE(eventDatesText(*active.event), QString("Mar 5 - Mar 7"));
        // Codes compare exactly: another letter case is neither active nor known.
        const EventQuickView otherCase =
            eventQuickView(embed("event", "2025ABC", QJsonObject{{"name", "Regional"}, {"dateRange", "3/5 - 3/7"}}),
                           {known}, QString("2025abc"));
        QVERIFY(!otherCase.active && !otherCase.event);
        QCOMPARE(otherCase.name, QString("Regional"));
        QCOMPARE(otherCase.dateRange, QString("3/5 - 3/7"));
        QCOMPARE(driveReminderText("2025abc", 15), QString("Event 2025abc - reminder 15 min before match"));
    }

    void teamViewsMatchPlainNumbers()
    {
        EventTeam team;
        // The number is an integer here, while embeds and reports hold text. "254" must find it
        // but "0254" must not, so parsing both sides to integers would break the second half of
        // this test.
        team.teamNumber = 254;
        const QList<ScoutingReport> reports{match("a", "254", "1"), match("b", "0254", "2"), match("c", "254", "3")};
        const TeamQuickView plain = teamQuickView(embed("team_ref", "254"), {team}, reports, {});
        QVERIFY(plain.eventTeam);
        // Reports a and c match; b is written "0254" and stays out.
        QCOMPARE(plain.matchReports.size(), 2);
        const TeamQuickView padded =
            teamQuickView(embed("team_ref", "0254", QJsonObject{{"nickname", "Poofs"}}), {team}, reports, {});
        QVERIFY(!padded.eventTeam);
        QCOMPARE(padded.nickname, QString("Poofs"));
        QCOMPARE(padded.matchReports.size(), 1);
        QCOMPARE(padded.matchReports.constFirst().id, QString("b"));
    }
};

QTEST_APPLESS_MAIN(TstChatQuickViews)
#include "tst_chat_quick_views.moc"
