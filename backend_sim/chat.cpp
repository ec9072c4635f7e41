/*
 * Serves team, group and direct conversations with their messages and read positions, all kept in
 * the store. A request passes the same gates in turn: the signed-in caller, that caller's team
 * membership with the needed permission, then the conversation, which must be among those the
 * caller can see. Messages are ordered by the growing number "seq", which also drives paging and
 * unread counts, while clients see just the text id. Deleted messages keep their row, so positions
 * and paging stay valid. The functions near the end write and read conversations directly, without
 * a caller or permission checks.
 */
#include "chat.h"

#include "accounts.h"
#include "now.h"
#include "roles.h"
#include "store.h"
#include "teams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

namespace quorvel::sim {

namespace {

// The constructor runs these in order at each start, and IF NOT EXISTS lets them meet tables that
// are already there. AUTOINCREMENT keeps "seq" from being reused after rows are deleted, which
// read positions rely on. SQLite treats NULLs as distinct in a UNIQUE constraint, so messages
// without an idempotency key don't collide. The account columns have no foreign key here, so
// messages and member rows can outlast the account.
const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS chat_conversations ("
    " id TEXT PRIMARY KEY, team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE, kind TEXT NOT NULL,"
    " title TEXT, created_by TEXT, created_at TEXT NOT NULL)",
    // One team conversation per team.
    "CREATE UNIQUE INDEX IF NOT EXISTS chat_team_conversation ON chat_conversations (team_id) WHERE kind = 'team_chat'",
    // Members of group and direct conversations; everyone of the team is in the team conversation.
    "CREATE TABLE IF NOT EXISTS chat_members ("
    " conversation_id TEXT NOT NULL REFERENCES chat_conversations(id) ON DELETE CASCADE, account_id TEXT NOT NULL,"
    " PRIMARY KEY (conversation_id, account_id))",
    "CREATE TABLE IF NOT EXISTS chat_messages ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,"
    " conversation_id TEXT NOT NULL REFERENCES chat_conversations(id) ON DELETE CASCADE, author_id TEXT NOT NULL,"
    " content TEXT, embeds TEXT NOT NULL, idempotency_key TEXT, deleted INTEGER NOT NULL DEFAULT 0,"
    " edited_at TEXT, created_at TEXT NOT NULL, UNIQUE (conversation_id, author_id, idempotency_key))",
    "CREATE TABLE IF NOT EXISTS chat_reads ("
    " conversation_id TEXT NOT NULL REFERENCES chat_conversations(id) ON DELETE CASCADE, account_id TEXT NOT NULL,"
    " last_seq INTEGER NOT NULL, PRIMARY KEY (conversation_id, account_id))",
};

// A missing column and SQL NULL both come back as empty text; where a reader must tell NULL apart,
// textOrNull is used instead.
QString text(const QVariantMap &row, const char *key) { return row.value(QLatin1String(key)).toString(); }

// Embeds as the client sends them, kept in a form every reader accepts.
QJsonArray readEmbeds(const QJsonValue &value)
{
    // A message without attachments may leave the field out or send null; both count as an empty
    // list.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw HttpError{400, QStringLiteral("\"embeds\" must be a list")};
    const QJsonArray in = value.toArray();
    if (in.size() > Chat::maxEmbeds)
        throw HttpError{400, QStringLiteral("A message holds at most %1 attachments").arg(Chat::maxEmbeds)};
    QJsonArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QJsonObject e = in.at(i).toObject();
        const QJsonValue type = e.value(QStringLiteral("object_type"));
        const QJsonValue objectId = e.value(QStringLiteral("object_id"));
        // toObject() turns a non-object into an empty object, so the reads above can't fail and
        // this one test rejects each bad shape.
        if (!in.at(i).isObject() || !type.isString() || type.toString().isEmpty()
            || !(objectId.isString() || objectId.isDouble()))
            throw HttpError{400, QStringLiteral("Each attachment needs an \"object_type\" and an \"object_id\"")};
        // The entry is rebuilt from known fields and others are dropped. A numeric id becomes
        // text, so 42 is stored as "42", and an entry without a numeric "display_order" takes its
        // index in the list, so the third one gets 2.
        QJsonObject kept{
            {"object_type", type},
            {"object_id", objectId.isString() ? objectId.toString() : QString::number(objectId.toInteger())},
            {"display_order",
             e.value(QStringLiteral("display_order")).isDouble() ? e.value(QStringLiteral("display_order")).toInteger()
                                                                 : qint64(i)}};
        // A snapshot that isn't an object is left out without an error, as it is optional.
        if (e.value(QStringLiteral("snapshot")).isObject())
            kept.insert(QStringLiteral("snapshot"), e.value(QStringLiteral("snapshot")));
        out.append(kept);
    }
    // Measures the rebuilt list as compact UTF-8 JSON, the form that gets stored, so spacing and
    // dropped fields in the request don't count.
    if (QJsonDocument(out).toJson(QJsonDocument::Compact).size() > Chat::maxEmbedsSize)
        throw HttpError{413, QStringLiteral("The attachments are too large")};
    return out;
}

// Message text: absent, or text of at most the allowed length.
QVariant readContent(const QJsonValue &value, bool required)
{
    // Absent text becomes SQL NULL when posting, where an attachment may stand alone. An edit
    // passes required and is refused instead.
    if ((value.isUndefined() || value.isNull()) && !required)
        return QVariant(QMetaType::fromType<QString>());
    // Blank text is refused here just for edits; postMessage makes its own check, because there it
    // depends on the attachments.
    if (!value.isString() || (required && value.toString().trimmed().isEmpty()))
        throw HttpError{400, QStringLiteral("\"content\" must be text")};
    if (value.toString().size() > Chat::maxContentLength)
        throw HttpError{413, QStringLiteral("The message is too long")};
    // The text is kept as typed, with surrounding blanks; trimming is used just to test for
    // emptiness.
    return value.toString();
}

} // namespace

