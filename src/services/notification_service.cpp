#include "services/notification_service.h"

namespace quorvel {

NotificationService::NotificationService(QObject *parent)
    : QObject(parent)
{}

QCoro::Task<void> NotificationService::init()
{
    initialized_ = true;
    co_return;
}

void NotificationService::setChatPreference(ChatNotificationPreference preference) { preference_ = preference; }

} // namespace quorvel
