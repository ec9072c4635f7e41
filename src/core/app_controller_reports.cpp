// Match and pit reports (add, update, delete, batches), predictions,
// drive reminders, corrections and the viewed markers.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "logic/report_corrections.h"
#include "logic/test_data.h"
#include "platform/preferences_store.h"
#include "services/auth_service.h"

namespace quorvel {

namespace keys = controller_keys;

namespace {

// Walks the list from the front and gives the position of the first entry with this id, or -1 when
// there is none. It needs nothing but an id member, so the saved predictions use it as well as the
// two report lists.
template<typename Report>
qsizetype indexOfId(const QList<Report> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).id == id)
            return i;
    return -1;
}

// What a deletion keeps of its report: the team number, to name it should the server refuse.
template<typename Report>
QJsonObject deletionBody(const QList<Report> &list, const QString &id)
{
    const qsizetype index = indexOfId(list, id);
    // An id the list does not hold gives an empty object rather than a failure, so deleteReport
    // can ask both lists about one id.
    return index < 0 ? QJsonObject() : QJsonObject{{QStringLiteral("teamNumber"), list.at(index).teamNumber}};
}

} // namespace

// Builds the JSON that the outbox sends for a created or updated report: the report's own fields
// plus team_code. The object comes by value, so the insert below changes a copy.
QJsonObject AppController::serverBody(QJsonObject report) const
{
    // insert replaces a team_code the report already carries, so the current team wins. Without a
    // team the key is still present and holds JSON null.
    report.insert(QStringLiteral("team_code"),
                  currentTeam_ ? QJsonValue(currentTeam_->teamCode) : QJsonValue(QJsonValue::Null));
    return report;
}

