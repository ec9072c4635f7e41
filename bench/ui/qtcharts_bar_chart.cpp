/*
 * Draws a bar chart model with Qt Charts and keeps the hovered bar and its tooltip in step with
 * it. A new model either changes the values of the existing bar sets or has them rebuilt, and
 * colours and tooltip are then refreshed. Pointer events all go through hoverBar(), which
 * refreshes and signals only when the hovered bar really changed. `sets_` runs parallel to the
 * model's series, so an index into one is valid for the other; the code relies on this throughout.
 */
#include "qtcharts_bar_chart.h"

#include "screens/analytics/analytics_widgets.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QEasingCurve>
#include <QLabel>
#include <QValueAxis>

namespace quorvel::bench {

QtChartsBarChart::QtChartsBarChart(QWidget *parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("analyticsBarChart"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent;"));
    const ColorScheme &scheme = AppTheme::current().scheme;

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 4, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));

    series_ = new QBarSeries;
    chart->addSeries(series_);
    axisX_ = new QBarCategoryAxis;
    axisX_->setGridLineVisible(false);
    axisX_->setLineVisible(false);
    axisX_->setLabelsColor(scheme.onSurfaceVariant);
    // Ten team numbers side by side: a small font keeps them whole.
    QFont small = axisX_->labelsFont();
    // A 10 pt font becomes 8 pt, and 7 pt would give 5.6 and is held at 6. A font sized in pixels
    // reports -1 here and also ends up at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    axisX_->setLabelsFont(small);
    axisY_ = new QValueAxis;
    axisY_->setLabelFormat(QStringLiteral("%.0f"));
    // Six ticks make five equal steps from zero: an axis top of 50 is labelled 0, 10, 20, 30, 40,
    // 50.
    axisY_->setTickCount(6);
    axisY_->setLineVisible(false);
    axisY_->setLabelsColor(scheme.onSurfaceVariant);
    axisY_->setLabelsFont(small);
    QColor grid = scheme.outlineVariant;
    grid.setAlphaF(0.5f);
    axisY_->setGridLineColor(grid);
    axisY_->setMinorGridLineVisible(false);
    // An axis can be attached to a series only once both belong to the same chart, so attachAxis()
    // comes last.
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    series_->attachAxis(axisX_);
    series_->attachAxis(axisY_);
    // The view made a chart of its own and lets go of it, undeleted, when given another.
    QChart *own = this->chart();
    setChart(chart);
    delete own;

    tooltip_ = new QLabel(this);
    tooltip_->setObjectName(QStringLiteral("chartTooltip"));
    tooltip_->setTextFormat(Qt::RichText);
    // The tooltip may cover part of a bar; letting the pointer through keeps it from ending the
    // hover that shows it.
    tooltip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The view's own style sheet has no selector and so reaches its children; the label needs its
    // own background to be readable.
    tooltip_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 4px 8px;")
                                .arg(cssColor(scheme.inverseSurface), cssColor(scheme.onInverseSurface)));
    tooltip_->hide();

    // Leaving a bar clears the hover only if that bar is still the hovered one. When the pointer
    // enters group 3 before the signal for leaving group 2 arrives, the late signal is ignored.
    connect(series_, &QBarSeries::hovered, this, [this](bool status, int index, QBarSet *set) {
        if (status)
            hoverBar(index, int(sets_.indexOf(set)));
        else if (model_.isHovered(index, int(sets_.indexOf(set))))
            hoverBar(-1, -1);
    });
}

void QtChartsBarChart::setModel(analytics::BarChartModel model)
{
    // Needs the old model, as does the shape comparison, so both come before `model_` is replaced.
    model.keepHoverOf(model_);
    const bool sameShape =
        model.series.size() == model_.series.size() && model.groupLabels.size() == model_.groupLabels.size();
    model_ = std::move(model);
    axisY_->setRange(0, model_.axisTop);
    // Qt Charts lays axis labels out as rich text: team numbers are shown as typed, never as markup.
    QStringList categories;
    for (const QString &label : model_.groupLabels)
        categories.append(label.toHtmlEscaped());
    // Untouched when the labels are the same, which spares the axis a needless new layout.
    if (axisX_->categories() != categories) {
        axisX_->clear();
        axisX_->append(categories);
    }
    if (sameShape && !sets_.isEmpty()) {
        // Same bars, new heights: the change animates.
        for (qsizetype s = 0; s < sets_.size(); ++s) {
            sets_[s]->setLabel(model_.series[s].teamNumber);
            // A series with fewer values than groups reads as 0 for the rest, matching the padding
            // in rebuildSets().
            for (qsizetype g = 0; g < model_.groupLabels.size(); ++g)
                if (sets_[s]->at(g) != model_.series[s].values.value(g))
                    sets_[s]->replace(int(g), model_.series[s].values.value(g));
        }
    } else {
        rebuildSets();
    }
    applyColours();
}

