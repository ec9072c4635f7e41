/*
 * Checks how a list is cut into pages of twenty and how dates and times are written in US English.
 * The paging table sends one item count and page index through the page count, the slice and the
 * range text, which must agree with each other. Page indexes start at 0 while the numbers shown to
 * the user start at 1. The date tests parse ISO texts into DateTime and compare the formatted
 * result.
 */
#include "logic/paging.h"
#include "logic/us_dates.h"
#include "models/event_data.h"

#include "../support/json_fixtures.h"

#include <QTest>

using namespace quorvel;

class TestPagingAndDates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("sliceSize");
        // An empty list has no pages at all, not one empty page.
        QTest::newRow("empty") << 0 << 0 << 0 << QString() << 0;
        QTest::newRow("exactly one page") << 20 << 0 << 1 << QStringLiteral("1\u201320 of 20") << 20;
        QTest::newRow("21, first page") << 21 << 0 << 2 << QStringLiteral("1\u201320 of 21") << 20;
        QTest::newRow("21, second page") << 21 << 1 << 2 << QStringLiteral("21\u201321 of 21") << 1;
        // Page index 2 starts at item 40, shown as 41, and 57 - 40 leaves 17 items.
        QTest::newRow("57, third page") << 57 << 2 << 3 << QStringLiteral("41\u201357 of 57") << 17;
        QTest::newRow("page past the end") << 57 << 5 << 3 << QString() << 0;
    }
    void paging()
    {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(QString, range);
        QFETCH(int, sliceSize);
        QList<int> items;
        // Each item equals its own index, so the first item of a slice tells where the slice
        // began.
        for (int i = 0; i < count; ++i)
            items.append(i);
        QCOMPARE(paging::pageCount(count), pages);
        const QList<int> slice = paging::pageSlice(items, page);
        QCOMPARE(slice.size(), sliceSize);
        if (!slice.isEmpty())
            QCOMPARE(slice.first(), page * 20);
        // An empty expected range means the text is not checked for that row.
        if (!range.isEmpty())
            QCOMPARE(paging::rangeText(page, count), range);
        QCOMPARE(paging::pageText(2, 3), QStringLiteral("3 / 3"));
    }

    // Dates show in their own zone, so a UTC time near midnight keeps its UTC day everywhere.
    void usEnglishDates()
    {
        test::useCentralEuropeanTime();
        // 23:30 UTC is already 00:30 on March 21 in Central Europe, so a formatter that converted
        // to local time would show "Mar 21".
        const DateTime start = *DateTime::parse(QStringLiteral("2025-03-20T23:30:00Z"));
        const DateTime end = *DateTime::parse(QStringLiteral("2025-03-22T00:00:00"));
        QCOMPARE(usdates::monthDay(start), QStringLiteral("Mar 20"));
        QCOMPARE(usdates::dateRange(start, end), QStringLiteral("Mar 20 \u2013 Mar 22"));
        QCOMPARE(usdates::dateRange(start, end, true), QStringLiteral("Mar 20, 2025 \u2013 Mar 22, 2025"));
        QCOMPARE(usdates::yearMonthDay(EventData::yearZeroUtc()), QStringLiteral("Jan 1, 0"));
    }

    void twelveHourTimes_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("afternoon") << QStringLiteral("2025-03-05T14:30:00") << QStringLiteral("2:30 PM");
        // Hour 0 is written as 12 AM and hour 12 as 12 PM. Minutes keep two digits, hours get no
        // leading zero.
        QTest::newRow("midnight") << QStringLiteral("2025-03-05T00:05:00") << QStringLiteral("12:05 AM");
        QTest::newRow("noon") << QStringLiteral("2025-03-05T12:00:00") << QStringLiteral("12:00 PM");
        QTest::newRow("morning") << QStringLiteral("2025-03-05T09:07:00") << QStringLiteral("9:07 AM");
    }
    void twelveHourTimes()
    {
        QFETCH(QString, time);
        QFETCH(QString, shown);
        QCOMPARE(usdates::hourMinute(*DateTime::parse(time)), shown);
    }
};

QTEST_GUILESS_MAIN(TestPagingAndDates)
#include "tst_paging_and_dates.moc"
