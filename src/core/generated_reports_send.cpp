/*
 * Walks the pit and match reports as one run of indexes, pushing one per pass and then sleeping.
 */
#include "core/generated_reports_send.h"

#include "logic/test_data.h"
#include "platform/timings.h"
#include "services/sync_service.h"

#include <QCoroTimer>
#include <QJsonObject>

namespace quorvel {

QCoro::Task<void> sendGeneratedReports(QPointer<SyncService> sync, SessionWork session, GeneratedReports reports,
                                       QJsonValue teamCode, std::function<void(int sent)> onSent)
{
    const qsizetype total = reports.pit.size() + reports.match.size();
    for (qsizetype i = 0; i < total; ++i) {
        // Checked on each pass, since the service can be destroyed or the session end during the
        // pause.
        if (!sync || !session.current())
            co_return;
        const bool pit = i < reports.pit.size();
        // With 2 pit reports, i = 2 reads match report 0.
        QJsonObject json = pit ? reports.pit.at(i).toJson() : reports.match.at(i - reports.pit.size()).toJson();
        json.insert(QStringLiteral("team_code"), teamCode);
        if (pit)
            sync->pushPitReport(session, json);
        else
            sync->pushScoutingReport(session, json);
        // Counts reports handed to the service; the outcome of a push is not looked at here.
        if (onSent)
            onSent(int(i + 1));
        co_await QCoro::sleepFor(Timings::current().testDataPushPause);
    }
}

} // namespace quorvel
