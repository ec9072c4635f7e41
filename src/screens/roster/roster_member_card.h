#pragma once

#include "models/roster_member.h"

#include <QFrame>
#include <QPointer>

class QLabel;

namespace quorvel {

class AppController;
class AppScope;

// One member of the roster: a compact row that expands to the member's details and, on other
// members' cards, "Change Role" and "Remove" where the acting member may take them on that member.
class MemberCard : public QFrame {
    Q_OBJECT
public:
    // `actingRole` and the two permissions are the acting member's: they decide the actions offered.
    MemberCard(AppScope &scope, RosterMember member, bool isOwnEntry, AppRole actingRole, bool canManageRoles,
               bool canManageRoster, QWidget *parent = nullptr);

    const RosterMember &member() const { return member_; }
    bool isExpanded() const { return expanded_ != nullptr && expanded_->isVisibleTo(this); }
    void setExpanded(bool expanded);
    // "3d ago" as of now: a card kept across notifications stays true.
    void refreshJoined();

    // The role sheet and the removal dialog.
    void showRoleChanger();
    void confirmRemove();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildDetails();

    QPointer<AppScope> scope_;
    RosterMember member_;
    bool isOwnEntry_;
    AppRole actingRole_;
    bool canManageRoles_;
    bool canManageRoster_;
    QWidget *expanded_ = nullptr;
    QLabel *joined_ = nullptr;
};

} // namespace quorvel
