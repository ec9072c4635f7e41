/*
 * Runs the entry form for one robot in one match and fills part of it from the event's match
 * details. Edits of the two number fields, a change of the controller and the opening numbers lead
 * to one coroutine, which looks up the match, fetches its details and merges them into the editor.
 * An in-flight flag and the key of the last served pair keep it from asking twice. The form also
 * holds a snapshot of what it was given, and comparing that with the present content tells whether
 * the user has typed anything. Clearing, restoring and auto-filling therefore have to keep the
 * snapshot in step.
 */
#include "screens/scouting/match_scouting_form.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "screens/scouting/scouting_drafts.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/match_inputs_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The label serves three times: as the caption above the field, as its accessible name and as its
// placeholder. ImhDigitsOnly is a hint to on-screen keyboards and does not validate, so the field
// can still hold other text and callers must read it as free text.
QLineEdit *numberField(const QString &label, const QString &name, QWidget *parent, QHBoxLayout *row)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(
        styledLabel(label, TextStyle::bodySmall, QFont::Medium, AppTheme::current().scheme.onSurfaceVariant, parent));
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->setPlaceholderText(label);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    childMenusHighlightFirstOnKey(field);
    column->addWidget(field);
    row->addLayout(column, 1);
    return field;
}

} // namespace

// The number fields are filled before their textChanged signals are connected, so the opening text
// does not reach numbersEdited. The snapshot is taken after the fields and the editor exist,
// because shown() reads all three.
MatchScoutingForm::MatchScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                                     std::optional<QString> initialMatch, std::function<void()> onSubmitted,
                                     QWidget *parent)
    : ScoutingFormBase(scope, std::move(teamId), std::move(onSubmitted),
                       {QStringLiteral("Submitting Match Report"), QStringLiteral("Failed to save report: "),
                        QStringLiteral("[MatchScoutingForm]"), QStringLiteral("match")},
                       parent)
{
    setObjectName(QStringLiteral("matchScoutingForm"));
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    team_ = numberField(QStringLiteral("Team #"), QStringLiteral("matchTeamNumber"), content(), numbers);
    match_ = numberField(QStringLiteral("Match #"), QStringLiteral("matchNumber"), content(), numbers);
    contentLayout()->addLayout(numbers);
    noMatchData_ = styledLabel(QStringLiteral("Match data is not available yet."), TextStyle::bodySmall, QFont::Normal,
                               AppTheme::current().scheme.onSurfaceVariant, content());
    noMatchData_->setObjectName(QStringLiteral("noMatchData"));
    noMatchData_->hide();
    contentLayout()->addWidget(noMatchData_);
    editor_ = new MatchInputsEditor(false, content());
    contentLayout()->addWidget(editor_);
    addButtons();

    // The initial numbers are not a change.
    team_->setText(initialTeam.value_or(QString()));
    match_->setText(initialMatch.value_or(QString()));
    given_ = shown();
    connect(team_, &QLineEdit::textChanged, this, &MatchScoutingForm::numbersEdited);
    connect(match_, &QLineEdit::textChanged, this, &MatchScoutingForm::numbersEdited);
    connect(editor_, &MatchInputsEditor::towerEdited, this, [this] { editor_->setAutoFilledMark(false); });
    // Deferred to the event loop so that the auto-fill starts after construction has finished.
    // With this form as its context object, the timer call is dropped if the form is destroyed
    // first.
    if (initialTeam && initialMatch)
        QTimer::singleShot(0, this, [this] { tryAutofill(this); });
    if (AppController *c = controller())
        connect(c, &AppController::changed, this, &MatchScoutingForm::matchDataChanged);
}

// Empties the form and makes the empty state the new baseline, so the snapshot must come last.
// Forgetting the served pair lets the same team and match be filled again later. Resetting the
// in-flight flag lets newly typed numbers start a fetch without waiting for an old one; while the
// fields stay empty, an old answer finds no matching pair and is dropped.
void MatchScoutingForm::clear()
{
    editor_->setInputs(MatchInputs());
    editor_->setAutoFilledMark(false);
    autofillInFlight_ = false;
    lastAutofilledPair_.clear();
    team_->clear();
    match_->clear();
    noMatchData_->hide();
    given_ = shown();
}

MatchFormContent MatchScoutingForm::shown() const { return MatchFormContent{team_->text(), match_->text(), editor_->inputs()}; }

// Compares content instead of recording keystrokes. A form opened with team 12 counts as typed in
// at 123, and as untouched again once the field is back to 12.
bool MatchScoutingForm::hasTypedContent() const { return shown() != given_; }

// A missing number matches an empty field, so a form without numbers shows the pair of two
// nullopts.
bool MatchScoutingForm::shows(const std::optional<QString> &team, const std::optional<QString> &match) const
{
    return team_->text() == team.value_or(QString()) && match_->text() == match.value_or(QString());
}

MatchFormDraft MatchScoutingForm::draft() const
{
    return MatchFormDraft{shown(), given_, editor_->autoFilledMark(), lastAutofilledPair_};
}

