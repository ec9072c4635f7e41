// The match time-zone list: row labels, the device label, the filter, and what a stored offset
// shows.
#include "logic/time_zones.h"

#include <QTest>

using namespace quorvel;

namespace {

// Row labels carry U+2212, the true minus sign, which looks like a hyphen-minus but does not
// compare equal to it.
const QString minus = QString(QChar(0x2212));

QStringList labelsOf(const QList<TimeZoneChoice> &rows)
{
    QStringList labels;
    for (const TimeZoneChoice &row : rows)
        labels.append(row.label);
    return labels;
}

} // namespace

class TstTimeZones : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theListIsFixed()
    {
        const QList<TimeZoneChoice> &rows = timeZoneChoices();
        QCOMPARE(rows.size(), 29);
        QCOMPARE(rows.first().label, QStringLiteral("Device Default"));
        // An empty offset marks the device row. It is not the same as 0, which is the GMT row, and
        // it compares unequal to -120 in the loop below.
        QVERIFY(!rows.first().offset);
        QCOMPARE(rows.at(10).label, "UTC" + minus + "3:30 (Newfoundland)");
        // Offsets are minutes east of UTC: 3:30 west is -(3 * 60 + 30) = -210.
        QCOMPARE(rows.at(10).offset, std::optional<int>(-210));
        QCOMPARE(rows.at(13).label, QStringLiteral("UTC+0 (GMT/London)"));
        QCOMPARE(rows.last().offset, std::optional<int>(720));
        // No UTC-2 row.
        for (const TimeZoneChoice &row : rows)
            QVERIFY(row.offset != -120);
    }

    void storedOffsetLabel_data()
    {
        QTest::addColumn<std::optional<int>>("stored");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << std::optional<int>() << "Device Default";
        QTest::newRow("half hour east") << std::optional<int>(330) << "UTC+5:30 (India)";
        QTest::newRow("half hour west") << std::optional<int>(-210) << "UTC" + minus + "3:30 (Newfoundland)";
        QTest::newRow("zero") << std::optional<int>(0) << "UTC+0 (GMT/London)";
        // 345 minutes is 5:45, but the list has no row for it; a stored value gets no made-up
        // label, unlike the device's own offset.
        QTest::newRow("no row") << std::optional<int>(345) << "Unknown";
        QTest::newRow("damaged") << std::optional<int>(-120) << "Unknown";
    }
    void storedOffsetLabel()
    {
        QFETCH(std::optional<int>, stored);
        QFETCH(QString, label);
        QCOMPARE(storedTimeZoneLabel(stored), label);
    }

    void deviceLabel_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("label");
        QTest::newRow("a row's own") << 330 << "UTC+5:30 (India)";
        // Without a row the label is worked out from the offset: 345 = 5 * 60 + 45.
        QTest::newRow("quarter hour") << 345 << "UTC+5:45 (Device)";
        // Hours and minutes come from the size without the sign: 150 minutes is 2:30. This label
        // uses the plain hyphen-minus, unlike the rows.
        QTest::newRow("negative, hyphen-minus") << -150 << "UTC-2:30 (Device)";
        // A worked-out label shows the minutes even when they are zero, where a row such as UTC+5
        // leaves them out.
        QTest::newRow("negative whole hour") << -120 << "UTC-2:00 (Device)";
        QTest::newRow("far east") << 765 << "UTC+12:45 (Device)";
        QTest::newRow("zero is a row") << 0 << "UTC+0 (GMT/London)";
    }
    void deviceLabel()
    {
        QFETCH(int, offset);
        QFETCH(QString, label);
        QCOMPARE(deviceTimeZoneLabel(offset), label);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("labels");
        // The text utc+5 also begins UTC+5:30, so both rows stay, in list order.
        QTest::newRow("by sign, any case") << "uTc+5" << QStringList{"UTC+5 (Pakistan)", "UTC+5:30 (India)"};
        QTest::newRow("hyphen-minus matches no negative row") << "utc-" << QStringList{};
        // The query need not end at a whole hour number, so 1 finds 12, 11, 10 and 1.
        QTest::newRow("minus sign does") << "utc" + minus + "1" << QStringList{"UTC" + minus + "12 (Baker Island)",
                                                                              "UTC" + minus + "11 (Samoa)",
                                                                              "UTC" + minus + "10 (Hawaii)",
                                                                              "UTC" + minus + "1 (Azores)"};
        QTest::newRow("by name") << "dev" << QStringList{"Device Default"};
        QTest::newRow("by place") << "LONDON" << QStringList{"UTC+0 (GMT/London)"};
        QTest::newRow("nothing") << "mars" << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, labels);
        QCOMPARE(labelsOf(filterTimeZones(query)), labels);
    }

    void selectedRow()
    {
        const QList<TimeZoneChoice> all = timeZoneChoices();
        QCOMPARE(selectedTimeZoneRow(all, std::nullopt), 0);
        // The result is an index into the list passed in: India is row 20 of the full list but row
        // 0 once filtered to it.
        QCOMPARE(selectedTimeZoneRow(all, 330), 20);
        // No row has this offset, and -1 keeps row 0 from being mistaken for the selection.
        QCOMPARE(selectedTimeZoneRow(all, 345), -1);
        QCOMPARE(selectedTimeZoneRow(filterTimeZones("india"), 330), 0);
    }
};

QTEST_GUILESS_MAIN(TstTimeZones)
#include "tst_time_zones.moc"
