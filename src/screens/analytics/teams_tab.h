#pragma once

#include "screens/analytics/analytics_tab.h"
#include "widgets/kit/card.h"

class QVBoxLayout;

namespace quorvel {

// One team of the Teams tab: rank badge, number, role and "You" pills, average, drivetrain and
// matches; a tap opens the team detail sheet.
class TeamListCard : public Card {
    Q_OBJECT
public:
    TeamListCard(const TeamStats &stats, qsizetype rank, bool isMine, QWidget *parent = nullptr);
    const TeamStats &stats() const { return stats_; }
    bool isMine() const { return isMine_; }

private:
    TeamStats stats_;
    qsizetype rank_;
    bool isMine_;
};

// The Teams tab: every team of the statistics list in its order, the member's own team marked.
class TeamsTab : public AnalyticsTab {
    Q_OBJECT
public:
    explicit TeamsTab(QWidget *parent = nullptr);
    void setInputs(const AnalyticsInputs &inputs) override;
    QList<TeamListCard *> cards() const;

private:
    QWidget *list_ = nullptr;
    QVBoxLayout *column_ = nullptr;
};

} // namespace quorvel
