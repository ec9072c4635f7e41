#pragma once

#include <QCoroTask>

class QDialog;

namespace quorvel {

// Waits for a dialog opened with open(): its result, or QDialog::Rejected when the dialog goes
// without one (its window closed under it). A wait on its finished() alone would never end then,
// and the waiting coroutine would stay suspended for good.
QCoro::Task<int> untilDialogEnds(QDialog *dialog);

} // namespace quorvel
