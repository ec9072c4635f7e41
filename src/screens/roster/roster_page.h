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
class RosterList;

// The "roster" tab: the team's members from the controller's roster, with the summary header,
// the own card or the invitation to register, search, a role filter, grouping, and the member
// cards. It changes nothing itself. It follows every notification of the controller, but
// rebuilds only the parts whose content changed, and the focus stays where it was.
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
    void showHeader(const roster::RosterCounts &counts);
    void showOwnCard(const std::optional<RosterMember> &me);
    void showList(const QList<RosterMember> &sorted);
    void showFilterChip();
    void showEmptyState(std::optional<bool> noneAtAll);
    void replaceTop(QWidget *&slot, QWidget *next);
    QWidget *buildOwnCard(const RosterMember &me);
    QWidget *buildBanner();

    QPointer<AppScope> scope_;
    QPointer<AppController> controller_;
    QString query_;
    std::optional<AppRole> roleFilter_;
    roster::GroupMode groupMode_ = roster::GroupMode::flat;

    QWidget *noTeam_ = nullptr;
    QScrollArea *page_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *top_ = nullptr; // header and own card
    QWidget *header_ = nullptr;
    roster::RosterCounts headerCounts_;
    std::optional<AppRole> headerFilter_;
    QWidget *own_ = nullptr;
    std::optional<RosterMember> ownMember_;
    QLineEdit *search_ = nullptr;
    QToolButton *groupBy_ = nullptr;
    QToolButton *clearFilter_ = nullptr;
    QWidget *countLine_ = nullptr;
    QLabel *countLabel_ = nullptr;
    QWidget *filterChip_ = nullptr;
    std::optional<AppRole> chipRole_;
    QScrollArea *body_ = nullptr;
    RosterList *list_ = nullptr;
    QWidget *empty_ = nullptr;
    bool emptyOfAll_ = false; // which empty state shows: no members at all, or none found
};

} // namespace quorvel