// When mayChangeUnder refuses the session, the list, the store and the outbox stay as they were.
// The parameters come by value because a coroutine's frame has to own what it may use after a
// suspension.
QCoro::Task<void> AppController::addScoutingReport(SessionWork session, ScoutingReport report)
{
    if (!mayChangeUnder(session, "addScoutingReport"))
        co_return;
    // The save comes before the outbox: if it throws, the coroutine ends here and no create
    // operation is queued for a report the store did not take.
    controller_detail::appendThenSave(scoutingReports_, encoded_->match, report,
                                      [this](const auto &list, ListChange change) { saveList(keys::scoutingReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::match, ReportChange::create, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::addPitReport(SessionWork session, PitScoutingReport report)
{
    if (!mayChangeUnder(session, "addPitReport"))
        co_return;
    controller_detail::appendThenSave(pitReports_, encoded_->pit, report,
                                      [this](const auto &list, ListChange change) { saveList(keys::pitReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::pit, ReportChange::create, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return;
}

// The result speaks of this device: true means the list was changed and the update queued, not
// that the server has accepted it. A refused session or an unknown id gives false and queues
// nothing.
QCoro::Task<bool> AppController::updateScoutingReport(SessionWork session, ScoutingReport report)
{
    if (!mayChangeUnder(session, "updateScoutingReport"))
        co_return false;
    // There is no co_await between this lookup and the replacement, so the index cannot go stale
    // through another coroutine on the same thread.
    const qsizetype index = indexOfId(scoutingReports_, report.id);
    if (index < 0)
        co_return false;
    controller_detail::replaceThenSave(scoutingReports_, encoded_->match, index, report,
                                       [this](const auto &list, ListChange change) { saveList(keys::scoutingReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::match, ReportChange::update, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return true;
}

// Takes the same path as updateScoutingReport, but looks in the pit list alone: an id found only
// among the match reports gives false.
QCoro::Task<bool> AppController::updatePitReport(SessionWork session, PitScoutingReport report)
{
    if (!mayChangeUnder(session, "updatePitReport"))
        co_return false;
    const qsizetype index = indexOfId(pitReports_, report.id);
    if (index < 0)
        co_return false;
    controller_detail::replaceThenSave(pitReports_, encoded_->pit, index, report,
                                       [this](const auto &list, ListChange change) { saveList(keys::pitReports, list, change); });
    outbox_->queue({PendingReportOp{ReportKind::pit, ReportChange::update, report.id, serverBody(report.toJson())}});
    notifyListeners();
    co_return true;
}

// The id comes without its kind, so both lists are tried. An id present in both is removed from
// both, with one remove operation queued for each kind.
QCoro::Task<void> AppController::deleteReport(SessionWork session, QString id)
{
    if (!mayChangeUnder(session, "deleteReport"))
        co_return;
    // Each list leaves memory only once the store has it without the report: a refused write
    // keeps the report, and queues nothing for the server.
    bool removed = false;
    // Both bodies are read before the first removal, because the team number can no longer be
    // looked up once the report has left its list.
    const QJsonObject matchBody = deletionBody(scoutingReports_, id);
    const QJsonObject pitBody = deletionBody(pitReports_, id);
    try {
        if (controller_detail::removeThenSave(scoutingReports_, encoded_->match, id,
                                              [this](const auto &list, ListChange change) { saveList(keys::scoutingReports, list, change); })) {
            // Queued before the pit list is touched, so a failure there cannot lose the server's
            // side of a match removal that is already stored.
            outbox_->queue({PendingReportOp{ReportKind::match, ReportChange::remove, id, matchBody}});
            removed = true;
        }
        if (controller_detail::removeThenSave(pitReports_, encoded_->pit, id,
                                              [this](const auto &list, ListChange change) { saveList(keys::pitReports, list, change); })) {
            outbox_->queue({PendingReportOp{ReportKind::pit, ReportChange::remove, id, pitBody}});
            removed = true;
        }
    } catch (...) {
        if (removed) // the match list lost the report, the pit list kept it
            notifyListeners();
        // Rethrown so that whoever awaits the deletion learns that it did not go through in full.
        throw;
    }
    notifyListeners();
    co_return;
}

// Appends the whole batch and then saves and notifies once, so 40 reports cost one write instead
// of 40. Unlike addScoutingReport, it queues nothing in the outbox.
QCoro::Task<void> AppController::saveScoutingReportsBatch(SessionWork session, QList<ScoutingReport> reports)
{
    if (!mayChangeUnder(session, "saveScoutingReportsBatch"))
        co_return;
    scoutingReports_.append(reports);
    saveList(keys::scoutingReports, scoutingReports_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::savePitReportsBatch(SessionWork session, QList<PitScoutingReport> reports)
{
    if (!mayChangeUnder(session, "savePitReportsBatch"))
        co_return;
    pitReports_.append(reports);
    saveList(keys::pitReports, pitReports_);
    notifyListeners();
    co_return;
}

// Makes no session check of its own for the reports: the session is handed on, and each batch call
// checks it again after the event switch, during which it may have changed.
QCoro::Task<void> AppController::saveGeneratedReports(SessionWork session, GeneratedReports reports)
{
    QPointer<AppController> self(this);
    // The test event has to be selected before the reports are added; when it already is, the
    // switch is skipped.
    if (selectedEventCode() != kTestEventCode)
        co_await selectEvent(session, kTestEventCode);
    // The controller may be destroyed during a co_await, which turns self null. It is tested after
    // each wait, before another member is called. The reports live in the coroutine's frame and
    // stay valid meanwhile.
    if (self && !reports.pit.isEmpty())
        co_await savePitReportsBatch(session, reports.pit);
    if (self && !reports.match.isEmpty())
        co_await saveScoutingReportsBatch(session, reports.match);
}

// ---- Predictions, reminders, corrections ----

QCoro::Task<void> AppController::saveLocalPrediction(SessionWork session, SavedPrediction prediction)
{
    if (!mayChangeUnder(session, "saveLocalPrediction"))
        co_return;
    // Saving the same prediction twice (a double tap) keeps one.
    if (indexOfId(savedPredictions_, prediction.id) >= 0)
        co_return;
    // Builds a new list with the latest prediction in front: saving C over [B, A] gives [C, B, A].
    // The reserve covers the one extra entry.
    QList<SavedPrediction> list;
    list.reserve(savedPredictions_.size() + 1);
    list.append(prediction);
    list.append(savedPredictions_);
    savedPredictions_ = list;
    saveList(keys::savedPredictions, savedPredictions_);
    notifyListeners();
}

QCoro::Task<void> AppController::deleteLocalPrediction(SessionWork session, QString id)
{
    if (!mayChangeUnder(session, "deleteLocalPrediction"))
        co_return;
    // An unknown id removes nothing, yet the list is still written and the listeners are told.
    savedPredictions_.removeIf([&id](const SavedPrediction &p) { return p.id == id; });
    saveList(keys::savedPredictions, savedPredictions_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::clearLocalPredictions(SessionWork session)
{
    if (!mayChangeUnder(session, "clearLocalPredictions"))
        co_return;
    savedPredictions_ = {};
    saveList(keys::savedPredictions, savedPredictions_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::addDriveReminder(SessionWork session, DriveReminder reminder)
{
    if (!mayChangeUnder(session, "addDriveReminder"))
        co_return;
    // Reminders keep the order they were added in, unlike predictions, which put the newest first.
    driveReminders_.append(reminder);
    saveList(keys::driveReminders, driveReminders_);
    notifyListeners();
    co_return;
}

QCoro::Task<void> AppController::removeDriveReminder(SessionWork session, QString id)
{
    if (!mayChangeUnder(session, "removeDriveReminder"))
        co_return;
    driveReminders_.removeIf([&id](const DriveReminder &r) { return r.id == id; });
    saveList(keys::driveReminders, driveReminders_);
    notifyListeners();
    co_return;
}

// Corrections are held in memory only on this path: the new list replaces the old one as a whole
// and is not saved. Being no coroutine, the method can take its arguments by reference.
void AppController::setCorrections(const SessionWork &session, const QList<MatchCorrection> &corrections)
{
    if (!mayChangeUnder(session, "setCorrections"))
        return;
    corrections_ = corrections;
    notifyListeners();
}

void AppController::resolveCorrection(const SessionWork &session, const QString &matchKey)
{
    if (!mayChangeUnder(session, "resolveCorrection"))
        return;
    // The remaining corrections are worked out from the current list and the event's matches, so
    // eventMatches_ should be up to date when this is called.
    corrections_ = correctionsAfterResolving(corrections_, matchKey, eventMatches_);
    notifyListeners();
}

// ---- Viewed markers and derived state ----

int AppController::currentTeamReportCount() const
{
    if (!currentTeam_)
        return 0;
    // Reports of other teams can be in the same lists, so each one is compared with the current
    // team's id. Match and pit reports go into one total: 3 and 2 give 5.
    const QString &teamId = currentTeam_->id;
    int count = 0;
    for (const ScoutingReport &report : scoutingReports_)
        count += report.teamId == teamId ? 1 : 0;
    for (const PitScoutingReport &report : pitReports_)
        count += report.teamId == teamId ? 1 : 0;
    return count;
}

void AppController::markReportsViewed()
{
    // Without a team the count is 0. Storing that would wipe the mark, and every report would look
    // new once a team is set again.
    if (!currentTeam_)
        return;
    const int count = currentTeamReportCount();
    // Compares for inequality, not for growth, so the mark can also go down. After a deletion
    // takes 5 reports to 4, the mark becomes 4, and the next added report counts as new.
    if (count == lastViewedReportCount_)
        return;
    lastViewedReportCount_ = count;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setInt(keys::lastViewedReportCount, count), store, keys::lastViewedReportCount);
    notifyListeners();
}

void AppController::markRosterViewed()
{
    const int count = int(roster_.size());
    // An unchanged count ends here, which spares a write and a notification each time the roster
    // is opened.
    if (count == lastViewedRosterCount_)
        return;
    lastViewedRosterCount_ = count;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setInt(keys::lastViewedRosterCount, count), store, keys::lastViewedRosterCount);
    notifyListeners();
}

void AppController::markSettingsOpened()
{
    // The flag goes from false to true once and is not set back here, so later calls do nothing.
    if (settingsEverOpened_)
        return;
    settingsEverOpened_ = true;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setBool(keys::settingsEverOpened, true), store, keys::settingsEverOpened);
    notifyListeners();
}

// With a mark of 3, a count of 5 is new and a count of 3 is not. Without a team the answer is
// false.
bool AppController::hasNewReports() const { return currentTeam_ && currentTeamReportCount() > lastViewedReportCount_; }

std::optional<RosterMember> AppController::currentMember() const
{
    std::optional<QString> accountId = auth_ ? auth_->userId() : std::nullopt;
    // The account's id comes first; the stored userId_ steps in when there is no auth service or
    // it has no id. An id that is present but empty does not fall back.
    const QString id = accountId.value_or(userId_);
    for (const RosterMember &member : roster_)
        if (member.id == id)
            return member;
    // Having an id is not enough: a user whose row is not in the roster gets no member.
    return std::nullopt;
}

} // namespace quorvel
