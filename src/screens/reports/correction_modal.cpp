/*
 * Lets a member repair the reports of one match and then clear its correction mark. The modal
 * edits a working list, reports_, beside the score percentages and human player values of both
 * alliances; refresh() draws everything from that state. Single fixes (remove, change team or
 * alliance, merge) are written through the controller first and copied into the working list once
 * stored. Finishing turns the whole state into a plan, stores each updated report and only then
 * resolves the correction. Most actions are coroutines, so they check after each wait that the
 * modal still exists.
 */
#include "screens/reports/correction_modal.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/correction_checks.h"
#include "logic/typed_work.h"
#include "screens/reports/correction_modal_cards.h"
#include "screens/scouting/report_sheets.h"
#include "theme/app_theme.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/session_shown.h"

#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

namespace {

// Both the value passed to the report checks and the one initPercentages() compares with, so the
// spelling has to match ScoutingReport::alliance.
const QString kRed = QStringLiteral("red");
const QString kBlue = QStringLiteral("blue");
const QString kGone = QStringLiteral("Failed to save report: the report no longer exists on this device");

// Call it only inside a catch block: current_exception() is null anywhere else.
QString failureText()
{
    return exceptionText(std::current_exception(), QStringLiteral("unknown error"));
}

} // namespace

// Builds the fixed parts once: the bar, the scroll area and the two score cards. reloadReports()
// comes last because it ends in refresh(), which uses all of them.
CorrectionResolveModal::CorrectionResolveModal(QString matchNumber, FrcMatch match, QPointer<AppController> controller,
                                               QWidget *parent)
    : QWidget(parent), matchNumber_(std::move(matchNumber)), match_(std::move(match)), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("correctionModal"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(this);
    close_ = bar->setLeadingButton(QStringLiteral("close"), QStringLiteral("cancelCorrection"), QStringLiteral("Cancel"));
    markSheetClose(close_);
    bar->setTitle(QStringLiteral("Resolve — Match #") + matchNumber_, QStringLiteral("correctionTitle"));
    resolve_ = makeButton(QStringLiteral("Resolve"), ButtonVariant::text, bar);
    resolve_->setObjectName(QStringLiteral("resolveButton"));
    QFont bold = resolve_->font();
    bold.setBold(true);
    resolve_->setFont(bold);
    bar->addTrailing(resolve_);
    finish_ = makeButton(QStringLiteral("Finish"), ButtonVariant::filled, bar);
    finish_->setObjectName(QStringLiteral("finishButton"));
    finish_->setMinimumWidth(80);
    finishSpinner_ = new ProgressSpinner(16, finish_);
    finishSpinner_->setColor(scheme().onPrimary);
    finishSpinner_->hide();
    bar->addTrailing(finish_);
    outer->addWidget(bar);
    connect(close_, &QToolButton::clicked, this, [this] { confirmAndDiscard(); });
    // Takes a callback instead of a flag, so the answer comes from the state at the time it is
    // asked.
    auto *typed = new TypedChanges(this, typedWorkName({TypedWork::Kind::correction, {}, matchNumber_, {}}),
                                   [this] { return hasUnsavedChanges(); });
    typed->setMessage(QStringLiteral("All unsaved changes will be lost and this correction will remain unresolved."));
    // Resolve asks for confirmation first, while Finish saves straight away. Both end in
    // applyAndClose().
    connect(resolve_, &QPushButton::clicked, this, [this] { confirmAndResolve(); });
    connect(finish_, &QPushButton::clicked, this, [this] {
        if (controller_)
            applyAndClose(controller_->sessionWork());
    });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(12, 4, 12, 16);
    column_->setSpacing(6);
    column_->addWidget(new CorrectionSectionHeader(QStringLiteral("Red Alliance — Score Distribution"),
                                                   correctioncolors::red(), content));
    redCard_ = new ScoreDistributionCard(true, content);
    column_->addWidget(redCard_);
    column_->addWidget(new CorrectionSectionHeader(QStringLiteral("Blue Alliance — Score Distribution"),
                                                   correctioncolors::blue(), content));
    blueCard_ = new ScoreDistributionCard(false, content);
    column_->addWidget(blueCard_);
    // The stretch has to remain the last item: refresh() inserts the problem sections just before
    // it.
    column_->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    for (const bool red : {true, false}) {
        ScoreDistributionCard *card = red ? redCard_ : blueCard_;
        // red is captured by value, so each card's handlers keep their own alliance after the loop
        // has moved on.
        connect(card, &ScoreDistributionCard::sliderMoved, this,
                [this, red](int index, double pct) { moveSlider(red, index, pct); });
        connect(card, &ScoreDistributionCard::humanPlayerFuelChanged, this,
                [this, red](qint64 value) { setHumanPlayerFuel(red, value); });
    }

    reloadReports();
}

