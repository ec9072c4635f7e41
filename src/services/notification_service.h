#pragma once

#include "models/chat_models.h"

#include <QCoroTask>
#include <QObject>

namespace quorvel {

// Local notifications for chat messages. For now it keeps the chat notification level; the
// platform notifications come with the chat screens.
class NotificationService : public QObject {
    Q_OBJECT
public:
    explicit NotificationService(QObject *parent = nullptr);

    // Runs once; later calls do nothing.
    QCoro::Task<void> init();
    bool isInitialized() const { return initialized_; }

    void setChatPreference(ChatNotificationPreference preference);
    ChatNotificationPreference chatPreference() const { return preference_; }

private:
    ChatNotificationPreference preference_ = ChatNotificationPreference::all;
    bool initialized_ = false;
};

} // namespace quorvel
