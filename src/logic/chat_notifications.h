#pragma once

#include "models/chat_models.h"

#include <QHash>
#include <QString>
#include <optional>

namespace quorvel {

// What a notification for an incoming chat message says.
struct ChatNotificationText {
    QString title;
    QString body;
    QString conversationId; // handed to the platform as the notification's payload

    bool operator==(const ChatNotificationText &) const = default;
};

// Everything the decision looks at, gathered by the chat service.
struct ChatNotificationInput {
    ChatMessage message;
    bool own = false;  // written by the member
    bool ping = false; // mentions the member or replies to them
    ChatNotificationPreference preference = ChatNotificationPreference::all;
    bool foreground = true;
    std::optional<QString> activeConversationId;
    std::optional<ChatConversation> conversation; // absent when the service does not hold it
    QHash<QString, QString> userLabels;
};

// Nothing for the member's own messages, for preference "none", for anything but a ping under
// "mentions", and for the conversation on screen while the application is in front.
std::optional<ChatNotificationText> chatNotificationFor(const ChatNotificationInput &input);

// The text, after "<conversation title>: " when a title is given; else "New message", or
// "<label> sent a photo" / "sent a video" / "shared <title>" for attachments.
QString chatNotificationBody(const ChatMessage &message, const std::optional<QString> &conversationTitle,
                             const QHash<QString, QString> &userLabels);

// The known label, trimmed; else the id cut to its first 8 characters.
QString resolveChatUserLabel(const QString &userId, const QHash<QString, QString> &userLabels);

// The time in milliseconds modulo 100,000 plus a random 0..999: ids lie in 0..100,998 and may repeat.
int chatNotificationId(qint64 msSinceEpoch, int random0to999);

} // namespace quorvel
