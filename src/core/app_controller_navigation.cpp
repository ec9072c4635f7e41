// Requests to move to another tab and to a place inside it. A request stays set until the page
// it is for takes it; the clearing operations say nothing (pages call them while rebuilding).
#include "core/app_controller.h"

namespace quorvel {

namespace {

// The tab's position among the tabs these permissions show; nothing when hidden or unknown.
std::optional<int> visiblePosition(const ServerPermissions &permissions, const QString &tabId)
{
    // Counts only the tabs the permissions allow, so the result shifts with them: with "scouting"
    // hidden, "analytics" is at 1, not 2. A hidden tab is skipped before its id is compared, which
    // is why asking for it gives nothing.
    int position = 0;
    for (const QString &id : AppController::tabIds()) {
        if (!permissions.canAccessTab(id))
            continue;
        if (id == tabId)
            return position;
        ++position;
    }
    return std::nullopt;
}

} // namespace

// The order here is the order positions are counted in, so moving an entry changes what a stored
// tab index points to.
const QStringList &AppController::tabIds()
{
    static const QStringList ids{QStringLiteral("dashboard"), QStringLiteral("scouting"), QStringLiteral("analytics"),
                                 QStringLiteral("event"),     QStringLiteral("scoreboard"), QStringLiteral("drive"),
                                 QStringLiteral("chat"),      QStringLiteral("manual"),   QStringLiteral("roster"),
                                 QStringLiteral("settings")};
    return ids;
}

void AppController::setTabIndex(int index)
{
    tabIndex_ = index;
    notifyListeners();
}

void AppController::navigateToTab(const QString &tabId)
{
    // A hidden or unknown tab leaves the index as it was. Listeners are still told, since the
    // callers below set their request first and rely on this one notification.
    if (const auto position = visiblePosition(permissions_, tabId))
        tabIndex_ = *position;
    notifyListeners();
}

void AppController::navigateToScoutingForm(std::optional<QString> teamNumber, std::optional<QString> matchNumber,
                                           bool isPit)
{
    // Both numbers are overwritten, so one left out clears that of an earlier request. They are
    // set before navigateToTab, whose notification must find the request complete.
    pendingScoutTeamNumber_ = std::move(teamNumber);
    pendingScoutMatchNumber_ = std::move(matchNumber);
    pendingScoutIsPit_ = isPit;
    navigateToTab(QStringLiteral("scouting"));
}

void AppController::navigateToScoutingPit(const QString &teamNumber)
{
    pendingScoutTeamNumber_ = teamNumber;
    pendingScoutIsPit_ = true;
    navigateToTab(QStringLiteral("scouting"));
}

void AppController::navigateToScoutingReports()
{
    pendingScoutingSubTab_ = 2;
    navigateToTab(QStringLiteral("scouting"));
}

void AppController::navigateToAnalyticsCompare()
{
    analyticsSubTabRequest_ = 2;
    navigateToTab(QStringLiteral("analytics"));
}

void AppController::navigateToDriveWithReminder()
{
    pendingDriveAddReminder_ = true;
    navigateToTab(QStringLiteral("drive"));
}

void AppController::navigateToChatWithEmbed(const ChatEmbed &embed)
{
    // A newer embed replaces one not yet taken.
    pendingChatEmbed_ = embed;
    navigateToTab(QStringLiteral("chat"));
}

void AppController::navigateToManualTarget(const QString &target)
{
    pendingManualTarget_ = target;
    navigateToTab(QStringLiteral("manual"));
}

void AppController::requestEventMatches()
{
    // The count makes a repeated request differ from the last, though the sub-tab value is the
    // same. The selected tab is not changed here.
    ++eventMatchesNavSeq_;
    eventSubTabRequest_ = 2;
    notifyListeners();
}

void AppController::clearPendingScoutingForm()
{
    // With nothing pending no listener is told, so a second clear in a row ends here.
    if (!pendingScoutTeamNumber_ && !pendingScoutMatchNumber_ && !pendingScoutIsPit_)
        return;
    pendingScoutTeamNumber_.reset();
    pendingScoutMatchNumber_.reset();
    pendingScoutIsPit_ = false;
    notifyListeners();
}

} // namespace quorvel
