#pragma once

// The application over one installation on the stand-in backend program: the services main
// builds, a controller on them, and the scope the frame puts above the pages.

#include "app/app_scope.h"
#include "app/app_services.h"
#include "core/app_controller.h"
#include "dev_backend_world.h"
#include "fake_connectivity.h"
#include "memory_preferences_store.h"
#include "modules/module_engine.h"
#include "services/chat_service.h"
#include "services/deep_link_service.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"
#include "services/notification_service.h"

namespace quorvel::test {

struct DevBackendApp {
    DevBackendMember member;
    MemoryPreferencesStore prefs;
    NetworkLogger networkLogger;
    ChatService chat{member.auth, &networkLogger};
    NotificationService notifications;
    DeepLinkService deepLinks;
    LoadingTaskController loadingTasks;
    FakeConnectivity connectivity;
    ModuleEngine engine{member.sync};
    AppController controller{engine, LocalStore(prefs), member.sync, member.auth, chat, notifications, prefs};

    AppServices services(AvatarLoader *avatars = nullptr, PicturePicker *picturePicker = nullptr)
    {
        return AppServices{.preferences = prefs,
                           .deviceKeys = member.keys,
                           .oac = member.oac,
                           .auth = member.auth,
                           .networkLogger = networkLogger,
                           .sync = member.sync,
                           .chat = chat,
                           .notifications = notifications,
                           .deepLinks = deepLinks,
                           .loadingTasks = loadingTasks,
                           .connectivity = connectivity,
                           .avatars = avatars,
                           .picturePicker = picturePicker};
    }
    AppScope scope{controller, services()};
};

} // namespace quorvel::test
