/*
 * Asks for a picture with a file dialog and reads it into memory, giving nothing when the dialog
 * is cancelled.
 */
#include "widgets/file_picture_picker.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace quorvel {

QCoro::Task<std::optional<PickedPicture>> FilePicturePicker::pickPicture()
{
    const QString path = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Choose a picture"),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.gif *.bmp);;All files (*)"));
    if (path.isEmpty())
        co_return std::nullopt;
    PickedPicture picture;
    picture.fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened still returns a picture, with its name, the reason and no
        // bytes, so the caller can tell a failure from a cancel.
        picture.readError = file.errorString();
        co_return picture;
    }
    // One byte past the cap is enough to know the file is too large.
    picture.bytes = file.read(PickedPicture::maxBytes + 1);
    co_return picture;
}

} // namespace quorvel
