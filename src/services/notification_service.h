#pragma once

#include "models/chat_models.h"
#include "platform/chat_notifier.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

namespace quorvel {

// Local notifications for chat messages over the platform's facility. Before init, and when the
// facility is missing or failed to start, nothing is shown; nothing here ever fails its caller.
class NotificationService : public QObject {
    Q_OBJECT
public:
    // Without a notifier nothing is ever shown.
    explicit NotificationService(ChatNotifier *notifier = nullptr, QObject *parent = nullptr);

    static NotificationChannel chatChannel();

    // Runs once; later calls do nothing. Never throws: a facility that fails leaves the service
    // unavailable and start-up goes on.
    QCoro::Task<void> init();
    bool isInitialized() const { return initialized_; }
    // Initialised with a working facility.
    bool isAvailable() const { return available_; }

    void setChatPreference(ChatNotificationPreference preference);
    ChatNotificationPreference chatPreference() const { return preference_; }

    // Shows one chat notification; does nothing before init or without a facility.
    void showChatMessage(const std::optional<QString> &body, const QString &conversationId, const QString &title);

    // True at start; after init it follows the application's state (true while active).
    bool isForeground() const { return foreground_; }
    void didChangeAppLifecycleState(Qt::ApplicationState state);

private Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    ChatNotifier *notifier_;
    ChatNotificationPreference preference_ = ChatNotificationPreference::all;
    bool initialized_ = false;
    bool available_ = false;
    bool foreground_ = true;
};

} // namespace quorvel
