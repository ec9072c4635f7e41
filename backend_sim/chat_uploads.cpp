/*
 * Takes a chat attachment from announcement to download in four requests that share two tables.
 * requestUpload writes a chat_uploads row without data and answers an address ending in its token;
 * receive finds the row by that token and fills in the bytes; confirm moves them to chat_media
 * under a new random id; serve reads them by that id. The order is fixed, as each step looks for
 * what the one before it stored. Requesting and confirming check the caller and the conversation,
 * while receiving and serving go by the random value in the path alone.
 */
#include "chat_uploads.h"

#include "accounts.h"
#include "chat.h"
#include "crypto.h"
#include "now.h"
#include "store.h"

#include <QJsonObject>

namespace quorvel::sim {

namespace {

const QString uploadPaths[] = {QStringLiteral("/api/chat/media/request-upload"),
                               QStringLiteral("/api/chat/uploads/request"),
                               QStringLiteral("/api/chat/request-upload")};
const QString confirmPaths[] = {QStringLiteral("/api/chat/media/confirm-upload"),
                                QStringLiteral("/api/chat/uploads/confirm"),
                                QStringLiteral("/api/chat/confirm-upload")};

// The address the client reached us under (the server only answers loopback names).
QString baseOf(const Request &request)
{
    const QByteArray host = request.header("host");
    return QStringLiteral("http://") + (host.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(host));
}

// "image/..." for pictures, "video/..." for videos.
bool typeFitsKind(const QString &mime, const QString &kind)
{
    // The slash is part of the prefix, so "image" accepts "image/png" but neither "video/mp4" nor
    // "imagex/png". Line breaks are refused because serve later sends this text as the reply's
    // content type, and a break would end the header line there.
    return (kind == QLatin1String("image") || kind == QLatin1String("video"))
        && mime.startsWith(kind + QLatin1Char('/')) && !mime.contains(QLatin1Char('\r'))
        && !mime.contains(QLatin1Char('\n'));
}

} // namespace

ChatUploads::ChatUploads(Store &store, Router &router, Accounts &accounts, Chat &chat)
    : store_(store)
    , accounts_(accounts)
    , chat_(chat)
{
    // The data column stays NULL until the bytes arrive, and both receive and confirm read the
    // state of an upload from that. size_bytes holds the announced size, not a measured one.
    store_.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS chat_uploads ("
        " id TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE, conversation_id TEXT NOT NULL,"
        " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, filename TEXT NOT NULL,"
        " mime TEXT NOT NULL, kind TEXT NOT NULL, size_bytes INTEGER NOT NULL, data BLOB, created_at INTEGER NOT NULL)"));
    // Confirmed files carry no account, so the cascade declared on chat_uploads has no counterpart
    // here.
    store_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS chat_media ("
                               " id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, mime TEXT NOT NULL,"
                               " data BLOB NOT NULL)"));
    // The first request and confirm paths are served; the client tries the others only after them.
    router.add("POST", uploadPaths[0], [this](const Request &r) { return requestUpload(r); });
    router.add("PUT", QStringLiteral("/chat-uploads/{}"), [this](const Request &r) { return receive(r); });
    router.add("POST", confirmPaths[0], [this](const Request &r) { return confirm(r); });
    router.add("GET", QStringLiteral("/chat-media/{}"), [this](const Request &r) { return serve(r); });
}

