/*
 * Keeps a single tray icon, made by the first init that finds a tray able to show messages.
 */
#include "app/tray_chat_notifier.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace quorvel {

TrayChatNotifier::TrayChatNotifier() = default;

// The icon has no parent, so it is deleted here.
TrayChatNotifier::~TrayChatNotifier() { delete tray_; }

bool TrayChatNotifier::init(const NotificationChannel &chatChannel)
{
    // A repeated init keeps the first icon and its tooltip.
    if (tray_)
        return true;
    // The pointer stays null on this path, so a later init can try again.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    tray_ = new QSystemTrayIcon(QApplication::windowIcon());
    tray_->setToolTip(QApplication::applicationName() + QStringLiteral(" - ") + chatChannel.name);
    tray_->show();
    return true;
}

void TrayChatNotifier::show(const ChatNotification &notification)
{
    if (!tray_)
        return;
    // Some notification daemons read the body as markup: what members wrote stays text.
    tray_->showMessage(notification.title, notification.body.toHtmlEscaped(), QSystemTrayIcon::Information);
}

} // namespace quorvel
