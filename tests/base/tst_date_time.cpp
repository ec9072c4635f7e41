/*
 * Checks the conversion between an instant, held as microseconds since the epoch plus a UTC flag,
 * and its ISO 8601 text. Writing is tested against fixed strings, then writing and parsing are
 * chained to show that nothing is lost, and last come texts in other accepted forms and texts that
 * must be refused. Parsing reports a refusal through a result that tests false.
 */
#include "base/date_time.h"

#include <QTest>

using quorvel::DateTime;

class TstDateTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesIsoText_data()
    {
        QTest::addColumn<qint64>("micro");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("text");
        // 2026-03-14T09:05:30.250Z
        const qint64 base = 1773479130250000LL;
        QTest::newRow("utc millis") << base << true << "2026-03-14T09:05:30.250Z";
        // The fraction has three digits while the microseconds are whole milliseconds and six
        // otherwise, so 250000 is written ".250" and 250007 is written ".250007".
        QTest::newRow("utc micros") << base + 7 << true << "2026-03-14T09:05:30.250007Z";
        // One microsecond before the epoch belongs to the second before it, so the split must
        // round down: second -1 with 999999 microseconds, not second 0 with a negative fraction.
        QTest::newRow("before epoch") << -1LL << true << "1969-12-31T23:59:59.999999Z";
        // ISO year 0 exists; it is the year before 0001.
        QTest::newRow("year zero") << -62167219200000000LL << true << "0000-01-01T00:00:00.000Z";
        // This is 365 days before the row above. Years below zero are written with a sign and six
        // digits.
        QTest::newRow("year minus one") << -62198755200000000LL << true << "-000001-01-01T00:00:00.000Z";
    }
    void writesIsoText()
    {
        QFETCH(qint64, micro);
        QFETCH(bool, utc);
        QFETCH(QString, text);
        QCOMPARE(DateTime::fromMicros(micro, utc).toIsoString(), text);
    }

    void localTimeHasNoZone()
    {
        const auto local = DateTime::fromFields(2026, 3, 14, 9, 5, 30, 250000, false);
        QVERIFY(local);
        QCOMPARE(local->toIsoString(), QStringLiteral("2026-03-14T09:05:30.250"));
        const auto withMicros = DateTime::fromFields(2026, 3, 14, 9, 5, 30, 250123, false);
        QCOMPARE(withMicros->toIsoString(), QStringLiteral("2026-03-14T09:05:30.250123"));
    }

    void roundTrips_data()
    {
        QTest::addColumn<qint64>("micro");
        QTest::addColumn<bool>("utc");
        // The text of a local time depends on the machine's time zone, so the instant is compared
        // instead. Choose values outside an hour that clocks repeat in autumn: without an offset,
        // the text could not tell the two passes apart.
        QTest::newRow("local") << 1773479130250000LL << false;
        QTest::newRow("local micros") << 1773479130250321LL << false;
        QTest::newRow("utc") << 1773479130000000LL << true;
        QTest::newRow("utc micros") << 1773479130000001LL << true;
    }
    void roundTrips()
    {
        QFETCH(qint64, micro);
        QFETCH(bool, utc);
        const DateTime original = DateTime::fromMicros(micro, utc);
        const auto back = DateTime::parse(original.toIsoString());
        QVERIFY(back);
        QCOMPARE(back->microsSinceEpoch(), micro);
        QCOMPARE(back->isUtc(), utc);
    }

    void readsOtherForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utcIso"); // expected instant, written in UTC
        QTest::newRow("offset") << "2026-03-14T10:05:30+01:00"
                                << "2026-03-14T09:05:30.000Z";
        // The offset is subtracted to reach UTC: 04:35:30 minus -04:30 is 09:05:30.
        QTest::newRow("offset no colon") << "2026-03-14T04:35:30-0430"
                                         << "2026-03-14T09:05:30.000Z";
        QTest::newRow("offset hours only") << "2026-03-14T11:05:30+02"
                                           << "2026-03-14T09:05:30.000Z";
        QTest::newRow("lower z") << "2026-03-14 09:05:30z"
                                 << "2026-03-14T09:05:30.000Z";
        QTest::newRow("basic form") << "20260314T090530Z"
                                    << "2026-03-14T09:05:30.000Z";
        QTest::newRow("comma fraction") << "2026-03-14T09:05:30,5Z"
                                        << "2026-03-14T09:05:30.500Z";
        // Digits past the sixth are cut off, not rounded; rounding would give .123457.
        QTest::newRow("long fraction") << "2026-03-14T09:05:30.1234567Z"
                                       << "2026-03-14T09:05:30.123456Z";
        QTest::newRow("hours only") << "2026-03-14T09Z"
                                    << "2026-03-14T09:00:00.000Z";
        QTest::newRow("six digit year") << "+002026-03-14T09:05:30Z"
                                        << "2026-03-14T09:05:30.000Z";
    }
    void readsOtherForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, utcIso);
        const auto parsed = DateTime::parse(text);
        QVERIFY2(parsed, qPrintable(text));
        // A text with an offset also comes back as UTC: the offset is used for the conversion and
        // then not kept.
        QVERIFY(parsed->isUtc());
        QCOMPARE(parsed->toIsoString(), utcIso);
    }

    void dateAloneIsLocalMidnight()
    {
        const auto parsed = DateTime::parse(QStringLiteral("2026-03-14"));
        QVERIFY(parsed);
        QVERIFY(!parsed->isUtc());
        QCOMPARE(parsed->toIsoString(), QStringLiteral("2026-03-14T00:00:00.000"));
    }

    void rejectsNonDates_data()
    {
        QTest::addColumn<QString>("text");
        // Fields out of range are refused rather than carried over, so 30 February does not become
        // 2 March. Each text doubles as the name of its row.
        for (const char *t : {"", "yesterday", "2026-13-01", "2026-02-30T00:00:00", "2026-03-14T25:00:00",
                              "2026-03-14T09:05:30+01:75", "26-03-14"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void rejectsNonDates()
    {
        QFETCH(QString, text);
        QVERIFY(!DateTime::parse(text));
    }
};

QTEST_GUILESS_MAIN(TstDateTime)
#include "tst_date_time.moc"
