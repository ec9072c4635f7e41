/*
 * Paints a bar chart with axis, grid, labels and tooltip, and animates it between models. setModel
 * records where each bar stands, takes the new model, redoes the layout and runs progress_ from 0
 * to 1; painting and tooltip both read heights through shownValue and shownTop, so they agree at
 * every step. Pointer events end in hoverBar, which updates the model's hover and the tooltip.
 * relayout must follow a change of labels, ticks, size or font, since frame_ is built from them.
 * The two subclasses turn team stats into models for it.
 */
#include "screens/analytics/analytics_bar_chart.h"

#include "platform/timings.h"
#include "screens/analytics/analytics_widgets.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/theme_follow.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace quorvel {

namespace {

constexpr double kAxisGap = 6; // between the left labels and the plot

// A bar with its two top corners rounded, standing on its bottom edge.
QPainterPath roundedTopBar(const QRectF &bar)
{
    // The cap keeps the two arcs from crossing: a bar 10 wide and 3 high gets a radius of at most
    // 3. Each arc then turns clockwise by 90 degrees, the first from the left side to the top, the
    // second from the top to the right side.
    const double r = std::min({analytics::BarChartLayout::kCornerRadius, bar.width() / 2, bar.height()});
    QPainterPath path;
    path.moveTo(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + r);
    path.arcTo(QRectF(bar.left(), bar.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(bar.right() - r, bar.top());
    path.arcTo(QRectF(bar.right() - 2 * r, bar.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    return path;
}

QString axisText(double value) { return QString::number(value, 'f', 0); }

} // namespace

AnalyticsBarChart::AnalyticsBarChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("analyticsBarChart"));
    // Without tracking, moves arrive only while a button is held and hovering would not work.
    setMouseTracking(true);

    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::Linear);
    // The tooltip is moved on each step too, because the bar it points at is still growing or
    // shrinking.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        placeTooltip();
        update();
    });

    tooltip_ = new QLabel(this);
    tooltip_->setObjectName(QStringLiteral("chartTooltip"));
    tooltip_->setTextFormat(Qt::RichText);
    // Otherwise the label would take the pointer when it lies over the chart, and the chart would
    // see it leave.
    tooltip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tooltip_->hide();
    followTheme(tooltip_, [this] {
        const ColorScheme &scheme = AppTheme::current().scheme;
        tooltip_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 4px 8px;")
                                    .arg(cssColor(scheme.inverseSurface), cssColor(scheme.onInverseSurface)));
        tooltip_->adjustSize();
        update();
    });
    ticks_ = analytics::valueAxisTicks(model_.axisTop);
    fromTop_ = model_.axisTop;
    relayout();
}

void AnalyticsBarChart::setModel(analytics::BarChartModel model)
{
    // Must happen while model_ is still the old one, as must reading shownValue and shownTop
    // below.
    model.keepHoverOf(model_);
    // Where each bar stands now, on the new model's positions; new bars grow from the axis.
    QList<QList<double>> now;
    // Compares with what is on screen, not with the old target, so a model arriving mid-animation
    // starts from there: a bar halfway from 10 to 20 sets off from 15. Bars are matched by
    // position, not by team.
    bool moved = model.axisTop != shownTop() && !model_.series.isEmpty();
    for (qsizetype s = 0; s < model.series.size(); ++s) {
        QList<double> row;
        for (qsizetype g = 0; g < model.groupLabels.size(); ++g) {
            const bool existed = s < model_.series.size() && g < model_.groupLabels.size();
            row.append(existed ? shownValue(int(g), int(s)) : 0.0);
            moved = moved || row.last() != model.series[s].values.value(g);
        }
        now.append(row);
    }
    // A first model starts with its axis already at the final top, so only the bars grow.
    const double top = model_.series.isEmpty() ? model.axisTop : shownTop();
    model_ = std::move(model);
    ticks_ = analytics::valueAxisTicks(model_.axisTop);
    relayout();
    if (moved) {
        fromValues_ = now;
        fromTop_ = top;
        animation_->stop();
        const int duration = int(Timings::current().chartAnimation.count());
        if (duration > 0) {
            progress_ = 0;
            animation_->setDuration(duration);
            animation_->start();
        } else {
            progress_ = 1;
        }
    }
    showTooltip();
    update();
}

bool AnalyticsBarChart::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

double AnalyticsBarChart::shownValue(int group, int seriesIndex) const
{
    // QList::value covers missing entries: a bar with no recorded start uses its target as start
    // and so does not move. From 4 to 10 at progress 0.5 gives 7.
    const double to = model_.series.value(seriesIndex).values.value(group);
    const double from = fromValues_.value(seriesIndex).value(group, to);
    return from + (to - from) * progress_;
}

double AnalyticsBarChart::shownTop() const { return fromTop_ + (model_.axisTop - fromTop_) * progress_; }

QFont AnalyticsBarChart::labelFont(bool bold) const
{
    return textFont(TextStyle::labelSmall, bold ? QFont::Bold : QFont::Normal, font());
}

