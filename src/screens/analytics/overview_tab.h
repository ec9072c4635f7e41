#pragma once

#include "screens/analytics/analytics_tab.h"

#include <QPointer>

class QVBoxLayout;

namespace quorvel {

namespace analytics {
class ChartCard;
}
class TopTeamsChart;

// The Overview tab: three summary tiles, the chart of the ten best teams, the climb distribution
// and the top defenders, one under another in a scrolling column. Only the chart keeps state
// (the bar under the pointer) across rebuilds.
class OverviewTab : public AnalyticsTab {
    Q_OBJECT
public:
    explicit OverviewTab(QWidget *parent = nullptr);
    void setInputs(const AnalyticsInputs &inputs) override;

    TopTeamsChart *chart() const { return chart_; }
    // The chart card, or nullptr while fewer than two teams exist.
    analytics::ChartCard *chartCard() const;

private:
    void replaceBlocks(QList<QWidget *> fresh, QList<QPointer<QWidget>> &slot, int at);

    QVBoxLayout *column_ = nullptr;
    QPointer<QWidget> summary_;
    analytics::ChartCard *chartCard_ = nullptr;
    TopTeamsChart *chart_ = nullptr;
    QList<QPointer<QWidget>> lists_;
};

} // namespace quorvel
