#pragma once

#include "platform/chat_notifier.h"

#include <QPointer>

class QSystemTrayIcon;

namespace quorvel {

// Chat notifications as balloons of a tray icon. Without a system tray nothing is shown.
class TrayChatNotifier : public ChatNotifier {
public:
    TrayChatNotifier();
    ~TrayChatNotifier() override;

    bool init(const NotificationChannel &chatChannel) override;
    void show(const ChatNotification &notification) override;

private:
    QSystemTrayIcon *tray_ = nullptr;
};

} // namespace quorvel
