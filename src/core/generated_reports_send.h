#pragma once

#include "services/session_work.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <functional>

namespace quorvel {

class SyncService;
struct GeneratedReports;

// Dev Tools' generated reports go to the server one every pause, pit reports first, only while the
// session that generated them is the one held; what becomes of each is the sync service's.
// `onSent` hears how many have gone so far.
QCoro::Task<void> sendGeneratedReports(QPointer<SyncService> sync, SessionWork session, GeneratedReports reports,
                                       QJsonValue teamCode, std::function<void(int sent)> onSent = {});

} // namespace quorvel
