#pragma once

#include "logic/dashboard_actions.h"
#include "logic/session_mark.h"
#include "models/team_data.h"

#include <QFrame>
#include <functional>
#include <optional>

namespace quorvel {

// One quick action on a rounded fill of the palette's base colour: its icon on a light tint of
// the accent, the title (bold), the subtitle (small, muted) and a chevron; a tap anywhere runs it.
class QuickActionTile : public QFrame {
    Q_OBJECT
public:
    QuickActionTile(const dashboard::Action &action, const QColor &accent, QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

namespace dashboardui {

// "Team <number>" (or the name) with the name under it, the session's pill (as the title bar's
// sync mark), the join code and the selected event.
QWidget *teamCard(const TeamData &team, SessionMark mark, const std::optional<QString> &eventCode);
// Three equal chips: reports, members, event.
QWidget *overviewStrip(int reports, int members, const std::optional<QString> &eventCode);
// The last sync's failure; with onSignIn, a "Sign In" button beside it runs that.
QWidget *syncErrorBanner(const QString &error, std::function<void()> onSignIn = {});

} // namespace dashboardui

} // namespace quorvel
