// The painted analytics bar chart on its own: what it draws (rounded tops, the hovered bar wider
// and its team's label bold in the bar's colour), labels that stay whole in a narrow chart, the
// pointer, and the bars moving to new values only when they change.
#include "platform/timings.h"
#include "screens/analytics/analytics_bar_chart.h"
#include "screens/analytics/analytics_widgets.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QTest>

using namespace quorvel;

namespace {

constexpr quint32 kColour = 0xFF1565C0;

QList<TeamStats> teams(int count)
{
    QList<TeamStats> list;
    for (int i = 0; i < count; ++i) {
        TeamStats t;
        t.teamNumber = QString::number(9000 + i * 111);
        t.expectedScore = 45 - i * 3;
        list.append(t);
    }
    return list;
}

// The run of pixels of `colour` along row `y`, starting at or after `x`: its first and last column.
std::pair<int, int> run(const QImage &image, int y, int x, QRgb colour)
{
    while (x < image.width() && image.pixel(x, y) != colour)
        ++x;
    int end = x;
    while (end + 1 < image.width() && image.pixel(end + 1, y) == colour)
        ++end;
    return {x, end};
}

bool anyPixel(const QImage &image, const QRect &area, QRgb colour)
{
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

} // namespace

class TstAnalyticsBarChart : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TopTeamsChart> chart_;

