// Building, checking and normalising match and pit reports, the auto-fill readings, the share
// embed and the trait picker's filter.
#include "logic/pit_forms.h"
#include "logic/scouting_forms.h"
#include "models/robot_trait_templates.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;

// Lets an optional string travel through Qt's meta-type system, as a test table column would need.
Q_DECLARE_METATYPE(std::optional<QString>)

class TstScoutingForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void submitChecks_data()
    {
        QTest::addColumn<bool>("may");
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("match");
        QTest::addColumn<int>("check");
        // Both fields are empty as well, so the row shows that permission is checked before the
        // numbers.
        QTest::newRow("no permission beats empty fields") << false << ""
                                                          << "" << int(SubmitCheck::noPermission);
        // The team number is trimmed before the check, so blanks count as missing.
        QTest::newRow("blank team") << true << "  "
                                    << "12" << int(SubmitCheck::missingNumbers);
        QTest::newRow("empty match") << true << "254"
                                     << "" << int(SubmitCheck::missingNumbers);
        // The match number is not trimmed: two blanks are not empty and pass, unlike the team
        // number in the first row with blanks.
        QTest::newRow("match of blanks passes") << true << "254"
                                                << "  " << int(SubmitCheck::ok);
        QTest::newRow("both") << true << " 971 "
                              << "07" << int(SubmitCheck::ok);
    }
    void submitChecks()
    {
        QFETCH(bool, may);
        QFETCH(QString, team);
        QFETCH(QString, match);
        QFETCH(int, check);
        QCOMPARE(int(checkMatchSubmit(may, team, match)), check);
    }

    void matchReportFromTheForm()
    {
        MatchInputs inputs;
        inputs.alliance = QStringLiteral("blue");
        // The form holds a yes or no for the climb in autonomous, and the report stores a level.
        // Yes becomes level 1.
        inputs.autoCanClimb = true;
        inputs.teleopTower = 2;
        inputs.defense = 3.5;
        // The order is not alphabetical, so the comparison below also shows that the parts keep
        // the order in which they were chosen.
        inputs.brokenParts = {QStringLiteral("Shooter"), QStringLiteral("Intake")};
        const ReportAuthor author{QStringLiteral("id-1"), QStringLiteral("team-1"), std::nullopt,
                                  QStringLiteral("u1"),   QStringLiteral("Ann"),    DateTime()};
        const ScoutingReport r = buildMatchReport(inputs, QStringLiteral(" 971 "), QStringLiteral("07"), author);
        // The blanks around the team number are gone, while the match number keeps its leading
        // zero because it is handled as text.
        QCOMPARE(r.teamNumber, QStringLiteral("971"));
        QCOMPARE(r.matchNumber, QStringLiteral("07"));
        QCOMPARE(r.autoTowerLevel, 1);
        QCOMPARE(r.teleopTowerLevel, 2);
        QCOMPARE(r.defenseRating, 3.5);
        QCOMPARE(r.brokenParts, (QStringList{QStringLiteral("Shooter"), QStringLiteral("Intake")}));
        QCOMPARE(r.alliance, QStringLiteral("blue"));
        QVERIFY(!r.eventCode);
        // The builder sets both version fields itself; neither comes from the inputs or the
        // author.
        QCOMPARE(r.reportVersion, kCurrentReportVersion);
        QCOMPARE(r.schemaVersion, QStringLiteral("1.0"));
    }

    void savingAStoredMatchReportNormalisesIt()
    {
        ScoutingReport stored;
        stored.id = QStringLiteral("r1");
        stored.teamNumber = QStringLiteral("254");
        stored.matchNumber = QStringLiteral("12");
        stored.scoutName = QStringLiteral("Kim");
        stored.timestamp = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        // The form can show only whether the robot climbed in autonomous, so level 2 loads as yes
        // and is saved as level 1.
        stored.autoTowerLevel = 2;
        // Level 5 lies above the highest level of the form and is brought down to 3.
        stored.teleopTowerLevel = 5;
        stored.alliance = QStringLiteral("Blue");
        // The repeated Intake is saved once, at its first place in the list.
        stored.brokenParts = {QStringLiteral("Intake"), QStringLiteral("Intake"), QStringLiteral("Other")};
        stored.schemaVersion = QStringLiteral("0.9");
        stored.reportVersion = 4;
        const MatchInputs loaded = matchInputsOf(stored);
        QVERIFY(loaded.autoCanClimb);
        QCOMPARE(loaded.teleopTower, 3);
        QCOMPARE(loaded.alliance, QStringLiteral("blue"));
        // The loaded inputs are passed back untouched, so the differences checked below come from
        // loading and saving alone and not from an edit.
        const ScoutingReport saved = savedMatchReport(stored, loaded);
        QCOMPARE(saved.autoTowerLevel, 1);
        QCOMPARE(saved.teleopTowerLevel, 3);
        QCOMPARE(saved.alliance, QStringLiteral("blue"));
        QCOMPARE(saved.brokenParts, (QStringList{QStringLiteral("Intake"), QStringLiteral("Other")}));
        QCOMPARE(saved.reportVersion, kCurrentReportVersion);
        QCOMPARE(saved.schemaVersion, QStringLiteral("1.0"));
        // Id, time and scout come from the stored report, so saving again does not turn it into a
        // new report or move it to another author.
        QCOMPARE(saved.id, stored.id);
        QCOMPARE(saved.timestamp, stored.timestamp);
        QCOMPARE(saved.scoutName, stored.scoutName);
        // A report without a usable alliance opens as red, so the form has a side selected.
        QCOMPARE(matchInputsOf(ScoutingReport()).alliance, QStringLiteral("red"));
    }

    void shareEmbedCarriesTheEstimatedScore()
    {
        ScoutingReport r;
        r.id = QStringLiteral("r9");
        r.teamNumber = QStringLiteral("254");
        r.matchNumber = QStringLiteral("12");
        r.autoFuelScored = 10;
        r.teleopFuelScored = 20;
        r.autoTowerLevel = 1;
        r.teleopTowerLevel = 2;
        const ChatEmbed embed = matchReportEmbed(r);
        QCOMPARE(embed.objectType, QStringLiteral("match_report"));
        QCOMPARE(embed.objectId, QStringLiteral("r9"));
        QVERIFY(!embed.id);
        // The fuel gives 10 + 20 = 30 points. The remaining 35 come from tower level 1 in
        // autonomous and level 2 in teleop. The score is stored as text, like the team number.
        QCOMPARE(embed.snapshot->value(QStringLiteral("score")).toString(), QStringLiteral("65"));
        QCOMPARE(embed.snapshot->value(QStringLiteral("teamNumber")).toString(), QStringLiteral("254"));
    }

    void autofillFindsThePlayedMatchAndTheSlot()
    {
        // This match has the same number and also contains team 1072, but it has no score. It
        // stands first in the list, so taking the first match by number would return it.
        FrcMatch unplayed;
        unplayed.matchNumber = 18;
        unplayed.blueTeams = {1072, 2, 3};
        FrcMatch played = unplayed;
        played.redTeams = {4, 5, 6};
        played.blueTeams = {7, 1072, 8};
        // One score is enough for the match to count as played.
        played.redScore = 40;
        const auto target = findAutofillTarget({unplayed, played}, QStringLiteral(" 1072 "), QStringLiteral("18"));
        QVERIFY(target);
        QCOMPARE(target->alliance, QStringLiteral("Blue"));
        // The slot counts from 1: 1072 is the second team in blue's list. The unplayed match would
        // have given slot 1.
        QCOMPARE(target->slot, 2);
        // The key joins the match number and the trimmed team number, which are the two values the
        // target was looked up by.
        QCOMPARE(target->pairKey, QStringLiteral("18-1072"));
        QVERIFY(!findAutofillTarget({played}, QStringLiteral("999"), QStringLiteral("18")));
        QVERIFY(!findAutofillTarget({unplayed}, QStringLiteral("1072"), QStringLiteral("18")));
        // Text that is not a whole number finds nothing; it is not read as team 10.
        QVERIFY(!findAutofillTarget({played}, QStringLiteral("10x"), QStringLiteral("18")));
    }

    void autofillReadings_data()
    {
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<int>("autoLevel"); // -1: unreadable
        QTest::addColumn<int>("endLevel");
        // The level words are read without regard to case: low is 1, mid is 2 and high is 3.
        QTest::newRow("low and mid") << QByteArray(R"({"autoTowerRobot2":"LOW","endGameTowerRobot2":"Mid"})") << 1 << 2;
        // Level3 and Traversal are further words for level 3.
        QTest::newRow("level3 and traversal")
            << QByteArray(R"({"autoTowerRobot2":"Level3","endGameTowerRobot2":"TRAVERSAL"})") << 3 << 3;
        // A missing entry and an unknown word both read as 0. That is a valid reading and not a
        // failure.
        QTest::newRow("absent and other") << QByteArray(R"({"endGameTowerRobot2":"Parked"})") << 0 << 0;
        // The keys carry the slot number. The test reads slot 2, so what robot 1 did must not leak
        // into the result.
        QTest::newRow("other slot ignored") << QByteArray(R"({"autoTowerRobot1":"High"})") << 0 << 0;
        // A single value of the wrong type makes the whole reading fail, including the level that
        // is merely absent.
        QTest::newRow("tower not text") << QByteArray(R"({"autoTowerRobot2":3})") << -1 << -1;
        QTest::newRow("hub not a map") << QByteArray(R"({"hubScore":[1]})") << -1 << -1;
        // Points given as text are refused even though the tower levels could be read without
        // them.
        QTest::newRow("hub points not numbers") << QByteArray(R"({"hubScore":{"autoPoints":"12"}})") << -1 << -1;
        QTest::newRow("hub points fine") << QByteArray(
            R"({"hubScore":{"autoPoints":12,"teleopPoints":40},"autoTowerRobot2":"high"})")
                                         << 3 << 0;
    }
    void autofillReadings()
    {
        QFETCH(QByteArray, details);
        QFETCH(int, autoLevel);
        QFETCH(int, endLevel);
        const auto reading = readAutofillDetails(QJsonDocument::fromJson(details).object(), 2);
        // The table marks a reading that must fail with -1, so the levels are compared only when
        // one is expected.
        QCOMPARE(reading.has_value(), autoLevel >= 0);
        if (reading) {
            QCOMPARE(reading->autoLevel, autoLevel);
            QCOMPARE(reading->endGameLevel, endLevel);
        }
    }

    void autofillLeavesTheFuelCountsAlone()
    {
        MatchInputs inputs;
        inputs.autoFuel = 4;
        inputs.teleopFuel = 9;
        AutofillTarget target;
        target.alliance = QStringLiteral("Blue");
        bool mark = false;
        // The reading has level 0 in both places, so the mark stays as it was set before the call.
        // The alliance "Blue" is turned into the lower-case form that the inputs use.
        const MatchInputs after = applyAutofill(inputs, target, AutofillReading{0, 0}, &mark);
        QVERIFY(!mark);
        QCOMPARE(after.alliance, QStringLiteral("blue"));
        QCOMPARE(after.autoFuel, 4);
        QCOMPARE(after.teleopFuel, 9);
        // The result is ignored because only the mark matters here: a level above 0 in autonomous
        // sets it.
        applyAutofill(inputs, target, AutofillReading{1, 0}, &mark);
        QVERIFY(mark);
    }

    void ratingTexts()
    {
        QCOMPARE(ratingText(2.5), QStringLiteral("2.5"));
        // A whole number loses its decimal part, so 3.0 reads "3" while 2.5 keeps its half.
        QCOMPARE(ratingText(3.0), QStringLiteral("3"));
        QCOMPARE(ratingText(5.0), QStringLiteral("5"));
    }

    void pitClimbFlags_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<bool>>("flags");
        // The flags build up: a robot that reaches level 2 is also marked for level 1. Level 0
        // sets none of them.
        QTest::newRow("0") << 0 << QList<bool>{false, false, false};
        QTest::newRow("1") << 1 << QList<bool>{true, false, false};
        QTest::newRow("2") << 2 << QList<bool>{true, true, false};
        QTest::newRow("3") << 3 << QList<bool>{true, true, true};
    }
    void pitClimbFlags()
    {
        QFETCH(int, level);
        QFETCH(QList<bool>, flags);
        PitInputs inputs;
        inputs.climbLevel = level;
        const PitScoutingReport r = buildPitReport(inputs, QStringLiteral("  "), ReportAuthor{});
        QCOMPARE((QList<bool>{r.canClimbLevel1, r.canClimbLevel2, r.canClimbLevel3}), flags);
        // The pit builder keeps the team text as given, blanks included, whereas buildMatchReport
        // trims it.
        QCOMPARE(r.teamNumber, QStringLiteral("  "));
        // Reading the flags back gives the level that was put in, so loading and saving a built
        // report does not shift it.
        QCOMPARE(climbLevelOf(r), level);
    }

    void pitDefaultsAndMirror()
    {
        const PitScoutingReport untouched = buildPitReport(PitInputs(), QStringLiteral("254"), ReportAuthor{});
        // A drivetrain that was not chosen stays empty, so the report does not claim a type that
        // nobody entered.
        QCOMPARE(untouched.drivetrainType, QString());
        QCOMPARE(untouched.autoPrograms.size(), 2);
        QCOMPARE(untouched.autoPrograms.at(1).alliance, QStringLiteral("blue"));
        auto alliances = [](const QList<AutoProgram> &list) {
            QStringList out;
            for (const AutoProgram &p : list)
                out.append(p.alliance);
            return out;
        };
        // The programs already there stay in place, and a blue copy of the red one is added at the
        // end. The blue default is not copied.
        QCOMPARE(alliances(mirrorRedToBlue(PitInputs::defaultPrograms())), QStringList({"red", "blue", "blue"}));
        QList<AutoProgram> three = PitInputs::defaultPrograms();
        three.append(AutoProgram().withStartingPosition(4));
        const QList<AutoProgram> mirrored = mirrorRedToBlue(three);
        // The added program is red by default, so there are two red ones and two blue copies
        // follow: 3 + 2 = 5 entries.
        QCOMPARE(alliances(mirrored), QStringList({"red", "blue", "red", "blue", "blue"}));
        // Entry 4 is the copy of the third program. Its starting position stays 4, so the mirror
        // changes the side but not the position.
        QCOMPARE(mirrored.at(4).startingPosition, 4);
        // With no red program there is nothing to copy, and the list comes back unchanged.
        QList<AutoProgram> noRed{AutoProgram().withAlliance(QStringLiteral("blue"))};
        QCOMPARE(mirrorRedToBlue(noRed), noRed);
    }

    void savingAPitReportKeepsItsIdentity()
    {
        PitScoutingReport stored;
        stored.id = QStringLiteral("p1");
        stored.teamNumber = QStringLiteral("254");
        stored.scoutName = QStringLiteral("Kim");
        stored.timestamp = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        stored.robotPhotoPath = QStringLiteral("photos/254.jpg");
        stored.strengths = QStringLiteral("fast");
        // The highest flag decides the level on loading, even with the lower ones unset. Saving
        // then fills in levels 1 and 2.
        stored.canClimbLevel3 = true;                       // level 3 alone
        // An unlisted type must survive loading and saving; falling back to a listed choice would
        // lose what was stored.
        stored.drivetrainType = QStringLiteral("Omni 6WD"); // not one of the choices
        stored.reportVersion = 5;
        const PitInputs loaded = pitInputsOf(stored);
        QCOMPARE(loaded.climbLevel, 3);
        QCOMPARE(loaded.drivetrain, QStringLiteral("Omni 6WD"));
        const PitScoutingReport saved = savedPitReport(stored, loaded);
        QCOMPARE(saved.id, stored.id);
        QCOMPARE(saved.timestamp, stored.timestamp);
        QCOMPARE(saved.scoutName, stored.scoutName);
        // The photo path is carried over from the stored report, so editing the form does not drop
        // the picture.
        QCOMPARE(saved.robotPhotoPath, stored.robotPhotoPath);
        QVERIFY(saved.canClimbLevel1 && saved.canClimbLevel2 && saved.canClimbLevel3);
        QCOMPARE(saved.drivetrainType, QStringLiteral("Omni 6WD"));
        // The strengths text is not carried over: a saved report has none, even if the stored one
        // did.
        QVERIFY(!saved.strengths);
        QCOMPARE(saved.reportVersion, kCurrentReportVersion);
    }

    void programSummaries_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("pickups");
        QTest::addColumn<QString>("summary");
        // The stored key of the target is turned into its label, and the pickups are in the
        // plural.
        QTest::newRow("three") << 3 << "left-team-side" << 3 << "Pos 3  ·  Left Team-Side  ·  3 pickups";
        // Position 0 is a real position and is shown. One pickup takes the singular.
        QTest::newRow("one") << 0 << "flexible" << 1 << "Pos 0  ·  Flexible  ·  1 pickup";
        // Zero pickups leave out the whole last part, separator included.
        QTest::newRow("none") << 5 << "climb" << 0 << "Pos 5  ·  Climb";
    }
    void programSummaries()
    {
        QFETCH(int, position);
        QFETCH(QString, target);
        QFETCH(int, pickups);
        QFETCH(QString, summary);
        QCOMPARE(
            programSummary(AutoProgram().withStartingPosition(position).withTarget(target).withPickupCount(pickups)),
            summary);
    }

    void traitFilter()
    {
        // An absent category means no limit; a given one has to match in addition to the query.
        auto labels = [](const QString &query, std::optional<QString> category) {
            QStringList out;
            for (const RobotTraitTemplate &t : filterTraitTemplates(robotTraitTemplates(), query, category))
                out.append(t.label);
            return out;
        };
        // The lower-case query finds "HUB" in capitals, and the hits keep the order of the
        // template list, which is not alphabetical.
        QCOMPARE(labels(QStringLiteral("hub"), std::nullopt),
                 QStringList({"HUB Accuracy", "HUB Scoring Speed", "HUB Shooting Range", "Inactive HUB Strategy",
                              "HUB Opening Targeting", "Auto HUB Scoring"}));
        QCOMPARE(labels(QStringLiteral("hub"), QStringLiteral("Autonomous")), QStringList({"Auto HUB Scoring"}));
        QCOMPARE(labels(QStringLiteral("speed"), QStringLiteral("Drive")), QStringList({"Drive Speed"}));
        // An empty query without a category hides nothing.
        QCOMPARE(labels(QString(), std::nullopt).size(), robotTraitTemplates().size());
        // The categories for the picker are in alphabetical order, unlike the templates.
        QCOMPARE(traitPickerCategories(),
                 QStringList({"Autonomous", "Build", "Climb", "Drive", "Intake", "Scoring", "Strategy"}));
    }

    void defaultTraitValues_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("Misfeed Recovery") << "Misfeed Recovery"
                                          << "Slow Recovery";
        QTest::newRow("Number of Auto Paths") << "Number of Auto Paths"
                                              << "2";
        QTest::newRow("Auto FUEL Scored") << "Auto FUEL Scored"
                                          << "1–2";
        QTest::newRow("Level 3 Capable") << "Level 3 Capable"
                                         << "No";
    }
    void defaultTraitValues()
    {
        QFETCH(QString, label);
        QFETCH(QString, value);
        // Looks the template up by its label and returns after the comparison. A label that no
        // longer exists reaches QFAIL, so a renamed template cannot pass unnoticed.
        for (const RobotTraitTemplate &t : robotTraitTemplates())
            if (t.label == label) {
                QCOMPARE(defaultTraitValue(t), value);
                return;
            }
        QFAIL("no such template");
    }
};

QTEST_GUILESS_MAIN(TstScoutingForms)
#include "tst_scouting_forms.moc"
