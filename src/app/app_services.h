#pragma once

namespace quorvel {

class AuthService;
class AvatarLoader;
class ChatService;
class Connectivity;
class DeepLinkService;
class DeviceKeyService;
class DurableSecureStorage;
class GeoLocator;
class IssueReportSender;
class LinkSource;
class LoadingTaskController;
class NetworkLogger;
class NotificationService;
class OacService;
class PicturePicker;
class PreferencesStore;
class RemoteImageLoader;
class ShareService;
class SyncService;
class TileLoader;
class UrlPreviewService;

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
    // The Options tab's clipboard and share hand-off, position facility, issue-report host and map
    // tiles; none: that feature does nothing (the position look-up reads as services off).
    ShareService *share = nullptr;
    GeoLocator *geoLocator = nullptr;
    IssueReportSender *issueReports = nullptr;
    TileLoader *tiles = nullptr;
    // The chat's link previews and pictures in messages; none: previews show the plain link and
    // pictures stay unloaded.
    UrlPreviewService *linkPreviews = nullptr;
    RemoteImageLoader *chatImages = nullptr;
    // The secure storage under the sign-in; the frame tells the member when a secret lives in
    // memory only. None: nothing is told.
    DurableSecureStorage *secureStorage = nullptr;
};

} // namespace quorvel
