#include "app/close_guard.h"

#include "app/app_scope.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/scouting_drafts.h"
#include "screens/scouting/scouting_page.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/typed_changes.h"

#include <QCloseEvent>

namespace quorvel {

QList<TypedWork> typedWorkIn(QWidget *window, AppScope *scope)
{
    using Kind = TypedWork::Kind;
    QList<TypedWork> work;
    if (!window)
        return work;
    const auto *drafts = scope ? scope->findChild<ScoutingDrafts *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    // A page's forms, not every form widget: one it replaced may wait for its deletion.
    const QList<ScoutingPage *> pages = window->findChildren<ScoutingPage *>();
    for (const ScoutingPage *page : pages)
        if (const MatchScoutingForm *form = page->matchForm(); form && form->hasTypedContent())
            work.append({Kind::matchForm, form->draft().content.team, form->draft().content.match, {}});
    if (drafts)
        for (const MatchFormContent &kept : drafts->typedMatchForms())
            work.append({Kind::matchForm, kept.team, kept.match, {}});
    for (const ScoutingPage *page : pages)
        if (const PitScoutingForm *form = page->pitForm(); form && form->hasTypedContent())
            work.append({Kind::pitForm, form->draft().content.team, {}, {}});
    if (drafts)
        for (const PitFormContent &kept : drafts->typedPitForms())
            work.append({Kind::pitForm, kept.team, {}, {}});
    // The open sheets and dialogs with typed text: report edits, corrections, reminders, names...
    // A page's own state (a scored practice match) is asked about when the member leaves its tab.
    for (const TypedChanges *typed : TypedChanges::heldWithin(window))
        if (!typed->isPageState())
            work.append({Kind::named, {}, {}, typed->name()});
    return work;
}

CloseGuard::CloseGuard(QWidget *window, std::function<AppScope *()> scope)
    : QObject(window)
    , window_(window)
    , scope_(std::move(scope))
{
    setObjectName(QStringLiteral("closeGuard"));
    window->installEventFilter(this);
}

bool CloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_ || event->type() != QEvent::Close || discarded_)
        return false;
    // While the question is open, further requests wait for its answer.
    QList<TypedWork> work;
    if (!asking_) {
        work = typedWorkIn(window_, scope_ ? scope_() : nullptr);
        if (work.isEmpty())
            return false;
    }
    event->ignore();
    if (!asking_)
        ask(this, std::move(work));
    return true;
}

QCoro::Task<void> CloseGuard::ask(QPointer<CloseGuard> self, QList<TypedWork> work)
{
    self->asking_ = true;
    ConfirmOptions options;
    options.title = QStringLiteral("Discard changes?");
    options.message = closeLosesText(work);
    options.confirmLabel = QStringLiteral("Discard");
    options.cancelLabel = QStringLiteral("Keep Editing");
    options.destructive = true;
    const bool discard = co_await confirmDialog(self->window_, options);
    if (!self)
        co_return;
    self->asking_ = false;
    if (!self->window_)
        co_return;
    if (!discard) {
        // The keys go back to the field the member was typing in.
        self->window_->activateWindow();
        co_return;
    }
    self->discarded_ = true;
    self->window_->close();
    if (self)
        self->discarded_ = false;
}

} // namespace quorvel
