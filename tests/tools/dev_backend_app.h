#pragma once

// The application over one installation on the stand-in backend program: the services main
// builds, a controller on them, and the scope the frame puts above the pages.

#include "app/app_scope.h"
#include "app/app_services.h"
#include "backend_sim/demo_team.h"
#include "core/app_controller.h"
#include "dev_backend_world.h"
#include "fake_connectivity.h"
#include "memory_preferences_store.h"
#include "modules/module_engine.h"
#include "run_task.h"
#include "services/chat_service.h"
#include "services/deep_link_service.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"
#include "services/notification_service.h"
#include "stand_in_auth.h"

#include <QTest>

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

    // Starts the controller and signs in as the demo team's owner; an empty text on success.
    QString signInAsDemoOwner()
    {
        runTask(controller.bootstrap());
        const AuthResult signedIn = runTask(member.auth.login(sim::DemoTeam::ownerLogin, sim::DemoTeam::ownerPassword));
        if (signedIn.type != AuthResultType::success)
            return QStringLiteral("the demo owner could not sign in: ") + signedIn.detail.value_or(QString());
        runTask(controller.performAuthSync(controller.sessionWork()));
        return {};
    }

    // The demo owner at the demo event, its first sync run over; an empty text on success.
    QString openDemoEvent()
    {
        if (const QString failed = signInAsDemoOwner(); !failed.isEmpty())
            return failed;
        runTask(controller.selectEvent(controller.sessionWork(), QStringLiteral("QVDEMO")));
        runTask(controller.syncRun().kick());
        if (!QTest::qWaitFor([this] { return !controller.syncRun().isRunning(); }, 20000))
            return QStringLiteral("the first sync run did not end");
        return {};
    }

    // Starts the controller, registers a new account and founds a team with it (under `username`
    // when given); an empty text on success.
    QString registerWithNewTeam(const QString &email, const QString &password, const QString &teamName,
                                const QString &teamNumber, const QString &username = {})
    {
        runTask(controller.bootstrap());
        const AuthResult registered = runTask(member.auth.registerAccount(email, password));
        if (registered.type != AuthResultType::success)
            return QStringLiteral("registering failed: ") + registered.detail.value_or(QString());
        if (!username.isEmpty())
            controller.setUsername(username);
        return runTask(controller.createTeam(controller.sessionWork(), teamName, teamNumber)).value_or(QString());
    }
};

} // namespace quorvel::test
