/*
 * Runs the profile picture exchange in three steps over two tables. requestUpload writes a ticket
 * row to picture_uploads and answers with an address holding its token; receive finds the row by
 * that token and fills in the bytes; confirm moves them into avatars and deletes the ticket. After
 * that, serve answers for the avatar's id and pictureUrl builds its address. The asking and
 * confirming steps need a signed-in caller, while the PUT relies on the token.
 */
#include "profile_pictures.h"

#include "accounts.h"
#include "now.h"
#include "store.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QRandomGenerator>

namespace quorvel::sim {

namespace {

// The match is exact and case-sensitive, so "image/jpg" and "image/PNG" are both refused.
const QStringList pictureTypes{QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                               QStringLiteral("image/webp")};

// The address the client reached us under (the server only answers loopback names).
QString baseOf(const Request &request)
{
    // The client's own Host value, port included, goes into the address, so the address leads back
    // to where the client reached the server. The fallback has no port.
    const QByteArray host = request.header("host");
    return QStringLiteral("http://") + (host.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(host));
}

// An unguessable token: the upload address is the only permission its PUT needs.
QString randomToken()
{
    // 24 bytes are filled as six 32-bit words and become 48 hex characters. The length has to stay
    // a multiple of 4, or the last bytes would be left uninitialised.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

ProfilePictures::ProfilePictures(Store &store, Router &router, Accounts &accounts)
    : store_(store)
    , accounts_(accounts)
{
    // data stays NULL until the PUT arrives, which is how confirm knows that nothing was uploaded.
    store_.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS picture_uploads ("
        " id TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE,"
        " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, mime TEXT NOT NULL,"
        " data BLOB, created_at INTEGER NOT NULL)"));
    // The UNIQUE account_id allows one picture per account.
    store_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS avatars ("
                               " id TEXT PRIMARY KEY, account_id TEXT NOT NULL UNIQUE REFERENCES accounts(id)"
                               " ON DELETE CASCADE, mime TEXT NOT NULL, data BLOB NOT NULL)"));
    router.add("POST", QStringLiteral("/api/profile/request-upload"),
               [this](const Request &r) { return requestUpload(r); });
    router.add("PUT", QStringLiteral("/uploads/{}"), [this](const Request &r) { return receive(r); });
    router.add("POST", QStringLiteral("/api/profile/confirm-upload"), [this](const Request &r) { return confirm(r); });
    router.add("GET", QStringLiteral("/media/avatars/{}"), [this](const Request &r) { return serve(r); });
}

QString ProfilePictures::pictureUrl(const Request &request, const QString &accountId)
{
    const auto row = store_.one(QStringLiteral("SELECT id FROM avatars WHERE account_id = ?"), {accountId});
    if (!row)
        return QString();
    return baseOf(request) + QStringLiteral("/media/avatars/") + row->value(QStringLiteral("id")).toString();
}

Reply ProfilePictures::requestUpload(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    // A missing or malformed body counts as an empty object, so mime becomes "" and gets the same
    // 400 as an unsupported type.
    const QString mime = request.jsonObject().value_or(QJsonObject()).value(QStringLiteral("mime")).toString();
    if (!pictureTypes.contains(mime))
        return Reply::detail(400, QStringLiteral("A profile picture must be a JPEG, PNG or WebP image"));
    const QString id = store_.newId(QStringLiteral("upload"));
    const QString token = randomToken();
    store_.exec(QStringLiteral("INSERT INTO picture_uploads (id, token, account_id, mime, created_at)"
                               " VALUES (?, ?, ?, ?, ?)"),
                {id, token, who.accountId, mime, nowSeconds()});
    // The client has to repeat this Content-Type in its PUT, since receive compares it with the
    // ticket's.
    return Reply::json(200, QJsonObject{{"upload_url", baseOf(request) + QStringLiteral("/uploads/") + token},
                                        {"method", "PUT"},
                                        {"headers", QJsonObject{{"Content-Type", mime}}},
                                        {"upload_id", id},
                                        {"expires_in", ticketLifetime}});
}

Reply ProfilePictures::receive(const Request &request)
{
    // A ticket is good through its 600th second: made at 1000, it is accepted at 1600 and refused
    // at 1601.
    const auto ticket = store_.one(QStringLiteral("SELECT id, mime, created_at FROM picture_uploads WHERE token = ?"),
                                   {request.args.value(0)});
    // Storage services answer a bad signature, an expired one and a header that differs from
    // the signed one alike.
    if (!ticket || nowSeconds() - ticket->value(QStringLiteral("created_at")).toLongLong() > ticketLifetime)
        return Reply::detail(403, QStringLiteral("The upload address is not valid"));
    // The whole header value is compared, so "image/png; q=1" does not match "image/png".
    if (request.header("content-type") != ticket->value(QStringLiteral("mime")).toString().toLatin1())
        return Reply::detail(403, QStringLiteral("The Content-Type differs from the upload ticket's"));
    // Exactly 10485760 bytes still pass.
    if (request.body.size() > maxBytes)
        return Reply::detail(413, QStringLiteral("The picture is larger than 10 MB"));
    if (request.body.isEmpty())
        return Reply::detail(400, QStringLiteral("The picture is empty"));
    // The ticket stays in place, so a second PUT before the confirmation replaces the first one's
    // bytes.
    store_.exec(QStringLiteral("UPDATE picture_uploads SET data = ? WHERE id = ?"),
                {request.body, ticket->value(QStringLiteral("id"))});
    return Reply::text(200, QByteArray());
}

Reply ProfilePictures::confirm(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const QString uploadId =
        request.jsonObject().value_or(QJsonObject()).value(QStringLiteral("upload_id")).toString();
    // Asking for the account as well makes another member's upload look the same as one that does
    // not exist: 404.
    const auto upload = store_.one(
        QStringLiteral("SELECT mime, data FROM picture_uploads WHERE id = ? AND account_id = ?"), {uploadId, who.accountId});
    if (!upload)
        return Reply::detail(404, QStringLiteral("No such upload"));
    if (upload->value(QStringLiteral("data")).isNull())
        return Reply::detail(409, QStringLiteral("Nothing was uploaded"));
    // A new id per picture, so a cached copy of the previous one is never shown for it.
    const QString avatarId = QString::fromLatin1(
        QCryptographicHash::hash((uploadId + randomToken()).toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    // The old picture has to go before the new one is inserted, because account_id is UNIQUE in
    // avatars. Deleting the ticket ends its use: a later PUT to its address answers 403 and a
    // second confirm 404.
    store_.inTransaction([&] {
        store_.exec(QStringLiteral("DELETE FROM avatars WHERE account_id = ?"), {who.accountId});
        store_.exec(QStringLiteral("INSERT INTO avatars (id, account_id, mime, data) VALUES (?, ?, ?, ?)"),
                    {avatarId, who.accountId, upload->value(QStringLiteral("mime")), upload->value(QStringLiteral("data"))});
        store_.exec(QStringLiteral("DELETE FROM picture_uploads WHERE id = ?"), {uploadId});
    });
    // pictureUrl reads the avatars table, so it must run after the new row is in place to return
    // the new id.
    return Reply::json(200, QJsonObject{{"avatar_url", pictureUrl(request, who.accountId)}});
}

Reply ProfilePictures::serve(const Request &request)
{
    // Replacing a picture deletes its row, so the address of the earlier one answers 404 from then
    // on.
    const auto row =
        store_.one(QStringLiteral("SELECT mime, data FROM avatars WHERE id = ?"), {request.args.value(0)});
    if (!row)
        return Reply::detail(404, QStringLiteral("No such picture"));
    return Reply::text(200, row->value(QStringLiteral("data")).toByteArray(),
                       row->value(QStringLiteral("mime")).toString().toLatin1());
}

} // namespace quorvel::sim
