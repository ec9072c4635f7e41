/*
 * Passes chat messages to a platform notifier and remembers whether that notifier works, which
 * preference is set and whether the application is in front. Until init has run, showChatMessage
 * shows nothing and application state changes are ignored, while a preference may already be set
 * and decides whether init asks for permission. Exceptions caught from the notifier are logged;
 * one caught during init also turns notifications off.
 */
#include "services/notification_service.h"

#include "base/log.h"
#include "logic/chat_notifications.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <exception>

namespace quorvel {

NotificationService::NotificationService(ChatNotifier *notifier, QObject *parent)
    : QObject(parent)
    , notifier_(notifier)
{}

NotificationChannel NotificationService::chatChannel()
{
    return NotificationChannel{QStringLiteral("chat_messages"), QStringLiteral("Chat Messages"),
                               QStringLiteral("Incoming chat messages and mentions.")};
}

QCoro::Task<void> NotificationService::init()
{
    if (initialized_)
        co_return;
    // The state signal belongs to the GUI application; a core-only process has none.
    QCoreApplication *app = QCoreApplication::instance();
    // The signal is looked up and connected by its text, so this code needs no GUI class. The slot
    // is found by its text too and must keep its exact signature.
    if (app && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0)
        QObject::connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                         SLOT(onApplicationStateChanged(Qt::ApplicationState)));
    try {
        available_ = notifier_ && notifier_->init(chatChannel());
        if (available_ && preference_ != ChatNotificationPreference::none)
            notifier_->requestPermission();
    } catch (const std::exception &e) {
        available_ = false;
        qCWarning(lcPlatform).noquote() << QStringLiteral("[NotificationService] init failed: ")
                + QString::fromUtf8(e.what());
    } catch (...) {
        available_ = false;
        qCWarning(lcPlatform) << "[NotificationService] init failed: unknown error";
    }
    if (!available_)
        qCInfo(lcPlatform) << "[NotificationService] No notification facility: chat notifications are off";
    // Set last, and also after a failure, so a facility that did not start is not tried again.
    initialized_ = true;
}

void NotificationService::setChatPreference(ChatNotificationPreference preference)
{
    // Stored even before init or without a facility. A permission request that fails here leaves
    // available_ as it was, unlike in init.
    preference_ = preference;
    if (available_ && preference != ChatNotificationPreference::none) {
        try {
            notifier_->requestPermission();
        } catch (const std::exception &e) {
            qCWarning(lcPlatform).noquote() << QStringLiteral("[NotificationService] permission request failed: ")
                    + QString::fromUtf8(e.what());
        }
    }
}

// Neither the preference nor the foreground flag is consulted here; that choice lies with the
// caller. A message without a body is shown with an empty one.
void NotificationService::showChatMessage(const std::optional<QString> &body, const QString &conversationId,
                                          const QString &title)
{
    if (!initialized_ || !available_)
        return;
    ChatNotification n;
    n.id = chatNotificationId(Clock::instance().now().msecsSinceEpoch(),
                              int(QRandomGenerator::global()->bounded(1000)));
    n.title = title;
    n.body = body.value_or(QString());
    n.conversationId = conversationId;
    try {
        notifier_->show(n);
    } catch (const std::exception &e) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("[NotificationService] show failed: ")
                + QString::fromUtf8(e.what());
    }
}

void NotificationService::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (initialized_)
        foreground_ = state == Qt::ApplicationActive;
}

void NotificationService::onApplicationStateChanged(Qt::ApplicationState state) { didChangeAppLifecycleState(state); }

} // namespace quorvel
