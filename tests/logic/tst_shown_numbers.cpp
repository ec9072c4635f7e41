/*
 * Checks how doubles become shown numbers: text with a fixed count of decimals, whole qint64
 * values and percentages. Qt Test runs a _data slot to build a table, then calls the slot of the
 * same base name once per row, where QFETCH reads the columns by their name strings. Halves go
 * away from zero, and non-finite input ends up as zero.
 */
#include "logic/shown_numbers.h"

#include <QTest>
#include <limits>

using namespace quorvel;

class TestShownNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // Halves away from zero, of the value as stored: 4.55 is stored just below the half.
        QTest::newRow("0.45") << 0.45 << 1 << "0.5";
        QTest::newRow("4.55") << 4.55 << 1 << "4.5";
        // 12.25 is exact in binary, so this is a true half; rounding halves to even would give
        // 12.2.
        QTest::newRow("12.25") << 12.25 << 1 << "12.3";
        QTest::newRow("-12.25") << -12.25 << 1 << "-12.3";
        QTest::newRow("2.5 whole") << 2.5 << 0 << "3";
        QTest::newRow("40") << 40.0 << 1 << "40.0";
        // A shown zero carries no sign.
        QTest::newRow("-0.04") << -0.04 << 1 << "0.0";
        QTest::newRow("-0.4 whole") << -0.4 << 0 << "0";
        QTest::newRow("-0.0") << -0.0 << 2 << "0.00";
        QTest::newRow("-0.06 keeps its sign") << -0.06 << 1 << "-0.1";
        // Nothing that is not a number is shown as one.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1 << "0.0";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0 << "0";
    }
    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(fixedText(value, decimals), text);
    }

    void whole_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("half up") << 2.5 << qint64(3);
        QTest::newRow("half away from zero") << -2.5 << qint64(-3);
        // Just under the half, and the double that 0.145 * 100 yields in percentages().
        QTest::newRow("below half") << 14.499999999999998 << qint64(14);
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        // Infinity gives 0, while the finite values below that do not fit are held at the nearest
        // end of qint64.
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << qint64(0);
        QTest::newRow("too large") << 1e300 << std::numeric_limits<qint64>::max();
        QTest::newRow("too small") << -1e300 << std::numeric_limits<qint64>::min();
    }
    void whole()
    {
        QFETCH(double, value);
        QFETCH(qint64, whole);
        QCOMPARE(wholeNumber(value), whole);
    }

    void percentages()
    {
        QCOMPARE(percentText(0.3), QStringLiteral("30"));   // 30.000000000000004
        QCOMPARE(percentText(0.145), QStringLiteral("14")); // 14.499999999999998
        // 0.125 * 100 is exactly 12.5, so the half goes up to 13.
        QCOMPARE(percentText(0.125), QStringLiteral("13"));
        QCOMPARE(percentOf(0.86), qint64(86));
    }
};

QTEST_GUILESS_MAIN(TestShownNumbers)
#include "tst_shown_numbers.moc"
