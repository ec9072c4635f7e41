// The team roster: the member's own registration, role changes and removals.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "services/sync_service.h"

namespace quorvel {

namespace keys = controller_keys;

QCoro::Task<void> AppController::addRosterMember(RosterMember member)
{
    roster_.removeIf([&member](const RosterMember &m) { return m.id == member.id; });
    roster_.append(member);
    saveList(keys::roster, roster_);
    // Only the member's own row reaches the server (as a profile update); the next sync brings
    // the roster back.
    if (sync_)
        sync_->pushRosterRegistration(member.toJson());
    notifyListeners();
    co_return;
}

QCoro::Task<bool> AppController::updateMemberRole(QString memberId, AppRole role)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const bool accepted = co_await sync->updateMemberRole(memberId, appRoleName(role));
    if (!self || !accepted)
        co_return accepted;
    for (RosterMember &member : roster_)
        if (member.id == memberId)
            member = member.withRole(role);
    saveList(keys::roster, roster_);
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> AppController::removeMember(QString memberId)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const bool accepted = co_await sync->removeMember(memberId);
    if (!self || !accepted)
        co_return accepted;
    roster_.removeIf([&memberId](const RosterMember &m) { return m.id == memberId; });
    saveList(keys::roster, roster_);
    notifyListeners();
    co_return true;
}

} // namespace quorvel
