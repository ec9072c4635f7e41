#pragma once

#include "screens/analytics/analytics_tab.h"
#include "widgets/kit/card.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class ElidedLabel;

// One team of the Teams tab: rank badge, number, role and "You" pills, average, drivetrain and
// matches; a tap opens the team detail sheet with what the card shows at that moment.
class TeamListCard : public Card {
    Q_OBJECT
public:
    TeamListCard(const TeamStats &stats, qsizetype rank, bool isMine, QWidget *parent = nullptr);
    const TeamStats &stats() const { return stats_; }
    qsizetype rank() const { return rank_; }
    bool isMine() const { return isMine_; }
    // Shows new figures for the same team in place; only what differs is touched.
    void setTeam(const TeamStats &stats, qsizetype rank, bool isMine);

private:
    void setPills(const QString &role, bool isMine);

    TeamStats stats_;
    qsizetype rank_ = 0;
    bool isMine_ = false;
    QLabel *badge_ = nullptr;
    ElidedLabel *title_ = nullptr;
    ElidedLabel *subtitle_ = nullptr;
    QLabel *rolePill_ = nullptr;
    QLabel *youPill_ = nullptr;
    QHBoxLayout *firstRow_ = nullptr;
};

// The Teams tab: every team of the statistics list in its order, the member's own team marked.
// The cards outlive new inputs: a team keeps its card (figures updated in place), and only
// teams that come or go add or remove one; the same inputs again change nothing. New cards
// beyond the first screen are made after the first paint, a few per turn of the event loop.
class TeamsTab : public AnalyticsTab {
    Q_OBJECT
public:
    explicit TeamsTab(QWidget *parent = nullptr);
    void setInputs(const AnalyticsInputs &inputs) override;
    // The cards in list order: of every team once the later turns have made theirs.
    QList<TeamListCard *> cards() const { return cards_; }
    // Back at the top of the list, as a tab made afresh would be.
    void scrollToTop();

protected:
    bool event(QEvent *event) override;

private:
    void place(int fillHeight, int newCards);

    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    // Children of the scrolled holder; only setInputs removes them, so these never dangle.
    QList<TeamListCard *> cards_;
    QList<TeamStats> stats_;
    QString ownTeamNumber_;
    bool hasInputs_ = false;
    bool morePosted_ = false;
};

} // namespace quorvel
