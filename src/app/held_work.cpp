#include "app/held_work.h"

#include "app/app_scope.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/scouting_drafts.h"
#include "screens/scouting/scouting_page.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/typed_changes.h"

#include <QCoroFuture>

#include <algorithm>

namespace quorvel {

namespace {

// Set on the window while its questions are open.
const char *const kAsking = "heldWorkQuestionOpen";

// The pages' own states that would go now (only a shown page holds one).
QList<QPointer<TypedChanges>> pageStatesIn(const QWidget *window)
{
    QList<QPointer<TypedChanges>> states;
    for (TypedChanges *held : TypedChanges::heldWithin(window))
        if (held->isPageState())
            states.append(held);
    return states;
}

} // namespace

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
    for (const TypedChanges *typed : TypedChanges::heldWithin(window))
        if (!typed->isPageState())
            work.append({Kind::named, {}, {}, typed->name()});
    return work;
}

bool holdsWorkIn(QWidget *window, AppScope *scope)
{
    return !pageStatesIn(window).isEmpty() || !typedWorkIn(window, scope).isEmpty();
}

QCoro::Task<bool> mayLeaveHeldWork(QPointer<QWidget> window, QPointer<AppScope> scope, WayOut way)
{
    if (!window)
        co_return false;
    if (window->property(kAsking).toBool())
        co_return false;
    if (!holdsWorkIn(window, scope))
        co_return true;
    window->setProperty(kAsking, true);
    bool goOn = true;

    // The page's own question first, asked over the page as its Reset asks it. It follows the
    // page's state while open: a clock that runs out under it leaves nothing to ask.
    const QList<QPointer<TypedChanges>> states = pageStatesIn(window);
    for (const QPointer<TypedChanges> &state : states) {
        if (!state || !state->holds())
            continue;
        ConfirmDialog *question = ConfirmDialog::ask(state->guarded(), leaveQuestion(*state));
        keepQuestionTrue(question, {state.data()},
                         [state] { return state && state->holds() ? state.data() : nullptr; });
        const QFuture<bool> answer = question->result();
        goOn = co_await answer;
        if (!window || !goOn)
            break;
    }
    if (window && goOn) {
        // Then everything typed, wherever it is kept, named in one question.
        if (const QList<TypedWork> typed = typedWorkIn(window, scope); !typed.isEmpty()) {
            ConfirmOptions options;
            options.title = QStringLiteral("Discard changes?");
            options.message = losesText(typed, way);
            options.confirmLabel = QStringLiteral("Discard");
            options.cancelLabel = QStringLiteral("Keep Editing");
            options.destructive = true;
            goOn = co_await confirmDialog(window, options);
        }
    }
    if (!window)
        co_return false;
    // Staying, the window takes the keys back where they were as its question goes.
    window->setProperty(kAsking, false);
    co_return goOn;
}

} // namespace quorvel
