#include "screens/devtools/frame_chart_view.h"

#include "logic/devtools_format.h"
#include "screens/devtools/devtools_parts.h"

#include <QPainter>

namespace quorvel {

FrameChartView::FrameChartView(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FrameChartView::setSamples(const QList<double> &samples, const QColor &barColor, const QColor &jankColor)
{
    samples_ = samples;
    bar_ = barColor;
    jank_ = jankColor;
    update();
}

void FrameChartView::paintEvent(QPaintEvent *)
{
    const FrameChartShape shape = frameChartShape(samples_, width(), height());
    if (shape.bars.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor line = devOrange();
    line.setAlpha(160);
    p.setPen(QPen(line, 1));
    p.drawLine(QPointF(0, shape.budgetY), QPointF(width(), shape.budgetY));
    p.setPen(Qt::NoPen);
    QColor bar = bar_, jank = jank_;
    bar.setAlpha(200);
    jank.setAlpha(200);
    for (qsizetype i = 0; i < shape.bars.size(); ++i)
        p.fillRect(shape.bars.at(i), shape.overBudget.at(i) ? jank : bar);
}

} // namespace quorvel
