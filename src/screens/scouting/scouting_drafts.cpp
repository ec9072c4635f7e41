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

} // namespace quorvel
