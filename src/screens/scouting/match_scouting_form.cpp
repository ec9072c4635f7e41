#include "screens/scouting/match_scouting_form.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "platform/clock.h"
#include "services/loading_task_controller.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/match_inputs_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

namespace {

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
    column->addWidget(field);
    row->addLayout(column, 1);
    return field;
}

} // namespace

namespace {

QWidget *scrollingFormCard(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(8, 8, 8, 16);
    auto *card = new Card(holder);
    card->body()->setContentsMargins(16, 12, 16, 16);
    // Never squeezed below its natural height: the scroll area scrolls instead.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    card->body()->addWidget(content);
    outer->addWidget(card);
    outer->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

} // namespace

FormButtons finishScoutingForm(QWidget *form, QWidget *content, QVBoxLayout *layout, const QString &prefix)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    FormButtons made;
    made.clear = makeButton(QStringLiteral("Clear"), ButtonVariant::outlined, content);
    made.clear->setObjectName(prefix + QStringLiteral("Clear"));
    made.submit = new BusyButton(QStringLiteral("Submit"), content);
    made.submit->setObjectName(prefix + QStringLiteral("Submit"));
    setButtonVariant(made.submit, ButtonVariant::filled);
    buttons->addWidget(made.clear, 1);
    buttons->addWidget(made.submit, 2);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollingFormCard(content, form));
    return made;
}

MatchScoutingForm::MatchScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                                     std::optional<QString> initialMatch, std::function<void()> onSubmitted,
                                     QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , tasks_(&scope.services().loadingTasks)
    , teamId_(std::move(teamId))
    , onSubmitted_(std::move(onSubmitted))
{
    setObjectName(QStringLiteral("matchScoutingForm"));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    team_ = numberField(QStringLiteral("Team #"), QStringLiteral("matchTeamNumber"), content, numbers);
    match_ = numberField(QStringLiteral("Match #"), QStringLiteral("matchNumber"), content, numbers);
    layout->addLayout(numbers);
    editor_ = new MatchInputsEditor(false, content);
    layout->addWidget(editor_);

    const FormButtons buttons = finishScoutingForm(this, content, layout, QStringLiteral("match"));
    clear_ = buttons.clear;
    submit_ = buttons.submit;

    // The initial numbers are not a change.
    team_->setText(initialTeam.value_or(QString()));
    match_->setText(initialMatch.value_or(QString()));
    connect(team_, &QLineEdit::textChanged, this, [this] { tryAutofill(this); });
    connect(match_, &QLineEdit::textChanged, this, [this] { tryAutofill(this); });
    connect(editor_, &MatchInputsEditor::towerEdited, this, [this] { editor_->setAutoFilledMark(false); });
    connect(clear_, &QPushButton::clicked, this, &MatchScoutingForm::clear);
    connect(submit_, &QPushButton::clicked, this, [this] { runSubmit(this); });
    if (initialTeam && initialMatch)
        QTimer::singleShot(0, this, [this] { tryAutofill(this); });
}

void MatchScoutingForm::showMessage(const QString &text, bool error)
{
    SnackBarOptions options;
    options.error = error;
    SnackBarHost::ensure(this)->show(text, options);
}

void MatchScoutingForm::setSubmitting(bool on)
{
    submitting_ = on;
    submit_->setBusy(on);
    submit_->setEnabled(!on);
}

void MatchScoutingForm::clear()
{
    editor_->setInputs(MatchInputs());
    editor_->setAutoFilledMark(false);
    autofillInFlight_ = false;
    lastAutofilledPair_.clear();
    team_->clear();
    match_->clear();
}

QCoro::Task<void> MatchScoutingForm::runSubmit(QPointer<MatchScoutingForm> self)
{
    if (!self || !self->controller_)
        co_return;
    QPointer<AppController> controller = self->controller_;
    const SubmitCheck check = checkMatchSubmit(controller->hasPermission(QStringLiteral("submit_match_report")),
                                               self->team_->text(), self->match_->text());
    if (check != SubmitCheck::ok) {
        self->showMessage(submitCheckMessage(check));
        co_return;
    }
    if (self->submitting_)
        co_return;
    self->setSubmitting(true);
    QPointer<LoadingTaskController> tasks = self->tasks_;
    const QString taskId = tasks ? tasks->startTask(QStringLiteral("Submitting Match Report")) : QString();
    const ReportAuthor author{QUuid::createUuid().toString(QUuid::WithoutBraces),
                              self->teamId_,
                              controller->selectedEventCode(),
                              controller->userId(),
                              controller->username(),
                              Clock::instance().now()};
    const ScoutingReport report =
        buildMatchReport(self->editor_->inputs(), self->team_->text(), self->match_->text(), author);
    std::optional<QString> failure;
    try {
        co_await controller->addScoutingReport(report);
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << "[MatchScoutingForm] saving the report failed:" << *failure;
    }
    if (self) {
        if (failure) {
            self->showMessage(QStringLiteral("Failed to save report: ") + *failure, true);
        } else {
            self->showMessage(QStringLiteral("Saved report for Team ") + report.teamNumber);
            self->clear();
            // A copy: the callback may replace this form.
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

QCoro::Task<void> MatchScoutingForm::tryAutofill(QPointer<MatchScoutingForm> self)
{
    if (!self || !self->controller_)
        co_return;
    const std::optional<QString> pair = autofillPairKey(self->team_->text(), self->match_->text());
    if (!pair || *pair == self->lastAutofilledPair_ || self->autofillInFlight_)
        co_return;
    QPointer<AppController> controller = self->controller_;
    const std::optional<AutofillTarget> target =
        findAutofillTarget(controller->eventMatches(), self->team_->text(), self->match_->text());
    const std::optional<QString> eventCode = controller->selectedEventCode();
    if (!target || !eventCode)
        co_return;
    QPointer<SyncService> sync = &controller->syncService();
    self->autofillInFlight_ = true;
    std::optional<QJsonObject> details;
    try {
        details = co_await sync->fetchMatchDetails(*eventCode, int(target->matchNumber), target->alliance);
    } catch (...) {
        qCWarning(lcApp).noquote() << "[MatchScoutingForm] match details failed:"
                                   << exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
    if (!self)
        co_return;
    self->autofillInFlight_ = false;
    if (!details)
        co_return;
    // The numbers changed while the details were on their way: this answer is for another
    // robot; ask for the pair now typed instead.
    if (autofillPairKey(self->team_->text(), self->match_->text()) != target->pairKey) {
        co_await tryAutofill(self);
        co_return;
    }
    self->lastAutofilledPair_ = target->pairKey;
    const std::optional<AutofillReading> reading = readAutofillDetails(*details, target->slot);
    if (!reading)
        co_return;
    bool mark = self->editor_->autoFilledMark();
    self->editor_->setInputs(applyAutofill(self->editor_->inputs(), *target, *reading, &mark));
    self->editor_->setAutoFilledMark(mark);
}

} // namespace quorvel
