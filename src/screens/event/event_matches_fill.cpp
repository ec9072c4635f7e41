// The Matches tab's work on reports: filling the missing reports of played matches from the
// official match details, and checking every report against the official scores.
#include "screens/event/event_matches_tab.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/match_list.h"
#include "logic/missing_reports.h"
#include "logic/report_corrections.h"
#include "platform/clock.h"
#include "services/loading_task_controller.h"
#include "services/sync_service.h"
#include "widgets/kit/snack_bar.h"

#include <memory>

namespace quorvel {

namespace {

// Saves one report unless another report on that robot in that match has appeared since the fill
// began (another fill or the member may have made it while the details were fetched); the fill's
// own reports (`ownIds`, which gains the saved one) do not count. A report that cannot be saved is
// skipped without a message to the member.
QCoro::Task<bool> addReport(QPointer<AppController> controller, SessionWork session, ScoutingReport report,
                            std::shared_ptr<QSet<QString>> ownIds, bool byEvent)
{
    if (!controller || reportedMeanwhile(controller->scoutingReports(), *ownIds, report, byEvent))
        co_return false;
    ownIds->insert(report.id);
    try {
        co_await controller->addScoutingReport(session, std::move(report));
        co_return true;
    } catch (...) {
        qCWarning(lcApp).noquote() << QStringLiteral("Filling a missing report failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        co_return false;
    }
}

QCoro::Task<std::optional<QJsonObject>> fetchDetails(QPointer<AppController> controller, SessionWork session,
                                                     QString eventCode, qint64 matchNumber, QString alliance)
{
    if (!controller)
        co_return std::nullopt;
    QPointer<SyncService> sync = &controller->syncService();
    if (!sync)
        co_return std::nullopt;
    co_return co_await sync->fetchMatchDetailsWithRetry(session, eventCode, int(matchNumber), alliance);
}

} // namespace

QCoro::Task<void> EventMatchesTab::addMissingForMatch(QPointer<EventMatchesTab> self,
                                                      QPointer<AppController> controller, FrcMatch match)
{
    if (!self || !controller)
        co_return;
    // The fill is the member's who asked: its reports are made only while nothing of the device's
    // sessions changed meanwhile.
    const SessionWork session = controller->sessionWork();
    const std::optional<QString> eventCode = controller->selectedEventCode();
    const std::optional<TeamData> team = controller->currentTeam();
    if (!eventCode || !team)
        co_return;
    // One fill per match at a time (matches without a key share the empty one); the bulk fill
    // covers every match.
    if (self->fillingKeys_.contains(match.matchKey) || self->addingAll_)
        co_return;
    const QList<ScoutingReport> reports = controller->scoutingReports();
    const QString red = QStringLiteral("Red");
    const QString blue = QStringLiteral("Blue");
    const QList<qint64> redMissing = teamsLackingReport(match, red, reports, team->id);
    const QList<qint64> blueMissing = teamsLackingReport(match, blue, reports, team->id);
    if (redMissing.isEmpty() && blueMissing.isEmpty())
        co_return;

    const QString key = match.matchKey;
    self->fillingKeys_.insert(key);
    self->rebuild();

    std::optional<QJsonObject> redDetails;
    std::optional<QJsonObject> blueDetails;
    if (!redMissing.isEmpty())
        redDetails = co_await fetchDetails(controller, session, *eventCode, match.matchNumber, red);
    if (!blueMissing.isEmpty())
        blueDetails = co_await fetchDetails(controller, session, *eventCode, match.matchNumber, blue);

    int added = 0;
    const auto ownIds = std::make_shared<QSet<QString>>();
    const bool stillTheirs = session.current();
    if (controller && stillTheirs) {
        const AutoFillSource source{team->id, *eventCode, controller->userId(), controller->username()};
        const struct {
            const QString &alliance;
            const QList<qint64> &missing;
            const std::optional<QJsonObject> &details;
        } sides[] = {{red, redMissing, redDetails}, {blue, blueMissing, blueDetails}};
        for (const auto &side : sides) {
            if (side.missing.isEmpty())
                continue;
            const FuelShare share = computeDistributedFuel(
                side.details, teamAllianceReports(reports, match.matchNumber, side.alliance, team->id),
                int(side.missing.size()));
            const QString notes = autoFillNotes(match, side.alliance, side.details.has_value());
            for (const qint64 robot : side.missing) {
                const bool ok = co_await addReport(controller, session,
                                                   autoFilledReport(source, match, robot, side.alliance, side.details,
                                                                    share, notes, Clock::instance().now()),
                                                   ownIds, false);
                if (ok)
                    ++added;
            }
        }
    }
    if (!self)
        co_return;
    self->fillingKeys_.remove(key);
    self->rebuild();
    if (stillTheirs)
        self->showMessage(addedReportsMessage(added, matchLabel(match)));
}

QCoro::Task<void> EventMatchesTab::addAllMissing(QPointer<EventMatchesTab> self, QPointer<AppController> controller)
{
    if (!self || !controller || self->addingAll_)
        co_return;
    const SessionWork session = controller->sessionWork();
    const std::optional<QString> eventCode = controller->selectedEventCode();
    if (!eventCode)
        co_return;
    const QList<ScoutingReport> reports = controller->scoutingReports();
    const QList<MissingEntry> entries = missingEntries(controller->eventMatches(), reports, *eventCode);
    if (entries.isEmpty()) {
        self->showMessage(QStringLiteral("All completed matches already have reports."));
        co_return;
    }
    self->addingAll_ = true;
    self->rebuild();
    QPointer<LoadingTaskController> tasks = self->tasks_;
    const QString taskId = tasks ? tasks->startTask(QStringLiteral("Adding Reports"), entries.size()) : QString();

    // One request per match number and alliance, all before any report is made.
    const QList<MissingGroup> groups = groupMissingEntries(entries);
    QList<std::optional<QJsonObject>> details;
    details.reserve(groups.size());
    for (const MissingGroup &group : groups)
        details.append(co_await fetchDetails(controller, session, *eventCode, group.match.matchNumber, group.alliance));

    qint64 handled = 0;
    const auto ownIds = std::make_shared<QSet<QString>>();
    for (qsizetype i = 0; i < groups.size() && session.current(); ++i) {
        const MissingGroup &group = groups.at(i);
        const FuelShare share = computeDistributedFuel(
            details.at(i), eventAllianceReports(reports, group.match.matchNumber, group.alliance, *eventCode),
            int(group.entries.size()));
        const QString notes = autoFillNotes(group.match, group.alliance, details.at(i).has_value());
        for (const MissingEntry &entry : group.entries) {
            if (tasks)
                tasks->updateTask(taskId, handled);
            // The team is read for every report: a member who left the team meanwhile makes no
            // more reports in its name.
            if (controller && controller->currentTeam() && session.current()) {
                const AutoFillSource source{controller->currentTeam()->id, *eventCode, controller->userId(),
                                            controller->username()};
                co_await addReport(controller, session,
                                   autoFilledReport(source, group.match, entry.teamNum, group.alliance, details.at(i),
                                                    share, notes, Clock::instance().now()),
                                   ownIds, true);
            }
            ++handled;
        }
    }
    if (tasks)
        tasks->completeTask(taskId);
    if (self) {
        self->addingAll_ = false;
        self->rebuild();
    }
}

void EventMatchesTab::checkReportCorrections()
{
    if (!controller_ || checking_)
        return;
    checking_ = true;
    const QList<MatchCorrection> found = detectCorrections(controller_->eventMatches(), controller_->scoutingReports());
    // Replaces what an earlier check found; the marks members made by hand stay. Notifies.
    controller_->setCorrections(controller_->sessionWork(), correctionsAfterCheck(controller_->corrections(), found));
    checking_ = false;
    rebuild();
    showMessage(correctionsMessage(found.size()));
}

} // namespace quorvel