Chat::Chat(Store &store, Router &router, Accounts &accounts, Teams &teams)
    : store_(store)
    , accounts_(accounts)
    , teams_(teams)
{
    // The tables come before the routes, so no handler can run without them.
    for (const char *statement : schema)
        store_.exec(QString::fromLatin1(statement));
    const QString conversations = QStringLiteral("/api/chat/conversations");
    router.add("GET", conversations, [this](const Request &r) { return listConversations(r); });
    router.add("POST", conversations, [this](const Request &r) { return createConversation(r); });
    router.add("GET", QStringLiteral("/api/chat/unread"), [this](const Request &r) { return unread(r); });
    // The part of the path matched by "{}" reaches the handler as request.args.value(0). The
    // handlers capture this object, which must live as long as the router may call them.
    router.add("GET", conversations + QStringLiteral("/{}/messages"),
               [this](const Request &r) { return listMessages(r); });
    router.add("POST", conversations + QStringLiteral("/{}/messages"),
               [this](const Request &r) { return postMessage(r); });
    router.add("POST", conversations + QStringLiteral("/{}/read"), [this](const Request &r) { return markRead(r); });
    router.add("PUT", QStringLiteral("/api/chat/messages/{}"), [this](const Request &r) { return editMessage(r); });
    router.add("DELETE", QStringLiteral("/api/chat/messages/{}"),
               [this](const Request &r) { return deleteMessage(r); });
}

// The membership returned gives handlers the caller's team and role. Taking the team from here,
// and not from the request, is what keeps a caller inside their own team.
Membership Chat::requireMember(const Caller &who, const QString &permission)
{
    return teams_.requirePermission(who.accountId, permission);
}

// Runs the same two gates as the handlers here, for code that needs the check but not the
// conversation's row; it returns normally or throws.
void Chat::requireConversationMember(const Caller &who, const QString &permission, const QString &conversationId)
{
    requireConversation(who, requireMember(who, permission), conversationId);
}

