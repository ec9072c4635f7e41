#pragma once

#include "models/team_stats.h"

#include <QFrame>
#include <optional>

namespace quorvel {

// One slot of an alliance box on the Predict tab: "Pick a team", or the team with its expected
// score and role and a close mark that empties it. A tap anywhere else opens the picker, and so
// do Enter and Space on the slot, a stop of its own.
class TeamSlot : public QFrame {
    Q_OBJECT
public:
    TeamSlot(const std::optional<TeamStats> &stats, const QColor &color, QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();
    void cleared();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace quorvel
