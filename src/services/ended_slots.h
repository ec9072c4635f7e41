#pragma once

#include "platform/owned_storage.h"
#include "services/session_work.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

namespace quorvel {

// Slots of secure storage stored together: an anchor whose secret says whose they are (a refresh
// token, an offline credential), and the slots written with it.
struct SlotGroup {
    QString anchor;
    QStringList others;
    // What the ended session held in each slot (the anchor's too), where known: with no anchor
    // stored, only these go.
    QHash<QString, QString> held;
};

// What is left in the slots of a session ended on this device after its removal.
enum class SlotsLeft {
    none,    // nothing of it: removed, or never there
    another, // they hold another session's secrets (another copy's, or a later sign-in's): kept
    unknown, // the storage did not answer, a removal failed, or the device began anything since
};

// Removes the group's slots only where they hold the ended session, known by its marks (the
// anchor's) or by what it held: a copy of the program sharing the storage keeps what it stored.
// The anchor goes last, so an end cut short leaves what a later start needs to find the rest.
// `work` is taken after the end: once the device signs in again, nothing more is touched; once
// the storage's owner ends, nothing more is asked of it.
QCoro::Task<SlotsLeft> removeEndedSlots(OwnedStorage storage, SlotGroup group, QStringList endedMarks,
                                        SessionWork work);

} // namespace quorvel
