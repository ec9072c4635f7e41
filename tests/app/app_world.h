#pragma once

// What the tests of the frame and the pages share: the controller world (a controller over fakes
// on a stand-in backend) with the rest of the program's services, as main builds them, and the
// scope the frame puts above the pages.

#include "../core/tst_app_controller_world.h"
#include "app/app_scope.h"
#include "app/app_services.h"
#include "app/navigator.h"
#include "fake_connectivity.h"
#include "platform/picture_picker.h"
#include "services/avatar_loader.h"
#include "services/deep_link_service.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"

#include <QPointer>

#include <memory>

namespace quorvel::test {

class AppWorld : public ControllerWorld {
    std::unique_ptr<AppScope> scope_;
    QPointer<AppController> scopeController_;

public:
    using ControllerWorld::ControllerWorld;

    NetworkLogger networkLogger;
    DeepLinkService deepLinks;
    LoadingTaskController loadingTasks;
    FakeConnectivity connectivity;
    AvatarLoader avatars{QString()}; // no disk cache
    PicturePicker *picturePicker = nullptr;
    UrlPreviewService *linkPreviews = nullptr; // none: no link previews
    RemoteImageLoader *chatImages = nullptr;   // none: chat pictures stay unloaded

    AppServices services()
    {
        return AppServices{.preferences = prefs,
                           .deviceKeys = auth.keys,
                           .oac = auth.oac,
                           .auth = auth.auth,
                           .networkLogger = networkLogger,
                           .sync = sync,
                           .chat = chatService,
                           .notifications = notifications,
                           .deepLinks = deepLinks,
                           .loadingTasks = loadingTasks,
                           .connectivity = connectivity,
                           .avatars = &avatars,
                           .picturePicker = picturePicker,
                           .linkPreviews = linkPreviews,
                           .chatImages = chatImages};
    }

    // The scope the frame would put above the pages, over the current controller.
    AppScope &scope()
    {
        // A scope over a controller that was replaced is made again (its controller is gone).
        if (!scope_ || !scopeController_ || scopeController_ != controller.get()) {
            scope_ = std::make_unique<AppScope>(*controller, services());
            scopeController_ = controller.get();
        }
        return *scope_;
    }
    Navigator &navigator() { return scope().navigator(); }
};

} // namespace quorvel::test
