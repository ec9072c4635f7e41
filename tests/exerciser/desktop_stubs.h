#pragma once

#include "crash_trail.h"
#include "platform/chat_notifier.h"

#include <QObject>
#include <QUrl>

namespace quorvel::test {

// Addresses the program would open in the browser or mail program stay in the trail instead.
class UrlCatcher : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl &url) { trail::note(QStringLiteral("would open ") + url.toString().left(80)); }
};

// Chat notifications shown nowhere, and not kept: the walk runs for hours.
class SilentNotifier : public ChatNotifier {
public:
    bool init(const NotificationChannel &) override { return true; }
    void show(const ChatNotification &) override {}
};

} // namespace quorvel::test
