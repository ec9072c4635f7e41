/*
 * Provides the frame shared by the report sheets: a header, a page for viewing, a page for
 * editing, and the save, close and delete flows. A derived class first calls buildSheet, then
 * setEditing, and supplies the editor and the edited report through virtual methods. The three
 * flows are coroutines that hold the sheet through a guarded pointer, since it may be destroyed
 * while they wait. A saving flag, shared by save and close, blocks a second save and keeps the
 * header's close button from acting while a save is running.
 */
#include "screens/scouting/report_sheet_base.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/typed_work.h"
#include "screens/scouting/report_sheet_parts.h"
#include "services/loading_task_controller.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/session_shown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

ReportSheetBase::ReportSheetBase(AppController &controller, SaveTexts texts, QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
    , texts_(std::move(texts))
{
}

AppController *ReportSheetBase::controller() const { return controller_; }

// Called from the derived constructor and not from this one, because the title and the view depend
// on the derived class's report, which does not exist yet while the base is being constructed.
void ReportSheetBase::buildSheet(const QString &title, const std::function<QWidget *(QWidget *)> &makeView,
                                 const QList<QToolButton *> &leadingActions, const std::optional<QString> &refused)
{
    auto *typed = new TypedChanges(this, typedWorkName({TypedWork::Kind::reportEdit, {}, {}, title}),
                                   [this] { return holdsUnsavedEdits(); });
    typed->setMessage(QStringLiteral("Your changes to this report have not been saved and will be lost."));
    keepWithAccount(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SheetHeader header = sheetHeader(title, this);
    viewActions_ = header.viewActions;
    editActions_ = header.editActions;
    edit_ = headerIconButton(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("editReport"), viewActions_);
    delete_ = headerIconButton(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("deleteReport"),
                               viewActions_);
    // The header takes over the leading buttons as their new parent. They are added before Edit
    // and Delete and so come first in the row.
    for (QToolButton *b : leadingActions) {
        b->setParent(viewActions_);
        viewActions_->layout()->addWidget(b);
    }
    viewActions_->layout()->addWidget(edit_);
    viewActions_->layout()->addWidget(delete_);
    cancel_ = header.cancel;
    save_ = header.save;
    layout->addLayout(header.row);
    layout->addWidget(new Divider(this));
    if (refused) {
        QLabel *marker = refusedMarker(*refused, this);
        marker->setContentsMargins(16, 8, 16, 0);
        layout->addWidget(marker);
    }

    // The view becomes page 0 here, and the editor is added later as page 1. setEditing relies on
    // these indexes, so no other page may be put in between.
    pages_ = new QStackedWidget(this);
    auto *viewHolder = new QWidget;
    auto *viewLayout = new QVBoxLayout(viewHolder);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(sheetScroll(viewHolder, pages_));
    view_ = makeView(viewHolder);
    viewLayout->addWidget(view_);
    layout->addWidget(pages_, 1);

    connect(header.close, &QToolButton::clicked, this, &ReportSheetBase::requestClose);
    connect(edit_, &QToolButton::clicked, this, [this] { setEditing(true); });
    connect(cancel_, &QPushButton::clicked, this, &ReportSheetBase::cancelEdit);
    // The raw pointer becomes a QPointer parameter held by the coroutine, so the flow can notice
    // after an await that the sheet is gone.
    connect(save_, &QPushButton::clicked, this, [this] { runSave(this); });
    connect(delete_, &QToolButton::clicked, this, [this] { runDelete(this); });
    // A leading action (Share) is made before the header: Tab goes through the header as shown.
    keepTabOrder(this);
}

void ReportSheetBase::ensureEditPage()
{
    if (editPageBuilt_)
        return;
    // Set before the editor is built, so a call that comes back here from buildEditor does not add
    // a second page.
    editPageBuilt_ = true;
    auto *editHolder = new QWidget;
    auto *editLayout = new QVBoxLayout(editHolder);
    editLayout->setContentsMargins(16, 8, 16, 16);
    // The page is in place before the editor is built in it: moving a built editor into the sheet
    // would restyle every widget in it once more.
    pages_->addWidget(sheetScroll(editHolder, pages_));
    QWidget *editor = buildEditor(editHolder);
    editLayout->addWidget(editor);
    editLayout->addStretch(1);
}

// The edit page must exist before index 1 is selected, because QStackedWidget ignores an index
// that has no page. Opening a report just to read it does not build an editor.
void ReportSheetBase::setEditing(bool editing)
{
    if (editing)
        ensureEditPage();
    editing_ = editing;
    viewActions_->setVisible(!editing_);
    editActions_->setVisible(editing_);
    pages_->setCurrentIndex(editing_ ? 1 : 0);
}

// Puts the stored values back without asking. If the edit page was never built there is nothing to
// reset, and skipping it avoids calling resetInputs without an editor.
void ReportSheetBase::cancelEdit()
{
    if (editPageBuilt_)
        resetInputs();
    setEditing(false);
}

// Does nothing when the widget is not inside a bottom sheet.
void ReportSheetBase::closeSheet()
{
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith();
}

// Stores the edits, lets the derived class follow up, then closes the sheet or shows the failure.
// The flag is set before the first await, so a second press during the save returns at once.
QCoro::Task<void> ReportSheetBase::runSave(QPointer<ReportSheetBase> self)
{
    if (!self || !self->controller_ || self->saving_)
        co_return;
    self->saving_ = true;
    self->save_->setBusy(true);
    self->save_->setEnabled(false);
    AppScope *scope = AppScope::find(self);
    QPointer<LoadingTaskController> tasks = scope ? &scope->services().loadingTasks : nullptr;
    const QString taskId = tasks ? tasks->startTask(self->texts_.task) : QString();
    // Copied because the sheet may be destroyed during the save, while the catch block still needs
    // the log tag.
    const SaveTexts texts = self->texts_;
    // The save is the session's held as the member pressed Save.
    const SessionWork session = self->controller_->sessionWork();
    std::optional<QString> failure;
    // The edits are read once, before the first await, so what is stored is the form as it was at
    // that moment. A new match report is added; otherwise an update that returns false means the
    // report is gone and becomes a failure. An exception ends up in the same variable, so the code
    // below has one result to look at.
    try {
        // Awaited here, not through a coroutine of its own: that extra frame was never freed.
        const Edits edits = self->edits();
        const QPointer<AppController> controller = self->controller_;
        const QString gone = QStringLiteral("the report no longer exists on this device");
        if (!controller)
            failure = QStringLiteral("the application is closing");
        else if (edits.match && edits.isNew)
            co_await controller->addScoutingReport(session, *edits.match);
        else if (edits.match && !co_await controller->updateScoutingReport(session, *edits.match))
            failure = gone;
        else if (edits.pit && !co_await controller->updatePitReport(session, *edits.pit))
            failure = gone;
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << texts.logTag << "saving the report failed:" << *failure;
    }
    // Runs after a successful store and may itself return a failure text, which then keeps the
    // sheet open like a failed save.
    if (!failure && self)
        failure = self->afterStored();
    // Comes before the check of self: if the sheet was destroyed during the save, the task must
    // still be completed or it would stay listed as running.
    if (tasks)
        tasks->completeTask(taskId);
    if (!self)
        co_return;
    self->saving_ = false;
    self->save_->setBusy(false);
    self->save_->setEnabled(true);
    // After a failure the sheet stays open with its inputs, so the member can try again without
    // retyping.
    if (failure)
        showSaveFailure(self, texts.failurePrefix + *failure);
    else
        self->closeSheet();
}

// Asks before unsaved edits are dropped and closes if the answer allows it. A close request during
// a save is ignored, since a successful save closes the sheet itself.
QCoro::Task<void> ReportSheetBase::runClose(QPointer<ReportSheetBase> self)
{
    if (!self || self->saving_)
        co_return;
    QPointer<QWidget> guarded = self.data();
    const bool discard = co_await mayDiscard(guarded);
    if (discard && self)
        self->closeSheet();
}

QCoro::Task<void> ReportSheetBase::runDelete(QPointer<ReportSheetBase> self)
{
    if (!self || !self->controller_)
        co_return;
    // Taken before the question: a deletion answered after the session ended deletes nothing.
    const SessionWork session = self->controller_->sessionWork();
    const bool yes = co_await confirmDialog(self, QStringLiteral("Delete Report?"), self->deleteQuestion(),
                                            QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    // The sheet or the controller may have gone while the question was open, so both are tested
    // again even though they were there before it.
    if (!yes || !self || !self->controller_)
        co_return;
    // The deletion is not awaited. It is handed the controller, the session and the id, not the
    // sheet, so the sheet can close straight away.
    deleteInBackground(self->controller_, session, self->reportId());
    self->closeSheet();
}

} // namespace quorvel
