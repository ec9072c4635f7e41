/*
 * Turns requests to go somewhere into a tab index plus values that wait for the target page. A
 * navigateTo request with a place inside a tab stores its values first, emits its own signal next
 * and selects the tab last, so a directly connected page already finds the values but still sees
 * the old index. The index is a position among the shown tabs, not among the ten ids, and
 * therefore shifts with the controller's permissions.
 */
#include "app/navigator.h"

#include "app/tab_visibility.h"

#include "core/app_controller.h"

#include <utility>

namespace quorvel {

namespace {

// The tab's position among the tabs the controller's permissions show; nothing when hidden or
// unknown. Only the ten tabs count: the developer tools are never selected by a request.
std::optional<int> visiblePosition(const AppController &controller, const QString &tabId)
{
    // Hidden tabs take no position: with only "scouting" hidden, "analytics" is at 1 instead of 2.
    int position = 0;
    for (const QString &id : Navigator::tabIds()) {
        if (!isTabShown(controller, id))
            continue;
        if (id == tabId)
            return position;
        ++position;
    }
    return std::nullopt;
}

// The exchange leaves the optional empty. Moving the value out alone would leave it engaged, and
// the request would be seen again.
template<typename T>
std::optional<T> take(std::optional<T> &request)
{
    return std::exchange(request, std::nullopt);
}

} // namespace

Navigator::Navigator(AppController &controller, QObject *parent)
    : QObject(parent)
    , controller_(&controller)
{
    // With this object as the receiver, the connection ends when either side is destroyed.
    connect(&controller, &AppController::sessionReset, this, &Navigator::resetForNewSession);
}

const QStringList &Navigator::tabIds()
{
    // The order here decides every position that visiblePosition counts.
    static const QStringList ids{QStringLiteral("dashboard"), QStringLiteral("scouting"),   QStringLiteral("analytics"),
                                 QStringLiteral("event"),     QStringLiteral("scoreboard"), QStringLiteral("drive"),
                                 QStringLiteral("chat"),      QStringLiteral("manual"),     QStringLiteral("roster"),
                                 QStringLiteral("settings")};
    return ids;
}

void Navigator::setTabIndex(int index)
{
    // The index is stored unchecked; the count rises before the signal so that a listener reading
    // tabRequests() sees this request included.
    tabIndex_ = index;
    ++tabRequests_;
    Q_EMIT tabRequested(tabIndex_);
}

void Navigator::navigateToTab(const QString &tabId)
{
    // When the controller is gone or the tab is hidden the index stays, yet the request is still
    // counted and announced.
    if (controller_) {
        if (const auto position = visiblePosition(*controller_, tabId))
            tabIndex_ = *position;
    }
    ++tabRequests_;
    Q_EMIT tabRequested(tabIndex_);
}

void Navigator::navigateToScoutingForm(std::optional<QString> teamNumber, std::optional<QString> matchNumber,
                                       bool isPit, QString openedMessage)
{
    pendingScoutTeamNumber_ = std::move(teamNumber);
    pendingScoutMatchNumber_ = std::move(matchNumber);
    pendingScoutIsPit_ = isPit;
    pendingScoutMessage_ = std::move(openedMessage);
    Q_EMIT scoutingFormRequested();
    navigateToTab(QStringLiteral("scouting"));
}

void Navigator::navigateToScoutingPit(const QString &teamNumber)
{
    pendingScoutTeamNumber_ = teamNumber;
    pendingScoutIsPit_ = true;
    // A message left by an earlier form request must not be told with this one.
    pendingScoutMessage_.clear();
    Q_EMIT scoutingFormRequested();
    navigateToTab(QStringLiteral("scouting"));
}

void Navigator::navigateToScoutingReports()
{
    pendingScoutingSubTab_ = 2;
    Q_EMIT scoutingSubTabRequested();
    navigateToTab(QStringLiteral("scouting"));
}

void Navigator::navigateToAnalyticsCompare()
{
    analyticsSubTabRequest_ = 2;
    Q_EMIT analyticsSubTabRequested();
    navigateToTab(QStringLiteral("analytics"));
}

void Navigator::navigateToDriveWithReminder()
{
    pendingDriveAddReminder_ = true;
    Q_EMIT driveAddReminderRequested();
    navigateToTab(QStringLiteral("drive"));
}

void Navigator::navigateToChatWithEmbed(const ChatEmbed &embed)
{
    pendingChatEmbed_ = embed;
    Q_EMIT chatEmbedRequested();
    navigateToTab(QStringLiteral("chat"));
}

void Navigator::navigateToManualTarget(const QString &target)
{
    pendingManualTarget_ = target;
    Q_EMIT manualTargetRequested();
    navigateToTab(QStringLiteral("manual"));
}

void Navigator::requestEventMatches()
{
    // The requested sub-tab is 2 each time, so the counter is what tells a repeated request from
    // the one before.
    ++eventMatchesNavSeq_;
    eventSubTabRequest_ = 2;
    Q_EMIT eventMatchesRequested();
}

std::optional<int> Navigator::takePendingScoutingSubTab() { return take(pendingScoutingSubTab_); }
std::optional<int> Navigator::takeAnalyticsSubTabRequest() { return take(analyticsSubTabRequest_); }
std::optional<int> Navigator::takeEventSubTabRequest() { return take(eventSubTabRequest_); }
// A plain flag has no empty state, so false takes the place of nullopt here.
bool Navigator::takePendingDriveAddReminder() { return std::exchange(pendingDriveAddReminder_, false); }
std::optional<ChatEmbed> Navigator::takePendingChatEmbed() { return take(pendingChatEmbed_); }
std::optional<QString> Navigator::takePendingManualTarget() { return take(pendingManualTarget_); }

void Navigator::clearPendingScoutingForm()
{
    // Dropped before the early return: a form request with no team, no match and no pit flag can
    // still carry a message.
    pendingScoutMessage_.clear();
    if (!pendingScoutTeamNumber_ && !pendingScoutMatchNumber_ && !pendingScoutIsPit_)
        return;
    // The fields are reset before the signal, so a listener that calls this again returns at the
    // test above and no loop arises.
    pendingScoutTeamNumber_.reset();
    pendingScoutMatchNumber_.reset();
    pendingScoutIsPit_ = false;
    Q_EMIT scoutingFormRequested();
}

void Navigator::resetForNewSession()
{
    // Silent, as the rest of the reset: the controller announces the whole reset when it ends.
    tabIndex_ = 0;
    // The count must rise even without a signal, or the shell would not follow the index back to
    // the first tab.
    ++tabRequests_;
    pendingChatEmbed_.reset();
    pendingManualTarget_.reset();
}

} // namespace quorvel
