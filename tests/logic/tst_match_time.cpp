#include "logic/match_time.h"

#include "../support/json_fixtures.h"

#include <QTest>
#include <climits>

using namespace quorvel;
using quorvel::test::at;

// The machine runs in Central European time, so the chosen match zone and the machine's differ.
class TestMatchTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useCentralEuropeanTime(); }

    void shownTimes_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("offset"); // minutes; INT_MIN: none chosen
        QTest::addColumn<QString>("shown");
        QTest::newRow("no offset: the machine's zone (summer, UTC+2)")
            << QStringLiteral("2025-06-05T12:00:00Z") << INT_MIN << QStringLiteral("Jun 5 2:00 PM");
        QTest::newRow("offset 60 shows UTC+1 in a UTC+2 machine")
            << QStringLiteral("2025-06-05T12:00:00Z") << 60 << QStringLiteral("Jun 5 1:00 PM");
        QTest::newRow("local afternoon") << QStringLiteral("2025-03-05T14:30:00") << INT_MIN
                                         << QStringLiteral("Mar 5 2:30 PM");
        QTest::newRow("a western offset moves the day back")
            << QStringLiteral("2025-03-05T02:30:00Z") << -300 << QStringLiteral("Mar 4 9:30 PM");
        // 02:30 on that night does not exist in the machine's zone; the reading still shows.
        QTest::newRow("reading inside the machine's spring-forward gap")
            << QStringLiteral("2025-03-30T01:30:00Z") << 60 << QStringLiteral("Mar 30 2:30 AM");
    }
    void shownTimes()
    {
        QFETCH(QString, time);
        QFETCH(int, offset);
        QFETCH(QString, shown);
        const std::optional<int> tz = offset == INT_MIN ? std::nullopt : std::optional<int>(offset);
        // Match times are always held in local time.
        QCOMPARE(fmtMatchTime(at(time).toLocal(), tz), shown);
    }

    void applyTzGivesTheZonesWallClockAsLocalTime()
    {
        const DateTime t = at(QStringLiteral("2025-06-05T12:00:00.750Z")).toLocal();
        QVERIFY(test::sameTime(applyTz(t, std::nullopt), t));
        const DateTime shifted = applyTz(t, 60);
        QVERIFY(!shifted.isUtc());
        // 13:00:00 local, milliseconds dropped.
        QVERIFY(test::sameTime(shifted, test::localTime(2025, 6, 5, 13, 0, 0, 0)));
    }
};

QTEST_GUILESS_MAIN(TestMatchTime)
#include "tst_match_time.moc"
