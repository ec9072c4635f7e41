#pragma once

#include "logic/roster_view.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;

// The "roster" tab: the team's members from the controller's roster, with the summary header,
// the own card or the invitation to register, search, a role filter, grouping, and the member
// cards. It changes nothing itself; it rebuilds whenever the controller notifies.
class RosterPage : public QWidget {
    Q_OBJECT
public:
    explicit RosterPage(AppScope &scope, QWidget *parent = nullptr);

    std::optional<AppRole> roleFilter() const { return roleFilter_; }
    roster::GroupMode groupMode() const { return groupMode_; }
    void setGroupMode(roster::GroupMode mode);
    void toggleRoleFilter(AppRole role);
    void clearRoleFilter();

    // The own profile sheet, as the own card and the banner open it.
    void openProfile();

private:
    void rebuild();
    void rebuildList();
    QWidget *buildOwnCard(const RosterMember &me);
    QWidget *buildBanner();
    QWidget *buildList(const QList<RosterMember> &shown);

    QPointer<AppScope> scope_;
    QPointer<AppController> controller_;
    QString query_;
    std::optional<AppRole> roleFilter_;
    roster::GroupMode groupMode_ = roster::GroupMode::flat;

    QWidget *noTeam_ = nullptr;
    QScrollArea *page_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *top_ = nullptr; // header and own card, rebuilt
    QLineEdit *search_ = nullptr;
    QToolButton *groupBy_ = nullptr;
    QToolButton *clearFilter_ = nullptr;
    QWidget *countLine_ = nullptr;
    QLabel *countLabel_ = nullptr;
    QWidget *filterChip_ = nullptr;
    QScrollArea *body_ = nullptr;
};

} // namespace quorvel
