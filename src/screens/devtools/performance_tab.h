#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class AppController;
class FrameChartView;
class MetricRow;
class PerformanceMonitor;
class StatChip;

// Live figures of the performance monitor and the application's metrics, redrawn on a timer
// while shown; the monitor itself keeps measuring when the tab is gone.
class PerformanceTab : public QWidget {
    Q_OBJECT
public:
    PerformanceTab(AppController &controller, PerformanceMonitor &monitor, QWidget *parent = nullptr);

    void refresh();

    // For tests.
    QString fpsText() const;
    QString jankText() const;
    QString worstText() const;
    bool chartShown() const;
    QStringList spikeRows() const;
    QString metric(const QString &label) const;

private:
    QWidget *buildLiveCard();
    QWidget *buildSpikeCard();
    QWidget *buildMetricsCard();

    QPointer<AppController> controller_;
    QPointer<PerformanceMonitor> monitor_;
    QTimer timer_;
    QLabel *fps_ = nullptr;
    QLabel *worst_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QLabel *chartCaption_ = nullptr;
    FrameChartView *chart_ = nullptr;
    StatChip *frames_ = nullptr;
    StatChip *jank_ = nullptr;
    QStackedWidget *spikes_ = nullptr;
    QVBoxLayout *spikeList_ = nullptr;
    QList<MetricRow *> metrics_;
};

} // namespace quorvel
