#pragma once

#include "logic/roster_view.h"

#include <QFrame>
#include <optional>

namespace quorvel {

// The roster's summary, always of the whole roster: the member count, the subteam and
// incomplete chips, a bar split by role, and one chip per role that sets or clears the role
// filter.
class RosterHeader : public QFrame {
    Q_OBJECT
public:
    RosterHeader(const roster::RosterCounts &counts, std::optional<AppRole> roleFilter, QWidget *parent = nullptr);

Q_SIGNALS:
    void roleChipClicked(quorvel::AppRole role);
};

// The bar of role shares (7 high, rounded ends).
class RoleShareBar : public QWidget {
    Q_OBJECT
public:
    explicit RoleShareBar(QList<roster::RoleCount> roles, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(200, 7); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<roster::RoleCount> roles_;
};

} // namespace quorvel