    TopTeamsChart &shown(int width, int count = 10)
    {
        chart_ = std::make_unique<TopTeamsChart>();
        chart_->resize(width, 220);
        chart_->setTeams(teams(count), argb(kColour));
        chart_->show();
        if (!QTest::qWaitForWindowExposed(chart_.get()))
            qFatal("the chart was not shown");
        return *chart_;
    }
    QImage picture() const
    {
        QImage image(chart_->size(), QImage::Format_RGB32);
        image.fill(AppTheme::current().scheme.surface);
        chart_->render(&image);
        return image;
    }

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }
    void init()
    {
        Timings timings;
        timings.chartAnimation = std::chrono::milliseconds(0); // the bars at their values at once
        Timings::set(timings);
    }
    void cleanup()
    {
        chart_.reset();
        Timings::reset();
    }

    void drawsRoundedTopsAndTheHoveredBarWider()
    {
        TopTeamsChart &chart = shown(560);
        QTest::mouseMove(&chart, chart.barRect(2, 0).center().toPoint());
        QCOMPARE(chart.touchedIndex(), std::optional<int>(2));
        const QImage image = picture();
        const QRgb full = argb(kColour).rgb(); // in the shade that reads in the theme
        const QColor idle = QColor::fromRgb(image.pixel(chart.barRect(1, 0).center().toPoint()));
        QVERIFY(idle.rgb() != full); // faded

        // Across the middle of each bar: 18 pixels of full colour, 14 of the faded one.
        const QRectF hovered = chart.barRect(2, 0);
        const auto [left, right] = run(image, int(hovered.center().y()), int(hovered.left()) - 2, full);
        QVERIFY2(std::abs((right - left + 1) - 18) <= 1, qPrintable(QString::number(right - left + 1)));
        const QRectF other = chart.barRect(1, 0);
        const auto [oLeft, oRight] = run(image, int(other.center().y()), int(other.left()) - 2, idle.rgb());
        QVERIFY2(std::abs((oRight - oLeft + 1) - 14) <= 1, qPrintable(QString::number(oRight - oLeft + 1)));

        // Rounded at the top: the corner is left out, the side below it is filled.
        const QPoint corner = other.topLeft().toPoint();
        QVERIFY(image.pixel(corner) != idle.rgb());
        QCOMPARE(image.pixel(corner + QPoint(1, 6)), idle.rgb());
        // Square at the bottom, on the axis.
        QCOMPARE(image.pixel(other.bottomLeft().toPoint() + QPoint(1, -2)), idle.rgb());
    }

    void hoveredTeamsLabelIsBoldInTheBarsColour()
    {
        TopTeamsChart &chart = shown(560);
        const QRectF plot = chart.frame().plot;
        auto labelArea = [&](int group) {
            const QRectF bar = chart.barRect(group, 0);
            return QRect(int(bar.center().x()) - 20, int(plot.bottom()) + 1, 40,
                         chart.height() - int(plot.bottom()) - 1);
        };
        const QRgb full = argb(kColour).rgb(); // in the shade that reads in the theme
        QVERIFY(!anyPixel(picture(), labelArea(4), full));
        chart.hoverBar(4, 0);
        const QImage image = picture();
        QVERIFY(anyPixel(image, labelArea(4), full));
        QVERIFY(!anyPixel(image, labelArea(3), full));
        QVERIFY(!anyPixel(image, labelArea(5), full));
        // Marking it moves nothing.
        QCOMPARE(chart.drawnLabels(),
                 QStringList({"9000", "9111", "9222", "9333", "9444", "9555", "9666", "9777", "9888", "9999"}));
    }

    // However narrow the chart, a team number is shown whole or not at all, and the labels shown
    // never overlap; the hovered team's label always shows.
    void labelsStayWholeInANarrowChart_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 700;
        QTest::newRow("480-pixel window") << 420;
        QTest::newRow("narrow") << 260;
        QTest::newRow("very narrow") << 150;
    }
    void labelsStayWholeInANarrowChart()
    {
        QFETCH(int, width);
        TopTeamsChart &chart = shown(width);
        const analytics::BottomLabelPlan plan = chart.frame().labels;
        const QStringList numbers = chart.model().groupLabels;
        QStringList drawn = chart.drawnLabels();
        for (int g = 0; g < numbers.size(); ++g) {
            QVERIFY(drawn[g].isEmpty() || drawn[g] == numbers[g]);
            QCOMPARE(drawn[g].isEmpty(), !plan.shows(g));
        }
        QVERIFY(chart.frame().plot.height() > 100);
        if (width >= 700)
            QVERIFY(!plan.turned && plan.scale == 1.0);

        const int hidden = plan.every > 1 ? 1 : -1;
        if (hidden > 0) {
            chart.hoverBar(hidden, 0);
            drawn = chart.drawnLabels();
            QCOMPARE(drawn[hidden], numbers[hidden]);
            QVERIFY(drawn[0].isEmpty()); // its neighbour makes room
        }
    }

    void pointerAndTooltip()
    {
        TopTeamsChart &chart = shown(560, 3);
        const QRectF bar = chart.barRect(1, 0);
        QTest::mouseMove(&chart, bar.center().toPoint());
        QCOMPARE(chart.touchedIndex(), std::optional<int>(1));
        QVERIFY(chart.tooltip()->isVisible());
        QCOMPARE(chart.tooltip()->text(), QStringLiteral("<b>9111</b><br>42.0"));
        // Above the bar, inside the chart.
        QVERIFY(chart.tooltip()->geometry().bottom() <= bar.top());
        QVERIFY(chart.rect().contains(chart.tooltip()->geometry()));
        // A press (a touch) on another bar moves the mark there.
        QTest::mousePress(&chart, Qt::LeftButton, {}, chart.barRect(0, 0).center().toPoint());
        QCOMPARE(chart.touchedIndex(), std::optional<int>(0));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, chart.barRect(0, 0).center().toPoint());
        QTest::mouseMove(&chart, QPoint(2, 2));
        QVERIFY(!chart.touchedIndex());
        QVERIFY(!chart.tooltip()->isVisible());
    }

    // On the Compare chart a short bar's tooltip never covers the taller bar beside it.
    void compareTooltipClearsTheTallerNeighbour()
    {
        CompareChart chart;
        chart.resize(560, 220);
        TeamStats low;
        low.teamNumber = QStringLiteral("111");
        low.avgAutoFuel = 4;
        TeamStats high;
        high.teamNumber = QStringLiteral("222");
        high.avgAutoFuel = 40;
        TeamStats third = low;
        third.teamNumber = QStringLiteral("333");
        chart.setTeams({low, high, third});
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTRY_VERIFY(!chart.isAnimating());
        for (const int hovered : {0, 2}) {
            const QRectF bar = chart.barRect(0, hovered);
            QTest::mouseMove(&chart, bar.center().toPoint());
            QVERIFY(chart.tooltip()->isVisible());
            const QRect tip = chart.tooltip()->geometry();
            QVERIFY(chart.rect().contains(tip));
            QVERIFY(!QRectF(tip).intersects(chart.barRect(0, 1)));
            QVERIFY(!QRectF(tip).intersects(chart.barRect(0, hovered)));
        }
    }

    // Each page rebuild hands the chart its teams again: only a change moves the bars.
    void barsMoveOnlyWhenTheyChange()
    {
        Timings timings;
        timings.chartAnimation = std::chrono::milliseconds(150);
        Timings::set(timings);
        TopTeamsChart &chart = shown(560, 4);
        QVERIFY(chart.isAnimating()); // the first bars grow from the axis
        QTRY_VERIFY(!chart.isAnimating());
        chart.setTeams(teams(4), argb(kColour));
        QVERIFY(!chart.isAnimating());
        QList<TeamStats> changed = teams(4);
        changed[2].expectedScore = 12;
        chart.setTeams(changed, argb(kColour));
        QVERIFY(chart.isAnimating());
        QTRY_VERIFY(!chart.isAnimating());
        QCOMPARE(chart.barRect(2, 0).height(), chart.frame().plot.height() * 12 / chart.model().axisTop);
    }
};

QTEST_MAIN(TstAnalyticsBarChart)
#include "tst_analytics_bar_chart.moc"
