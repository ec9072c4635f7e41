#pragma once

#include <QCoroTask>
#include <QPointer>

namespace quorvel {

class LoadingTaskController;
class PicturePicker;
class ProfileSheet;
class SyncService;

// The profile sheet's picture: pick one, upload it (progress task "Uploading Profile Picture"),
// and hand the confirmed address or the message to the sheet. The task ends whatever happens;
// an outcome that arrives after the sheet closed is dropped.
QCoro::Task<void> uploadProfilePicture(QPointer<ProfileSheet> sheet, QPointer<LoadingTaskController> tasks,
                                       QPointer<SyncService> sync, PicturePicker *picker);

} // namespace quorvel
