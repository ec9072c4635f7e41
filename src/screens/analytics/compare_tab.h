#pragma once

#include "screens/analytics/analytics_tab.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <functional>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

namespace analytics {
class ChartCard;
}
class CompareChart;

using CompareSelection = std::function<QStringList()>;
using CompareToggle = std::function<void(const QString &)>;

// A chosen team on the Compare tab: a dot, the number in bold in the team colour, the role and a
// close mark. The close mark removes the team; the rest opens its detail sheet.
class TeamChip : public QFrame {
    Q_OBJECT
public:
    TeamChip(const TeamStats &stats, const QColor &colour, QWidget *parent = nullptr);
    QString teamNumber() const { return teamNumber_; }
    QWidget *closeMark() const { return close_; }

Q_SIGNALS:
    void clicked();
    void closeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString teamNumber_;
    QWidget *close_ = nullptr;
};

// The Scoring, Endgame and Skills cards: a line per shown team under each metric, the single
// best value starred.
class CompareMetrics : public QWidget {
    Q_OBJECT
public:
    explicit CompareMetrics(const QList<TeamStats> &shown, QWidget *parent = nullptr);
};

// The Compare tab: chips of the chosen teams with "Add", then the metric cards and the grouped
// chart once two teams are shown. The selection belongs to the page; the tab reads it and
// changes it only through the page's toggle.
class CompareTab : public AnalyticsTab {
    Q_OBJECT
public:
    CompareTab(CompareSelection selection, CompareToggle toggle, QWidget *parent = nullptr);
    void setInputs(const AnalyticsInputs &inputs) override;

    QList<TeamChip *> chips() const;
    QWidget *addChip() const { return add_; }
    CompareChart *chart() const { return chart_; }
    // The scrolling comparison under the chips (metric cards and chart).
    QWidget *comparison() const { return comparison_; }
    // Opens the team picker sheet.
    void showTeamPicker();

private:
    void refresh();

    CompareSelection selection_;
    CompareToggle toggle_;
    QList<TeamStats> stats_;
    QHBoxLayout *chipRow_ = nullptr;
    QList<QPointer<TeamChip>> chipWidgets_;
    QWidget *add_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QLabel *hint_ = nullptr;
    QLabel *hintMore_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QPointer<QWidget> metrics_;
    QWidget *comparison_ = nullptr;
    analytics::ChartCard *chartCard_ = nullptr;
    CompareChart *chart_ = nullptr;
};

} // namespace quorvel
