#include "logic/reports_view.h"

#include <QTest>

using namespace quorvel;

namespace {

ScoutingReport match(const QString &id, const QString &number, const QString &teamId = QStringLiteral("t1"),
                     std::optional<QString> event = QStringLiteral("EV"), qint64 version = 6)
{
    ScoutingReport r;
    r.id = id;
    r.teamId = teamId;
    r.matchNumber = number;
    r.eventCode = std::move(event);
    r.reportVersion = version;
    return r;
}

PitScoutingReport pit(const QString &id, qint64 secs, const QString &teamId = QStringLiteral("t1"), qint64 version = 6)
{
    PitScoutingReport p;
    p.id = id;
    p.teamId = teamId;
    p.timestamp = DateTime::fromMicros(secs * 1000000);
    p.reportVersion = version;
    return p;
}

QStringList groupNumbers(const ReportsViewData &d)
{
    QStringList out;
    for (const MatchGroup &g : d.groups)
        out.append(g.matchNumber);
    return out;
}

FrcMatch scheduled(const QString &key, qint64 number)
{
    FrcMatch m;
    m.matchKey = key;
    m.matchNumber = number;
    return m;
}

} // namespace

class TestReportsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupsInNumericOrderByExactText()
    {
        const QList<ScoutingReport> reports{match("a", "2"),  match("b", "10"), match("c", "1"), match("d", "abc"),
                                            match("e", "05"), match("f", "5"),  match("g", "2"),
                                            match("x", "3", QStringLiteral("other"))};
        const ReportsViewData d = deriveReportsView(reports, {}, QStringLiteral("t1"), std::nullopt);
        // Not a number sorts as 0; "05" and "5" are two groups; another team's report is absent.
        QCOMPARE(groupNumbers(d), (QStringList{"abc", "1", "2", "05", "5", "10"}));
        QCOMPARE(d.reportsOf(d.groups[2]).size(), 2);
        QCOMPARE(d.reportsOf(d.groups[2]).last().id, QStringLiteral("g"));
        QCOMPARE(d.listedCount, 7);
    }

    void eventFilterAndFallBack()
    {
        const QList<ScoutingReport> reports{match("a", "1", "t1", QStringLiteral("b2")),
                                            match("b", "2", "t1", QStringLiteral("A1"), 5),
                                            match("c", "3", "t1", QString()), match("d", "4", "t1", std::nullopt),
                                            match("e", "5", "t1", QStringLiteral("b2"))};
        const QList<PitScoutingReport> pits{pit("p1", 10, "t1", 3), pit("p2", 30), pit("p3", 20),
                                            pit("p4", 40, "other", 3)};
        ReportsViewData d = deriveReportsView(reports, pits, "t1", QStringLiteral("b2"));
        QCOMPARE(d.eventCodes, (QStringList{"A1", "b2"})); // upper case first, no empty or absent codes
        QCOMPARE(d.listedCount, 2);
        // The banner and the pit list ignore the filter.
        QCOMPARE(d.outdatedCount(), 2);
        QCOMPARE(d.pitReports.size(), 3);
        QCOMPARE(d.pitReports.first().id, QStringLiteral("p2"));
        QCOMPARE(d.pitReports.last().id, QStringLiteral("p1"));

        d = deriveReportsView(reports, pits, "t1", QStringLiteral("gone"));
        QVERIFY(!d.eventFilter);
        QCOMPARE(d.listedCount, 5);

        QVERIFY(deriveReportsView({}, {}, "t1", std::nullopt).isEmpty());
        QVERIFY(!deriveReportsView({}, pits, "t1", std::nullopt).hasMatchReports);
    }

    // The list's rows: banner and headers only when they have something under them, one row per
    // group and pit report, keyed so that a row keeps its name when others come and go.
    void listRows()
    {
        const auto keys = [](const ReportsViewData &d) {
            QStringList out;
            for (const ReportsRow &r : reportsRows(d))
                out.append(r.key + QLatin1Char('@') + QString::number(r.index));
            return out;
        };
        const QList<ScoutingReport> reports{match("a", "2", "t1", QStringLiteral("EV"), 5), match("b", "1"),
                                            match("c", "2")};
        const QList<PitScoutingReport> pits{pit("p1", 10), pit("p2", 20)};
        QCOMPARE(keys(deriveReportsView(reports, pits, "t1", std::nullopt)),
                 (QStringList{"banner@-1", "matchHeader@-1", "m:1@0", "m:2@1", "pitHeader@-1", "p:p2@0", "p:p1@1"}));
        QCOMPARE(keys(deriveReportsView(reports.mid(1), {}, "t1", std::nullopt)),
                 (QStringList{"matchHeader@-1", "m:1@0", "m:2@1"}));
        QCOMPARE(keys(deriveReportsView({}, pits.mid(1), "t1", std::nullopt)), (QStringList{"pitHeader@-1", "p:p2@0"}));
        QVERIFY(reportsRows(deriveReportsView({}, {}, "t1", std::nullopt)).isEmpty());
    }

    void texts()
    {
        QCOMPARE(outdatedBannerText(1), QStringLiteral("1 outdated report"));
        QCOMPARE(outdatedBannerText(3), QStringLiteral("3 outdated reports"));
        QCOMPARE(updatingTaskLabel(1), QStringLiteral("Updating 1 Report"));
        QCOMPARE(updatingTaskLabel(3), QStringLiteral("Updating 3 Reports"));
    }

    // How many were updated and how many not, and why; those still to be sent are named.
    void updateAllMessages_data()
    {
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("vanished");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << 0 << 0 << 0 << false << "Updated 1 report.";
        QTest::newRow("all, some unsent") << 3 << 2 << 0 << 0 << false
                                          << "Updated 3 reports. 2 will be sent when the server can be reached.";
        QTest::newRow("some unsent, session ended")
            << 2 << 2 << 0 << 0 << true << "Updated 2 reports. 2 will be sent when you sign in again.";
        QTest::newRow("vanished") << 0 << 0 << 1 << 0 << false
                                  << "Updated 0 of 1 report. Not updated: 1 no longer on this device.";
        QTest::newRow("both kinds") << 2 << 0 << 1 << 2 << false
                                    << "Updated 2 of 5 reports. Not updated: 2 refused by the server, 1 no longer on "
                                       "this device.";
    }
    void updateAllMessages()
    {
        QFETCH(int, updated);
        QFETCH(int, waiting);
        QFETCH(int, vanished);
        QFETCH(int, refused);
        QFETCH(bool, ended);
        QFETCH(QString, text);
        QCOMPARE(updateAllMessage(UpdateAllOutcome{updated, waiting, vanished, refused, ended}), text);
    }

    void alliancesAnyCase()
    {
        QList<ScoutingReport> reports{match("a", "1"), match("b", "1"), match("c", "1"), match("d", "1")};
        reports[0].alliance = QStringLiteral("Red");
        reports[1].alliance = QStringLiteral("BLUE");
        reports[2].alliance = QString();
        reports[3].alliance = QStringLiteral("purple");
        const AllianceRows rows = splitByAlliance(reports);
        QCOMPARE(rows.red.size(), 1);
        QCOMPARE(rows.blue.size(), 1);
        QCOMPARE(rows.other.size(), 2);
    }

    void marking()
    {
        const QList<FrcMatch> matches{scheduled("EV_sf7m1", 70), scheduled("EV_qm7", 7), scheduled("EV_f1m7", 7)};
        MarkResult r = markForCorrection({}, matches, "7");
        QVERIFY(r.corrections);
        QCOMPARE(*r.corrections, (QList<MatchCorrection>{{"EV_qm7", "7", true}}));
        QCOMPARE(r.message, QStringLiteral("Match #7 marked for correction."));

        r = markForCorrection({}, {}, "7");
        QCOMPARE(r.corrections->first().matchKey, QStringLiteral("manual_7"));

        const QList<MatchCorrection> marked{{"manual_7", "7"}};
        r = markForCorrection(marked, matches, "7");
        QVERIFY(!r.corrections);
        QCOMPARE(r.message, QStringLiteral("Match #7 is already marked for correction."));
        // "07" is its own group, not match 7's.
        QVERIFY(!scheduledMatch(matches, "07"));
    }

    void correctionUsesTheMarkedMatch()
    {
        const QList<FrcMatch> matches{scheduled("EV_qm7", 7), scheduled("EV_sf7m1", 7)};
        QCOMPARE(correctionMatch({{"EV_sf7m1", "7"}}, matches, "7")->matchKey, QStringLiteral("EV_sf7m1"));
        QCOMPARE(correctionMatch({{"manual_7", "7"}}, matches, "7")->matchKey, QStringLiteral("EV_qm7"));
        QVERIFY(!correctionMatch({{"manual_7", "7"}}, {}, "7"));
    }
};

QTEST_APPLESS_MAIN(TestReportsView)
#include "tst_reports_view.moc"
