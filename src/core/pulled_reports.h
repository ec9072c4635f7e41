#pragma once

// The pulled report lists of a sync run read into reports and compared with the lists held.
// The reading runs on a worker thread: a season's lists are thousands of reports, too many to
// read between two frames. Nothing here touches the application state.

#include "core/encoded_list.h"
#include "logic/keep_local_versions.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "services/sync_types.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace quorvel {

// What a pull is read against, as it was when the read began: the team the reports belong to,
// the lists held, and the reports whose local version wins (a change waiting to be sent, or
// refused by the server).
struct PulledReportsBasis {
    std::optional<QString> teamId;
    QList<ScoutingReport> match;
    QList<PitScoutingReport> pit;
    QStringList keptMatchIds;
    QStringList keptPitIds;
    // What the stored forms of the lists were made of, so a changed list's pieces are made here too.
    EncodedList<ScoutingReport>::Held matchStored;
    EncodedList<PitScoutingReport>::Held pitStored;
};

template<typename Report>
struct PulledList {
    bool fetched = false;
    // The server's reports in its order, tagged with the team.
    QList<Report> read;
    // The list to hold now; absent when it equals the held one.
    std::optional<QList<Report>> merged;
    // Its stored form, one piece per report, made against the basis.
    typename EncodedList<Report>::Made stored;
};

struct PulledReports {
    // An item that could not be read: nothing may be applied.
    std::exception_ptr failure;
    QString failureText;
    PulledList<ScoutingReport> match;
    PulledList<PitScoutingReport> pit;
};

// Reads both lists and compares them with the basis. Safe on any thread; never throws (a
// failure is returned). Takes the result by value so its JSON is freed on the calling thread.
PulledReports readPulledReports(ReportSyncResult result, const PulledReportsBasis &basis);

// Lets go of what a read made and what it was read against on a worker: freeing thousands of
// reports is a stall of its own.
void releaseOffThread(PulledReports pulled, PulledReportsBasis basis);

// The merge when the held list changed while the pull was read: against the list held now,
// and keeping every report that came to it meanwhile (the server's answer predates them).
template<typename Report>
QList<Report> mergeWithLaterReports(const QList<Report> &read, const QList<Report> &heldBefore,
                                    const QList<Report> &heldNow, const QStringList &keptIds)
{
    QList<Report> merged = keepLocalVersions(read, heldNow, keptIds);
    QSet<QString> known;
    known.reserve(heldBefore.size() + merged.size());
    for (const Report &report : heldBefore)
        known.insert(report.id);
    for (const Report &report : merged)
        known.insert(report.id);
    for (const Report &report : heldNow) {
        if (!known.contains(report.id)) {
            merged.append(report);
            known.insert(report.id);
        }
    }
    return merged;
}

} // namespace quorvel
