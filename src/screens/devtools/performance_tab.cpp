/*
 * Shows live frame figures, recent lag spikes and the sizes of the app's data on three cards. The
 * build methods create the widgets once and keep pointers to those that change; refresh() then
 * fills them from the performance monitor and the controller, on a timer and whenever the
 * controller reports a change. The read-out methods at the end take their answers from the
 * widgets, so they give the state of the last refresh, not the monitor's present one. Several
 * widgets are found by position, which ties the build order to refresh().
 */
#include "screens/devtools/performance_tab.h"

#include "core/app_controller.h"
#include "logic/devtools_format.h"
#include "modules/module_engine.h"
#include "screens/devtools/devtools_parts.h"
#include "screens/devtools/frame_chart_view.h"
#include "services/performance_monitor.h"
#include "platform/timings.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace quorvel {

namespace {

// The number of line widgets built for the spike list, and the loop bound wherever they are read.
// Of 25 spikes the first 20 in the monitor's list are shown.
constexpr int kShownSpikes = 20;

// The lag list is a stop of its own (its arrows scroll it), ringed inside its edge: the rows
// scroll inside a margin the ring covers, never under it.
class RingInsetScrollArea final : public QScrollArea {
public:
    RingInsetScrollArea()
    {
        constexpr int room = 6;
        // setViewportMargins() is protected in Qt's scroll area, so setting the margins takes a
        // subclass.
        setViewportMargins(room, room, room, room);
    }
};

// The switch has no default branch; a band value it does not name would reach the end and give an
// invalid colour.
QColor fpsColour(double fps)
{
    switch (fpsBand(fps)) {
    case FpsBand::good: return devGreen();
    case FpsBand::fair: return devOrange();
    case FpsBand::poor: return QColor(0xd3, 0x2f, 0x2f);
    }
    return QColor();
}

// Paired by index with the values list in refresh(), so a new entry needs its value at the same
// place there. Each label also serves as its row's object name, which metric() searches for.
const QStringList kMetricLabels{QStringLiteral("Uptime"),           QStringLiteral("Boot time"),
                                QStringLiteral("Scouting reports"), QStringLiteral("Pit reports"),
                                QStringLiteral("Matches stored"),   QStringLiteral("Drive reminders"),
                                QStringLiteral("Roster members"),   QStringLiteral("Events cached"),
                                QStringLiteral("Event teams"),      QStringLiteral("Event matches"),
                                QStringLiteral("Modules loaded")};

} // namespace

PerformanceTab::PerformanceTab(AppController &controller, PerformanceMonitor &monitor, QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
    , monitor_(&monitor)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(12, 12, 12, 12);
    list->setSpacing(0);
    list->addWidget(buildLiveCard());
    list->addSpacing(8);
    list->addWidget(buildSpikeCard());
    list->addSpacing(8);
    list->addWidget(buildMetricsCard());
    list->addSpacing(16);
    list->addWidget(devFooter(QStringLiteral("Performance")));
    list->addSpacing(16);
    list->addStretch(1);
    scroll->setWidget(content);

    // The timer keeps the figures moving while the controller is silent; the changed signal
    // updates them between ticks. Both come after the cards are built, since refresh() uses their
    // widgets unchecked.
    connect(&timer_, &QTimer::timeout, this, &PerformanceTab::refresh);
    connect(&controller, &AppController::changed, this, &PerformanceTab::refresh);
    timer_.start(Timings::current().devToolsRefresh);
    refresh();
}

