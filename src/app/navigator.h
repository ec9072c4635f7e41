#pragma once

#include "models/chat_models.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace quorvel {

class AppController;

// Moves the member to another tab, and to a place inside it. A request selects the tab and,
// where the target page needs more, leaves a pending request under its own name and emits that
// request's signal. A page on screen takes its request when it hears the signal; a page made
// later takes it while it is built. Taking clears the request, so one request reaches one page
// once. The scouting form's request alone is read rather than taken: the forms clear it after a
// submission.
// Nothing here is stored. The controller's resets (a factory reset, the return to a guest) put
// the tab back to the first and drop a pending chat embed and manual target; the other requests
// wait for their pages.
class Navigator : public QObject {
    Q_OBJECT
public:
    explicit Navigator(AppController &controller, QObject *parent = nullptr);

    // The ten tab ids in their fixed order (the shell adds "devtools" after them).
    static const QStringList &tabIds();

    // ---- Tab ----
    // Position of the current tab among the tabs the member can see (the shell keeps it in range).
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int index);
    // Counts the tab requests (a reset's return to the first tab too): the shell follows the index
    // only after a request, and otherwise keeps its tab by what it is when the tabs change.
    int tabRequests() const { return tabRequests_; }
    // The shown tab moved in the list without a request (a tab before it came or went): the index
    // follows it, silently and without counting as a request.
    void followShownTab(int index) { tabIndex_ = index; }
    // The id's position among the tabs the permissions show; a hidden or unknown id (the developer
    // tools too) leaves the index as it was. Announced in every case.
    void navigateToTab(const QString &tabId);

    // ---- Requests: each sets its request, announces it, then selects its tab ----
    // All three fields are set, absent arguments included. A message given goes with the request
    // until the scouting page has the form open for it (see takeScoutingFormMessage).
    void navigateToScoutingForm(std::optional<QString> teamNumber = std::nullopt,
                                std::optional<QString> matchNumber = std::nullopt, bool isPit = false,
                                QString openedMessage = {});
    // The match number of an earlier request stays.
    void navigateToScoutingPit(const QString &teamNumber);
    void navigateToScoutingReports();
    void navigateToAnalyticsCompare();
    void navigateToDriveWithReminder();
    void navigateToChatWithEmbed(const ChatEmbed &embed);
    void navigateToManualTarget(const QString &target);
    // The event page's matches: raises the counter and asks for sub-tab 2; the tab is not changed.
    void requestEventMatches();

    // ---- Pending requests ----
    const std::optional<QString> &pendingScoutTeamNumber() const { return pendingScoutTeamNumber_; }
    const std::optional<QString> &pendingScoutMatchNumber() const { return pendingScoutMatchNumber_; }
    bool pendingScoutIsPit() const { return pendingScoutIsPit_; }
    std::optional<int> pendingScoutingSubTab() const { return pendingScoutingSubTab_; }
    std::optional<int> analyticsSubTabRequest() const { return analyticsSubTabRequest_; }
    std::optional<int> eventSubTabRequest() const { return eventSubTabRequest_; }
    int eventMatchesNavSeq() const { return eventMatchesNavSeq_; }
    bool pendingDriveAddReminder() const { return pendingDriveAddReminder_; }
    const std::optional<ChatEmbed> &pendingChatEmbed() const { return pendingChatEmbed_; }
    const std::optional<QString> &pendingManualTarget() const { return pendingManualTarget_; }

    // Each gives the pending request and clears it; nothing when none is pending. No signal.
    std::optional<int> takePendingScoutingSubTab();
    std::optional<int> takeAnalyticsSubTabRequest();
    std::optional<int> takeEventSubTabRequest();
    bool takePendingDriveAddReminder();
    std::optional<ChatEmbed> takePendingChatEmbed();
    std::optional<QString> takePendingManualTarget();
    // What to tell the member once the form of the pending request is open, given once; empty
    // when none waits. Another request or the request's withdrawal drops it unsaid.
    QString takeScoutingFormMessage() { return std::exchange(pendingScoutMessage_, QString()); }

    // Announced only when something was pending.
    void clearPendingScoutingForm();
    // None of these announces anything (pages call them while they are built or updated).
    void clearPendingScoutingSubTab() { pendingScoutingSubTab_.reset(); }
    void clearAnalyticsSubTabRequest() { analyticsSubTabRequest_.reset(); }
    void clearEventSubTabRequest() { eventSubTabRequest_.reset(); }
    void clearPendingDriveAddReminder() { pendingDriveAddReminder_ = false; }
    void clearPendingChatEmbed() { pendingChatEmbed_.reset(); }
    void clearPendingManualTarget() { pendingManualTarget_.reset(); }

Q_SIGNALS:
    // Every tab request, also one that leaves the index as it was.
    void tabRequested(int index);
    // The scouting form's request was set, or cleared while something was pending.
    void scoutingFormRequested();
    void scoutingSubTabRequested();
    void analyticsSubTabRequested();
    // The event page's sub-tab request and the matches counter.
    void eventMatchesRequested();
    void driveAddReminderRequested();
    void chatEmbedRequested();
    void manualTargetRequested();

private:
    void resetForNewSession();

    QPointer<AppController> controller_;
    int tabIndex_ = 0;
    int tabRequests_ = 0;
    std::optional<QString> pendingScoutTeamNumber_;
    std::optional<QString> pendingScoutMatchNumber_;
    bool pendingScoutIsPit_ = false;
    QString pendingScoutMessage_;
    std::optional<int> pendingScoutingSubTab_;
    std::optional<int> analyticsSubTabRequest_;
    std::optional<int> eventSubTabRequest_;
    int eventMatchesNavSeq_ = 0;
    bool pendingDriveAddReminder_ = false;
    std::optional<ChatEmbed> pendingChatEmbed_;
    std::optional<QString> pendingManualTarget_;
};

} // namespace quorvel
