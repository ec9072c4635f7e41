#pragma once

#include "platform/picture_picker.h"

namespace quorvel {

// The desktop's picture picker: an open-file dialog for picture files over the active window.
class FilePicturePicker : public PicturePicker {
public:
    QCoro::Task<std::optional<PickedPicture>> pickPicture() override;
};

} // namespace quorvel
