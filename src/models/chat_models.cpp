/*
 * Reads chat conversations, messages and embeds from server JSON, writes conversations and embeds
 * back, and derives the titles and media details shown for them. Reading nests: a conversation
 * reads its last message, which reads its embeds, so an exception from an embed passes up through
 * all three. Text fields and time stamps are read leniently with fallbacks, while wrongly typed
 * ids, counts and embed lists throw. Time stamps go through one helper that yields UTC and falls
 * back to the shared Clock.
 */
#include "models/chat_models.h"

#include "base/json_read.h"
#include "platform/clock.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace quorvel {

namespace {

using L = QLatin1String;

// Reads a server time stamp as UTC. Text with Z or an offset is taken at that offset, text
// without either as local time; empty or unreadable text gives the fallback, else now.
DateTime parseServerTimestamp(const QJsonValue &value, const std::optional<DateTime> &fallback = std::nullopt)
{
    QString text = readAnyAsText(value).trimmed();
    if (!text.isEmpty()) {
        // Some server paths append Z to a time that already carries an offset.
        static const QRegularExpression strayZ(QStringLiteral("[+-]\\d{2}:\\d{2}Z$"));
        // The pattern needs a full offset before the Z: "10:00+02:00Z" loses its last letter,
        // while "10:00Z" keeps it, since there the Z is the only zone mark.
        if (strayZ.match(text).hasMatch())
            text.chop(1);
        if (const auto parsed = DateTime::parse(text))
            return parsed->toUtc();
    }
    // A time is returned in every case, so callers can't tell an unreadable stamp from a real one;
    // a caller that cares about absence must check before calling.
    return fallback ? *fallback : Clock::instance().nowUtc();
}

std::optional<QString> snapshotUrl(const std::optional<QJsonObject> &snapshot, L key)
{
    if (!snapshot)
        return std::nullopt;
    const QString url = readAnyAsText(snapshot->value(key)).trimmed();
    // Blank text counts as absent, so callers need only test the optional and never get an empty
    // address.
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

void putIfPresent(QJsonObject &json, const QString &key, const std::optional<QString> &value)
{
    // An absent value leaves its key out altogether instead of writing null.
    if (value)
        json.insert(key, *value);
}

} // namespace

QString chatNotificationPreferenceName(ChatNotificationPreference preference)
{
    switch (preference) {
    case ChatNotificationPreference::all: return QStringLiteral("all");
    case ChatNotificationPreference::mentions: return QStringLiteral("mentions");
    case ChatNotificationPreference::none: return QStringLiteral("none");
    }
    // Reached only by a value outside the enum, such as one cast from an integer; it gives the
    // same default as reading unknown text.
    return QStringLiteral("all");
}

ChatNotificationPreference chatNotificationPreferenceFromString(const std::optional<QString> &text)
{
    if (!text)
        return ChatNotificationPreference::all;
    const QString name = text->trimmed().toLower();
    if (name == QLatin1String("mentions"))
        return ChatNotificationPreference::mentions;
    if (name == QLatin1String("none"))
        return ChatNotificationPreference::none;
    return ChatNotificationPreference::all;
}

// ---- ChatEmbed ----

QString ChatEmbed::displayTitle() const
{
    if (snapshot) {
        const QJsonValue title = snapshot->value(L("title"));
        // A title that is present but empty is still used; only a missing or null one falls
        // through to a form like "event #42".
        if (!title.isUndefined() && !title.isNull())
            return readAnyAsText(title);
    }
    return objectType + QStringLiteral(" #") + objectId;
}

std::optional<qint64> ChatEmbed::bytes() const
{
    if (!snapshot)
        return std::nullopt;
    return tryIntRule(snapshot->value(L("size_bytes")));
}

std::optional<QString> ChatEmbed::mediaUrl() const { return snapshotUrl(snapshot, L("url")); }

std::optional<QString> ChatEmbed::thumbnailUrl() const { return snapshotUrl(snapshot, L("thumbnail_url")); }

ChatMediaKind ChatEmbed::mediaKind() const
{
    // The match is exact and case-sensitive, so "Image" is unknown.
    if (objectType == QLatin1String("image"))
        return ChatMediaKind::image;
    if (objectType == QLatin1String("video"))
        return ChatMediaKind::video;
    return ChatMediaKind::unknown;
}

ChatEmbed ChatEmbed::fromJson(const QJsonObject &json)
{
    ChatEmbed e;
    e.objectType = readAnyAsText(json.value(L("object_type")));
    e.objectId = readAnyAsText(json.value(L("object_id")));
    e.id = readOptionalTruncated(json.value(L("id")), QStringLiteral("id"));
    const QJsonValue snapshot = json.value(L("snapshot"));
    // A snapshot of another type is ignored, not an error, and the embed then shows its type and
    // id as its title.
    if (snapshot.isObject())
        e.snapshot = snapshot.toObject();
    e.displayOrder = readOptionalTruncated(json.value(L("display_order")), QStringLiteral("display_order")).value_or(0);
    return e;
}

QJsonObject ChatEmbed::toJson() const
{
    QJsonObject json{
        {QStringLiteral("object_type"), objectType},
        {QStringLiteral("object_id"), objectId},
    };
    // The id is left out until there is one, so an embed not yet known to the server carries no
    // made-up number.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    if (snapshot)
        json.insert(QStringLiteral("snapshot"), *snapshot);
    json.insert(QStringLiteral("display_order"), displayOrder);
    return json;
}

// ---- ChatMessage ----

ChatMessage ChatMessage::copyWith(const Changes &c) const
{
    ChatMessage m = *this;
    m.deleted = c.deleted.value_or(deleted);
    m.id = c.id.value_or(id);
    // For the key and the error, an absent change keeps the old value, so a copy can replace them
    // but not clear them.
    if (c.idempotencyKey)
        m.idempotencyKey = c.idempotencyKey;
    if (c.sendError)
        m.sendError = c.sendError;
    m.sendState = c.sendState.value_or(sendState);
    return m;
}

// The state lives in the id itself, not in sendState: replacing the id through copyWith with one
// lacking the prefix ends the pending state.
bool ChatMessage::isPending() const { return id.startsWith(QLatin1String("pending_")); }

ChatMessage ChatMessage::fromJson(const QJsonObject &json)
{
    ChatMessage m;
    m.id = readAnyAsText(json.value(L("id")));
    m.conversationId = readAnyAsText(json.value(L("conversation_id")));
    m.authorId = readAnyAsText(json.value(L("author_id")));
    m.content = readOptionalAnyAsText(json.value(L("content")));

    const QJsonValue embeds = json.value(L("embeds"));
    // Missing and null both mean no embeds. A wrong type throws, and so does a single bad element,
    // so a message is never returned with part of its embeds.
    if (!embeds.isUndefined() && !embeds.isNull()) {
        if (!embeds.isArray())
            throw JsonReadError("\"embeds\" is not a list");
        for (const QJsonValue &e : embeds.toArray()) {
            if (!e.isObject())
                throw JsonReadError("\"embeds\" holds an element that is not an object");
            m.embeds.append(ChatEmbed::fromJson(e.toObject()));
        }
    }

    const QJsonValue edited = json.value(L("edited_at"));
    // The check comes first because the helper always returns a time; without it, unedited
    // messages would look edited. An unreadable stamp still marks the message as edited, at the
    // current time.
    if (!edited.isUndefined() && !edited.isNull())
        m.editedAt = parseServerTimestamp(edited, Clock::instance().nowUtc());
    m.deleted = readStrictBool(json.value(L("deleted")));
    const QJsonValue created = firstPresent(json, {L("created_at"), L("createdAt"), L("timestamp")});
    // With none of the three keys present, the message is dated to the moment of reading.
    m.createdAt = parseServerTimestamp(created);
    m.idempotencyKey = readOptionalAnyAsText(json.value(L("idempotency_key")));
    return m;
}

// ---- ChatConversation ----

QString ChatConversation::displayTitle() const
{
    // The server's title wins, then the conversation's own, then a text for the kind. Empty titles
    // are passed over here, unlike in ChatEmbed.
    if (serverDisplayTitle && !serverDisplayTitle->isEmpty())
        return *serverDisplayTitle;
    if (title && !title->isEmpty())
        return *title;
    if (kind == QLatin1String("team_chat"))
        return QStringLiteral("Team Chat");
    if (kind == QLatin1String("direct_message"))
        return QStringLiteral("Direct Message");
    if (kind == QLatin1String("group_chat"))
        return QStringLiteral("Group Chat");
    // A conversation of another kind is named after its object, so an object type of "event" gives
    // "event thread".
    if (objectType)
        return *objectType + QStringLiteral(" thread");
    return QStringLiteral("Conversation");
}

ChatConversation ChatConversation::fromJson(const QJsonObject &json)
{
    ChatConversation c;
    c.id = readAnyAsText(json.value(L("id")));
    c.workspaceId = readAnyAsText(json.value(L("workspace_id")));
    c.kind = readAnyAsText(json.value(L("kind")), QStringLiteral("team_chat"));
    c.title = readOptionalAnyAsText(json.value(L("title")));
    c.serverDisplayTitle = readOptionalAnyAsText(json.value(L("display_title")));
    c.objectType = readOptionalAnyAsText(json.value(L("object_type")));
    c.objectId = readOptionalAnyAsText(json.value(L("object_id")));
    c.createdAt = parseServerTimestamp(firstPresent(json, {L("created_at"), L("createdAt")}));
    c.unreadCount = readOptionalTruncated(json.value(L("unread_count")), QStringLiteral("unread_count")).value_or(0);
    c.pingCount = readOptionalTruncated(json.value(L("ping_count")), QStringLiteral("ping_count")).value_or(0);
    const QJsonValue last = json.value(L("last_message"));
    // Anything but an object, null included, leaves the last message absent. An object is read in
    // full, and its failure fails the whole conversation.
    if (last.isObject())
        c.lastMessage = ChatMessage::fromJson(last.toObject());
    return c;
}

QJsonObject ChatConversation::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("workspace_id"), workspaceId},
        {QStringLiteral("kind"), kind},
    };
    putIfPresent(json, QStringLiteral("title"), title);
    putIfPresent(json, QStringLiteral("display_title"), serverDisplayTitle);
    putIfPresent(json, QStringLiteral("object_type"), objectType);
    putIfPresent(json, QStringLiteral("object_id"), objectId);
    // Written under the first key fromJson looks for, with the zone fixed to UTC so that reading
    // it back doesn't depend on the local zone.
    json.insert(QStringLiteral("created_at"), createdAt.toUtc().toIsoString());
    return json;
}

} // namespace quorvel