// Returns the id of the team's one shared conversation, creating it on first use. An unknown team
// gives an empty id.
QString Chat::ensureTeamChat(const QString &teamId)
{
    // Made lazily with the team's own creation time, as if it had come with the team.
    const QString select = QStringLiteral("SELECT id FROM chat_conversations WHERE team_id = ? AND kind = 'team_chat'");
    if (const auto row = store_.one(select, {teamId}))
        return text(*row, "id");
    // Selecting from teams copies the team's creation time and inserts nothing when the team
    // doesn't exist.
    store_.exec(QStringLiteral("INSERT INTO chat_conversations (id, team_id, kind, title, created_by, created_at)"
                               " SELECT ?, id, 'team_chat', NULL, NULL, created_at FROM teams WHERE id = ?"),
                {store_.newId(QStringLiteral("conv")), teamId});
    // Read back because the insert may have added no row; this tells the two cases apart.
    const auto row = store_.one(select, {teamId});
    return row ? text(*row, "id") : QString();
}

// Decides what an account may see, for the lists and for requireConversation alike, so a change
// here changes access everywhere. It may write, since the team conversation is created first if
// missing.
QList<QVariantMap> Chat::visibleConversations(const QString &accountId, const QString &teamId)
{
    ensureTeamChat(teamId);
    // The team filter applies to group and direct conversations too, so member rows left from a
    // former team give no access. The id breaks ties between equal creation times and keeps the
    // order stable.
    return store_.all(
        QStringLiteral("SELECT * FROM chat_conversations c WHERE c.team_id = ? AND (c.kind = 'team_chat'"
                       " OR EXISTS (SELECT 1 FROM chat_members m WHERE m.conversation_id = c.id AND m.account_id = ?))"
                       " ORDER BY c.created_at, c.id"),
        {teamId, accountId});
}

// Searches the visible conversations, so one that doesn't exist and one the caller may not see
// give the same 404.
QVariantMap Chat::requireConversation(const Caller &who, const Membership &member, const QString &conversationId)
{
    for (const QVariantMap &row : visibleConversations(who.accountId, member.teamId))
        if (text(row, "id") == conversationId)
            return row;
    throw HttpError{404, QStringLiteral("Conversation not found")};
}

// Tries the display name, then the user name, then a fixed word, so a title built from names has
// no empty parts. An account that has been deleted reads "Former member".
QString Chat::nameOf(const QString &accountId)
{
    const auto row =
        store_.one(QStringLiteral("SELECT username, display_name FROM accounts WHERE id = ?"), {accountId});
    if (!row)
        return QStringLiteral("Former member");
    const QString display = text(*row, "display_name").trimmed();
    if (!display.isEmpty())
        return display;
    const QString user = text(*row, "username").trimmed();
    return user.isEmpty() ? QStringLiteral("Member") : user;
}

// Own and deleted messages don't count. With others' messages at 4 and 6, an own one at 5 and a
// read position of 4, the result is 1. Without a stored position it counts from 0, which is below
// the first "seq".
qint64 Chat::unreadCount(const QString &conversationId, const QString &accountId)
{
    // Others' messages after the member's read position.
    const auto row = store_.one(
        QStringLiteral(
            "SELECT COUNT(*) AS n FROM chat_messages WHERE conversation_id = ? AND deleted = 0 AND author_id <> ?"
            " AND seq > COALESCE((SELECT last_seq FROM chat_reads WHERE conversation_id = ? AND account_id = ?), 0)"),
        {conversationId, accountId, conversationId, accountId});
    return row ? row->value(QStringLiteral("n")).toLongLong() : 0;
}