void MatchScoutingForm::restore(const MatchFormDraft &draft)
{
    // The pair the auto-fill served is known first, so the numbers put back fetch nothing.
    lastAutofilledPair_ = draft.autofilledPair;
    {
        // Blocked signals keep numbersEdited from running between the two setText calls, when the
        // team is already the draft's but the match is still the old one. The blockers end with
        // this scope, so later typing is noticed again.
        const QSignalBlocker blockTeam(team_);
        const QSignalBlocker blockMatch(match_);
        team_->setText(draft.content.team);
        match_->setText(draft.content.match);
    }
    editor_->setInputs(draft.content.inputs);
    editor_->setAutoFilledMark(draft.autoFilled);
    // The baseline comes from the draft and not from shown(), otherwise content typed before the
    // draft was made would count as given and could be lost without a question.
    given_ = draft.given;
}

std::optional<QString> MatchScoutingForm::submitProblem() const
{
    // Without a controller the permission argument is false, so a form that has lost its
    // controller is treated like a member who may not submit.
    AppController *c = controller();
    const SubmitCheck check = checkMatchSubmit(c && c->hasPermission(QStringLiteral("submit_match_report")),
                                               team_->text(), match_->text());
    if (check == SubmitCheck::ok)
        return std::nullopt;
    return submitCheckMessage(check);
}

ScoutingFormBase::Submission MatchScoutingForm::submission(const ReportAuthor &author) const
{
    const ScoutingReport report = buildMatchReport(editor_->inputs(), team_->text(), match_->text(), author);
    return {report, std::nullopt, QStringLiteral("Saved report for Team ") + report.teamNumber};
}

// Runs on each change of either field. When the two texts no longer give a pair, the notice about
// missing match data is hidden because there is nothing to look up.
void MatchScoutingForm::numbersEdited()
{
    if (autofillPairKey(team_->text(), match_->text()))
        tryAutofill(this);
    else
        noMatchData_->hide();
}

void MatchScoutingForm::matchDataChanged()
{
    AppController *c = controller();
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
    // false while a parent is not on screen. A form that is waiting in the background therefore
    // still reacts when the matches arrive.
    if (!noMatchData_->isHidden() && c && !c->eventMatches().isEmpty())
        tryAutofill(this);
}

// Static with a guarded pointer because the coroutine can outlive the form: after each await, self
// must be tested before it is used. The checks before the fetch run without suspending, so no
// other call can slip in between testing and setting the in-flight flag.
QCoro::Task<void> MatchScoutingForm::tryAutofill(QPointer<MatchScoutingForm> self)
{
    if (!self || !self->controller())
        co_return;
    const std::optional<QString> pair = autofillPairKey(self->team_->text(), self->match_->text());
    if (!pair || *pair == self->lastAutofilledPair_ || self->autofillInFlight_)
        co_return;
    QPointer<AppController> controller = self->controller();
    const std::optional<AutofillTarget> target =
        findAutofillTarget(controller->eventMatches(), self->team_->text(), self->match_->text());
    const std::optional<QString> eventCode = controller->selectedEventCode();
    // Without the event's matches nothing can be looked up: said, not silently skipped.
    self->noMatchData_->setVisible(!target && eventCode && controller->eventMatches().isEmpty());
    if (!target || !eventCode)
        co_return;
    QPointer<SyncService> sync = &controller->syncService();
    // Edits made from here on stop at the check above. If match 3 becomes 34 during the fetch, the
    // edit starts nothing, and the comparison after the answer notices the new key and asks for
    // 34.
    self->autofillInFlight_ = true;
    std::optional<QJsonObject> details;
    try {
        details = co_await sync->fetchMatchDetails(controller->sessionWork(), *eventCode, int(target->matchNumber),
                                                   target->alliance);
    } catch (...) {
        // The failure is logged and details stays empty. The pair is then not recorded as served,
        // so a later edit or call may try it again.
        qCWarning(lcApp).noquote() << "[MatchScoutingForm] match details failed:"
                                   << exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
    if (!self)
        co_return;
    self->autofillInFlight_ = false;
    // The numbers changed while the details were on their way: whatever came back (an answer,
    // a failure or nothing) is for another robot; ask for the pair now typed instead, since the
    // edits made meanwhile started no fetch of their own.
    if (autofillPairKey(self->team_->text(), self->match_->text()) != target->pairKey) {
        co_await tryAutofill(self);
        co_return;
    }
    if (!details)
        co_return;
    // Recorded before the details are read, so an answer without a usable reading for this slot is
    // not fetched again for the same pair.
    self->lastAutofilledPair_ = target->pairKey;
    const std::optional<AutofillReading> reading = readAutofillDetails(*details, target->slot);
    if (!reading)
        co_return;
    // Filled in, not typed: a form that held only what it was given still does.
    const bool typed = self->hasTypedContent();
    // The present mark goes in and applyAutofill may change it through the pointer. The typed test
    // above has to come before setInputs, since the filled values would otherwise look like the
    // user's own.
    bool mark = self->editor_->autoFilledMark();
    self->editor_->setInputs(applyAutofill(self->editor_->inputs(), *target, *reading, &mark));
    self->editor_->setAutoFilledMark(mark);
    if (!typed)
        self->given_ = self->shown();
}

} // namespace quorvel
