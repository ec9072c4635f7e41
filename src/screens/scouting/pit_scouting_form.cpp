#include "screens/scouting/pit_scouting_form.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/pit_forms.h"
#include "platform/clock.h"
#include "screens/scouting/match_scouting_form.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/pit_inputs_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

PitScoutingForm::PitScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                                 std::function<void()> onSubmitted, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , tasks_(&scope.services().loadingTasks)
    , teamId_(std::move(teamId))
    , onSubmitted_(std::move(onSubmitted))
{
    setObjectName(QStringLiteral("pitScoutingForm"));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(styledLabel(QStringLiteral("Team #"), TextStyle::bodySmall, QFont::Medium,
                                  AppTheme::current().scheme.onSurfaceVariant, content));
    team_ = new QLineEdit(initialTeam.value_or(QString()), content);
    team_->setObjectName(QStringLiteral("pitTeamNumber"));
    team_->setAccessibleName(QStringLiteral("Team #"));
    team_->setPlaceholderText(QStringLiteral("Team #"));
    team_->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(team_);
    editor_ = new PitInputsEditor(false, content);
    layout->addWidget(editor_);

    const FormButtons buttons = finishScoutingForm(this, content, layout, QStringLiteral("pit"));
    clear_ = buttons.clear;
    submit_ = buttons.submit;

    connect(clear_, &QPushButton::clicked, this, &PitScoutingForm::clear);
    connect(submit_, &QPushButton::clicked, this, [this] { runSubmit(this); });
}

void PitScoutingForm::showMessage(const QString &text, bool error)
{
    SnackBarOptions options;
    options.error = error;
    SnackBarHost::ensure(this)->show(text, options);
}

void PitScoutingForm::setSubmitting(bool on)
{
    submitting_ = on;
    submit_->setBusy(on);
    submit_->setEnabled(!on);
}

void PitScoutingForm::clear()
{
    team_->clear();
    editor_->setInputs(PitInputs());
    ++resetCount_;
}

QCoro::Task<void> PitScoutingForm::runSubmit(QPointer<PitScoutingForm> self)
{
    if (!self || !self->controller_)
        co_return;
    QPointer<AppController> controller = self->controller_;
    if (!controller->hasPermission(QStringLiteral("submit_pit_report"))) {
        self->showMessage(QStringLiteral("No permission to submit reports"));
        co_return;
    }
    const QString teamText = self->team_->text();
    if (teamText.isEmpty()) {
        self->showMessage(QStringLiteral("Enter team number"));
        co_return;
    }
    if (self->submitting_)
        co_return;
    self->setSubmitting(true);
    QPointer<LoadingTaskController> tasks = self->tasks_;
    const QString taskId = tasks ? tasks->startTask(QStringLiteral("Submitting Pit Report")) : QString();
    const ReportAuthor author{QUuid::createUuid().toString(QUuid::WithoutBraces),
                              self->teamId_,
                              controller->selectedEventCode(),
                              controller->userId(),
                              controller->username(),
                              Clock::instance().now()};
    const PitScoutingReport report = buildPitReport(self->editor_->inputs(), teamText, author);
    std::optional<QString> failure;
    try {
        co_await controller->addPitReport(report);
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << "[PitScoutingForm] saving the pit report failed:" << *failure;
    }
    if (self) {
        if (failure) {
            self->showMessage(QStringLiteral("Failed to save pit report: ") + *failure, true);
        } else {
            self->showMessage(QStringLiteral("Pit report saved for Team ") + self->team_->text());
            self->clear();
            const std::function<void()> onSubmitted = self->onSubmitted_;
            if (onSubmitted)
                onSubmitted();
        }
    }
    if (tasks)
        tasks->completeTask(taskId);
    if (self)
        self->setSubmitting(false);
}

} // namespace quorvel
