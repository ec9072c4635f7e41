/*
 * Decides whether an incoming message deserves a notification and composes its title and body.
 * chatNotificationFor applies the silencing rules first, then asks chatNotificationBody for the
 * text; both fall back on resolveChatUserLabel to name a person. The decision rests on the input
 * alone, so the caller must fill in the ping flag and the active conversation beforehand.
 */
#include "logic/chat_notifications.h"

#include <algorithm>

namespace quorvel {

namespace {

bool hasEmbedOfType(const ChatMessage &message, QLatin1String type)
{
    return std::any_of(message.embeds.cbegin(), message.embeds.cend(),
                       [type](const ChatEmbed &e) { return e.objectType == type; });
}

} // namespace

QString resolveChatUserLabel(const QString &userId, const QHash<QString, QString> &userLabels)
{
    const QString label = userLabels.value(userId).trimmed();
    if (!label.isEmpty())
        return label;
    return userId.left(8);
}

QString chatNotificationBody(const ChatMessage &message, const std::optional<QString> &conversationTitle,
                             const QHash<QString, QString> &userLabels)
{
    const QString text = message.content.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        // An absent or empty title adds no prefix, so the body never starts with a bare ": ".
        if (conversationTitle && !conversationTitle->isEmpty())
            return *conversationTitle + QStringLiteral(": ") + text;
        return text;
    }
    if (message.embeds.isEmpty())
        return QStringLiteral("New message");
    const QString label = resolveChatUserLabel(message.authorId, userLabels);
    // The embeds are searched as a whole, so one picture among several attachments decides the
    // wording, even after a video.
    if (hasEmbedOfType(message, QLatin1String("image")))
        return label + QStringLiteral(" sent a photo");
    if (hasEmbedOfType(message, QLatin1String("video")))
        return label + QStringLiteral(" sent a video");
    return label + QStringLiteral(" shared ") + message.embeds.constFirst().displayTitle();
}

std::optional<ChatNotificationText> chatNotificationFor(const ChatNotificationInput &input)
{
    // These two silence pings as well, which is why they are tested before the "mentions"
    // preference.
    if (input.own || input.preference == ChatNotificationPreference::none)
        return std::nullopt;
    if (input.preference == ChatNotificationPreference::mentions && !input.ping)
        return std::nullopt;
    const QString &conversationId = input.message.conversationId;
    // With no active conversation the comparison is false and the message passes. In the
    // background even the selected conversation notifies.
    if (input.foreground && input.activeConversationId == conversationId)
        return std::nullopt;
    std::optional<QString> conversationTitle;
    if (input.conversation)
        conversationTitle = input.conversation->displayTitle();
    ChatNotificationText out;
    // A ping puts the author in the title, so the conversation is then named only by the body's
    // prefix.
    if (input.ping)
        out.title = resolveChatUserLabel(input.message.authorId, input.userLabels) + QStringLiteral(" mentioned you");
    else
        out.title = conversationTitle.value_or(QStringLiteral("New message"));
    out.body = chatNotificationBody(input.message, conversationTitle, input.userLabels);
    out.conversationId = conversationId;
    return out;
}

int chatNotificationId(qint64 msSinceEpoch, int random0to999)
{
    // The remainder of a negative number is negative in C++, so 100,000 is added and the remainder
    // taken again: -1 gives 99,999. The clamp keeps an out-of-range random part from leaving the
    // stated range.
    return int(((msSinceEpoch % 100000) + 100000) % 100000) + std::clamp(random0to999, 0, 999);
}

} // namespace quorvel