// Turns a full chat_messages row into the client's form; embeds are stored as JSON text and parsed
// again here. A deleted message comes out with null content, an empty list and "deleted" true.
QJsonObject Chat::messageJson(const QVariantMap &row) const
{
    return QJsonObject{{"id", text(row, "id")},
                       {"conversation_id", text(row, "conversation_id")},
                       {"author_id", text(row, "author_id")},
                       {"content", textOrNull(row.value(QStringLiteral("content")))},
                       {"embeds", QJsonDocument::fromJson(text(row, "embeds").toUtf8()).array()},
                       {"edited_at", textOrNull(row.value(QStringLiteral("edited_at")))},
                       {"deleted", row.value(QStringLiteral("deleted")).toInt() != 0},
                       {"created_at", text(row, "created_at")},
                       {"idempotency_key", textOrNull(row.value(QStringLiteral("idempotency_key")))}};
}

// The result depends on the viewer: both the display title and the unread count are worked out for
// accountId.
QJsonObject Chat::conversationJson(const QVariantMap &row, const QString &accountId)
{
    const QString id = text(row, "id");
    const QString kind = text(row, "kind");
    QJsonValue displayTitle = QJsonValue::Null;
    // The team conversation gets a null display title, leaving its name to the client. A titled
    // group shows its title; an untitled group or a direct conversation shows the others' names,
    // such as "Ann, Bo" for the third member Cy. Sorting by account id keeps that order steady
    // between calls.
    if (kind != QLatin1String("team_chat")) {
        QStringList others;
        for (const QVariantMap &m :
             store_.all(QStringLiteral("SELECT account_id FROM chat_members WHERE conversation_id = ?"
                                       " AND account_id <> ? ORDER BY account_id"),
                        {id, accountId}))
            others.append(nameOf(text(m, "account_id")));
        const QString title = text(row, "title");
        displayTitle =
            kind == QLatin1String("group_chat") && !title.isEmpty() ? title : others.join(QStringLiteral(", "));
    }
    QJsonObject json{{"id", id},
                     {"workspace_id", text(row, "team_id")},
                     {"kind", kind},
                     {"title", textOrNull(row.value(QStringLiteral("title")))},
                     {"display_title", displayTitle},
                     {"object_type", QJsonValue::Null},
                     {"object_id", QJsonValue::Null},
                     {"created_at", text(row, "created_at")},
                     {"unread_count", unreadCount(id, accountId)},
                     {"ping_count", 0}};
    // The key is left out when the conversation has no messages. A deleted message can be the last
    // one, and then shows as deleted.
    if (const auto last = store_.one(
            QStringLiteral("SELECT * FROM chat_messages WHERE conversation_id = ? ORDER BY seq DESC LIMIT 1"), {id}))
        json.insert(QStringLiteral("last_message"), messageJson(*last));
    return json;
}

Reply Chat::listConversations(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("view_chat"));
    QJsonArray out;
    for (const QVariantMap &row : visibleConversations(who.accountId, member.teamId))
        out.append(conversationJson(row, who.accountId));
    return Reply::json(200, QJsonObject{{"conversations", out}});
}

// A lighter form of listConversations: the same conversations in the same order, but with counts
// alone.
Reply Chat::unread(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("view_chat"));
    QJsonArray out;
    for (const QVariantMap &row : visibleConversations(who.accountId, member.teamId))
        out.append(QJsonObject{{"conversation_id", text(row, "id")},
                               {"unread_count", unreadCount(text(row, "id"), who.accountId)}});
    return Reply::json(200, QJsonObject{{"conversations", out}});
}

