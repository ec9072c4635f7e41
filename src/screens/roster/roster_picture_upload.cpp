/*
 * Carries one picture from the picker to the server as a coroutine. Its QPointers are tested again
 * before they are used after a wait, since the sheet or a service can go away in between.
 */
#include "screens/roster/roster_picture_upload.h"

#include "platform/picture_picker.h"
#include "screens/roster/roster_profile_sheet.h"
#include "services/loading_task_controller.h"
#include "services/profile_picture_upload.h"
#include "services/sync_service.h"

namespace quorvel {

QCoro::Task<void> uploadProfilePicture(QPointer<ProfileSheet> sheet, QPointer<LoadingTaskController> tasks,
                                       QPointer<SyncService> sync, SessionWork session, PicturePicker *picker)
{
    if (!sheet || !tasks)
        co_return;
    sheet->setUploadError(std::nullopt);
    // Set before the first wait, so the sheet refuses a second pick and a save from here on.
    sheet->setUploading(true);
    const QString taskId = tasks->startTask(QStringLiteral("Uploading Profile Picture"));
    std::optional<PickedPicture> picked;
    // A picker that throws leaves picked empty, which then ends like a cancelled pick: the task is
    // completed and the busy state cleared.
    try {
        if (picker)
            picked = co_await picker->pickPicture();
    } catch (const std::exception &e) {
        qWarning("[ProfileSheet] the picture picker failed: %s", e.what());
    }
    PictureUploadOutcome outcome;
    if (picked && sync) {
        // Lives in this frame, so an upload under way ends even when the sheet closes.
        ProfilePictureUpload upload(*sync);
        outcome = co_await upload.upload(session, *picked);
    }
    if (tasks)
        tasks->completeTask(taskId);
    if (!sheet)
        co_return;
    sheet->setUploading(false);
    if (!picked || outcome.sessionEnded)
        co_return; // cancelled, or its session ended: no message
    if (outcome.pictureUrl)
        sheet->setPictureAddress(*outcome.pictureUrl);
    else
        sheet->setUploadError(outcome.error);
}

} // namespace quorvel
