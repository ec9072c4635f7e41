// Pulled report lists read and compared with the held lists (the step a sync run does on a
// worker), and the merge again when the held list changed while they were read.
#include "core/pulled_reports.h"

#include "base/date_time.h"

#include <QJsonArray>
#include <QTest>

using namespace quorvel;

namespace {

const DateTime kWhen = DateTime::fromMicros(1767225600000000LL);

ScoutingReport match(int i, const QString &teamId = QStringLiteral("team-1"))
{
    ScoutingReport report;
    report.id = QStringLiteral("m%1").arg(i);
    report.teamId = teamId;
    report.teamNumber = QString::number(100 + i);
    report.matchNumber = QString::number(1 + i / 6);
    report.timestamp = kWhen;
    return report;
}

PitScoutingReport pit(int i)
{
    PitScoutingReport report;
    report.id = QStringLiteral("p%1").arg(i);
    report.teamId = QStringLiteral("team-1");
    report.teamNumber = QString::number(200 + i);
    report.timestamp = kWhen;
    return report;
}

template<typename Report>
QList<QJsonObject> itemsOf(const QList<Report> &reports)
{
    QList<QJsonObject> items;
    for (const Report &report : reports)
        items.append(QJsonObject{{"report_id", report.id}, {"data", report.toJson()}});
    return items;
}

QList<ScoutingReport> matches(int n)
{
    QList<ScoutingReport> list;
    for (int i = 0; i < n; ++i)
        list.append(match(i));
    return list;
}

QStringList idsOf(const QList<ScoutingReport> &reports)
{
    QStringList ids;
    for (const ScoutingReport &report : reports)
        ids.append(report.id);
    return ids;
}

} // namespace

class TstPulledReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a pull comes to against 100 held match reports and 2 pit reports.
    void comparedWithTheHeldLists_data()
    {
        QTest::addColumn<QList<ScoutingReport>>("server");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<ScoutingReport>>("expected");

        const QList<ScoutingReport> held = matches(100);
        QTest::newRow("unchanged") << held << QStringList() << false << held;

        QList<ScoutingReport> onePercent = held;
        onePercent[37].notes = QStringLiteral("edited on another device");
        QTest::newRow("1% changed") << onePercent << QStringList() << true << onePercent;

        QList<ScoutingReport> removed = held;
        removed.removeAt(42);
        QTest::newRow("removed") << removed << QStringList() << true << removed;

        QList<ScoutingReport> added = held;
        added.append(match(100));
        QTest::newRow("added on the server") << added << QStringList() << true << added;

        // The server's older copy of a report changed here and not sent yet: the local one stays.
        QList<ScoutingReport> stale = held;
        stale[5].notes = QStringLiteral("server copy");
        QTest::newRow("waiting change wins") << stale << QStringList{"m5"} << false << held;

        // A report the member made here that the server does not have yet stays too.
        const QList<ScoutingReport> without = held.mid(0, 99);
        QTest::newRow("waiting create kept") << without << QStringList{"m99"} << false << held;
    }
    void comparedWithTheHeldLists()
    {
        QFETCH(QList<ScoutingReport>, server);
        QFETCH(QStringList, kept);
        QFETCH(bool, changed);
        QFETCH(QList<ScoutingReport>, expected);
        PulledReportsBasis basis;
        basis.teamId = QStringLiteral("team-1");
        basis.match = matches(100);
        basis.pit = {pit(0), pit(1)};
        basis.keptMatchIds = kept;
        ReportSyncResult result;
        result.matchReports = itemsOf(server);
        result.pitReports = itemsOf(basis.pit);

        const PulledReports pulled = readPulledReports(result, basis);
        QVERIFY(!pulled.failure);
        QVERIFY(pulled.match.fetched && pulled.pit.fetched);
        QVERIFY(!pulled.pit.merged); // the same pit list: nothing to hold anew
        QCOMPARE(pulled.match.merged.has_value(), changed);
        QCOMPARE(pulled.match.merged.value_or(basis.match), expected);
        QCOMPARE(pulled.match.read.size(), server.size());
    }

    // All or nothing: one item that cannot be read fails both lists.
    void anUnreadableItemFailsBothLists()
    {
        PulledReportsBasis basis;
        basis.match = matches(3);
        QList<ScoutingReport> server = matches(4);
        ReportSyncResult result;
        result.matchReports = itemsOf(server);
        QJsonObject unreadable = pit(1).toJson();
        unreadable.insert("teamNumber", 5);
        result.pitReports = QList<QJsonObject>{QJsonObject{{"report_id", "p1"}, {"data", unreadable}}};

        const PulledReports pulled = readPulledReports(result, basis);
        QVERIFY(pulled.failure);
        QVERIFY(!pulled.failureText.isEmpty());
        QVERIFY(!pulled.match.fetched && !pulled.match.merged && pulled.match.read.isEmpty());
        QVERIFY(!pulled.pit.fetched && !pulled.pit.merged);
    }

    // A list the run did not fetch is neither read nor replaced.
    void aListNotFetchedStaysOut()
    {
        PulledReportsBasis basis;
        basis.match = matches(2);
        ReportSyncResult result;
        result.pitReports = itemsOf(QList<PitScoutingReport>{pit(0)});
        const PulledReports pulled = readPulledReports(result, basis);
        QVERIFY(!pulled.match.fetched && !pulled.match.merged);
        QVERIFY(pulled.pit.fetched && pulled.pit.merged);
    }

    // The held list changed while the pull was read: the merge is done again against what is
    // held now, and what came meanwhile is kept even when it is no longer waiting (sent, but
    // after the server answered the pull).
    void theMergeAgainKeepsReportsAddedMeanwhile_data()
    {
        QTest::addColumn<QStringList>("keptNow");
        QTest::newRow("added and waiting") << QStringList{"m50"};
        QTest::newRow("added and already sent") << QStringList();
    }
    void theMergeAgainKeepsReportsAddedMeanwhile()
    {
        QFETCH(QStringList, keptNow);
        const QList<ScoutingReport> before = matches(50);
        QList<ScoutingReport> server = before;
        server[3].notes = QStringLiteral("from another device");
        server.removeAt(10);
        QList<ScoutingReport> now = before;
        now.append(match(50));

        const QList<ScoutingReport> merged = mergeWithLaterReports(server, before, now, keptNow);
        QList<ScoutingReport> expected = server;
        expected.append(match(50));
        QCOMPARE(merged, expected);
        // A report the server removed stays removed; only what came meanwhile is kept.
        QVERIFY(!idsOf(merged).contains("m10"));
    }

    // A report changed here meanwhile, and waiting to be sent, keeps its local version.
    void theMergeAgainKeepsAChangeMadeMeanwhile()
    {
        const QList<ScoutingReport> before = matches(5);
        QList<ScoutingReport> now = before;
        now[2].notes = QStringLiteral("edited while the pull was read");
        const QList<ScoutingReport> merged = mergeWithLaterReports(before, before, now, QStringList{"m2"});
        QCOMPARE(merged, now);
    }
};

QTEST_GUILESS_MAIN(TstPulledReports)
#include "tst_pulled_reports.moc"
