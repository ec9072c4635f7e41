#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace quorvel {

// One picture the member chose: its file name and its bytes, or why they could not be read.
struct PickedPicture {
    QString fileName;
    QByteArray bytes; // at most maxBytes + 1, so a file over the cap is known without reading it all
    std::optional<QString> readError;

    static constexpr qint64 maxBytes = 10 * 1024 * 1024;
    bool tooLarge() const { return bytes.size() > maxBytes; }
};

// Lets the member pick one picture (on the desktop an open-file dialog for picture files; the
// file is handed back unscaled). Nothing when the member cancels.
class PicturePicker {
public:
    virtual ~PicturePicker() = default;
    virtual QCoro::Task<std::optional<PickedPicture>> pickPicture() = 0;
};

} // namespace quorvel
