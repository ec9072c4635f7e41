#pragma once

#include "platform/chat_notifier.h"

#include <QList>
#include <stdexcept>

namespace quorvel::test {

// Keeps the notifications that would be shown; can play a facility that is missing or fails.
class RecordingChatNotifier : public ChatNotifier {
public:
    enum class Start { works, missing, throws };
    explicit RecordingChatNotifier(Start start = Start::works)
        : start_(start)
    {}

    QList<ChatNotification> shown;
    QList<NotificationChannel> channels;
    int permissionRequests = 0;

    bool init(const NotificationChannel &chatChannel) override
    {
        if (start_ == Start::throws)
            throw std::runtime_error("no notification daemon");
        channels.append(chatChannel);
        return start_ == Start::works;
    }
    void requestPermission() override { ++permissionRequests; }
    void show(const ChatNotification &notification) override { shown.append(notification); }

private:
    Start start_;
};

} // namespace quorvel::test