void AnalyticsBarChart::relayout()
{
    const QFontMetricsF plain(labelFont(false));
    const QFontMetricsF bold(labelFont(true));
    // The left margin fits the widest tick label: a width of 17.3 is rounded up to 18, and the gap
    // of 6 makes it 24.
    double leftWidth = 0;
    for (double tick : ticks_)
        leftWidth = std::max(leftWidth, plain.horizontalAdvance(axisText(tick)));
    // Measured in bold, so that marking the hovered team never moves anything.
    double widest = 0;
    for (const QString &label : model_.groupLabels)
        widest = std::max(widest, bold.horizontalAdvance(label));
    frame_ = analytics::frameChart(QSizeF(size()), model_.groupLabels.size(), std::ceil(leftWidth) + kAxisGap, widest,
                                   bold.height());
}

void AnalyticsBarChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tooltip is placed from frame_, so the layout comes first.
    relayout();
    placeTooltip();
}

void AnalyticsBarChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

// Gives the text drawn for a group, empty when it is dropped. The hovered label shows even if the
// plan thins it out; then planned labels closer than plan.every give way. With every at 3 and
// group 4 hovered, planned labels 3 and 6 vanish, at distances 1 and 2, while 9 stays at distance
// 5.
QString AnalyticsBarChart::labelText(int group) const
{
    const analytics::BottomLabelPlan &plan = frame_.labels;
    const bool hovered = model_.marksHoveredLabel && model_.hoveredGroup == group;
    if (!hovered && !plan.shows(group))
        return QString();
    // A thinned-out label stays hidden where the hovered team's label takes its room.
    if (!hovered && model_.marksHoveredLabel && model_.hoveredGroup && !plan.shows(*model_.hoveredGroup)
        && std::abs(*model_.hoveredGroup - group) < plan.every)
        return QString();
    const QString &label = model_.groupLabels.at(group);
    if (!plan.turned)
        return label;
    return QFontMetricsF(labelFont(hovered)).elidedText(label, Qt::ElideRight, plan.longest);
}

QStringList AnalyticsBarChart::drawnLabels() const
{
    QStringList labels;
    for (int g = 0; g < model_.groupLabels.size(); ++g)
        labels.append(labelText(g));
    return labels;
}

// Uses the target value and axis top, so the result does not depend on a running animation.
QRectF AnalyticsBarChart::barRect(int group, int seriesIndex) const
{
    const analytics::BarChartLayout layout(model_, frame_.plot);
    return layout.barRect(group, seriesIndex, model_.series.value(seriesIndex).values.value(group), model_.axisTop);
}

void AnalyticsBarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const analytics::BarChartLayout layout(model_, frame_.plot);
    paintGrid(p);
    paintBars(p, layout);
    paintGroupLabels(p, layout);
}

void AnalyticsBarChart::paintGrid(QPainter &p)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    const QRectF &plot = frame_.plot;
    const double top = shownTop();
    QColor grid = scheme.outlineVariant;
    grid.setAlphaF(0.5f);
    const QFont font = labelFont(false);
    const double lineHeight = QFontMetricsF(font).height();
    p.setFont(font);
    for (double tick : ticks_) {
        // Skips ticks the moving axis has not reached: while the top grows from 10 to 20, tick 15
        // appears once it gets to 15. The tolerance keeps the topmost tick despite rounding, and
        // the test of top guards the division below. A tick of 5 under a top of 10, in a plot 200
        // high whose bottom is at 210, lands on 110.5.
        if (top <= 0 || tick > top + 1e-9)
            continue;
        // On the pixel grid, so the faint lines stay one pixel thin.
        const double y = std::round(plot.bottom() - plot.height() * tick / top) + 0.5;
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(scheme.onSurfaceVariant);
        p.drawText(QRectF(0, y - lineHeight / 2, plot.left() - kAxisGap, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                   axisText(tick));
    }
}

void AnalyticsBarChart::paintBars(QPainter &p, const analytics::BarChartLayout &layout)
{
    const double top = shownTop();
    p.setPen(Qt::NoPen);
    for (int s = 0; s < model_.series.size(); ++s) {
        for (int g = 0; g < model_.groupLabels.size(); ++g) {
            const QRectF bar = layout.barRect(g, s, shownValue(g, s), top);
            if (bar.height() <= 0 || bar.width() <= 0)
                continue;
            p.setBrush(argb(model_.barColour(g, s)));
            p.drawPath(roundedTopBar(bar));
        }
    }
}