// The labels stored in members get their fonts here but no text; they stay blank until the first
// refresh() at the end of the constructor.
QWidget *PerformanceTab::buildLiveCard()
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *card = new SectionCard(QStringLiteral("Live Performance"), QStringLiteral("speed"), s.primary);
    auto *body = card->body();
    body->addSpacing(2);
    auto *row = new QHBoxLayout;
    fps_ = new QLabel;
    fps_->setFont(monoFont(30, true));
    row->addWidget(fps_, 0, Qt::AlignBottom);
    row->addSpacing(8);
    row->addWidget(styledLabel(QStringLiteral("fps"), TextStyle::titleMedium, QFont::Normal, mutedTextColor()), 0,
                   Qt::AlignBottom);
    row->addStretch(1);
    auto *worstColumn = new QVBoxLayout;
    auto *worstLabel = styledLabel(QStringLiteral("Worst frame"), TextStyle::labelSmall, QFont::Normal, mutedTextColor());
    worstLabel->setAlignment(Qt::AlignRight);
    worstColumn->addWidget(worstLabel);
    worst_ = new QLabel;
    worst_->setFont(monoFont(11, true));
    worst_->setAlignment(Qt::AlignRight);
    worstColumn->addWidget(worst_);
    row->addLayout(worstColumn);
    body->addLayout(row);
    body->addSpacing(8);
    bar_ = new QProgressBar;
    // The bar counts in thousandths, because it takes whole numbers only: refresh() turns a
    // fraction of 0.5 into 500 and cuts off what is left after the point.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    body->addWidget(bar_);
    body->addSpacing(4);
    auto *scale = new QHBoxLayout;
    scale->addWidget(styledLabel(QStringLiteral("0 fps"), TextStyle::labelSmall, QFont::Normal, mutedTextColor()));
    scale->addStretch(1);
    // Light frames read up to the cap: the scale reaches it, so the bar never shows a figure past its end.
    QLabel *scaleEnd = styledLabel(fpsScaleEndText(), TextStyle::labelSmall, QFont::Normal, mutedTextColor());
    scaleEnd->setObjectName(QStringLiteral("fpsScaleEnd"));
    scale->addWidget(scaleEnd);
    body->addLayout(scale);
    body->addSpacing(16);
    chartCaption_ = styledLabel(QStringLiteral("Frame times  (orange = 16 ms jank threshold)"), TextStyle::labelSmall,
                                QFont::Normal, mutedTextColor());
    body->addWidget(chartCaption_);
    chart_ = new FrameChartView;
    body->addWidget(chart_);
    body->addSpacing(12);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    frames_ = new StatChip(QStringLiteral("Frames"));
    jank_ = new StatChip(QStringLiteral("Jank"));
    chips->addWidget(frames_);
    chips->addWidget(jank_);
    chips->addStretch(1);
    body->addLayout(chips);
    body->addSpacing(8);
    auto *reset = makeButton(QStringLiteral("Reset stats"), ButtonVariant::text);
    reset->setIcon(Icons::icon(QStringLiteral("restart_alt"), s.primary));
    // The handler only resets the monitor. The figures on screen follow at the next refresh().
    connect(reset, &QPushButton::clicked, this, [this] {
        if (monitor_)
            monitor_->reset();
    });
    body->addWidget(reset, 0, Qt::AlignRight);
    return card;
}

