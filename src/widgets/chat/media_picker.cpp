/*
 * Gets one picture or video file from the member and shrinks wide pictures before they are sent.
 * MediaPicker::current() gives the installed picker or else the file dialog, whose pick methods
 * return a path with a display name, or nothing on cancel. preparePicture takes such a result and
 * falls back to the unchanged file whenever a step of the scaling fails.
 */
#include "widgets/chat/media_picker.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>

namespace quorvel {

namespace {

MediaPicker *installed = nullptr;

// The static dialog call returns only when the dialog is closed, so the pick coroutines finish
// without suspending.
std::optional<ChatPickedFile> openFile(const QString &caption, QStandardPaths::StandardLocation where,
                                       const QString &filter)
{
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), caption,
                                                      QStandardPaths::writableLocation(where), filter);
    if (path.isEmpty())
        return std::nullopt;
    return ChatPickedFile{path, QFileInfo(path).fileName()};
}

} // namespace

MediaPicker &MediaPicker::current()
{
    static FileDialogMediaPicker dialog;
    return installed ? *installed : dialog;
}

void MediaPicker::install(MediaPicker *picker) { installed = picker; }

QCoro::Task<std::optional<ChatPickedFile>> FileDialogMediaPicker::pickImage()
{
    co_return openFile(QStringLiteral("Choose a picture"), QStandardPaths::PicturesLocation,
                       QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.webp *.bmp);;All files (*)"));
}

QCoro::Task<std::optional<ChatPickedFile>> FileDialogMediaPicker::pickVideo()
{
    co_return openFile(QStringLiteral("Choose a video"), QStandardPaths::MoviesLocation,
                       QStringLiteral("Videos (*.mp4 *.mov *.m4v);;All files (*)"));
}

PreparedPicture preparePicture(const ChatPickedFile &picked)
{
    QImageReader reader(picked.path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= chatPictureMaxWidth)
        return {picked, nullptr};
    // Keeps the proportions: 4000 x 3000 gives 3000 * 1920 / 4000 = 1440. The 64-bit product
    // cannot overflow, and a very flat 10000 x 2 picture, which would come out as 0, gets height
    // 1.
    const int height = std::max(1, int(qint64(size.height()) * chatPictureMaxWidth / size.width()));
    reader.setScaledSize(QSize(chatPictureMaxWidth, height));
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning() << "MediaPicker: the picture could not be scaled, sending it as it is:" << reader.errorString();
        return {picked, nullptr};
    }
    auto file = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quorvel_chat_XXXXXX.jpg"));
    if (!file->open()) {
        qWarning() << "MediaPicker: no temporary file for the scaled picture:" << file->errorString();
        return {picked, nullptr};
    }
    QImageWriter writer(file.get(), "jpeg");
    writer.setQuality(chatPictureQuality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        qWarning() << "MediaPicker: the scaled picture could not be written:" << writer.errorString();
        return {picked, nullptr};
    }
    // The file stays open, so buffered bytes must reach the disk before anyone reads it by its
    // path.
    file->flush();
    // Only the last suffix is replaced: "trip.v2.png" becomes "trip.v2.jpg".
    const QString name = QFileInfo(picked.name).completeBaseName() + QStringLiteral(".jpg");
    return {ChatPickedFile{file->fileName(), name}, file};
}

} // namespace quorvel