void AnalyticsBarChart::paintGroupLabels(QPainter &p, const analytics::BarChartLayout &layout)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    const analytics::BottomLabelPlan &plan = frame_.labels;
    const QRectF &plot = frame_.plot;
    for (int g = 0; g < model_.groupLabels.size(); ++g) {
        const QString text = labelText(g);
        if (text.isEmpty())
            continue;
        const bool hovered = model_.marksHoveredLabel && model_.hoveredGroup == g;
        QFont font = labelFont(hovered);
        if (plan.scale != 1)
            font.setPointSizeF(font.pointSizeF() * plan.scale);
        p.setFont(font);
        p.setPen(hovered ? argb(model_.series.value(0).colour) : scheme.onSurfaceVariant);
        const double lineHeight = QFontMetricsF(font).height();
        const double centre = layout.groupCentre(g);
        if (!plan.turned) {
            p.drawText(QRectF(centre - layout.slotWidth() / 2, plot.bottom() + 3, layout.slotWidth(), lineHeight),
                       Qt::AlignHCenter | Qt::AlignTop, text);
            continue;
        }
        // Turned up to the right, ending under the group's centre.
        p.save();
        // The text box is centred on its own line, so after the turn its upper right corner rises
        // by lineHeight * sqrt(0.5) / 2, about 5 for a line of 14. Moving down by as much keeps
        // that corner 3 below the plot.
        p.translate(centre, plot.bottom() + 3 + lineHeight * std::sqrt(0.5) / 2);
        p.rotate(-45);
        p.drawText(QRectF(-plan.longest - lineHeight, -lineHeight / 2, plan.longest + lineHeight, lineHeight),
                   Qt::AlignRight | Qt::AlignVCenter, text);
        p.restore();
    }
}

void AnalyticsBarChart::hoverBar(int group, int seriesIndex)
{
    // Moves within one bar end here, so repainting and hoverChanged happen only on a real change.
    const auto before = std::make_pair(model_.hoveredGroup, model_.hoveredSeries);
    model_.hover(group, seriesIndex);
    if (before == std::make_pair(model_.hoveredGroup, model_.hoveredSeries))
        return;
    showTooltip();
    update();
    Q_EMIT hoverChanged();
}

void AnalyticsBarChart::pointAt(const QPointF &point)
{
    const auto hit = analytics::BarChartLayout(model_, frame_.plot).barAt(point);
    hoverBar(hit ? hit->first : -1, hit ? hit->second : -1);
}

void AnalyticsBarChart::mouseMoveEvent(QMouseEvent *event)
{
    pointAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void AnalyticsBarChart::mousePressEvent(QMouseEvent *event)
{
    pointAt(event->position());
    QWidget::mousePressEvent(event);
}

void AnalyticsBarChart::leaveEvent(QEvent *event)
{
    hoverBar(-1, -1);
    QWidget::leaveEvent(event);
}

void AnalyticsBarChart::showTooltip()
{
    // Expects either no lines or at least two, as both are read below. One arg call fills in both,
    // so a %2 inside a team label stays as text.
    const QStringList lines = model_.tooltipLines();
    if (lines.isEmpty()) {
        tooltip_->hide();
        return;
    }
    // Rich text for the bold first line: both lines are escaped, so a team number is shown as typed.
    tooltip_->setText(QStringLiteral("<b>%1</b><br>%2").arg(lines[0].toHtmlEscaped(), lines[1].toHtmlEscaped()));
    tooltip_->adjustSize();
    placeTooltip();
    tooltip_->show();
    tooltip_->raise();
}

void AnalyticsBarChart::placeTooltip()
{
    // The animation calls this on every step, also with nothing hovered.
    if (!model_.hoveredGroup || !model_.hoveredSeries)
        return;
    // Above the hovered bar and the bars beside it that it would cover, kept inside the chart.
    const int group = *model_.hoveredGroup;
    const int series = *model_.hoveredSeries;
    const analytics::BarChartLayout layout(model_, frame_.plot);
    // All bars are gathered at their present heights, as the hovered one's neighbours may be
    // moving too.
    QList<QRectF> bars;
    for (int g = 0; g < model_.groupLabels.size(); ++g)
        for (int s = 0; s < model_.series.size(); ++s)
            bars.append(layout.barRect(g, s, shownValue(g, s), shownTop()));
    const QPointF at =
        analytics::tooltipPlace(tooltip_->size(), layout.barRect(group, series, shownValue(group, series), shownTop()),
                                bars, QRectF(rect()), 6);
    tooltip_->move(at.toPoint());
}

TopTeamsChart::TopTeamsChart(QWidget *parent)
    : AnalyticsBarChart(parent)
{
    setObjectName(QStringLiteral("topTeamsChart"));
}

void TopTeamsChart::setTeams(const QList<TeamStats> &teams, const QColor &colour)
{
    // Going through setModel gives new teams the same animation and kept hover as other models;
    // the colour is passed as a packed QRgb value.
    setModel(analytics::topTeamsChartModel(teams, colour.rgba()));
}

CompareChart::CompareChart(QWidget *parent)
    : AnalyticsBarChart(parent)
{
    setObjectName(QStringLiteral("compareChart"));
}

void CompareChart::setTeams(const QList<TeamStats> &shown) { setModel(analytics::compareChartModel(shown)); }

} // namespace quorvel
