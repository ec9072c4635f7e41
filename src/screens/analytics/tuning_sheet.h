#pragma once

#include "logic/prediction_run.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace quorvel {

class TuningSection;

struct TunedTeam {
    TeamStats stats; // the slot's own statistics, without the override
    bool red = true;
};

// "Advanced Tuning": per chosen team, sliders for auto, teleop and driver skill, the climb level
// and the autonomous program. Every change goes back to the tab at once; nothing to apply.
class TuningSheet : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const QString &teamNumber, const TeamOverride &override_)>;

    TuningSheet(QList<TunedTeam> teams, const TeamOverrides &overrides, Changed onChanged, QWidget *parent = nullptr);

    const TeamOverrides &local() const { return local_; }
    // "Reset all": clears every override the sheet holds and reports each listed team.
    void resetAll();

private:
    TeamOverride &get(const QString &teamNumber);
    void notify(const QString &teamNumber);
    void rebuild();
    QWidget *teamSection(const TunedTeam &team);
    QWidget *sliderRow(const QString &teamNumber, const QString &label, double value, bool set, double min, double max,
                       int divisions, std::function<void(TeamOverride &, double)> write,
                       std::function<void(TeamOverride &)> unset);
    QWidget *climbRow(const TunedTeam &team);
    QWidget *autoProgramRow(const TunedTeam &team);

    QList<TunedTeam> teams_;
    TeamOverrides local_;
    Changed onChanged_;
    QWidget *list_ = nullptr;
    QVBoxLayout *sections_ = nullptr;
    QList<TuningSection *> sectionList_;
};

} // namespace quorvel