// Validates the whole request before writing anything. A new conversation answers 201, an existing
// direct one 200.
Reply Chat::createConversation(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("send_messages"));
    const QJsonObject body = bodyOf(request);
    const QString kind = body.value(QStringLiteral("kind")).toString();
    if (kind != QLatin1String("group_chat") && kind != QLatin1String("direct_message"))
        return Reply::detail(400, QStringLiteral("\"kind\" must be \"group_chat\" or \"direct_message\""));
    const QJsonValue ids = body.value(QStringLiteral("member_user_ids"));
    if (!ids.isArray())
        return Reply::detail(400, QStringLiteral("\"member_user_ids\" must be a list"));
    QStringList others;
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isString())
            return Reply::detail(400, QStringLiteral("\"member_user_ids\" must hold user ids"));
        // An account on no team and one on another team get the same answer, so the reply doesn't
        // tell them apart.
        const auto theirs = teams_.membershipOf(id.toString());
        if (!theirs || theirs->teamId != member.teamId)
            return Reply::detail(400, QStringLiteral("Everyone in a conversation must be on your team"));
        // The caller and repeated ids are dropped, so for caller "a" the list ["b", "b", "a"]
        // leaves just "b" and still makes a direct message. The limits below count what is left.
        if (id.toString() != who.accountId && !others.contains(id.toString()))
            others.append(id.toString());
    }
    // A title that isn't text counts as none, and the length is checked after trimming.
    const QString title = body.value(QStringLiteral("title")).isString()
        ? body.value(QStringLiteral("title")).toString().trimmed()
        : QString();
    if (title.size() > 80)
        return Reply::detail(400, QStringLiteral("A title has at most 80 characters"));
    if (kind == QLatin1String("direct_message") && others.size() != 1)
        return Reply::detail(400, QStringLiteral("A direct message is with exactly one teammate"));
    if (kind == QLatin1String("group_chat") && (others.isEmpty() || others.size() > 50))
        return Reply::detail(400, QStringLiteral("A group has 1 to 50 teammates besides you"));

    if (kind == QLatin1String("direct_message")) {
        // One direct conversation per pair: asking again gives the existing one.
        const auto existing = store_.one(
            QStringLiteral("SELECT * FROM chat_conversations c WHERE c.team_id = ? AND c.kind = 'direct_message'"
                           " AND EXISTS (SELECT 1 FROM chat_members WHERE conversation_id = c.id AND account_id = ?)"
                           " AND EXISTS (SELECT 1 FROM chat_members WHERE conversation_id = c.id AND account_id = ?)"),
            {member.teamId, who.accountId, others.first()});
        if (existing)
            return Reply::json(200, conversationJson(*existing, who.accountId));
    }
    const QString id = store_.newId(QStringLiteral("conv"));
    // The conversation and its members are written together, because a group or direct
    // conversation without member rows would be visible to nobody.
    store_.inTransaction([&] {
        store_.exec(QStringLiteral("INSERT INTO chat_conversations (id, team_id, kind, title, created_by, created_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, member.teamId, kind,
                     kind == QLatin1String("group_chat") && !title.isEmpty() ? QVariant(title)
                                                                             : QVariant(QMetaType::fromType<QString>()),
                     who.accountId, nowText()});
        // The caller was left out of others while checking, so they are added back here; without
        // their row they couldn't see what they made.
        for (const QString &account : others + QStringList{who.accountId})
            store_.exec(QStringLiteral("INSERT INTO chat_members (conversation_id, account_id) VALUES (?, ?)"),
                        {id, account});
    });
    // Reads the new row back through the visibility check, so the reply is built from what was
    // stored.
    return Reply::json(201, conversationJson(requireConversation(who, member, id), who.accountId));
}

