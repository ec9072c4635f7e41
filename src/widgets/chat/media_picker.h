#pragma once

#include "services/chat_service.h"

#include <QCoroTask>
#include <QTemporaryFile>
#include <memory>
#include <optional>

namespace quorvel {

// Lets the member choose one picture or one video to attach to a chat message. Nothing when the
// member cancels. The desktop's picker is an open-file dialog; tests install a fake.
class MediaPicker {
public:
    virtual ~MediaPicker() = default;
    virtual QCoro::Task<std::optional<ChatPickedFile>> pickImage() = 0;
    virtual QCoro::Task<std::optional<ChatPickedFile>> pickVideo() = 0;

    // The picker the chat uses: the one installed, else the file dialog.
    static MediaPicker &current();
    // Installs a picker (none: back to the file dialog); the caller keeps it alive while installed.
    static void install(MediaPicker *picker);
};

class FileDialogMediaPicker : public MediaPicker {
public:
    QCoro::Task<std::optional<ChatPickedFile>> pickImage() override;
    QCoro::Task<std::optional<ChatPickedFile>> pickVideo() override;
};

inline constexpr int chatPictureMaxWidth = 1920;
inline constexpr int chatPictureQuality = 90;

// A picked picture ready to upload: a picture wider than 1920 pixels is scaled down to that width
// and written as a JPEG of quality 90 into a temporary file (kept in `scaled` while it is needed);
// any other file, or one that cannot be read as a picture, goes as it is.
struct PreparedPicture {
    ChatPickedFile file;
    std::shared_ptr<QTemporaryFile> scaled;
};
PreparedPicture preparePicture(const ChatPickedFile &picked);

} // namespace quorvel
