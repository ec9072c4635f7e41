#pragma once

#include "platform/picture_picker.h"
#include "services/plain_http_client.h"
#include "services/session_work.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace quorvel {

class SyncService;

// "image/png" for ".png", "image/webp" for ".webp", else "image/jpeg" (any letter case).
QString pictureMimeType(const QString &fileName);
// Whether the bytes start like a picture file (PNG, JPEG, WebP, GIF or BMP).
bool looksLikePicture(const QByteArray &bytes);

// The end of one upload: the confirmed picture address, or the message to show.
struct PictureUploadOutcome {
    std::optional<QString> pictureUrl;
    std::optional<QString> error;
    bool sessionEnded = false; // its session ended on the way: nothing is set and nobody is told
};

// Uploads a profile picture: asks the server for an upload ticket, PUTs the bytes to the
// ticket's address with exactly the ticket's headers (no bearer token, nothing in the request
// log, bounded by the upload time-out), then confirms it: all under the session the member asked
// in, and after each wait only while that session lives.
class ProfilePictureUpload : public QObject {
    Q_OBJECT
public:
    explicit ProfilePictureUpload(SyncService &sync, QObject *parent = nullptr);

    QCoro::Task<PictureUploadOutcome> upload(SessionWork session, PickedPicture picture);

private:
    QPointer<SyncService> sync_;
    PlainHttpClient *http_ = nullptr; // owned as a child
};

} // namespace quorvel
