#pragma once

// One run of one copy of the program: its services over the computer's shared keyring and its
// own preferences, as the start-up sequence builds them (without a window).

#include "paced_keychain_jobs.h"

#include "core/app_controller.h"
#include "modules/module_engine.h"
#include "platform/durable_secure_storage.h"
#include "platform/keychain_secure_storage.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/device_key_service.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace quorvel::test {

struct Device {
    PacedKeychainJobs *jobs;
    KeychainSecureStorage keychain;
    DurableSecureStorage secure{keychain};
    DeviceKeyService keys{secure};
    OacService oac{secure, keys};
    AuthService auth{secure, oac};
    SyncService sync{auth};
    ModuleEngine engine{sync};
    ChatService chat{auth};
    NotificationService notifications;
    AppController controller;
    // The window the member's sheets and questions show over (gone first, as the program's is).
    std::unique_ptr<QWidget> window;
    bool started = false;

    Device(std::shared_ptr<FakeKeychainJobs::Keyring> keyring, PacedKeychainJobs::Pace pace, PreferencesStore &prefs)
        : jobs(new PacedKeychainJobs(std::move(keyring), std::move(pace)))
        , keychain(std::unique_ptr<KeychainJobs>(jobs))
        , controller(engine, LocalStore(prefs), sync, auth, chat, notifications, prefs)
    {}
    FakeKeychainJobs &keyring() { return jobs->fake(); }
};

// The start-up chain: device keys, credential, stored session, then the controller's start.
QCoro::Task<void> startDevice(Device *device);

} // namespace quorvel::test
