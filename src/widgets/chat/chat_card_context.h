#pragma once

#include "logic/address_policy.h"
#include "services/remote_image_loader.h"
#include "services/url_preview_service.h"
#include "widgets/chat/chat_quick_views.h"
#include "widgets/chat/url_preview_card.h"
#include "widgets/chat/video_player.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace quorvel {

// What every embed card and message bubble of one panel shares: the services that load pictures
// and link previews, and the ways out of the chat a tap can take. The panel builds it once and
// hands the same shared instance to every bubble. Anything left empty makes that tap do nothing
// (or the picture/preview stay unloaded).
struct ChatCardContext {
    QuickViewContext quickViews; // the app state for team look-ups and the report/event/team sheets
    QPointer<UrlPreviewService> previews;
    QPointer<RemoteImageLoader> images;
    LinkActions links = LinkActions::desktop();
    std::function<void(const QString &target)> openManualTarget; // the manual tab at a target
    std::function<void(const QString &tabId)> openTab;           // e.g. "analytics"
    // Empty: the QtMultimedia player.
    VideoPlayerFactory videoPlayers;
    // Which machines the picture viewer and the video player may reach for addresses others chose;
    // the backend's own files skip it.
    AddressPolicy policy = AddressPolicy::production();
};

} // namespace quorvel
