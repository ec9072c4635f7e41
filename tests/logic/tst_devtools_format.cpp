/*
 * Checks the developer tools' helpers for frame-rate bands, short texts, body truncation,
 * frame-chart geometry and cached file names against fixed inputs. Slots ending in _data fill a
 * table, and Qt Test then runs the slot of the same name once per row, so both must agree on
 * column names and types. The texts table calls the helpers while it is being built, which leaves
 * its slot only two finished strings to compare. No state is carried from one slot to the next.
 */
#include "logic/devtools_format.h"

#include <QTest>

using namespace quorvel;
using namespace std::chrono;

class TestDevtoolsFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fpsBands_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("band");
        // Both lower limits are inclusive: 55.0 is still good and 40.0 still fair, while a tenth
        // less drops one band.
        QTest::newRow("55.0 green") << 55.0 << int(FpsBand::good);
        QTest::newRow("54.9 orange") << 54.9 << int(FpsBand::fair);
        QTest::newRow("40.0 orange") << 40.0 << int(FpsBand::fair);
        QTest::newRow("39.9 red") << 39.9 << int(FpsBand::poor);
        QTest::newRow("0 red") << 0.0 << int(FpsBand::poor);
    }
    void fpsBands()
    {
        QFETCH(double, fps);
        QFETCH(int, band);
        QCOMPARE(int(fpsBand(fps)), band);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // 3725 s is 3600 + 2 * 60 + 5, so each unit takes what the larger one leaves over.
        QTest::newRow("uptime 1h 2m 5s") << uptimeText(seconds(3725)) << QStringLiteral("1h 2m 5s");
        // Leading units stay in the text even when they are zero.
        QTest::newRow("uptime 59 s") << uptimeText(seconds(59)) << QStringLiteral("0h 0m 59s");
        // Hours are not folded into days, so they can pass 24.
        QTest::newRow("uptime 26 h") << uptimeText(hours(26) + minutes(1)) << QStringLiteral("26h 1m 0s");
        const DateTime march5 = *DateTime::fromFields(2026, 3, 5, 9, 4, 7, 0, false);
        // Month and day are unpadded, but hour, minute and second take two digits each.
        QTest::newRow("month/day time") << monthDayTimeText(march5) << QStringLiteral("3/5 09:04:07");
        QTest::newRow("december") << monthDayTimeText(*DateTime::fromFields(2026, 12, 25, 23, 59, 0, 0, false))
                                  << QStringLiteral("12/25 23:59:00");
        const DateTime spikeAt = *DateTime::fromFields(2026, 1, 1, 14, 3, 9, 0, false);
        QTest::newRow("spike clock") << clockTimeText(spikeAt) << QStringLiteral("14:03:09");
        // 12.34 prints as 12.3 and 8.06 as 8.1; the last figure is their sum, 20.40, shown as
        // 20.4.
        QTest::newRow("spike text") << lagSpikeText(LagSpike{spikeAt, 12.34, 8.06})
                                    << QStringLiteral("build 12.3 ms  raster 8.1 ms  → 20.4 ms");
        QTest::newRow("one decimal rounds to nearest") << oneDecimal(55.56) << QStringLiteral("55.6");
        QTest::newRow("spike card") << lagSpikeCardTitle() << QStringLiteral("Lag Spikes (>17 ms)");
        // 3 / 40 is 0.075, hence 7.5%.
        QTest::newRow("jank 3 of 40") << jankChipText(3, 40) << QStringLiteral("3 (7.5%)");
        // A total of zero must still give a percentage, where a plain division would be 0 / 0.
        QTest::newRow("jank none yet") << jankChipText(0, 0) << QStringLiteral("0 (0.0%)");
        QTest::newRow("requests 1") << requestCountText(1) << QStringLiteral("1 requests");
        // 12999 / 1000 in whole numbers is 12; rounding would have given 13.
        QTest::newRow("duration drops the remainder") << durationText(12999) << QStringLiteral("12 ms");
        // The ellipsis is added even to an id shorter than the eight characters a long one is cut
        // to. Only an empty id gets the "Not set" text.
        QTest::newRow("user id short") << userIdSubtitle(QStringLiteral("abc")) << QStringLiteral("abc…");
        QTest::newRow("user id long") << userIdSubtitle(QStringLiteral("0123456789")) << QStringLiteral("01234567…");
        QTest::newRow("user id empty") << userIdSubtitle(QString()) << QStringLiteral("Not set");
        QTest::newRow("one report") << countedNoun(1, QStringLiteral("report"), QStringLiteral("reports"))
                                    << QStringLiteral("1 report");
        QTest::newRow("two matches") << countedNoun(2, QStringLiteral("match"), QStringLiteral("matches"))
                                     << QStringLiteral("2 matches");
    }
    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void responseBodyCut()
    {
        // 2000 characters is the longest body returned unchanged. One more and the first 2000 are
        // kept, followed by the marker on its own line.
        const QString exact(2000, QLatin1Char('a'));
        QCOMPARE(cutResponseBody(exact), exact);
        const QString longer = exact + QLatin1Char('b');
        QCOMPARE(cutResponseBody(longer), exact + QStringLiteral("\n… (truncated)"));
        QCOMPARE(cutResponseBody(QString()), QString());
    }

    void chartShape()
    {
        QVERIFY(frameChartShape({}, 100, 64).bars.isEmpty());

        // One 30 ms sample: scale 30, the budget line at 44.4% from the top, a full-height bar.
        const FrameChartShape one = frameChartShape({30.0}, 100, 100);
        // 16.667 of 30 ms is 55.56 units up from the bottom of a 100-unit chart, and y grows
        // downwards, so the line lies at 44.44.
        QVERIFY(qAbs(one.budgetY - (100 - 100 * 16.667 / 30)) < 1e-9);
        QVERIFY(qAbs(one.budgetY - 44.44) < 0.01);
        // A single sample owns the whole 100-unit slot, and its bar is half a unit narrower than
        // that.
        QCOMPARE(one.bars.first(), QRectF(0, 0, 99.5, 100));
        QCOMPARE(one.overBudget.first(), true);

        // 250 ms is capped at scale 200; a tiny sample is drawn at 2% of the height.
        const FrameChartShape capped = frameChartShape({250.0, 0.1}, 10, 100);
        // At scale 200 a 250 ms sample would reach 125 units, so its height is held at the chart's
        // 100. The 0.1 ms sample would be 0.05 units high and is raised to 2.
        QCOMPARE(capped.bars.at(0).height(), 100.0);
        QVERIFY(qAbs(capped.bars.at(1).height() - 2.0) < 1e-9);
        QCOMPARE(capped.overBudget.at(1), false);
        // Both samples are below the budget, so the scale stops shrinking at 16.667 ms and the
        // budget line sits at the very top.
        const FrameChartShape small = frameChartShape({0.1, 5.0}, 10, 100);
        QCOMPARE(small.budgetY, 0.0); // scale is the budget itself
        QVERIFY(qAbs(small.bars.at(0).height() - 2.0) < 1e-9);

        // 200 samples in 50 units: bars keep half a unit of width.
        const FrameChartShape dense = frameChartShape(QList<double>(200, 5.0), 50, 10);
        // Each slot is 50 / 200 = 0.25 units wide, less than the minimum bar. The left edges still
        // follow the slots, so neighbouring bars overlap.
        QCOMPARE(dense.bars.at(1).width(), 0.5);
        QCOMPARE(dense.bars.at(1).left(), 0.25);
    }

    void manualCacheNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cached");
        // Digits of differing length followed by a lower-case .pdf count as cached; letters, no
        // digits at all, or a further suffix do not.
        QTest::newRow("2026.pdf") << QStringLiteral("2026.pdf") << true;
        QTest::newRow("5.pdf") << QStringLiteral("5.pdf") << true;
        QTest::newRow("unfinished download") << QStringLiteral("2026.pdf.tmp") << false;
        QTest::newRow("named pdf") << QStringLiteral("notes.pdf") << false;
        QTest::newRow("upper case") << QStringLiteral("2026.PDF") << false;
        QTest::newRow("bare .pdf") << QStringLiteral(".pdf") << false;
    }
    void manualCacheNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, cached);
        QCOMPARE(isCachedManualFileName(name), cached);
    }
};

QTEST_GUILESS_MAIN(TestDevtoolsFormat)
#include "tst_devtools_format.moc"
