#pragma once

#include "logic/scoreboard_periods.h"
#include "models/match_data.h"
#include "widgets/kit/card.h"

#include <QColor>
#include <QList>

class QHBoxLayout;
class QLabel;

namespace quorvel {

class CounterChip;
class HubDot;
class RobotClimbSelector;

// One alliance's counting card: its label, whether its hub is open, the fuel counter of the
// period and the three robots' climb levels. Every change is reported as a whole new Alliance.
class AlliancePanel : public Card {
    Q_OBJECT
public:
    AlliancePanel(const QString &label, const QColor &color, QWidget *parent = nullptr);

    void setState(const Alliance &alliance, MatchPeriod period, bool hubActive);
    const Alliance &alliance() const { return alliance_; }
    // Tighter spacing for narrow pages.
    void setCompact(bool compact);

    CounterChip *autoFuelChip() const { return autoFuel_; }
    CounterChip *teleopFuelChip() const { return teleopFuel_; }
    RobotClimbSelector *climbSelector(int robot) const { return climbs_.value(robot - 1); }
    QLabel *hubLabel() const { return hubLabel_; }

Q_SIGNALS:
    void allianceChanged(const quorvel::Alliance &alliance);

private:
    void changeFuel(bool autoFuel, int delta);
    void changeClimb(int robot, int level);

    Alliance alliance_;
    MatchPeriod period_ = MatchPeriod::setup;
    HubDot *hubDot_ = nullptr;
    QLabel *hubLabel_ = nullptr;
    CounterChip *autoFuel_ = nullptr;
    CounterChip *teleopFuel_ = nullptr;
    QWidget *climbSection_ = nullptr;
    QHBoxLayout *robots_ = nullptr;
    QList<RobotClimbSelector *> climbs_;
};

} // namespace quorvel
