#pragma once

namespace quorvel {

class AuthService;
class AvatarLoader;
class ChatService;
class Connectivity;
class DeepLinkService;
class DeviceKeyService;
class LinkSource;
class LoadingTaskController;
class NetworkLogger;
class NotificationService;
class OacService;
class PicturePicker;
class PreferencesStore;
class SyncService;

// Every service of the program, each built once: by main for the program, by each test for
// itself. The start-up works on them, and the frame hands them down to the pages through its
// AppScope. Nothing here owns what it refers to; everything must outlive the window.
struct AppServices {
    PreferencesStore &preferences;
    DeviceKeyService &deviceKeys;
    OacService &oac;
    AuthService &auth;
    NetworkLogger &networkLogger;
    SyncService &sync;
    ChatService &chat;
    NotificationService &notifications;
    DeepLinkService &deepLinks;
    LoadingTaskController &loadingTasks;
    Connectivity &connectivity;
    LinkSource *links = nullptr; // none: no join links are delivered
    AvatarLoader *avatars = nullptr;        // none: member pictures show their initial
    PicturePicker *picturePicker = nullptr; // none: no picture can be picked
};

} // namespace quorvel
