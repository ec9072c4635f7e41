#pragma once

#include "logic/prediction_run.h"
#include "screens/analytics/analytics_tab.h"
#include "screens/analytics/team_slot.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppController;

// The "Predict" tab: three red and three blue slots, per-team tuning, the run and its history.
// Slots and overrides live as long as the tab.
class PredictionsTab : public AnalyticsTab {
    Q_OBJECT
public:
    using Slots = std::array<std::optional<TeamStats>, 3>;

    PredictionsTab(AppController &controller, QWidget *parent = nullptr);

    void setInputs(const AnalyticsInputs &inputs) override;

    const Slots &redSlots() const { return red_; }
    const Slots &blueSlots() const { return blue_; }
    const TeamOverrides &overrides() const { return overrides_; }
    bool allFilled() const;

    // Puts a team into a slot (what the picker's choice does) or empties it.
    void setSlot(bool red, int index, const std::optional<TeamStats> &team);
    // Stores one team's override as the tuning sheet hands it back.
    void applyTuning(const QString &teamNumber, const TeamOverride &override_);
    // The teams the picker of a slot offers.
    QList<TeamStats> offeredFor(bool red, int index) const;

    // Bound to the bar's buttons.
    void pick(bool red, int index);
    void runPrediction();
    void showTuning();
    void showHistory();

private:
    void rebuildBoxes();
    TeamSlot *slotAt(bool red, int index) const;
    void focusSlot(bool red, int index, bool onClose);
    void refreshBar();
    QWidget *allianceBox(bool red);
    QCoro::Task<void> pickInto(bool red, int index);
    QCoro::Task<void> saveRun(SavedPrediction record);

    QPointer<AppController> controller_;
    QList<TeamStats> teams_;
    Slots red_;
    Slots blue_;
    TeamOverrides overrides_;
    AlgoTuning tuning_;

    QVBoxLayout *redHost_ = nullptr;
    QVBoxLayout *blueHost_ = nullptr;
    QWidget *redBox_ = nullptr;
    QWidget *blueBox_ = nullptr;
    QPushButton *runButton_ = nullptr;
    QLabel *toGo_ = nullptr;
    QToolButton *tuneButton_ = nullptr;
    QToolButton *historyButton_ = nullptr;
};

} // namespace quorvel
