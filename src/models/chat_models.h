#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

enum class MessageSendState { sending, sent, failed };
enum class ChatMediaKind { image, video, unknown };
// When chat notifications show; stored by name ("all", "mentions", "none").
enum class ChatNotificationPreference { all, mentions, none };

QString chatNotificationPreferenceName(ChatNotificationPreference preference);
// The value whose name equals the text trimmed and lower-cased; nothing or any other text is all.
ChatNotificationPreference chatNotificationPreferenceFromString(const std::optional<QString> &text);

// An object attached to a message: a report, an event, a team, a manual page, a picture, a video.
struct ChatEmbed {
    std::optional<qint64> id; // absent until the server has it
    QString objectType;       // "match_report", "event", "team_ref", "manual_page", "image", "video", ...
    QString objectId;
    std::optional<QJsonObject> snapshot; // what is shown of the object; keys per object type
    qint64 displayOrder = 0;

    // The snapshot's "title", else the object type, " #" and the object id.
    QString displayTitle() const;
    // The snapshot's "size_bytes" by the integer rule; absent when it is not one.
    std::optional<qint64> bytes() const;
    // The snapshot's "url" / "thumbnail_url", trimmed; absent when missing or empty.
    std::optional<QString> mediaUrl() const;
    std::optional<QString> thumbnailUrl() const;
    ChatMediaKind mediaKind() const;

    // Every key optional; "id" or "display_order" holding something other than a number throws
    // JsonReadError.
    static ChatEmbed fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const ChatEmbed &) const = default;
};

struct ChatMessage {
    // "pending_" and the idempotency key while the member's own message waits for the server.
    QString id;
    QString conversationId;
    QString authorId;
    std::optional<QString> content;
    QList<ChatEmbed> embeds;          // server order
    std::optional<DateTime> editedAt; // UTC
    bool deleted = false;
    DateTime createdAt; // UTC
    std::optional<QString> idempotencyKey;
    MessageSendState sendState = MessageSendState::sent;
    std::optional<QString> sendError;

    // The fields copyWith may replace; a field left absent keeps its value.
    struct Changes {
        std::optional<bool> deleted = std::nullopt;
        std::optional<QString> id = std::nullopt;
        std::optional<QString> idempotencyKey = std::nullopt;
        std::optional<QString> sendError = std::nullopt;
        std::optional<MessageSendState> sendState = std::nullopt;
    };
    ChatMessage copyWith(const Changes &changes) const;

    bool isPending() const;

    // Every key optional; "embeds" that is not a list of objects throws JsonReadError, as does an
    // embed that cannot be read. A message read is always sent. Messages have no JSON writer:
    // they are sent as a request of their own.
    static ChatMessage fromJson(const QJsonObject &json);

    bool operator==(const ChatMessage &) const = default;
};

struct ChatConversation {
    QString id;
    QString workspaceId;
    QString kind = QStringLiteral("team_chat"); // "team_chat", "direct_message", "group_chat" or another
    std::optional<QString> title;
    std::optional<QString> serverDisplayTitle; // the title the server computed for this member
    std::optional<QString> objectType;         // set for a thread about an object
    std::optional<QString> objectId;
    DateTime createdAt; // UTC
    // Kept up to date in place by the chat service; not part of the written form.
    qint64 unreadCount = 0;
    qint64 pingCount = 0;
    std::optional<ChatMessage> lastMessage;

    QString displayTitle() const;

    // Every key optional; "unread_count" or "ping_count" holding something other than a number
    // throws JsonReadError, as does a "last_message" object that cannot be read.
    static ChatConversation fromJson(const QJsonObject &json);
    // Counts and the last message are not written; the creation time is written in UTC.
    QJsonObject toJson() const;

    bool operator==(const ChatConversation &) const = default;
};

} // namespace quorvel
