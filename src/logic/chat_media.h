#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// The largest picture or video a chat message may carry: 30 MB.
inline constexpr qint64 chatUploadMaxBytes = 30LL * 1024 * 1024;

// The type of an upload: its first bytes when there are at least 12 (PNG, JPEG, GIF, or "ftyp"
// at offset 4 for MP4 and QuickTime alike), else the name's ending; "application/octet-stream"
// when neither says.
QString detectChatMimeType(const QString &fileName, const QByteArray &bytes);

} // namespace quorvel