// Returns one page, oldest message first, whichever direction was asked for. Deleted messages are
// included.
Reply Chat::listMessages(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("view_chat"));
    const QString conversationId = text(requireConversation(who, member, request.args.value(0)), "id");
    bool ok = false;
    int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
    // A number out of range is moved to the nearest limit, so 0 becomes 1; a missing or unreadable
    // one gives the default page size.
    limit = ok ? std::clamp(limit, 1, maxPageSize) : defaultPageSize;

    // Turns a message id from the client into its "seq". The lookup is bound to this conversation,
    // so an id from another one is refused as unknown. A deleted message still works as a page
    // border because its row stays.
    const auto seqOf = [&](const QString &messageId) {
        const auto row =
            store_.one(QStringLiteral("SELECT seq FROM chat_messages WHERE id = ? AND conversation_id = ?"),
                       {messageId, conversationId});
        if (!row)
            throw HttpError{400, QStringLiteral("Unknown message")};
        return row->value(QStringLiteral("seq")).toLongLong();
    };
    const QString select = QStringLiteral("SELECT * FROM chat_messages WHERE conversation_id = ?");
    QList<QVariantMap> rows;
    // When both are given, "after" wins and "before" is ignored.
    if (!request.queryValue(QStringLiteral("after")).isNull()) {
        rows = store_.all(select + QStringLiteral(" AND seq > ? ORDER BY seq LIMIT ?"),
                          {conversationId, seqOf(request.queryValue(QStringLiteral("after"))), limit});
    } else {
        const QString before = request.queryValue(QStringLiteral("before"));
        // Takes the rows newest first so that LIMIT keeps the ones nearest the border, then turns
        // them round. With messages 1 to 10, "before" at 8 and a limit of 3, the query gives 7, 6,
        // 5 and the page reads 5, 6, 7.
        rows = before.isNull()
            ? store_.all(select + QStringLiteral(" ORDER BY seq DESC LIMIT ?"), {conversationId, limit})
            : store_.all(select + QStringLiteral(" AND seq < ? ORDER BY seq DESC LIMIT ?"),
                         {conversationId, seqOf(before), limit});
        std::reverse(rows.begin(), rows.end());
    }
    QJsonArray out;
    for (const QVariantMap &row : rows)
        out.append(messageJson(row));
    return Reply::json(200, QJsonObject{{"messages", out}});
}

// Stores a message once per conversation, author and idempotency key, so a client can repeat a
// request whose answer it didn't get.
Reply Chat::postMessage(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("send_messages"));
    const QString conversationId = text(requireConversation(who, member, request.args.value(0)), "id");
    const QJsonObject body = bodyOf(request);
    const QJsonValue key = body.value(QStringLiteral("idempotency_key"));
    if (!key.isString() || key.toString().isEmpty() || key.toString().size() > 100)
        return Reply::detail(400, QStringLiteral("A message needs an \"idempotency_key\" of at most 100 characters"));
    const QVariant content = readContent(body.value(QStringLiteral("content")), false);
    const QJsonArray embeds = readEmbeds(body.value(QStringLiteral("embeds")));
    // Attachments need their own permission on top of "send_messages", so a role may be allowed
    // text alone.
    if (!embeds.isEmpty() && !teams_.roles().permissionsOf(member.role).contains(QStringLiteral("send_attachments")))
        return Reply::detail(403, QStringLiteral("Your role does not allow attachments"));
    // Absent content reads as empty text here, so one test covers missing and blank text.
    if (content.toString().trimmed().isEmpty() && embeds.isEmpty())
        return Reply::detail(400, QStringLiteral("A message needs text or an attachment"));

    // The author is part of the lookup, so two members may use the same key. A repeat gets back
    // what was stored first, even if its text differs now, and the same 201 status.
    const QString select = QStringLiteral(
        "SELECT * FROM chat_messages WHERE conversation_id = ? AND author_id = ? AND idempotency_key = ?");
    // A message sent again (its first answer was lost) gives back the stored one.
    if (const auto stored = store_.one(select, {conversationId, who.accountId, key.toString()}))
        return Reply::json(201, messageJson(*stored));
    store_.exec(
        QStringLiteral(
            "INSERT INTO chat_messages (id, conversation_id, author_id, content, embeds, idempotency_key, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {store_.newId(QStringLiteral("m")), conversationId, who.accountId, content,
         QString::fromUtf8(QJsonDocument(embeds).toJson(QJsonDocument::Compact)), key.toString(), nowText()});
    // Read back to learn the "seq" and the column defaults that the database filled in.
    const auto stored = store_.one(select, {conversationId, who.accountId, key.toString()});
    // The author has read what they wrote.
    advanceRead(conversationId, who.accountId, stored->value(QStringLiteral("seq")).toLongLong());
    return Reply::json(201, messageJson(*stored));
}

