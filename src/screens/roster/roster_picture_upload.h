#pragma once

#include "services/session_work.h"

#include <QCoroTask>
#include <QPointer>

namespace quorvel {

class LoadingTaskController;
class PicturePicker;
class ProfileSheet;
class SyncService;

// The profile sheet's picture: pick one, upload it (progress task "Uploading Profile Picture"),
// and hand the confirmed address or the message to the sheet. The task ends whatever happens;
// an outcome that arrives after the sheet closed is dropped. The whole upload, the picker's wait
// included, is the session's the member asked in: once it has ended nothing more goes and
// nothing is said.
QCoro::Task<void> uploadProfilePicture(QPointer<ProfileSheet> sheet, QPointer<LoadingTaskController> tasks,
                                       QPointer<SyncService> sync, SessionWork session, PicturePicker *picker);

} // namespace quorvel