void QtChartsBarChart::rebuildSets()
{
    // Clearing the series deletes its bar sets, so the pointers in `sets_` are dropped straight
    // after.
    series_->clear();
    sets_.clear();
    for (const analytics::BarChartModel::Series &s : model_.series) {
        auto *set = new QBarSet(s.teamNumber);
        set->setBorderColor(Qt::transparent);
        QList<qreal> values(s.values.begin(), s.values.end());
        // Every set gets exactly one value per group: three values for five groups are padded with
        // two zeros, and surplus values are cut.
        values.resize(model_.groupLabels.size());
        set->append(values);
        series_->append(set);
        sets_.append(set);
    }
    // The bars of one group share its width; a lone series gets narrower bars.
    series_->setBarWidth(model_.series.size() > 1 ? 0.8 : 0.55);
}

// A bar set has one colour for all its bars, so the hovered bar is singled out by selecting it, as
// selected bars have a colour of their own.
void QtChartsBarChart::applyColours()
{
    for (qsizetype s = 0; s < sets_.size(); ++s) {
        QBarSet *set = sets_[s];
        set->setColor(argb(model_.barColour(-1, int(s))));
        set->setSelectedColor(argb(model_.series[s].colour));
        const QList<int> selected = set->selectedBars();
        const bool hoveredHere = model_.hoveredSeries == s && model_.hoveredGroup;
        // Touches the selection only when it isn't already just the hovered bar.
        if (hoveredHere && (selected.size() != 1 || selected.first() != *model_.hoveredGroup)) {
            set->deselectAllBars();
            set->selectBar(*model_.hoveredGroup);
        } else if (!hoveredHere && !selected.isEmpty()) {
            set->deselectAllBars();
        }
    }
    const QStringList lines = model_.tooltipLines();
    if (lines.isEmpty()) {
        tooltip_->hide();
    } else {
        tooltip_->setText(QStringLiteral("<b>%1</b><br>%2").arg(lines[0].toHtmlEscaped(), lines[1].toHtmlEscaped()));
        // Sized before it is placed, because placeTooltip() works from the label's width and
        // height.
        tooltip_->adjustSize();
        placeTooltip();
        tooltip_->show();
        tooltip_->raise();
    }
}

// Compares the hover before and after the model has taken the new position, so leaving the chart
// twice refreshes and signals once.
void QtChartsBarChart::hoverBar(int group, int seriesIndex)
{
    const auto before = std::make_pair(model_.hoveredGroup, model_.hoveredSeries);
    model_.hover(group, seriesIndex);
    if (before == std::make_pair(model_.hoveredGroup, model_.hoveredSeries))
        return;
    applyColours();
    Q_EMIT hoverChanged();
}

void QtChartsBarChart::placeTooltip()
{
    if (!model_.hoveredGroup || !model_.hoveredSeries || !chart())
        return;
    // Above the hovered bar, kept inside the view.
    const int groups = int(model_.groupLabels.size());
    const int seriesCount = int(model_.series.size());
    const QRectF plot = chart()->plotArea();
    const double groupWidth = plot.width() / std::max(groups, 1);
    const double barSpan = groupWidth * series_->barWidth() / std::max(seriesCount, 1);
    // With a plot starting at 40 and 500 wide, five groups and two series at bar width 0.8, a
    // group is 100 wide and a bar 40. Group 2, series 1 is centred at 40 + 250 + 20 = 310, and
    // series 0 at 270.
    const double x = plot.left() + groupWidth * (*model_.hoveredGroup + 0.5)
        + barSpan * (*model_.hoveredSeries - (seriesCount - 1) / 2.0);
    const double value = model_.series[*model_.hoveredSeries].values.value(*model_.hoveredGroup);
    const double top = plot.bottom() - plot.height() * std::clamp(value / model_.axisTop, 0.0, 1.0);
    const QPoint inView = mapFromScene(QPointF(x, top));
    // The inner max keeps the upper bound from falling below zero when the tooltip is wider than
    // the view, which std::clamp doesn't allow.
    const int left = std::clamp(inView.x() - tooltip_->width() / 2, 0, std::max(0, width() - tooltip_->width()));
    const int y = std::clamp(inView.y() - tooltip_->height() - 6, 0, std::max(0, height() - tooltip_->height()));
    tooltip_->move(left, y);
}

void QtChartsBarChart::leaveEvent(QEvent *event)
{
    hoverBar(-1, -1);
    QChartView::leaveEvent(event);
}

void QtChartsBarChart::resizeEvent(QResizeEvent *event)
{
    // The base class resizes the chart first, so the tooltip is placed by the new plot area.
    QChartView::resizeEvent(event);
    placeTooltip();
}

} // namespace quorvel::bench
