// The team roster: the member's own registration, role changes and removals.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "services/auth_service.h"
#include "services/sync_service.h"

#include <algorithm>
#include <utility>

namespace quorvel {

namespace keys = controller_keys;

QCoro::Task<void> AppController::addRosterMember(SessionWork session, RosterMember member)
{
    roster_.removeIf([&member](const RosterMember &m) { return m.id == member.id; });
    roster_.append(member);
    saveList(keys::roster, roster_);
    // Only the member's own row reaches the server (as a profile update); the next sync brings
    // the roster back.
    if (sync_)
        sync_->pushRosterRegistration(session, member.toJson());
    notifyListeners();
    co_return;
}

QCoro::Task<RoleChangeOutcome> AppController::updateMemberRole(SessionWork session, QString memberId, AppRole role)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync) {
        RoleChangeOutcome unsent;
        unsent.sent = false;
        co_return unsent;
    }
    const RoleChangeOutcome outcome = co_await sync->updateMemberRole(session, memberId, appRoleName(role));
    if (!self || !outcome.accepted)
        co_return outcome;
    for (RosterMember &member : roster_)
        if (member.id == memberId)
            member = member.withRole(role);
    saveList(keys::roster, roster_);
    notifyListeners();
    co_return outcome;
}

QCoro::Task<bool> AppController::removeMember(SessionWork session, QString memberId)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const bool accepted = co_await sync->removeMember(session, memberId);
    if (!self || !accepted)
        co_return accepted;
    roster_.removeIf([&memberId](const RosterMember &m) { return m.id == memberId; });
    saveList(keys::roster, roster_);
    notifyListeners();
    co_return true;
}

void AppController::learnChatAuthors(const QStringList &authorIds)
{
    if (!currentTeam_ || !auth_ || !auth_->holdsAccount())
        return;
    // Asked once per author in this account's team; another team's authors are new again.
    const QString scope = userId_ + QLatin1Char('\n') + currentTeam_->teamNumber;
    if (scope != rosterAskedScope_) {
        rosterAskedScope_ = scope;
        rosterAskedFor_.clear();
    }
    bool ask = false;
    for (const QString &id : authorIds) {
        if (id.isEmpty() || id == userId_ || rosterAskedFor_.contains(id))
            continue;
        if (std::any_of(roster_.cbegin(), roster_.cend(), [&id](const RosterMember &m) { return m.id == id; }))
            continue;
        rosterAskedFor_.insert(id);
        ask = true;
    }
    if (ask)
        reloadRosterForAuthors();
}

QCoro::Task<void> AppController::reloadRosterForAuthors()
{
    // The roster of the session whose chat named the authors; another session reads its own.
    const SessionWork asking = sessionWork();
    // One read at a time; authors who came meanwhile are asked for by one more, under the session
    // that saw them (the next one's, when the session changed meanwhile).
    if (rosterReloading_) {
        if (asking.live())
            rosterReloadNext_ = asking;
        co_return;
    }
    QPointer<AppController> self(this);
    rosterReloading_ = true;
    std::optional<SessionWork> session = asking;
    while (session) {
        rosterReloadNext_.reset();
        co_await performAuthSync(*session);
        if (!self)
            co_return;
        session = std::exchange(rosterReloadNext_, std::nullopt);
        if (session && !session->live())
            session.reset();
    }
    rosterReloading_ = false;
}

} // namespace quorvel
