#include "services/chat_service.h"

#include "base/log.h"
#include "logic/chat_media.h"
#include "logic/chat_notifications.h"
#include "services/chat_rest_client.h"
#include "services/notification_service.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

// Media uploads and the notifications of incoming messages.
namespace quorvel {

namespace {

ChatUploadResult failure(const QString &message)
{
    qCWarning(lcChat).noquote() << QStringLiteral("[ChatService] uploadMediaAttachment failed: ") + message;
    return ChatUploadResult{std::nullopt, message};
}

// The file's bytes, or why they cannot be read. The size is looked at before anything is read,
// so an oversized file is never loaded.
struct ReadOutcome {
    QByteArray bytes;
    std::optional<QString> error;
    bool tooLarge = false;
};

ReadOutcome readUpload(const ChatPickedFile &file)
{
    QFile in(file.path);
    if (!in.open(QIODevice::ReadOnly))
        return {QByteArray(), QStringLiteral("Could not read %1: %2").arg(file.name, in.errorString())};
    if (in.size() > chatUploadMaxBytes)
        return {QByteArray(), std::nullopt, true};
    // One byte over the cap is enough to know a file grew past it since it was measured.
    QByteArray bytes = in.read(chatUploadMaxBytes + 1);
    if (in.error() != QFileDevice::NoError)
        return {QByteArray(), QStringLiteral("Could not read %1: %2").arg(file.name, in.errorString())};
    if (bytes.size() > chatUploadMaxBytes)
        return {QByteArray(), std::nullopt, true};
    return {std::move(bytes), std::nullopt};
}

std::optional<ChatEmbed> embedFromConfirmation(const std::optional<ChatUploadConfirmation> &confirmed,
                                               ChatMediaKind kind, const QString &uploadId, QJsonObject snapshot)
{
    if (confirmed && confirmed->embed)
        return confirmed->embed;
    ChatEmbed embed;
    embed.objectType = chatMediaKindName(kind);
    embed.objectId = uploadId;
    embed.displayOrder = 0;
    if (confirmed) {
        embed.objectId = confirmed->id.value_or(uploadId);
        if (confirmed->url)
            snapshot.insert(QStringLiteral("url"), *confirmed->url);
        if (confirmed->thumbnailUrl)
            snapshot.insert(QStringLiteral("thumbnail_url"), *confirmed->thumbnailUrl);
        embed.snapshot = snapshot;
        return embed;
    }
    // No confirm path answered: the ticket's public address alone still makes an embed.
    if (!snapshot.value(QStringLiteral("url")).isString())
        return std::nullopt;
    embed.snapshot = snapshot;
    return embed;
}

// Its session ended on the way: nothing is attached, and nobody is told.
ChatUploadResult ended()
{
    ChatUploadResult result;
    result.sessionEnded = true;
    return result;
}

} // namespace

QCoro::Task<ChatUploadResult> ChatService::uploadMediaAttachment(SessionWork session, QString conversationId,
                                                                 ChatPickedFile file, ChatMediaKind kind)
{
    // The upload is the session's it began under: every step goes under it, and after each wait
    // (the ticket, the bytes, the confirmation) only while it lives.
    const auto endedMeanwhile = [&session] { return session.held() && !session.live(); };
    if (endedMeanwhile())
        co_return ended();
    const ReadOutcome read = readUpload(file);
    if (read.error)
        co_return failure(*read.error);
    if (read.tooLarge)
        co_return failure(QStringLiteral("Max upload size is 30 MB"));
    if (read.bytes.isEmpty())
        co_return ChatUploadResult{};
    const QString mime = detectChatMimeType(file.name.isEmpty() ? file.path : file.name, read.bytes);
    if (kind == ChatMediaKind::unknown)
        co_return failure(QStringLiteral("Unsupported file type. Please pick an image or video."));
    const QString fileName = QFileInfo(file.path).fileName();

    QPointer<ChatRestClient> client = client_;
    const std::optional<ChatUploadTicket> ticket =
        co_await client->requestUpload(session, conversationId, fileName, mime, read.bytes.size(), kind);
    if (!client)
        co_return failure(QStringLiteral("The chat closed during the upload."));
    if (endedMeanwhile())
        co_return ended();
    if (!ticket)
        co_return failure(QStringLiteral("Server did not return upload credentials."));

    // The bytes end with their session: its end calls them off.
    QObject watch;
    auto leash = std::make_shared<RequestLeash>();
    leash->mayLeave = [session] { return session.live(); };
    session.whenEnded(&watch, [leash] { leash->drop(); });
    const bool stored = co_await client->storeUpload(*ticket, read.bytes, mime, leash);
    if (!client)
        co_return failure(QStringLiteral("The chat closed during the upload."));
    if (endedMeanwhile())
        co_return ended();
    if (!stored)
        co_return failure(QStringLiteral("Upload to CDN failed."));

    QJsonObject snapshot{{QStringLiteral("title"), file.name},
                         {QStringLiteral("url"),
                          ticket->publicUrl.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ticket->publicUrl)},
                         {QStringLiteral("mime"), mime},
                         {QStringLiteral("size_bytes"), qint64(read.bytes.size())}};
    const std::optional<ChatUploadConfirmation> confirmed =
        co_await client->confirmUpload(session, conversationId, ticket->uploadId, kind);
    if (!client)
        co_return failure(QStringLiteral("The chat closed during the upload."));
    if (endedMeanwhile())
        co_return ended();
    co_return ChatUploadResult{embedFromConfirmation(confirmed, kind, ticket->uploadId, snapshot), std::nullopt};
}

void ChatService::setNotificationService(NotificationService *notifications) { notifications_ = notifications; }

void ChatService::maybeNotifyForMessage(const ChatMessage &message)
{
    if (!notifications_)
        return;
    ChatNotificationInput input;
    input.message = message;
    input.own = isOwnMessage(message);
    input.ping = isPingForUser(message);
    input.preference = notifications_->chatPreference();
    input.foreground = notifications_->isForeground();
    input.activeConversationId = activeConversationId_;
    if (const ChatConversation *held = heldConversation(message.conversationId))
        input.conversation = *held;
    input.userLabels = userLabels_;
    if (const std::optional<ChatNotificationText> text = chatNotificationFor(input))
        notifications_->showChatMessage(text->body, text->conversationId, text->title);
}

} // namespace quorvel
