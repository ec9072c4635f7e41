#pragma once

#include "logic/alliance_view.h"
#include "models/pit_scouting_report.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>
#include <optional>

class QVBoxLayout;

namespace quorvel {

// The recommended alliance: the member's team and the two picks (overrides included), with the
// defence and driver sums and the roles check. A tap on a pick row asks for its swap sheet.
class RecommendationCard : public QFrame {
    Q_OBJECT
public:
    RecommendationCard(const TeamStats &mine, const Recommendation &recommended, const PickSwaps &swaps,
                       QWidget *parent = nullptr);

Q_SIGNALS:
    void swapRequested(int slot);
};

// One pick row of the recommendation card; the pick rows report taps.
class RecommendationRow : public QFrame {
    Q_OBJECT
public:
    RecommendationRow(const QString &label, const TeamStats &team, const QString &grade, bool overridden,
                      bool swappable, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool swappable_;
};

// One ranked candidate: grade, match and a collapsed breakdown. A press held for the pit-report
// hold time asks for the team's pit report, when it has one; a double click does nothing.
class AllianceCard : public QFrame {
    Q_OBJECT
public:
    AllianceCard(const RankingEntry &entry, int rank, bool pitScouted, QWidget *parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Whether the card already shows exactly this (a rebuild keeps such a card as it is).
    bool shows(const RankingEntry &entry, int rank, bool pitScouted) const;

Q_SIGNALS:
    void pitReportRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void buildBody();

    RankingEntry entry_;
    int rank_;
    bool pitScouted_;
    QWidget *header_ = nullptr;
    QWidget *body_ = nullptr;
    QLabel *arrow_ = nullptr;
    bool expanded_ = false;
    bool held_ = false;     // the current press already counted as a long press
    bool pressing_ = false; // a press began on the card and has not ended
    QPoint pressPos_;
    QTimer hold_;
};

} // namespace quorvel