// The order of the pages matters: the placeholder is page 0 and the list page 1, and both
// refresh() and spikeRows() use these numbers. The fixed height keeps the card below from moving
// when the page changes.
QWidget *PerformanceTab::buildSpikeCard()
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *card = new SectionCard(lagSpikeCardTitle(), QStringLiteral("bolt"), s.error);
    spikes_ = new QStackedWidget;
    spikes_->setFixedHeight(200);
    auto *none = styledLabel(QStringLiteral("No lag spikes detected."), TextStyle::bodySmall, QFont::Normal,
                             mutedTextColor());
    none->setAlignment(Qt::AlignCenter);
    spikes_->addWidget(none);
    auto *scroll = new RingInsetScrollArea;
    scroll->setObjectName(QStringLiteral("lagSpikeList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget;
    spikeList_ = new QVBoxLayout(rows);
    spikeList_->setContentsMargins(0, 0, 0, 0);
    spikeList_->setSpacing(0);
    // The lines are built once and reused, so a refresh only changes texts and visibility. Each
    // line holds two labels, the time added first and the description second, and is read back in
    // that order.
    for (int i = 0; i < kShownSpikes; ++i) {
        auto *line = new QWidget;
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(12);
        auto *time = new QLabel;
        time->setFont(monoFont(9, false));
        time->setFixedWidth(72);
        setTextColor(time, mutedTextColor());
        auto *text = new QLabel;
        text->setFont(monoFont(9, false));
        setTextColor(text, s.error);
        h->addWidget(time);
        h->addWidget(text, 1);
        spikeList_->addWidget(line);
    }
    // Must stay behind the lines: layout items 0 to 19 have to be the line widgets, and a stretch
    // item has no widget to return.
    spikeList_->addStretch(1);
    scroll->setWidget(rows);
    spikes_->addWidget(scroll);
    card->body()->addWidget(spikes_);
    return card;
}

QWidget *PerformanceTab::buildMetricsCard()
{
    auto *card = new SectionCard(QStringLiteral("App Metrics"), QStringLiteral("analytics"),
                                 AppTheme::current().scheme.secondary);
    for (const QString &label : kMetricLabels) {
        auto *row = new MetricRow(label, QString());
        row->setObjectName(label);
        metrics_.append(row);
        card->body()->addWidget(row);
    }
    return card;
}

void PerformanceTab::refresh()
{
    if (!monitor_ || !controller_)
        return;
    const ColorScheme &s = AppTheme::current().scheme;
    const PerformanceMonitor &m = *monitor_;
    const QColor fpsCol = fpsColour(m.fps());
    fps_->setText(oneDecimal(m.fps()));
    setTextColor(fps_, fpsCol);
    worst_->setText(oneDecimal(m.worstFrameMs()) + QStringLiteral(" ms"));
    // A worst frame exactly on the budget still gets the normal colour; only a longer one turns
    // red.
    setTextColor(worst_, m.worstFrameMs() > FrameStats::budgetMs ? s.error : s.primary);
    bar_->setValue(int(fpsBarFraction(m.fps()) * 1000));
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                            .arg(s.surfaceContainerHighest.name(), fpsCol.name()));
    const QList<double> samples = m.recentFrameMs();
    // Without samples the caption and the chart are both hidden, and the chart is still handed the
    // empty list, so it keeps no old samples to show later.
    chartCaption_->setVisible(!samples.isEmpty());
    chart_->setVisible(!samples.isEmpty());
    chart_->setSamples(samples, s.primary, s.error);
    frames_->setValue(QString::number(m.totalFrames()));
    jank_->setValue(jankChipText(m.jankFrames(), m.totalFrames()), m.jankFrames() >= 1 ? s.error : QColor());

    const QList<LagSpike> spikes = m.lagSpikes();
    spikes_->setCurrentIndex(spikes.isEmpty() ? 0 : 1);
    for (int i = 0; i < kShownSpikes; ++i) {
        QWidget *line = spikeList_->itemAt(i)->widget();
        line->setVisible(i < spikes.size());
        if (i >= spikes.size())
            continue;
        // Direct children come in the order they were added to the line: index 0 is the time,
        // index 1 the description.
        const auto labels = line->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        labels.at(0)->setText(clockTimeText(spikes.at(i).time));
        labels.at(1)->setText(lagSpikeText(spikes.at(i)));
    }

    const AppController &c = *controller_;
    const QStringList values{uptimeText(c.uptime()),
                             monthDayTimeText(c.startedAt()),
                             QString::number(c.scoutingReports().size()),
                             QString::number(c.pitReports().size()),
                             QString::number(c.matches().size()),
                             QString::number(c.driveReminders().size()),
                             QString::number(c.roster().size()),
                             QString::number(c.events().size()),
                             QString::number(c.eventTeams().size()),
                             QString::number(c.eventMatches().size()),
                             QString::number(c.moduleEngine().manifest().size())};
    // The loop runs over the rows, not the values, so the values list must be at least as long as
    // kMetricLabels.
    for (qsizetype i = 0; i < metrics_.size(); ++i)
        metrics_.at(i)->setValue(values.at(i));
}

QString PerformanceTab::fpsText() const { return fps_->text(); }
QString PerformanceTab::jankText() const { return jank_->value(); }
QString PerformanceTab::worstText() const { return worst_->text(); }
// isHidden() tells whether the chart itself was hidden. isVisible() would also be false whenever
// the whole tab is off screen.
bool PerformanceTab::chartShown() const { return !chart_->isHidden(); }

// Returns the shown lines as time, a space and the description, top to bottom, or an empty list
// while the placeholder page is up.
QStringList PerformanceTab::spikeRows() const
{
    if (spikes_->currentIndex() == 0)
        return {};
    QStringList rows;
    for (int i = 0; i < kShownSpikes; ++i) {
        QWidget *line = spikeList_->itemAt(i)->widget();
        if (line->isHidden())
            continue;
        auto labels = line->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        rows.append(labels.at(0)->text() + QLatin1Char(' ') + labels.at(1)->text());
    }
    return rows;
}

// Looks for the exact label text from kMetricLabels; an unknown label gives a null string instead
// of an error.
QString PerformanceTab::metric(const QString &label) const
{
    for (MetricRow *row : metrics_)
        if (row->objectName() == label)
            return row->value();
    return QString();
}

} // namespace quorvel
