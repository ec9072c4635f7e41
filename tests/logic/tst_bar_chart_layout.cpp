// Where the analytics bar charts put things: value-axis steps, how bottom labels fit a narrow
// chart, the bars' widths and places (the hovered one wider about its own centre), hit testing.
#include "logic/bar_chart_layout.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::analytics;

namespace {

BarChartModel overview(int teams)
{
    QList<TeamStats> list;
    for (int i = 0; i < teams; ++i) {
        TeamStats t;
        t.teamNumber = QString::number(1000 + i);
        t.expectedScore = 40 - i * 3;
        list.append(t);
    }
    return topTeamsChartModel(list, 0xFF336699);
}

BarChartModel compare(int teams)
{
    QList<TeamStats> list;
    for (int i = 0; i < teams; ++i) {
        TeamStats t;
        t.teamNumber = QString::number(i + 1);
        t.avgAutoFuel = 10 + i;
        t.avgTeleopFuel = 20;
        t.avgClimbLevel = 1;
        t.avgDefense = 2;
        list.append(t);
    }
    return compareChartModel(list);
}

} // namespace

class TstBarChartLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueAxisSteps_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("10: steps of 2") << 10.0 << QList<double>{0, 2, 4, 6, 8, 10};
        QTest::newRow("60: steps of 20") << 60.0 << QList<double>{0, 20, 40, 60};
        QTest::newRow("50: steps of 10") << 50.0 << QList<double>{0, 10, 20, 30, 40, 50};
        QTest::newRow("30") << 30.0 << QList<double>{0, 10, 20, 30};
        QTest::newRow("20: steps of 5") << 20.0 << QList<double>{0, 5, 10, 15, 20};
        QTest::newRow("120: top between steps") << 120.0 << QList<double>{0, 50, 100};
        QTest::newRow("3: never below whole numbers") << 3.0 << QList<double>{0, 1, 2, 3};
        QTest::newRow("0") << 0.0 << QList<double>{0};
    }
    void valueAxisSteps()
    {
        QFETCH(double, top);
        QFETCH(QList<double>, ticks);
        QCOMPARE(valueAxisTicks(top), ticks);
    }

    // Four-digit team numbers are about 28 pixels wide and 14 high in the label font.
    void bottomLabelsFit_data()
    {
        QTest::addColumn<double>("slot");
        QTest::addColumn<double>("widest");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<int>("every");
        QTest::addColumn<bool>("shrunk");
        QTest::newRow("room to spare: level") << 40.0 << 28.0 << false << 1 << false;
        QTest::newRow("a little tight: smaller") << 32.0 << 28.0 << false << 1 << true;
        QTest::newRow("tight: turned") << 24.0 << 28.0 << true << 1 << false;
        QTest::newRow("narrow: every second") << 12.0 << 28.0 << true << 2 << false;
        QTest::newRow("very narrow: every fourth") << 5.0 << 28.0 << true << 4 << false;
    }
    void bottomLabelsFit()
    {
        QFETCH(double, slot);
        QFETCH(double, widest);
        QFETCH(bool, turned);
        QFETCH(int, every);
        QFETCH(bool, shrunk);
        const double line = 14;
        const BottomLabelPlan plan = planBottomLabels(slot, widest, line);
        QCOMPARE(plan.turned, turned);
        QCOMPARE(plan.every, every);
        QCOMPARE(plan.scale < 1, shrunk);
        QVERIFY(plan.scale >= 0.8);
        if (!turned) {
            // Level labels never run into each other.
            QVERIFY(widest * plan.scale < slot);
        } else {
            // Shown turned labels stand at least a line apart across their slant.
            QVERIFY(slot * every * std::sqrt(0.5) >= line - 1e-9);
            QVERIFY(plan.bandHeight <= (plan.longest + line) * std::sqrt(0.5) + 6 + 1e-9);
        }
        QVERIFY(plan.shows(0));
        QCOMPARE(plan.shows(1), every == 1);
    }

    void longTurnedLabelsAreCutShort()
    {
        const BottomLabelPlan plan = planBottomLabels(10, 400, 14);
        QVERIFY(plan.turned);
        QCOMPARE(plan.longest, 72.0);
        // The plot keeps most of a 220-pixel chart.
        const ChartFrame frame = frameChart(QSizeF(200, 220), 10, 30, 400, 14);
        QVERIFY(frame.plot.height() > 120);
        QCOMPARE(frame.plot.left(), 30.0);
        QVERIFY(frame.plot.right() <= 200);
    }

    void overviewBarsWidenWhenHovered()
    {
        BarChartModel model = overview(10);
        const QRectF plot(30, 8, 400, 180);
        BarChartLayout plain(model, plot);
        QCOMPARE(plain.slotWidth(), 40.0);
        QCOMPARE(plain.barWidth(3, 0), 14.0);
        const QRectF before = plain.barRect(3, 0, 31, model.axisTop);
        model.hover(3, 0);
        BarChartLayout hovered(model, plot);
        const QRectF after = hovered.barRect(3, 0, 31, model.axisTop);
        QCOMPARE(after.width(), 18.0);
        QCOMPARE(after.center().x(), before.center().x()); // it grows about its own centre
        QCOMPARE(after.center().x(), 30 + 40 * 3.5);
        QCOMPARE(hovered.barRect(4, 0, 28, model.axisTop), plain.barRect(4, 0, 28, model.axisTop));
        // Heights against the axis top, held inside the plot.
        QCOMPARE(after.height(), 180 * 31 / model.axisTop);
        QCOMPARE(after.bottom(), plot.bottom());
        QCOMPARE(hovered.barRect(0, 0, 1000, model.axisTop).top(), plot.top());
        QCOMPARE(hovered.barRect(0, 0, -5, model.axisTop).height(), 0.0);
    }

    void compareBarsStandSideBySide()
    {
        BarChartModel model = compare(4);
        const QRectF plot(0, 0, 480, 200);
        BarChartLayout layout(model, plot);
        // Four bars of 10 with gaps of 4 around the group's centre.
        QCOMPARE(layout.barWidth(1, 0), 10.0);
        QCOMPARE(layout.barCentre(1, 0), layout.groupCentre(1) - 21);
        QCOMPARE(layout.barCentre(1, 3), layout.groupCentre(1) + 21);
        model.hover(1, 2);
        BarChartLayout hovered(model, plot);
        QCOMPARE(hovered.barWidth(1, 2), 14.0);
        QCOMPARE(hovered.barWidth(1, 1), 10.0);
        QCOMPARE(hovered.barCentre(1, 2), layout.barCentre(1, 2));

        // A group too tight for its bars narrows them all alike, inside 80 % of its width.
        BarChartLayout tight(model, QRectF(0, 0, 160, 200));
        QCOMPARE(tight.slotWidth(), 40.0);
        const QRectF first = tight.barRect(0, 0, 5, 30);
        const QRectF last = tight.barRect(0, 3, 5, 30);
        QVERIFY(last.right() - first.left() <= 32 + 1e-9);
        QCOMPARE(tight.barWidth(0, 1) / tight.barWidth(1, 2), 10.0 / 14.0);
    }

    void pointerFindsTheBarUnderIt()
    {
        BarChartModel model = overview(10); // axis top 50
        const QRectF plot(30, 8, 400, 200);
        BarChartLayout layout(model, plot);
        const QRectF bar = layout.barRect(9, 0, model.series[0].values[9], model.axisTop); // 13 of 50
        QCOMPARE(layout.barAt(bar.center()), std::make_optional(std::make_pair(9, 0)));
        QCOMPARE(layout.barAt(QPointF(bar.center().x(), bar.top() - 3)), std::make_optional(std::make_pair(9, 0)));
        QVERIFY(!layout.barAt(QPointF(bar.center().x(), plot.top() + 5)));  // far above a short bar
        QVERIFY(!layout.barAt(QPointF(bar.right() + 8, bar.center().y()))); // between two columns
        QVERIFY(!layout.barAt(QPointF(10, bar.center().y())));              // over the left labels
        // The hovered bar is found over its whole, wider width.
        model.hover(9, 0);
        BarChartLayout hovered(model, plot);
        QCOMPARE(hovered.barAt(QPointF(bar.right() + 5, bar.center().y())), std::make_optional(std::make_pair(9, 0)));
        QVERIFY(!BarChartLayout(overview(0), plot).barAt(bar.center()));
    }

    // The tooltip of a hovered bar (60 x 36, 6 apart) in a 400 x 200 chart: above every bar it
    // would lie over, as near the hovered bar as that allows.
    void tooltipPlace_data()
    {
        QTest::addColumn<QList<QRectF>>("neighbours");
        QTest::addColumn<QPointF>("place");
        const QRectF hovered(100, 150, 10, 50);
        QTest::newRow("alone: centred above it") << QList<QRectF>{} << QPointF(75, 108);
        QTest::newRow("a taller neighbour with room above it: above both")
            << QList<QRectF>{QRectF(114, 80, 10, 120)} << QPointF(75, 38);
        QTest::newRow("a neighbour reaching the top: beside it, over the hovered bar")
            << QList<QRectF>{QRectF(114, 20, 10, 180)} << QPointF(48, 108);
        QTest::newRow("tall on both sides: past the nearer one")
            << QList<QRectF>{QRectF(80, 20, 10, 180), QRectF(114, 20, 10, 180)} << QPointF(130, 108);
        QTest::newRow("no room above any bar: at the top, centred")
            << QList<QRectF>{QRectF(0, 10, 400, 190)} << QPointF(75, 0);
    }
    void tooltipPlace()
    {
        QFETCH(QList<QRectF>, neighbours);
        QFETCH(QPointF, place);
        const QRectF hovered(100, 150, 10, 50);
        const QRectF area(0, 0, 400, 200);
        const QPointF at =
            analytics::tooltipPlace(QSizeF(60, 36), hovered, neighbours + QList<QRectF>{hovered}, area, 6);
        QCOMPARE(at, place);
        const QRectF tip(at, QSizeF(60, 36));
        QVERIFY(area.contains(tip));
        if (place.y() > 0)
            for (const QRectF &bar : neighbours + QList<QRectF>{hovered})
                QVERIFY(!tip.intersects(bar));
    }
};

QTEST_MAIN(TstBarChartLayout)
#include "tst_bar_chart_layout.moc"
