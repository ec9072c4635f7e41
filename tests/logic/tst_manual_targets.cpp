// Deep targets in a manual and the section of a page: matching by slug or title in both passes,
// page numbers, and what stays pending.
#include "logic/manual_targets.h"

#include <QTest>

using namespace quorvel;

namespace {

ManualSection section(const QString &slug, const QString &title, int start)
{
    ManualSection s;
    s.slug = slug;
    s.title = title;
    s.startPage = start;
    return s;
}

// The 40-page fixture's sections.
const QList<ManualSection> kSections{section("intro", "Introduction", 1),
                                     section("auto-period", "Autonomous Period", 8),
                                     section("teleop", "Teleoperated Period", 18)};

} // namespace

// Targets are tested against the fixture's sections, whose start pages count from 1; that leaves 0
// free to mean "no page" in the tables.
class TstManualTargets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Normalizing lowers the case, turns each run of characters other than a-z and 0-9 into one
    // underscore and drops underscores at both ends. Slugs and titles become comparable this way:
    // "robot-rules" and "Robot Rules" both give "robot_rules".
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normal");
        QTest::newRow("title") << "Section 7.2 - Robot Rules" << "section_7_2_robot_rules";
        QTest::newRow("slug") << "robot-rules" << "robot_rules";
        QTest::newRow("edges") << "  --Robot__Rules!! " << "robot_rules";
        QTest::newRow("punctuation only") << "?!" << "";
        QTest::newRow("non-latin letters") << "Règles" << "r_gles";
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, normal);
        QCOMPARE(manual_target::normalize(text), normal);
    }

    // Where a target leads in the fixture: a 1-based page, or 0 when it stays pending.
    void targets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("page");
        QTest::newRow("title") << "Autonomous Period" << 8;
        QTest::newRow("slug in another form") << "Auto Period" << 8;
        // Both "Autonomous Period" and "Teleoperated Period" contain the word; the first in list
        // order wins, so the page is 8 and not 18.
        QTest::newRow("contained: earliest section") << "period" << 8;
        QTest::newRow("exact beats an earlier containing one") << "teleop" << 18;
        QTest::newRow("page number") << "30" << 30;
        QTest::newRow("page past the end (the viewer clamps)") << "99" << 99;
        QTest::newRow("zero") << "0" << 0;
        // The minus sign has to survive until the number is read: normalizing strips it, and "3"
        // would then lead to page 3.
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("nothing matches") << "xyz" << 0;
        QTest::newRow("a path is only text") << "../../etc/passwd" << 0;
        // Nothing is left of this target after normalizing, and it leads to the first section's
        // page instead of staying pending.
        QTest::newRow("punctuation only: head of the manifest") << "--" << 1;
    }
    void targets()
    {
        QFETCH(QString, target);
        QFETCH(int, page);
        const auto found = manual_target::pageForTarget(kSections, target);
        QCOMPARE(found.value_or(0), page);
    }

    void sectionForPage()
    {
        // A section runs until the next one starts, so page 7 still belongs to "intro" and page 40
        // to the last section. A page before the first start has no section.
        const SectionNavigator navigator(kSections);
        QCOMPARE(navigator.sectionForPage(1)->slug, QStringLiteral("intro"));
        QCOMPARE(navigator.sectionForPage(7)->slug, QStringLiteral("intro"));
        QCOMPARE(navigator.sectionForPage(8)->slug, QStringLiteral("auto-period"));
        QCOMPARE(navigator.sectionForPage(40)->slug, QStringLiteral("teleop"));
        const SectionNavigator late({section("auto-period", "Autonomous Period", 8)});
        QVERIFY(!late.sectionForPage(7)); // the page shows "Manual"
        QVERIFY(!SectionNavigator().sectionForPage(1));
    }

    // Out of order, the walk stops at the first section that starts after the page.
    void sectionForPageOutOfOrder()
    {
        const SectionNavigator navigator(
            {section("a", "A", 1), section("c", "C", 20), section("b", "B", 10), section("d", "D", 30)});
        QCOMPARE(navigator.sectionForPage(15)->slug, QStringLiteral("a")); // stops at "c"
        // The walk keeps the last section it passed, not the one with the nearest start: it passes
        // "c" (20), then "b" (10), and stops at "d" (30).
        QCOMPARE(navigator.sectionForPage(25)->slug, QStringLiteral("b"));
        QCOMPARE(navigator.sectionForPage(35)->slug, QStringLiteral("d"));
    }

    void pageIndexWithin()
    {
        // Turns a 1-based page into a 0-based index and clamps it to the document: 30 gives 29, 99
        // of 40 pages gives 39, and 0 gives 0. With no pages there is no valid index, so the
        // result is empty.
        QCOMPARE(manual_target::pageIndexWithin(30, 40), std::optional<int>(29));
        QCOMPARE(manual_target::pageIndexWithin(99, 40), std::optional<int>(39));
        QCOMPARE(manual_target::pageIndexWithin(0, 40), std::optional<int>(0));
        QVERIFY(!manual_target::pageIndexWithin(3, 0));
    }
};

QTEST_GUILESS_MAIN(TstManualTargets)
#include "tst_manual_targets.moc"
