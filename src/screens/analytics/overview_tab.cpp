#include "screens/analytics/overview_tab.h"

#include "logic/analytics_colours.h"
#include "logic/analytics_overview.h"
#include "logic/shown_numbers.h"
#include "screens/analytics/analytics_bar_chart.h"
#include "screens/analytics/analytics_cards.h"
#include "screens/analytics/analytics_widgets.h"
#include "theme/app_theme.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QWidget *summaryRow(const AnalyticsInputs &in, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("overviewSummary"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(10);
    layout->addWidget(new analytics::SummaryCard(QStringLiteral("Teams"), QString::number(in.stats.size()),
                                      QStringLiteral("groups"), scheme.primary, row), 1);
    layout->addWidget(new analytics::SummaryCard(QStringLiteral("Reports"),
                                      QString::number(in.matchReports.size() + in.pitReports.size()),
                                      QStringLiteral("content_paste"), scheme.secondary, row), 1);
    layout->addWidget(new analytics::SummaryCard(QStringLiteral("Avg Score"), fixedText(analytics::weightedMeanScore(in.stats), 1),
                                      QStringLiteral("star_outline"), scheme.tertiary, row), 1);
    return row;
}

QWidget *climbCard(const QList<TeamStats> &stats, QWidget *parent)
{
    auto *card = new analytics::SectionCard(QStringLiteral("Climb Distribution"), QStringLiteral("upgrade"), parent);
    card->setObjectName(QStringLiteral("climbCard"));
    for (const TeamStats &s : analytics::climbRanking(stats)) {
        const QColor colour = argb(analytics::climbLevelColour(s.maxClimbLevel));
        card->body()->addWidget(new LevelBarRow(s.teamNumber, double(s.maxClimbLevel) / 3.0, colour,
                                                QStringLiteral("L") + QString::number(s.maxClimbLevel), card));
    }
    return card;
}

QWidget *defendersCard(const QList<TeamStats> &stats, QWidget *parent)
{
    auto *card = new analytics::SectionCard(QStringLiteral("Top Defenders"), QStringLiteral("shield"), parent);
    card->setObjectName(QStringLiteral("defendersCard"));
    const QColor blue = argb(analytics::kBlue);
    for (const TeamStats &s : analytics::defenderRanking(stats))
        card->body()->addWidget(new LevelBarRow(s.teamNumber, s.avgDefense / 5.0, blue,
                                                fixedText(s.avgDefense, 1) + QStringLiteral("/5"), card));
    return card;
}

} // namespace

OverviewTab::OverviewTab(QWidget *parent)
    : AnalyticsTab(parent)
{
    setObjectName(QStringLiteral("overviewTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(0, 12, 0, 12);
    column_->setSpacing(4);
    chart_ = new TopTeamsChart;
    chartCard_ = new analytics::ChartCard(QStringLiteral("Top Teams — Average Score"), 220, chart_, inner);
    column_->addWidget(chartCard_);
    column_->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
}

analytics::ChartCard *OverviewTab::chartCard() const { return chartCard_->isHidden() ? nullptr : chartCard_; }

void OverviewTab::setInputs(const AnalyticsInputs &inputs)
{
    QWidget *inner = column_->parentWidget();
    if (summary_) {
        column_->removeWidget(summary_);
        summary_->deleteLater();
    }
    summary_ = summaryRow(inputs, inner);
    column_->insertWidget(0, summary_);

    const bool chartShown = inputs.stats.size() >= 2;
    chartCard_->setVisible(chartShown);
    if (chartShown)
        chart_->setTeams(inputs.stats.mid(0, 10), AppTheme::current().scheme.primary);

    QList<QWidget *> fresh{climbCard(inputs.stats, inner)};
    if (analytics::anyDefenseRated(inputs.stats))
        fresh.append(defendersCard(inputs.stats, inner));
    replaceBlocks(fresh, lists_, column_->indexOf(chartCard_) + 1);
}

void OverviewTab::replaceBlocks(QList<QWidget *> fresh, QList<QPointer<QWidget>> &slot, int at)
{
    for (const QPointer<QWidget> &old : slot) {
        if (old) {
            column_->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    slot.clear();
    for (QWidget *w : fresh) {
        column_->insertWidget(at++, w);
        slot.append(w);
    }
}

} // namespace quorvel
