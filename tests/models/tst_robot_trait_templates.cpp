// The trait catalogue and the autonomous targets: 103 entries in seven categories,
// in the fixed order, with exact texts (checked here with escapes for the en dash U+2013 and
// the degree sign U+00B0, so a wrong character in the source cannot pass).
#include "models/robot_trait_templates.h"

#include <QSet>
#include <QTest>

using namespace quorvel;

namespace {
QString u(const char16_t *text) { return QString::fromUtf16(text); }
} // namespace

// Qt Test runs each private slot as a test of its own, except exactEntries_data, which it calls
// first to fill the table that exactEntries then runs through row by row. The slots share no
// state, so one can be changed or run alone. The catalogue is checked from three sides: by
// position, by exact text and by lookup through the id.
class TstRobotTraitTemplates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hasAllEntriesInOrder()
    {
        // A const reference works whether the function returns a reference or a value, since
        // binding extends the life of a temporary to the end of the slot.
        const auto &catalogue = robotTraitTemplates();
        // Comes before the loops because a failed QCOMPARE returns from the slot, so the at()
        // calls below never run on a list that is too short.
        QCOMPARE(catalogue.size(), 103);
        // The extra parentheses around the list are needed: the preprocessor does not treat braces
        // as grouping, so the commas inside would otherwise split the macro's arguments.
        QCOMPARE(robotTraitCategories(),
                 (QStringList{"Intake", "Scoring", "Drive", "Climb", "Autonomous", "Build", "Strategy"}));

        // Each category is one block at its catalogue positions (1-based).
        struct Block {
            const char *category;
            int first;
            int last;
        };
        // Both ends are inclusive and each block starts one after the previous one ends. The sizes
        // are 15, 19, 14, 15, 14, 15 and 11, the same numbers categorySizes expects, so adding an
        // entry means shifting every later block here too.
        const Block blocks[] = {{"Intake", 1, 15},      {"Scoring", 16, 34}, {"Drive", 35, 48},    {"Climb", 49, 63},
                                {"Autonomous", 64, 77}, {"Build", 78, 92},   {"Strategy", 93, 103}};
        int counted = 0;
        for (const Block &block : blocks) {
            // Positions count from 1 and the list from 0, hence the minus one: Scoring's positions
            // 16 to 34 are indexes 15 to 33.
            for (int position = block.first; position <= block.last; ++position)
                QCOMPARE(catalogue.at(position - 1).category, QString::fromLatin1(block.category));
            // The plus one is there because both ends belong to the block: Drive is 48 - 35 + 1 =
            // 14.
            counted += block.last - block.first + 1;
        }
        // Checks the table above rather than the catalogue. A block cut short by mistake would
        // leave entries unchecked without any failure in the loop; the total then falls below 103.
        QCOMPARE(counted, 103);

        QSet<QString> ids;
        for (const RobotTraitTemplate &entry : catalogue) {
            // Tested before the insert, otherwise every id would find itself. Ids must be unique
            // because findRobotTraitTemplate has nothing else to go by; the message names the
            // repeated one.
            QVERIFY2(!ids.contains(entry.id), qPrintable(entry.id));
            ids.insert(entry.id);
            QVERIFY(!entry.label.isEmpty());
            // The limits are reached by real entries: auto_disruption has two values and
            // auto_fuel_scored has six.
            QVERIFY(entry.values.size() >= 2 && entry.values.size() <= 6);
            for (const QString &value : entry.values) {
                QVERIFY(!value.isEmpty());
                // Fails on a space at either end, which is hard to see in the catalogue source.
                // Spaces inside a value are left alone.
                QCOMPARE(value, value.trimmed());
            }
        }
    }

    // Holds the first and last entry of each category plus some from between, so a shifted block
    // shows up as a wrong id at its edge. Columns must be declared before the first row, and each
    // row must stream its values in column order with matching types. Plain literals fit the
    // QString columns because Qt Test converts const char* to QString when streaming.
    void exactEntries_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("values");

        // Intake: start, middle, end.
        QTest::newRow("1 intake_power") << 1 << "intake_power"
                                        << "Intake Power"
                                        << "Intake"
                                        << QStringList{"Very Powerful", "Powerful", "Moderate", "Weak", "Very Weak"};
        QTest::newRow("8 fuel_capacity") << 8 << "fuel_capacity"
                                         << "FUEL Carry Capacity"
                                         << "Intake"
                                         << QStringList{"Very High", "High", "Moderate", "Low", "Single Ball"};
        QTest::newRow("15 preload_usage")
            << 15 << "preload_usage"
            << "Pre-Load Utilization"
            << "Intake" << QStringList{"Fully Utilized", "Mostly Utilized", "Partially Utilized", "Not Used"};
        // Scoring.
        QTest::newRow("16 hub_accuracy") << 16 << "hub_accuracy"
                                         << "HUB Accuracy"
                                         << "Scoring"
                                         << QStringList{"Very Accurate", "Accurate", "Moderate", "Inaccurate"};
        QTest::newRow("18 hub_range") << 18 << "hub_range"
                                      << "HUB Shooting Range"
                                      << "Scoring"
                                      << QStringList{"Far Range (15+ ft)", u(u"Mid Range (8\u201315 ft)"),
                                                     "Close Range (<8 ft)", "Point-Blank Only"};
        // The ranges meet at 25 and nothing parses them. They are plain texts, and the list
        // comparison also fixes their order, highest first.
        QTest::newRow("26 fuel_per_minute")
            << 26 << "fuel_per_minute"
            << "FUEL Per Minute"
            << "Scoring" << QStringList{"40+", u(u"25\u201340"), u(u"10\u201325"), "Under 10"};
        QTest::newRow("30 energized_rp") << 30 << "energized_rp"
                                         << "ENERGIZED RP Contribution"
                                         << "Scoring"
                                         << QStringList{"High (30+ FUEL)", u(u"Moderate (15\u201330)"), "Low (<15)",
                                                        "Cannot Contribute"};
        QTest::newRow("33 turret_adjustability")
            << 33 << "turret_adjustability"
            << "Turret Adjustability"
            << "Scoring" << QStringList{u(u"Full 360\u00b0"), "Wide Arc", "Limited Arc", "Fixed"};
        // The counts are texts, not numbers, so "0" passes the check for empty values in
        // hasAllEntriesInOrder.
        QTest::newRow("34 shooter_count") << 34 << "shooter_count"
                                          << "Shooter Count"
                                          << "Scoring" << QStringList{"4", "3", "2", "1", "0"};
        // Drive.
        QTest::newRow("35 drive_speed") << 35 << "drive_speed"
                                        << "Drive Speed"
                                        << "Drive" << QStringList{"Very Fast", "Fast", "Moderate", "Slow", "Very Slow"};
        QTest::newRow("44 swerve_quality") << 44 << "swerve_quality"
                                           << "Swerve Drive Quality"
                                           << "Drive" << QStringList{"Excellent", "Good", "Moderate", "Poor", "N/A"};
        QTest::newRow("45 driver_experience")
            << 45 << "driver_experience"
            << "Driver Experience"
            << "Drive" << QStringList{"Veteran (3+ yrs)", u(u"Experienced (1\u20132 yrs)"), "Rookie"};
        QTest::newRow("48 foul_tendency")
            << 48 << "foul_tendency"
            << "Foul Tendency"
            << "Drive" << QStringList{"Rarely Fouls", "Occasionally Fouls", "Frequently Fouls"};
        // Climb.
        QTest::newRow("49 max_climb_level")
            << 49 << "max_climb_level"
            << "Max Climb Level"
            << "Climb"
            << QStringList{"Level 3 (High Rung)", "Level 2 (Mid Rung)", "Level 1 (Low Rung)", "Cannot Climb"};
        QTest::newRow("50 climb_speed") << 50 << "climb_speed"
                                        << "Climb Speed"
                                        << "Climb"
                                        << QStringList{"Very Fast (<5s)", u(u"Fast (5\u201310s)"),
                                                       u(u"Moderate (10\u201320s)"), "Slow (>20s)", "Cannot Climb"};
        QTest::newRow("56 endgame_priority")
            << 56 << "endgame_priority"
            << "Endgame Priority"
            << "Climb"
            << QStringList{"Always Climbs", "Climbs If Possible", "Scores First Then Climbs", "Rarely Climbs"};
        // Id and label are compared separately and need not agree in wording: the id says rp where
        // the label says Points.
        QTest::newRow("63 tower_rp_contrib")
            << 63 << "tower_rp_contrib"
            << "TOWER Points Contribution"
            << "Climb" << QStringList{"30 pts (L3)", "20 pts (L2)", "10 pts (L1)", "None"};
        // Autonomous.
        QTest::newRow("64 auto_consistency")
            << 64 << "auto_consistency"
            << "Auto Consistency"
            << "Autonomous" << QStringList{"Very Consistent", "Consistent", "Inconsistent", "Very Inconsistent"};
        // The longest list in this table, and it mixes number ranges with two plain phrases.
        QTest::newRow("65 auto_fuel_scored")
            << 65 << "auto_fuel_scored"
            << "Auto FUEL Scored"
            << "Autonomous"
            << QStringList{"10+", u(u"6\u20139"), u(u"3\u20135"), u(u"1\u20132"), "Leave Only", "No Auto"};
        QTest::newRow("66 auto_paths") << 66 << "auto_paths"
                                       << "Number of Auto Paths"
                                       << "Autonomous" << QStringList{"5+", u(u"3\u20134"), "2", "1"};
        QTest::newRow("70 auto_start_pos") << 70 << "auto_start_pos"
                                           << "Preferred Auto Start"
                                           << "Autonomous" << QStringList{"Any Position", "Left", "Center", "Right"};
        QTest::newRow("77 auto_disruption") << 77 << "auto_disruption"
                                            << "Auto Disruption"
                                            << "Autonomous" << QStringList{"Yes", "No"};
        // Build.
        QTest::newRow("78 build_quality") << 78 << "build_quality"
                                          << "Build Quality"
                                          << "Build" << QStringList{"Excellent", "Good", "Moderate", "Poor"};
        QTest::newRow("79 robot_weight") << 79 << "robot_weight"
                                         << "Robot Weight"
                                         << "Build"
                                         << QStringList{"Light (<60 lbs)", u(u"Medium (60\u201390 lbs)"),
                                                        u(u"Heavy (90\u2013115 lbs)"), "Maximum (115 lbs)"};
        QTest::newRow("85 battery_life") << 85 << "battery_life"
                                         << "Battery Life"
                                         << "Build" << QStringList{"Full Match", "Good", "Moderate", "Drains Early"};
        QTest::newRow("92 fuel_storage") << 92 << "fuel_storage"
                                         << "FUEL Storage Design"
                                         << "Build"
                                         << QStringList{"Hopper (5+ balls)", "Serialized Feed",
                                                        "Single Ball at a Time"};
        // Strategy.
        QTest::newRow("93 alliance_comm") << 93 << "alliance_comm"
                                          << "Alliance Communication"
                                          << "Strategy" << QStringList{"Excellent", "Good", "Moderate", "Poor"};
        // lookupAndSubstitute uses this same entry as its known trait, so its label and its count
        // of four values are relied on in both places.
        QTest::newRow("98 gp") << 98 << "gp"
                               << "Gracious Professionalism"
                               << "Strategy" << QStringList{"Exemplary", "Good", "Average", "Needs Improvement"};
        QTest::newRow("101 shift_awareness")
            << 101 << "shift_awareness"
            << "SHIFT Awareness"
            << "Strategy" << QStringList{"Excellent (tracks HUB status)", "Good", "Moderate", "Poor"};
        // The last position equals the catalogue size, so this row moves whenever entries are
        // added or removed.
        QTest::newRow("103 no_catch_compliance")
            << 103 << "no_catch_compliance"
            << "No-Catch Rule (G408)"
            << "Strategy" << QStringList{"Always Compliant", "Borderline", "Frequent Violations"};
    }
    // Runs once per row, and each row is checked twice: by position, then by id.
    void exactEntries()
    {
        // Name and type must match the column declared in exactEntries_data, as Qt Test resolves
        // them at run time and not when compiling.
        QFETCH(int, position);
        QFETCH(QString, id);
        QFETCH(QString, label);
        QFETCH(QString, category);
        QFETCH(QStringList, values);
        // QList::at needs an index in range, so a row's position must lie between 1 and the
        // catalogue size.
        const RobotTraitTemplate &entry = robotTraitTemplates().at(position - 1);
        QCOMPARE(entry.id, id);
        QCOMPARE(entry.label, label);
        QCOMPARE(entry.category, category);
        QCOMPARE(entry.values, values);
        const auto found = findRobotTraitTemplate(id);
        // Must precede the dereference below, since a failed lookup has no entry to compare.
        QVERIFY(found);
        // Compares the whole entry, so a lookup that stops at a different entry with the same id
        // fails here unless the two are equal.
        QCOMPARE(*found, entry);
    }

    // Counts by category name alone, without regard to position, and so does not depend on the
    // block table in hasAllEntriesInOrder.
    void categorySizes()
    {
        QHash<QString, int> sizes;
        // The hash creates a missing count as 0 before it is incremented, so no category has to be
        // set up first.
        for (const RobotTraitTemplate &entry : robotTraitTemplates())
            ++sizes[entry.category];
        QCOMPARE(sizes.value("Intake"), 15);
        QCOMPARE(sizes.value("Scoring"), 19);
        QCOMPARE(sizes.value("Drive"), 14);
        QCOMPARE(sizes.value("Climb"), 15);
        QCOMPARE(sizes.value("Autonomous"), 14);
        QCOMPARE(sizes.value("Build"), 15);
        QCOMPARE(sizes.value("Strategy"), 11);
        // A misspelt category would add an eighth key. The value() calls above cannot add one
        // themselves: for a missing key they return 0 and leave the hash unchanged.
        QCOMPARE(sizes.size(), 7);
    }

    void lookupAndSubstitute()
    {
        QCOMPARE(findRobotTraitTemplate("shooter_count")->values, (QStringList{"4", "3", "2", "1", "0"}));
        // An unknown id, an id that differs only in case and a null string all give an empty
        // result. The match is exact, with no fallback to a similar id.
        QVERIFY(!findRobotTraitTemplate("nope"));
        QVERIFY(!findRobotTraitTemplate("Shooter_Count"));
        QVERIFY(!findRobotTraitTemplate(QString()));

        // For a known id the catalogue entry is used in both modes. With true it still offers all
        // four values, not just the stored "Good".
        const RobotTrait known{"gp", "Good"};
        QCOMPARE(robotTraitTemplateFor(known).label, QStringLiteral("Gracious Professionalism"));
        QCOMPARE(robotTraitTemplateFor(known, true).values.size(), 4);

        // An id outside the catalogue still gets a usable template: the id doubles as label and
        // the category stays empty. The default mode offers no values, while passing true offers
        // the trait's own value as the single choice, so "Sometimes" stays selectable.
        const RobotTrait unknown{"old_trait", "Sometimes"};
        const RobotTraitTemplate read = robotTraitTemplateFor(unknown);
        QCOMPARE(read.id, QStringLiteral("old_trait"));
        QCOMPARE(read.label, QStringLiteral("old_trait"));
        QCOMPARE(read.category, QString());
        QVERIFY(read.values.isEmpty());
        const RobotTraitTemplate edit = robotTraitTemplateFor(unknown, true);
        QCOMPARE(edit.label, QStringLiteral("old_trait"));
        QCOMPARE(edit.values, QStringList{"Sometimes"});
    }

    void autoTargets()
    {
        // The order is part of the check, unlike the labels below, which are looked up by key.
        QCOMPARE(autoProgramTargets(),
                 (QStringList{"flexible", "left-middle", "right-middle", "center-middle", "left-team-side",
                              "right-team-side", "middle-team-side", "climb"}));
        const auto &labels = autoProgramTargetLabels();
        // Eight keys in total and the eight lookups below together rule out an extra target. A
        // missing one would give an empty string and fail its comparison.
        QCOMPARE(labels.size(), 8);
        QCOMPARE(labels.value("flexible"), QStringLiteral("Flexible"));
        QCOMPARE(labels.value("left-middle"), QStringLiteral("Left Middle"));
        QCOMPARE(labels.value("right-middle"), QStringLiteral("Right Middle"));
        QCOMPARE(labels.value("center-middle"), QStringLiteral("Center Middle"));
        QCOMPARE(labels.value("left-team-side"), QStringLiteral("Left Team-Side"));
        QCOMPARE(labels.value("right-team-side"), QStringLiteral("Right Team-Side"));
        QCOMPARE(labels.value("middle-team-side"), QStringLiteral("Middle Team-Side"));
        QCOMPARE(labels.value("climb"), QStringLiteral("Climb"));
    }
};

// Needs no window system, as the guiless main creates only a QCoreApplication. The moc output has
// to be included after the class, because Q_OBJECT is used in a source file and the generated code
// needs the full class definition.
QTEST_GUILESS_MAIN(TstRobotTraitTemplates)
#include "tst_robot_trait_templates.moc"
