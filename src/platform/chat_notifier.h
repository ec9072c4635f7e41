#pragma once

#include <QString>

namespace quorvel {

// One chat notification as the platform shows it. Title and body are plain text.
struct ChatNotification {
    int id = 0;
    QString title;
    QString body;
    QString conversationId; // the payload; nothing acts on a tap yet
};

// A group of notifications, for platforms that have them.
struct NotificationChannel {
    QString id;
    QString name;
    QString description;
};

// The operating system's notification facility. On the desktop a tray icon's balloon; tests
// record what would be shown.
class ChatNotifier {
public:
    virtual ~ChatNotifier() = default;
    // Prepares the facility and the chat channel where the platform has channels; false when
    // nothing can be shown (no tray). May throw: the notification service catches it.
    virtual bool init(const NotificationChannel &chatChannel) = 0;
    // Asks for permission where the platform requires it; the answer is not used.
    virtual void requestPermission() {}
    virtual void show(const ChatNotification &notification) = 0;
};

} // namespace quorvel
