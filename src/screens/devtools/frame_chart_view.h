#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace quorvel {

// Recent frame times as bars against the 16.667 ms budget line (orange).
class FrameChartView : public QWidget {
    Q_OBJECT
public:
    explicit FrameChartView(QWidget *parent = nullptr);
    void setSamples(const QList<double> &samples, const QColor &barColor, const QColor &jankColor);
    QList<double> samples() const { return samples_; }
    QSize sizeHint() const override { return {240, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> samples_;
    QColor bar_;
    QColor jank_;
};

} // namespace quorvel
