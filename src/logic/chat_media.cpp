/*
 * Names the MIME type of an upload by looking at its leading bytes first and at the file name only
 * when those settle nothing. A recognised signature therefore overrides a misleading ending.
 */
#include "logic/chat_media.h"

#include <array>
#include <utility>

namespace quorvel {

namespace {

bool startsWithBytes(const QByteArray &bytes, qsizetype offset, QByteArrayView magic)
{
    // The size is tested first because sliced() requires a range inside the data. The view taken
    // from a literal leaves out its terminating null.
    return bytes.size() >= offset + magic.size() && QByteArrayView(bytes).sliced(offset, magic.size()) == magic;
}

} // namespace

QString detectChatMimeType(const QString &fileName, const QByteArray &bytes)
{
    // Shorter data skips every signature, even one that would match, and is typed by its name
    // alone.
    if (bytes.size() >= 12) {
        if (startsWithBytes(bytes, 0, "\x89PNG"))
            return QStringLiteral("image/png");
        if (startsWithBytes(bytes, 0, "\xFF\xD8"))
            return QStringLiteral("image/jpeg");
        if (startsWithBytes(bytes, 0, "GIF"))
            return QStringLiteral("image/gif");
        // In this container format the first four bytes hold a box size, so the marker starts at
        // offset 4. A ".mov" with the marker is thus "video/mp4"; "video/quicktime" comes only
        // from the name.
        if (startsWithBytes(bytes, 4, "ftyp"))
            return QStringLiteral("video/mp4");
    }
    // WebP and WebM have no signature check above, so they are known by ending only. No ending
    // here is the tail of another, so the order does not affect the result.
    static const std::array<std::pair<const char *, const char *>, 8> endings{{{".png", "image/png"},
                                                                                {".jpg", "image/jpeg"},
                                                                                {".jpeg", "image/jpeg"},
                                                                                {".gif", "image/gif"},
                                                                                {".webp", "image/webp"},
                                                                                {".mp4", "video/mp4"},
                                                                                {".mov", "video/quicktime"},
                                                                                {".webm", "video/webm"}}};
    const QString lower = fileName.toLower();
    for (const auto &[ending, type] : endings)
        if (lower.endsWith(QLatin1String(ending)))
            return QLatin1String(type);
    return QStringLiteral("application/octet-stream");
}

} // namespace quorvel