// Creates the position on first use and otherwise keeps the larger one: with 9 stored, a late
// request for 5 leaves 9.
void Chat::advanceRead(const QString &conversationId, const QString &accountId, qint64 seq)
{
    // A read position never moves back.
    store_.exec(
        QStringLiteral(
            "INSERT INTO chat_reads (conversation_id, account_id, last_seq) VALUES (?, ?, ?)"
            " ON CONFLICT (conversation_id, account_id) DO UPDATE SET last_seq = MAX(last_seq, excluded.last_seq)"),
        {conversationId, accountId, seq});
}

// Finds a message in any conversation of any team, deleted ones included, so request handlers must
// pass its conversation to requireConversation before they act on it.
std::optional<QVariantMap> Chat::messageRow(const QString &messageId)
{
    return store_.one(QStringLiteral("SELECT * FROM chat_messages WHERE id = ?"), {messageId});
}

// Replaces the text alone; attachments and the idempotency key stay as they were. The visibility
// check comes before the author check, so a message in a conversation the caller can't see gives a
// 404 and not a 403.
Reply Chat::editMessage(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("view_chat"));
    const auto row = messageRow(request.args.value(0));
    if (!row)
        return Reply::detail(404, QStringLiteral("Message not found"));
    requireConversation(who, member, text(*row, "conversation_id"));
    if (text(*row, "author_id") != who.accountId
        || !teams_.roles().permissionsOf(member.role).contains(QStringLiteral("edit_own_messages")))
        return Reply::detail(403, QStringLiteral("You can edit only your own messages"));
    // A deleted message has lost its text for good, and an edit must not put new text into its
    // row.
    if (row->value(QStringLiteral("deleted")).toInt() != 0)
        return Reply::detail(409, QStringLiteral("The message was deleted"));
    const QVariant content = readContent(bodyOf(request).value(QStringLiteral("content")), true);
    store_.exec(QStringLiteral("UPDATE chat_messages SET content = ?, edited_at = ? WHERE id = ?"),
                {content, nowText(), text(*row, "id")});
    // Reads the row again, because the one fetched above still holds the old text.
    return Reply::json(200, messageJson(*messageRow(text(*row, "id"))));
}

// Empties the message but keeps its row. That keeps "seq" usable for paging and read positions,
// and a repeat of the original post finds its key and gets the deleted message back, so it isn't
// posted anew. Deleting twice gives the same answer.
Reply Chat::deleteMessage(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("view_chat"));
    const auto row = messageRow(request.args.value(0));
    if (!row)
        return Reply::detail(404, QStringLiteral("Message not found"));
    const QString conversationId = text(requireConversation(who, member, text(*row, "conversation_id")), "id");
    const QStringList allowed = teams_.roles().permissionsOf(member.role);
    const bool own =
        text(*row, "author_id") == who.accountId && allowed.contains(QStringLiteral("delete_own_messages"));
    // The permission for others' messages also covers one's own, so a role with just that one can
    // delete both.
    if (!own && !allowed.contains(QStringLiteral("delete_others_messages")))
        return Reply::detail(403, QStringLiteral("Your role does not allow deleting this message"));
    // What was said is gone; the place in the conversation stays.
    store_.exec(QStringLiteral("UPDATE chat_messages SET deleted = 1, content = NULL, embeds = '[]' WHERE id = ?"),
                {text(*row, "id")});
    return Reply::json(
        200, QJsonObject{{"status", "deleted"}, {"id", text(*row, "id")}, {"conversation_id", conversationId}});
}

