/*
 * Sends a picked picture to an address the server hands out, in three waits: get a ticket, PUT the
 * bytes, confirm the ticket's id. Checks that need no network come first. A wait can outlast both
 * the session and this object, so the session is looked at again after each one, and the object
 * before its members are used again. An outcome carries an address, a message, or only the ended
 * mark, which leaves both others empty.
 */
#include "services/profile_picture_upload.h"

#include "base/api_config.h"
#include "base/log.h"
#include "platform/timings.h"
#include "services/not_sent_text.h"
#include "services/sync_service.h"

namespace quorvel {

namespace {

PictureUploadOutcome failure(const QString &message) { return PictureUploadOutcome{std::nullopt, message}; }

QString uploadError(const QString &text) { return QStringLiteral("Upload error: ") + text; }

PictureUploadOutcome ended()
{
    PictureUploadOutcome outcome;
    outcome.sessionEnded = true;
    return outcome;
}

} // namespace

QString pictureMimeType(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

bool looksLikePicture(const QByteArray &bytes)
{
    // RIFF is a container that other formats share, so bytes 8 to 11 must also read WEBP; bytes 4
    // to 7 hold a size and are skipped. On shorter data mid() returns what there is, and the
    // comparison simply fails.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff")
        || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") || bytes.startsWith("GIF87a")
        || bytes.startsWith("GIF89a") || bytes.startsWith("BM");
}

ProfilePictureUpload::ProfilePictureUpload(SyncService &sync, QObject *parent)
    : QObject(parent)
    , sync_(&sync)
    , http_(new PlainHttpClient(this))
{}

QCoro::Task<PictureUploadOutcome> ProfilePictureUpload::upload(SessionWork session, PickedPicture picture)
{
    // Its session ended before or while it waited: nothing more of it goes, nobody is told.
    const auto endedMeanwhile = [&session] { return session.held() && !session.live(); };
    if (endedMeanwhile())
        co_return ended();
    if (picture.readError)
        co_return failure(uploadError(*picture.readError));
    // Checked before the server is asked, so a wrong file costs no ticket.
    if (picture.tooLarge())
        co_return failure(uploadError(QStringLiteral("the picture is larger than 10 MB")));
    if (!looksLikePicture(picture.bytes))
        co_return failure(uploadError(QStringLiteral("the file is not a picture")));

    // The coroutine can resume after this object is deleted, so a guarded pointer is taken before
    // the first wait; no member may be read after a wait until it has been tested.
    QPointer<ProfilePictureUpload> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return failure(QStringLiteral("Could not get upload URL from server. Check your connection."));
    const std::optional<ProfileUploadPermission> ticket =
        co_await sync->requestProfilePictureUpload(session, pictureMimeType(picture.fileName));
    if (!self)
        co_return failure(uploadError(QStringLiteral("cancelled")));
    if (endedMeanwhile())
        co_return ended();
    // A ticket without an id is refused here as well, since the upload could never be confirmed
    // afterwards.
    if (!ticket || ticket->uploadUrl.isEmpty() || ticket->uploadId.isEmpty())
        co_return failure(QStringLiteral("Could not get upload URL from server. Check your connection."));
    // The address comes from a reply: only https, or http on this machine.
    if (!ApiConfig::isAllowedUploadAddress(ticket->uploadUrl)) {
        // Only the scheme is logged, which keeps the rest of the address out of the log.
        qCWarning(lcNet).noquote() << "ProfilePictureUpload: refused the upload address's scheme"
                                   << QUrl(ticket->uploadUrl).scheme();
        co_return failure(uploadError(QStringLiteral("invalid upload address")));
    }

    HttpRequest put;
    put.method = "PUT";
    // Strict parsing leaves a malformed address invalid, where the tolerant default would repair
    // it into a different one.
    put.url = QUrl(ticket->uploadUrl, QUrl::StrictMode);
    for (auto it = ticket->headers.cbegin(); it != ticket->headers.cend(); ++it)
        put.headers.append(qMakePair(it.key().toUtf8(), it.value().toUtf8()));
    put.body = picture.bytes;
    // The bytes go on their session's leash: its end calls them off, so the upload (and whatever
    // shows it) ends with the session rather than at the upload's time-out.
    QObject watch;
    auto leash = std::make_shared<RequestLeash>();
    // Work that is not held to a session has no end to wait for, so it may always leave.
    leash->mayLeave = [session] { return !session.held() || session.live(); };
    // The lambda shares ownership of the leash, so the leash is still there whenever the session's
    // end calls it; `watch` is a local of the coroutine and lasts through the wait below.
    if (session.held())
        session.whenEnded(&watch, [leash] { leash->drop(); });
    const HttpResult sent =
        co_await http_->send(put, Timings::current().uploadTimeout, std::nullopt, PastTheCap::fails, leash);
    if (!self)
        co_return failure(uploadError(QStringLiteral("cancelled")));
    // The bytes took their time: nothing more goes, and nothing is said, once their session ended.
    if (endedMeanwhile())
        co_return ended();
    if (!sent.ok()) {
        qCWarning(lcNet).noquote() << "ProfilePictureUpload: PUT failed:" << sent.error();
        co_return failure(sent.notSent() ? uploadError(not_sent::makeAgain()) : uploadError(sent.error()));
    }
    // A reply that came through can still be a refusal: a 403 ends here as "Upload failed (403).
    // Try again."
    if (sent.statusCode() < 200 || sent.statusCode() > 299)
        co_return failure(QStringLiteral("Upload failed (%1). Try again.").arg(sent.statusCode()));

    // Read afresh, because the service may have gone during the PUT. The bytes have been accepted
    // by now, so the messages from here on speak of the confirmation only.
    sync = sync_;
    if (!sync)
        co_return failure(QStringLiteral("Upload completed, but confirmation failed. Please retry."));
    const std::optional<QString> address = co_await sync->confirmProfilePictureUpload(session, ticket->uploadId);
    // Only locals of the coroutine are used from here on, so this object need not be tested again.
    if (endedMeanwhile())
        co_return ended();
    if (!address)
        co_return failure(QStringLiteral("Upload completed, but confirmation failed. Please retry."));
    co_return PictureUploadOutcome{address, std::nullopt};
}

} // namespace quorvel
