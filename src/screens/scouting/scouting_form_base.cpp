#include "screens/scouting/scouting_form_base.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/scouting_forms.h"
#include "platform/clock.h"
#include "services/loading_task_controller.h"
#include "widgets/kit/card.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/tab_order.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

ScoutingFormBase::ScoutingFormBase(AppScope &scope, QString teamId, std::function<void()> onSubmitted,
                                   SubmitTexts texts, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , tasks_(&scope.services().loadingTasks)
    , teamId_(std::move(teamId))
    , onSubmitted_(std::move(onSubmitted))
    , texts_(std::move(texts))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(8, 8, 8, 16);
    scroll_->setWidget(holder);
    auto *card = new Card(holder);
    card->body()->setContentsMargins(16, 12, 16, 16);
    holderLayout->addWidget(card);
    holderLayout->addStretch(1);
    content_ = new QWidget(card);
    // Never squeezed below its natural height: the scroll area scrolls instead.
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    card->body()->addWidget(content_);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(8);
}

AppController *ScoutingFormBase::controller() const { return controller_; }

void ScoutingFormBase::scrollToTop()
{
    scroll_->verticalScrollBar()->setValue(0);
    // The focused control stays in view: one the top leaves out of it (Submit, at the end) hands
    // the focus to the form's first control, where the next report starts.
    QWidget *focused = window()->focusWidget();
    if (!focused || !scroll_->widget()->isAncestorOf(focused))
        return;
    const QRect shown = scroll_->viewport()->rect();
    if (shown.contains(QRect(focused->mapTo(scroll_->viewport(), QPoint()), focused->size())))
        return;
    for (QWidget *w : tabStopsInLayoutOrder(content_))
        if (w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void ScoutingFormBase::addButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    clear_ = makeButton(QStringLiteral("Clear"), ButtonVariant::outlined, content_);
    clear_->setObjectName(texts_.namePrefix + QStringLiteral("Clear"));
    submit_ = new BusyButton(QStringLiteral("Submit"), content_);
    submit_->setObjectName(texts_.namePrefix + QStringLiteral("Submit"));
    setButtonVariant(submit_, ButtonVariant::filled);
    buttons->addWidget(clear_, 1);
    buttons->addWidget(submit_, 2);
    contentLayout_->addSpacing(8);
    contentLayout_->addLayout(buttons);
    connect(clear_, &QPushButton::clicked, this, &ScoutingFormBase::clear);
    connect(submit_, &QPushButton::clicked, this, [this] { runSubmit(this); });
}

void ScoutingFormBase::showMessage(const QString &text, bool error)
{
    SnackBarOptions options;
    options.error = error;
    SnackBarHost::ensure(this)->show(text, options);
}

void ScoutingFormBase::setBusyLook(bool on)
{
    submit_->setBusy(on);
    submit_->setEnabled(!on);
}

QCoro::Task<void> ScoutingFormBase::runSubmit(QPointer<ScoutingFormBase> self)
{
    if (!self || !self->controller_)
        co_return;
    QPointer<AppController> controller = self->controller_;
    if (const std::optional<QString> problem = self->submitProblem()) {
        self->showMessage(*problem);
        co_return;
    }
    if (self->submitting_)
        co_return;
    self->submitting_ = true;
    const SubmitTexts texts = self->texts_;
    QPointer<LoadingTaskController> tasks = self->tasks_;
    const ReportAuthor author{QUuid::createUuid().toString(QUuid::WithoutBraces),
                              self->teamId_,
                              controller->selectedEventCode(),
                              controller->userId(),
                              controller->username(),
                              Clock::instance().now()};
    const Submission made = self->submission(author);
    std::optional<QString> failure;
    QString taskId;
    try {
        // Stored under the session held as the member pressed Submit.
        const SessionWork session = controller->sessionWork();
        QCoro::Task<void> store = made.match ? controller->addScoutingReport(session, *made.match)
                                             : controller->addPitReport(session, made.pit.value());
        // The spinner and the progress task only while the store has to wait: a store done at
        // once would show and take them back before any frame, and make the title bar and the
        // shell rebuild twice for nothing.
        if (!store.isReady()) {
            self->setBusyLook(true);
            if (tasks)
                taskId = tasks->startTask(texts.task);
        }
        // Awaited here, not through a coroutine of its own (see the report sheets' save).
        co_await store;
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << texts.logTag << "saving the report failed:" << *failure;
    }
    if (self) {
        if (failure) {
            self->showMessage(texts.failurePrefix + *failure, true);
        } else {
            self->showMessage(made.saved);
            self->clear();
            // The next report starts where a fresh form does, at the top.
            self->scrollToTop();
            // A copy: the callback may replace this form.
            const std::function<void()> onSubmitted = self->onSubmitted_;
            if (onSubmitted)
                onSubmitted();
        }
    }
    if (tasks && !taskId.isEmpty())
        tasks->completeTask(taskId);
    if (self) {
        self->submitting_ = false;
        self->setBusyLook(false);
    }
}

} // namespace quorvel
