/*
 * Collects a team number and the pit inputs for one robot and turns them into a new pit report.
 * The base class supplies the content area and the buttons, while this class answers whether
 * submitting is possible and what to submit. A snapshot of the given content is compared with the
 * present content to detect typing, so each way of replacing the content must also set the
 * snapshot.
 */
#include "screens/scouting/pit_scouting_form.h"

#include "core/app_controller.h"
#include "logic/pit_forms.h"
#include "logic/scouting_forms.h"
#include "screens/scouting/scouting_drafts.h"
#include "theme/app_theme.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/pit_inputs_editor.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorvel {

PitScoutingForm::PitScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                                 std::function<void()> onSubmitted, QWidget *parent)
    : ScoutingFormBase(scope, std::move(teamId), std::move(onSubmitted),
                       {QStringLiteral("Submitting Pit Report"), QStringLiteral("Failed to save pit report: "),
                        QStringLiteral("[PitScoutingForm]"), QStringLiteral("pit")},
                       parent)
{
    setObjectName(QStringLiteral("pitScoutingForm"));
    contentLayout()->addWidget(styledLabel(QStringLiteral("Team #"), TextStyle::bodySmall, QFont::Medium,
                                           AppTheme::current().scheme.onSurfaceVariant, content()));
    team_ = new QLineEdit(initialTeam.value_or(QString()), content());
    team_->setObjectName(QStringLiteral("pitTeamNumber"));
    team_->setAccessibleName(QStringLiteral("Team #"));
    team_->setPlaceholderText(QStringLiteral("Team #"));
    team_->setInputMethodHints(Qt::ImhDigitsOnly);
    childMenusHighlightFirstOnKey(team_);
    contentLayout()->addWidget(team_);
    editor_ = new PitInputsEditor(false, content());
    contentLayout()->addWidget(editor_);
    addButtons();
    // Taken last, when both the field and the editor exist, so a prefilled team number is part of
    // the baseline and does not count as typed.
    given_ = shown();
}

// The snapshot follows the emptying; taken earlier, it would hold the old content and the empty
// form would look edited.
void PitScoutingForm::clear()
{
    team_->clear();
    editor_->setInputs(PitInputs());
    // Lets a caller tell that the form was emptied even if its content was the same before and
    // after.
    ++resetCount_;
    given_ = shown();
}

PitFormContent PitScoutingForm::shown() const { return PitFormContent{team_->text(), editor_->inputs()}; }

bool PitScoutingForm::hasTypedContent() const { return shown() != given_; }

// The match is ignored because a pit report belongs to a team and not to a match.
bool PitScoutingForm::shows(const std::optional<QString> &team, const std::optional<QString> &) const
{
    return team_->text() == team.value_or(QString());
}

PitFormDraft PitScoutingForm::draft() const { return PitFormDraft{shown(), given_}; }

// Keeps the draft's own baseline, so content that was typed when the draft was made is still
// reported as typed.
void PitScoutingForm::restore(const PitFormDraft &draft)
{
    team_->setText(draft.content.team);
    editor_->setInputs(draft.content.inputs);
    given_ = draft.given;
}

// Permission is tested before the team number, so a member who may not submit is told that first.
// A missing controller counts as missing permission.
std::optional<QString> PitScoutingForm::submitProblem() const
{
    AppController *c = controller();
    if (!c || !c->hasPermission(QStringLiteral("submit_pit_report")))
        return QStringLiteral("No permission to submit reports");
    if (team_->text().isEmpty())
        return QStringLiteral("Enter team number");
    return std::nullopt;
}

ScoutingFormBase::Submission PitScoutingForm::submission(const ReportAuthor &author) const
{
    const QString team = team_->text();
    return {std::nullopt, buildPitReport(editor_->inputs(), team, author),
            QStringLiteral("Pit report saved for Team ") + team};
}

} // namespace quorvel
