/*
 * Finds or creates the one draft store of an app scope, and picks out the kept forms that hold
 * typed input. The store is a direct child of the scope, so it is deleted with it, and a session
 * reset empties it.
 */
#include "screens/scouting/scouting_drafts.h"

#include "app/app_scope.h"
#include "core/app_controller.h"

namespace quorvel {

ScoutingDrafts &ScoutingDrafts::of(AppScope &scope)
{
    if (auto *drafts = scope.findChild<ScoutingDrafts *>(QString(), Qt::FindDirectChildrenOnly))
        return *drafts;
    auto *drafts = new ScoutingDrafts(&scope);
    // What one member typed is not shown to the next one on this device.
    connect(&scope.controller(), &AppController::sessionReset, drafts, &ScoutingDrafts::clear);
    return *drafts;
}

QList<MatchFormContent> ScoutingDrafts::typedMatchForms() const
{
    QList<MatchFormContent> typed;
    // A form with team 12 filled in for it and nothing typed has equal content and given, and is
    // skipped; one typed note makes them differ.
    for (const Kept<MatchFormDraft> &kept : match_)
        if (kept.draft.content != kept.draft.given)
            typed.append(kept.draft.content);
    return typed;
}

QList<PitFormContent> ScoutingDrafts::typedPitForms() const
{
    QList<PitFormContent> typed;
    for (const Kept<PitFormDraft> &kept : pit_)
        if (kept.draft.content != kept.draft.given)
            typed.append(kept.draft.content);
    return typed;
}

} // namespace quorvel