Reply ChatUploads::requestUpload(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const QJsonObject body = bodyOf(request);
    const QString conversationId = body.value(QStringLiteral("conversation_id")).toString();
    chat_.requireConversationMember(who, QStringLiteral("send_attachments"), conversationId);
    const QString kind = body.value(QStringLiteral("media_kind")).toString();
    const QString mime = body.value(QStringLiteral("mime")).toString();
    if (!typeFitsKind(mime, kind))
        return Reply::detail(400, QStringLiteral("Only pictures and videos can be attached"));
    // A missing or non-integer size becomes -1 and so gets the same 413 as one that is too large.
    // The limit itself is allowed: 31457280 bytes pass, 31457281 do not.
    const qint64 size = body.value(QStringLiteral("size_bytes")).toInteger(-1);
    if (size <= 0 || size > maxBytes)
        return Reply::detail(413, QStringLiteral("Max upload size is 30 MB"));
    const QString filename = body.value(QStringLiteral("filename")).toString().left(255);
    // The two values have different uses: the id names the upload in confirm, which also checks
    // account and conversation, while the token alone opens the PUT address.
    const QString id = store_.newId(QStringLiteral("upload"));
    const QString token = crypto::randomToken();
    store_.exec(QStringLiteral("INSERT INTO chat_uploads (id, token, conversation_id, account_id, filename, mime, kind,"
                               " size_bytes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, token, conversationId, who.accountId, filename, mime, kind, size, nowSeconds()});
    // The client has to send content_type back unchanged with the PUT, since receive compares it
    // with the stored type.
    return Reply::json(200, QJsonObject{{"upload_url", baseOf(request) + QStringLiteral("/chat-uploads/") + token},
                                        {"upload_id", id},
                                        {"content_type", mime},
                                        {"headers", QJsonObject()}});
}

Reply ChatUploads::receive(const Request &request)
{
    // Asking for data IS NULL makes a ticket good for one successful upload: once the bytes are
    // stored, the same token finds no row.
    const auto ticket = store_.one(
        QStringLiteral("SELECT id, mime, size_bytes, created_at FROM chat_uploads WHERE token = ? AND data IS NULL"),
        {request.args.value(0)});
    // Unknown, used and expired tokens get the same answer. A ticket still works 600 seconds after
    // its creation and is refused at 601.
    if (!ticket || nowSeconds() - ticket->value(QStringLiteral("created_at")).toLongLong() > ticketLifetime)
        return Reply::detail(403, QStringLiteral("The upload address is not valid"));
    // This compares the whole header byte for byte, so "image/png; charset=utf-8" does not match a
    // ticket for "image/png".
    if (request.header("content-type") != ticket->value(QStringLiteral("mime")).toString().toLatin1())
        return Reply::detail(403, QStringLiteral("The Content-Type differs from the upload ticket's"));
    // The limit of 30 MB was applied to the announced size, so demanding exactly that size here
    // holds the real bytes to it as well. A refused body leaves the ticket open for another try.
    if (request.body.isEmpty() || request.body.size() != ticket->value(QStringLiteral("size_bytes")).toLongLong())
        return Reply::detail(400, QStringLiteral("The upload's size differs from the ticket's"));
    store_.exec(QStringLiteral("UPDATE chat_uploads SET data = ? WHERE id = ?"),
                {request.body, ticket->value(QStringLiteral("id"))});
    return Reply::text(200, QByteArray());
}

Reply ChatUploads::confirm(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const QJsonObject body = bodyOf(request);
    const QString conversationId = body.value(QStringLiteral("conversation_id")).toString();
    chat_.requireConversationMember(who, QStringLiteral("send_attachments"), conversationId);
    const QString uploadId = body.value(QStringLiteral("upload_id")).toString();
    // Account and conversation are part of the search, so another member's upload id gets the same
    // 404 as one that does not exist.
    const auto upload = store_.one(QStringLiteral("SELECT * FROM chat_uploads WHERE id = ? AND account_id = ?"
                                                 " AND conversation_id = ?"),
                                   {uploadId, who.accountId, conversationId});
    if (!upload)
        return Reply::detail(404, QStringLiteral("No such upload"));
    // The ticket exists but no PUT has succeeded. The row is kept, so the client can still upload
    // and confirm again.
    if (upload->value(QStringLiteral("data")).isNull())
        return Reply::detail(409, QStringLiteral("Nothing was uploaded"));
    const QString mediaId = crypto::randomToken();
    const QString mime = upload->value(QStringLiteral("mime")).toString();
    // Copying and deleting belong together: if only the copy were made, a repeated confirm would
    // store the file a second time. Once both are done, a second confirm with the same id answers
    // 404.
    store_.inTransaction([&] {
        store_.exec(QStringLiteral("INSERT INTO chat_media (id, conversation_id, mime, data) VALUES (?, ?, ?, ?)"),
                    {mediaId, conversationId, mime, upload->value(QStringLiteral("data"))});
        store_.exec(QStringLiteral("DELETE FROM chat_uploads WHERE id = ?"), {uploadId});
    });
    const QString url = baseOf(request) + QStringLiteral("/chat-media/") + mediaId;
    const QJsonObject snapshot{{"title", upload->value(QStringLiteral("filename")).toString()},
                               {"url", url},
                               {"mime", mime},
                               {"size_bytes", upload->value(QStringLiteral("size_bytes")).toLongLong()}};
    // The embed's object_id is the upload id, whose row is now gone; the file itself is reached
    // only through the url, which ends in the media id.
    return Reply::json(200, QJsonObject{{"embed", QJsonObject{{"object_type", upload->value(QStringLiteral("kind")).toString()},
                                                              {"object_id", uploadId},
                                                              {"snapshot", snapshot},
                                                              {"display_order", 0}}},
                                        {"id", uploadId},
                                        {"url", url}});
}

Reply ChatUploads::serve(const Request &request)
{
    // Only confirmed files are found here; bytes still waiting in chat_uploads answer 404.
    const auto row = store_.one(QStringLiteral("SELECT mime, data FROM chat_media WHERE id = ?"), {request.args.value(0)});
    if (!row)
        return Reply::detail(404, QStringLiteral("No such file"));
    return Reply::text(200, row->value(QStringLiteral("data")).toByteArray(),
                       row->value(QStringLiteral("mime")).toString().toLatin1());
}

} // namespace quorvel::sim