BottomSheet *CorrectionResolveModal::open(QWidget *anyWidget, const QString &matchNumber, const FrcMatch &match,
                                          QPointer<AppController> controller)
{
    auto *page = new CorrectionResolveModal(matchNumber, match, std::move(controller));
    keepWithAccount(page);
    BottomSheetOptions options;
    options.fullHeight = true;
    options.showDragHandle = false;
    options.cornerRadius = 0;
    options.maxWidth = 100000;
    options.dismissible = false; // only its own buttons close it
    BottomSheet *sheet = BottomSheet::open(anyWidget, page, options);
    QPointer<BottomSheet> guard(sheet);
    // Finishing and discarding both arrive here through closePage(), so the result is true in
    // either case and does not tell them apart.
    connect(page, &CorrectionResolveModal::closeRequested, sheet, [guard] {
        if (guard)
            guard->closeWith(QVariant(true));
    });
    return sheet;
}

// Replaces the working list with the controller's reports; without a controller the list is empty.
// The human player values and the merge choices are not reset here, though refresh() drops choices
// whose group is gone.
void CorrectionResolveModal::reloadReports()
{
    reports_.clear();
    if (controller_)
        reports_ =
            correctionPageReports(controller_->scoutingReports(), matchNumber_, controller_->selectedEventCode());
    initPercentages(kRed);
    initPercentages(kBlue);
    refresh();
}

// Sets one alliance's sliders from its reports, or leaves them as they are if the reports give no
// percentages. Whatever results becomes the new start value, so it no longer counts as an unsaved
// change.
void CorrectionResolveModal::initPercentages(const QString &alliance)
{
    Percentages &pct = alliance == kRed ? redPct_ : bluePct_;
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    if (const auto fromReports = quorvel::initPercentages(allianceReports(reports_, alliance)))
        pct = *fromReports;
    (alliance == kRed ? redStart_ : blueStart_) = pct;
}

// Fixes and merges already stored do not count, as they need no saving. What counts is state that
// lives only in this modal: moved sliders, human player values and merge choices that differ from
// the default.
bool CorrectionResolveModal::hasUnsavedChanges() const
{
    if (redPct_ != redStart_ || bluePct_ != blueStart_ || redHumanPlayer_ != 0 || blueHumanPlayer_ != 0)
        return true;
    return std::any_of(duplicateStates_.cbegin(), duplicateStates_.cend(),
                       [](const DuplicateState &state) { return state.choices != MergeChoices{}; });
}

bool CorrectionResolveModal::canFinish() const
{
    return !saving_ && canResolve(reports_, match_, redPct_, bluePct_);
}