// Moves the caller's position to the named message, which marks all earlier ones as read too.
Reply Chat::markRead(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = requireMember(who, QStringLiteral("view_chat"));
    const QString conversationId = text(requireConversation(who, member, request.args.value(0)), "id");
    const QJsonValue messageId = bodyOf(request).value(QStringLiteral("message_id"));
    const auto row = store_.one(QStringLiteral("SELECT seq FROM chat_messages WHERE id = ? AND conversation_id = ?"),
                                {messageId.toString(), conversationId});
    // An id that isn't text was looked up as empty text, so the type is tested as well as the row.
    if (!messageId.isString() || !row)
        return Reply::detail(404, QStringLiteral("Message not found"));
    advanceRead(conversationId, who.accountId, row->value(QStringLiteral("seq")).toLongLong());
    return Reply::json(200, QJsonObject{{"status", "ok"}});
}

// Writes a conversation with the given id and time and checks neither kind nor members. It is a
// plain insert, so an id in use fails, as does a second team conversation for a team, including
// one that ensureTeamChat has already made.
void Chat::addConversation(const QString &id, const QString &teamId, const QString &kind, const QString &createdAt,
                           const QString &title, const QStringList &memberIds)
{
    store_.inTransaction([&] {
        store_.exec(QStringLiteral("INSERT INTO chat_conversations (id, team_id, kind, title, created_by, created_at)"
                                   " VALUES (?, ?, ?, ?, NULL, ?)"),
                    {id, teamId, kind, title.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(title),
                     createdAt});
        // An id listed twice is ignored the second time. Members matter for group and direct
        // conversations; the team conversation is visible without them.
        for (const QString &account : memberIds)
            store_.exec(
                QStringLiteral("INSERT OR IGNORE INTO chat_members (conversation_id, account_id) VALUES (?, ?)"),
                {id, account});
    });
}

bool Chat::hasConversation(const QString &id)
{
    return store_.one(QStringLiteral("SELECT id FROM chat_conversations WHERE id = ?"), {id}).has_value();
}

// Stores a message from the same fields that messageJson writes, without the checks of
// postMessage. The order of calls sets the order in the conversation, since "seq" and not
// "created_at" sorts it. No read position moves, so the message can count as unread.
void Chat::addMessage(const QString &conversationId, const QJsonObject &message)
{
    // A field that is missing or isn't text becomes NULL, which for the idempotency key also means
    // it can't clash with another message.
    const auto nullable = [&message](const char *key) {
        const QJsonValue v = message.value(QLatin1String(key));
        return v.isString() ? QVariant(v.toString()) : QVariant(QMetaType::fromType<QString>());
    };
    store_.exec(
        QStringLiteral("INSERT INTO chat_messages (id, conversation_id, author_id, content, embeds, idempotency_key,"
                       " deleted, edited_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {message.value(QStringLiteral("id")).toString(), conversationId,
         message.value(QStringLiteral("author_id")).toString(), nullable("content"),
         QString::fromUtf8(
             QJsonDocument(message.value(QStringLiteral("embeds")).toArray()).toJson(QJsonDocument::Compact)),
         nullable("idempotency_key"), message.value(QStringLiteral("deleted")).toBool() ? 1 : 0, nullable("edited_at"),
         message.value(QStringLiteral("created_at")).toString()});
}

// Removes the rows for good, unlike deleteMessage. Read positions stay and remain right, because
// numbers aren't reused: after clearing up to 12, the next message gets at least 13 and is still
// unread for a position of 12.
void Chat::clearMessages(const QString &conversationId)
{
    store_.exec(QStringLiteral("DELETE FROM chat_messages WHERE conversation_id = ?"), {conversationId});
}

// The whole conversation, oldest first and with deleted messages, without paging or a permission
// check. An unknown id gives an empty list.
QJsonArray Chat::messages(const QString &conversationId)
{
    QJsonArray out;
    for (const QVariantMap &row : store_.all(
             QStringLiteral("SELECT * FROM chat_messages WHERE conversation_id = ? ORDER BY seq"), {conversationId}))
        out.append(messageJson(row));
    return out;
}

} // namespace quorvel::sim
