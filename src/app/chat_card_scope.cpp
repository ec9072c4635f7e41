/*
 * Builds the object through which chat widgets act on the rest of the program, reading everything
 * from the scope once, at the call. The scope itself is not kept; later navigation goes through
 * the captured navigator pointer.
 */
#include "app/chat_card_scope.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"

namespace quorvel {

std::shared_ptr<ChatCardContext> makeChatCardContext(AppScope &scope)
{
    auto context = std::make_shared<ChatCardContext>();
    // Weak, because the context is shared and may outlive the navigator; its callbacks then do
    // nothing.
    QPointer<Navigator> navigator = &scope.navigator();
    context->quickViews.controller = &scope.controller();
    context->quickViews.openScoutingForm = [navigator](std::optional<QString> team, std::optional<QString> match,
                                                       bool isPit) {
        if (navigator)
            navigator->navigateToScoutingForm(std::move(team), std::move(match), isPit);
    };
    context->openManualTarget = [navigator](const QString &target) {
        if (navigator)
            navigator->navigateToManualTarget(target);
    };
    context->openTab = [navigator](const QString &tab) {
        if (navigator)
            navigator->navigateToTab(tab);
    };
    context->previews = scope.services().linkPreviews;
    context->images = scope.services().chatImages;
    return context;
}

} // namespace quorvel
