#pragma once

#include "logic/alliance_view.h"
#include "screens/analytics/analytics_tab.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class QVBoxLayout;
class QScrollArea;

namespace quorvel {

class AppController;
class AllianceCard;
class RecommendationCard;

// The "Alliance" tab: the recommended alliance, each pick swappable for a backup, above every
// other scouted team ranked as a partner. The backup choices last while the recommendation does.
class AllianceTab : public AnalyticsTab {
    Q_OBJECT
public:
    // What a long press on a pit-scouted card runs; by default the pit report sheet.
    using PitReportOpener = std::function<void(QWidget *context, const PitScoutingReport &report)>;

    AllianceTab(AppController &controller, QWidget *parent = nullptr);

    void setInputs(const AnalyticsInputs &inputs) override;
    void setPitReportOpener(PitReportOpener opener) { pitOpener_ = std::move(opener); }

    const std::optional<Recommendation> &recommendation() const { return recommendation_; }
    const PickSwaps &swaps() const { return swaps_; }
    // Applies a choice of the swap sheet of `slot`: a backup, or none for "Revert".
    void chooseBackup(int slot, const std::optional<PickEntry> &backup);
    // Opens the swap sheet of a slot (what a tap on a pick row does).
    void openSwap(int slot);

private:
    enum class Mode { none, unavailable, noCandidates, rankings };
    void showEmpty(Mode mode, const QString &title, const QString &message);
    void showRankings(const QList<RankingEntry> &rankings);
    void showRecommendation();
    void openPitReport(const QString &teamNumber);

    QPointer<AppController> controller_;
    PitReportOpener pitOpener_;
    QVBoxLayout *column_ = nullptr;
    QWidget *content_ = nullptr;
    Mode mode_ = Mode::none;
    QVBoxLayout *cards_ = nullptr;
    QHash<QString, AllianceCard *> cardByTeam_; // the cards shown, kept across rebuilds
    QVBoxLayout *recommendationHost_ = nullptr;
    QPointer<RecommendationCard> recommendationCard_;

    AnalyticsInputs inputs_;
    TeamStats mine_;
    std::optional<Recommendation> recommendation_;
    PickSwaps swaps_;
};

} // namespace quorvel
