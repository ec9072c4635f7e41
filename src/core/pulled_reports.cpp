#include "core/pulled_reports.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// The reports of the pulled items, in the server's order, each tagged with the current team.
// Items without a "data" object are skipped; an item that cannot be read throws.
template<typename Report>
QList<Report> readPulled(const QList<QJsonObject> &items, const std::optional<QString> &teamId)
{
    QList<Report> reports;
    reports.reserve(items.size());
    for (const QJsonObject &item : items) {
        const QJsonValue data = item.value(QLatin1String("data"));
        if (!data.isObject())
            continue;
        const QJsonObject object = data.toObject();
        const QString key = QStringLiteral("teamId");
        const QJsonValue own = object.value(key);
        if (own.isString() || own.isUndefined() || own.isNull()) {
            // Read as it is and tagged afterwards: a missing or null "teamId" reads as empty text,
            // so this equals reading a copy with the team put in, without copying every item.
            Report report = Report::fromJson(object);
            if (teamId)
                report.teamId = *teamId;
            reports.append(std::move(report));
            continue;
        }
        QJsonObject copy = object;
        if (teamId)
            copy.insert(key, *teamId);
        reports.append(Report::fromJson(copy));
    }
    return reports;
}

template<typename Report>
void readList(PulledList<Report> &out, const std::optional<QList<QJsonObject>> &items,
              const std::optional<QString> &teamId)
{
    if (!items)
        return;
    out.fetched = true;
    out.read = readPulled<Report>(*items, teamId);
}

template<typename Report>
void compareList(PulledList<Report> &out, const QList<Report> &held, const QStringList &keptIds,
                 const typename EncodedList<Report>::Held &stored)
{
    if (!out.fetched)
        return;
    QList<Report> merged = keepLocalVersions(out.read, held, keptIds);
    if (merged == held)
        return;
    // Comparing a season's reports with the stored ones and encoding the changed ones takes
    // longer than a frame: done here, the window's thread only takes the pieces.
    out.stored = EncodedList<Report>::made(stored, merged);
    out.merged = std::move(merged);
}

} // namespace

PulledReports readPulledReports(ReportSyncResult result, const PulledReportsBasis &basis)
{
    PulledReports pulled;
    try {
        // Every item is read before anything is compared: one that cannot be read fails both.
        readList(pulled.match, result.matchReports, basis.teamId);
        readList(pulled.pit, result.pitReports, basis.teamId);
        result = ReportSyncResult(); // the items' JSON is freed here, not on the window's thread
        compareList(pulled.match, basis.match, basis.keptMatchIds, basis.matchStored);
        compareList(pulled.pit, basis.pit, basis.keptPitIds, basis.pitStored);
    } catch (const std::exception &e) {
        pulled = PulledReports();
        pulled.failure = std::current_exception();
        pulled.failureText = QString::fromUtf8(e.what());
    } catch (...) {
        pulled = PulledReports();
        pulled.failure = std::current_exception();
        pulled.failureText = QStringLiteral("unknown failure");
    }
    return pulled;
}

void releaseOffThread(PulledReports pulled, PulledReportsBasis basis)
{
    // The task owns both until it has run, and is deleted on the worker.
    (void)QtConcurrent::run([](const PulledReports &, const PulledReportsBasis &) {}, std::move(pulled),
                            std::move(basis));
}

} // namespace quorvel