// Redraws everything from the members, so call it after any change to them. The score cards are
// updated in place while the problem sections are built anew.
void CorrectionResolveModal::refresh()
{
    close_->setEnabled(!saving_);
    // Resolve is available whenever no save is running; Finish also needs canFinish().
    resolve_->setEnabled(!saving_);
    finish_->setEnabled(canFinish());
    finish_->setText(saving_ ? QString() : QStringLiteral("Finish"));
    // Centres the 16-pixel spinner over the button, whose text is blank while saving: at a width
    // of 80 its x is (80 - 16) / 2 = 32.
    finishSpinner_->move((finish_->width() - 16) / 2, (finish_->height() - 16) / 2);
    finishSpinner_->setVisible(saving_);

    // refresh() also runs from these cards' own signals, for example during a slider drag, so
    // replacing them here would destroy the sender in the middle of its signal.
    redCard_->setState(allianceReports(reports_, kRed), match_, redPct_, redHumanPlayer_);
    blueCard_->setState(allianceReports(reports_, kBlue), match_, bluePct_, blueHumanPlayer_);

    // The problem sections follow the working list; the old ones go once their signals are done.
    if (sections_) {
        sections_->hide();
        // Losing its parent takes the old widget out of column_ at once, while deleteLater() frees
        // it only later. The insert position below counts on it being gone.
        sections_->setParent(nullptr);
        sections_->deleteLater();
    }
    sections_ = new QWidget(redCard_->parentWidget());
    sections_->setObjectName(QStringLiteral("correctionSections"));
    auto *column = new QVBoxLayout(sections_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // With two headers, two cards and the stretch, count() is 5 and the sections go in at 4, right
    // above the stretch.
    column_->insertWidget(column_->count() - 1, sections_);

    const QStringList missingRed = missingTeams(reports_, match_, kRed);
    const QStringList missingBlue = missingTeams(reports_, match_, kBlue);
    if (!missingRed.isEmpty() || !missingBlue.isEmpty()) {
        column->addWidget(new CorrectionSectionHeader(QStringLiteral("Add Missing Reports"), scheme().primary, sections_));
        auto *card = new AddMissingCard(missingRed, missingBlue, sections_);
        connect(card, &AddMissingCard::addRequested, this, &CorrectionResolveModal::openAdd);
        column->addWidget(card);
    }

    const QList<DuplicateGroup> groups = duplicates(reports_);
    // Collects the state of groups that still exist. A group that has been merged away is not
    // copied, so its choices stop counting as unsaved.
    QHash<QString, DuplicateState> kept;
    if (!groups.isEmpty()) {
        const QColor tertiary = scheme().tertiary.isValid() ? scheme().tertiary : scheme().secondary;
        column->addWidget(new CorrectionSectionHeader(QStringLiteral("Resolve Duplicates"), tertiary, sections_));
        for (const DuplicateGroup &group : groups) {
            // value() returns a default state for a group seen for the first time, without adding
            // an entry to the map.
            const DuplicateState state = duplicateStates_.value(group.key);
            kept.insert(group.key, state);
            auto *card = new DuplicateCard(group, state.choices, state.busy, sections_);
            // The handlers outlive the loop and the local list that group refers to, so they hold
            // a copy of the key.
            const QString key = group.key;
            // Stores the choices without a redraw; the next refresh() hands them to the newly
            // built card, so they survive the rebuild.
            connect(card, &DuplicateCard::choicesChanged, this,
                    [this, key](const MergeChoices &choices) { duplicateStates_[key].choices = choices; });
            connect(card, &DuplicateCard::applyRequested, this,
                    [this, key](const ScoutingReport &merged, const QStringList &ids) {
                        // Set before the merge starts, so that a card rebuilt by some other change
                        // in the meantime is still given the busy state.
                        duplicateStates_[key].busy = true;
                        mergeGroup(merged, ids);
                    });
            column->addWidget(card);
        }
    }
    duplicateStates_ = kept;

    const QList<ScoutingReport> wrong = wrongAlliance(reports_, match_);
    const QList<ScoutingReport> outside = nonParticipants(reports_, match_);
    if (!wrong.isEmpty() || !outside.isEmpty()) {
        column->addWidget(new CorrectionSectionHeader(QStringLiteral("Correct Team Organization"), scheme().secondary,
                                                      sections_));
        auto *card = new TeamOrgCard(wrong, outside, match_, sections_);
        connect(card, &TeamOrgCard::fixAlliance, this, [this](const ScoutingReport &r) { fixAlliance(r); });
        connect(card, &TeamOrgCard::fixTeam, this,
                [this](const ScoutingReport &r, const QString &team) { fixTeam(r, team); });
        connect(card, &TeamOrgCard::remove, this, [this](const ScoutingReport &r) { removeReport(r); });
        column->addWidget(card);
    }
}

// adjustPct() returns a whole new set, as moving one slider can affect the others; the redraw then
// shows all of them.
void CorrectionResolveModal::moveSlider(bool red, int index, double value)
{
    Percentages &pct = red ? redPct_ : bluePct_;
    pct = adjustPct(pct, index, value);
    refresh();
}

// Negative input is stored as 0, so -5 becomes 0. The redraw puts the stored value back on the
// card.
void CorrectionResolveModal::setHumanPlayerFuel(bool red, qint64 value)
{
    (red ? redHumanPlayer_ : blueHumanPlayer_) = std::max<qint64>(0, value);
    refresh();
}

// Matches by id and keeps the position in the list; an id that is not there changes nothing.
void CorrectionResolveModal::replaceReport(const ScoutingReport &report)
{
    for (ScoutingReport &r : reports_)
        if (r.id == report.id)
            r = report;
}

void CorrectionResolveModal::dropReport(const QString &id)
{
    reports_.removeIf([&](const ScoutingReport &r) { return r.id == id; });
}

// Only reports the failure. Callers that set saving_ or a busy mark have to reset it and refresh
// themselves.
void CorrectionResolveModal::failed(const QString &what)
{
    qCWarning(lcApp).noquote() << QStringLiteral("Correction change failed: ") + what;
    SnackBarOptions options;
    options.error = true;
    SnackBarHost::ensure(this)->show(QStringLiteral("Failed to apply changes: ") + what, options);
}

// For a write that found no report to update: the working list is out of date, so it is read
// again. This ends in refresh(), so saving_ or a busy mark must be cleared before the call.
void CorrectionResolveModal::reportGone()
{
    SnackBarOptions options;
    options.error = true;
    SnackBarHost::ensure(this)->show(kGone, options);
    reloadReports();
}

// Takes the report by value, because a reference to the signal's argument would dangle after the
// first wait. The report leaves the working list only once it has been deleted from storage, so a
// failure leaves the list as it was.
QCoro::Task<void> CorrectionResolveModal::removeReport(ScoutingReport report)
{
    QPointer<CorrectionResolveModal> self(this);
    QPointer<AppController> controller = controller_;
    if (!controller)
        co_return;
    try {
        co_await controller->deleteReport(controller->sessionWork(), report.id);
    } catch (...) {
        if (self)
            self->failed(failureText());
        co_return;
    }
    if (!self)
        co_return;
    dropReport(report.id);
    refresh();
}

// Changes team and alliance together: the alliance is looked up for the new team, since the old
// one may not fit it. This is no coroutine itself but passes on the task of storeFix().
QCoro::Task<void> CorrectionResolveModal::fixTeam(ScoutingReport report, QString team)
{
    ReportPatch patch;
    patch.teamNumber = team;
    patch.alliance = correctAlliance(match_, team);
    return storeFix(withChanges(report, patch));
}

QCoro::Task<void> CorrectionResolveModal::fixAlliance(ScoutingReport report)
{
    ReportPatch patch;
    patch.alliance = correctAlliance(match_, report.teamNumber);
    return storeFix(withChanges(report, patch));
}

// Shared last step of fixTeam() and fixAlliance(). There are three outcomes: an exception is
// reported and leaves the list alone, false means the report is gone and reloads the list, and
// true puts the fixed copy into it.
QCoro::Task<void> CorrectionResolveModal::storeFix(ScoutingReport fixed)
{
    QPointer<CorrectionResolveModal> self(this);
    QPointer<AppController> controller = controller_;
    if (!controller)
        co_return;
    bool saved = false;
    try {
        saved = co_await controller->updateScoutingReport(controller->sessionWork(), fixed);
    } catch (...) {
        if (self)
            self->failed(failureText());
        co_return;
    }
    if (!self)
        co_return;
    if (!saved)
        co_return reportGone();
    replaceReport(fixed);
    refresh();
}

// The new-report sheet calls back at some later time, so the callback holds a guarded pointer
// instead of relying on this.
void CorrectionResolveModal::openAdd(const QString &alliance, const QString &teamNumber)
{
    QPointer<CorrectionResolveModal> self(this);
    showNewMatchReportSheet(this, controller_, alliance, QString::number(match_.matchNumber), teamNumber,
                            [self](const ScoutingReport &report) {
                                if (self)
                                    self->addReport(report);
                            });
}

// Adds to the working list only. The alliance's percentages are derived again, now with the new
// report included, which can replace slider positions set by hand.
void CorrectionResolveModal::addReport(const ScoutingReport &report)
{
    reports_.append(report);
    initPercentages(report.alliance);
    refresh();
}

// Returns true only if the merged report was stored and every other one deleted.
QCoro::Task<bool> CorrectionResolveModal::mergeGroup(ScoutingReport merged, QStringList deleteIds)
{
    QPointer<CorrectionResolveModal> self(this);
    QPointer<AppController> controller = controller_;
    // Built as alliance, colon, team, for example "red:12". It has to stay in step with the
    // group's own key, since the busy mark is found through it.
    const QString key = merged.alliance + QLatin1Char(':') + merged.teamNumber;
    try {
        // The merged report (report 1's id) is stored first: were that write to fail after the
        // others were deleted, their data would be gone with nothing to replace it.
        if (!controller)
            co_return false;
        // One session covers the update and all the deletions, so the merge does not carry on
        // under another one.
        const SessionWork session = controller->sessionWork();
        const bool saved = co_await controller->updateScoutingReport(session, merged);
        if (!self)
            co_return false;
        if (!saved) {
            duplicateStates_[key].busy = false;
            reportGone();
            co_return false;
        }
        replaceReport(merged);
        for (const QString &id : deleteIds) {
            if (!controller)
                co_return false;
            co_await controller->deleteReport(session, id);
            if (!self)
                co_return false;
            // Dropped one by one as each deletion succeeds. If A is deleted and B then fails, the
            // list still holds the merged report and B, which matches what is stored.
            dropReport(id);
        }
    } catch (...) {
        if (self) {
            self->failed(failureText());
            // Apply Resolution works again for what is left of the group.
            self->duplicateStates_[key].busy = false;
            self->refresh();
        }
        co_return false;
    }
    // The busy mark needs no reset here: once the group is no longer among the duplicates,
    // refresh() discards its whole state.
    refresh();
    co_return true;
}

// Stores the planned updates one after another and resolves the correction at the end. The session
// comes from the caller, so that time spent on a question counts against it.
QCoro::Task<void> CorrectionResolveModal::applyAndClose(SessionWork session)
{
    // Keeps a second press from starting another save, and a late answer from writing after the
    // modal has closed.
    if (saving_ || closed_)
        co_return;
    // Asked under a session that has ended since (the question stayed open across it): nothing
    // is written, and the modal stays for the member to finish again.
    if (!session.current())
        co_return;
    QPointer<CorrectionResolveModal> self(this);
    QPointer<AppController> controller = controller_;
    saving_ = true;
    refresh();
    ResolutionInput input;
    input.reports = reports_;
    input.match = match_;
    input.redPct = redPct_;
    input.bluePct = bluePct_;
    input.redHumanPlayerFuel = redHumanPlayer_;
    input.blueHumanPlayerFuel = blueHumanPlayer_;
    // Worked out in full before the first wait, from copies, so changes made on the page during
    // the save do not alter what is written.
    const ResolutionPlan plan = planResolution(input);
    try {
        for (const ScoutingReport &r : plan.updates) {
            if (!controller)
                co_return;
            const bool saved = co_await controller->updateScoutingReport(session, r);
            if (!self)
                co_return;
            if (!saved) {
                // The mark stays: the match was not fully written.
                saving_ = false;
                // Called after saving_ is cleared, because its reload ends in refresh(), which
                // would otherwise draw the buttons as still saving.
                reportGone();
                co_return;
            }
            // Keeps the working list equal to storage after each write, so a save that stops
            // halfway leaves the page showing what was really stored.
            replaceReport(r);
        }
        if (!controller)
            co_return;
        // Reached only when every update has succeeded; a failure on the way leaves the correction
        // mark in place.
        controller->resolveCorrection(session, plan.resolveMatchKey);
    } catch (...) {
        if (self) {
            self->saving_ = false;
            self->failed(failureText());
            self->refresh();
        }
        co_return;
    }
    if (!self)
        co_return;
    saving_ = false;
    refresh();
    closePage();
}

QCoro::Task<void> CorrectionResolveModal::confirmAndResolve()
{
    if (saving_)
        co_return;
    QPointer<CorrectionResolveModal> self(this);
    if (!controller_)
        co_return;
    // The resolution is the session's held as the member pressed Finish, before the question.
    const SessionWork session = controller_->sessionWork();
    ConfirmOptions options;
    options.title = QStringLiteral("Save and close?");
    options.message = QStringLiteral("Your changes will be saved and the correction mark will be removed.");
    options.confirmLabel = QStringLiteral("Finish");
    options.cancelLabel = QStringLiteral("Cancel");
    const bool yes = co_await confirmDialog(this, options);
    // The question leaves time for the modal to be destroyed or closed. applyAndClose() itself
    // then checks whether the session is still current.
    if (yes && self && !self->closed_)
        co_await self->applyAndClose(session);
}

// Does nothing during a save, so the page cannot be closed between two writes.
QCoro::Task<void> CorrectionResolveModal::confirmAndDiscard()
{
    if (saving_)
        co_return;
    QPointer<CorrectionResolveModal> self(this);
    QPointer<QWidget> guarded(this);
    const bool yes = co_await mayDiscard(guarded);
    if (yes && self && !self->closed_)
        self->closePage();
}

// closed_ is set before the signal goes out, so a call made while it is being handled returns at
// once and closeRequested is emitted a single time.
void CorrectionResolveModal::closePage()
{
    if (closed_)
        return;
    closed_ = true;
    Q_EMIT closeRequested();
}

} // namespace quorvel
