#pragma once

// What must hold of the copy of the program whatever the steps did (besides what the request
// watch checks as requests leave and arrive):
//  - nothing of one account (team, role, roster, reports, changes waiting to be sent, chat, the
//    stored team and account, the offline credential) is held while the device holds another,
//    or none;
//  - no item of the live session (its tokens, its offline credential) is taken out of the
//    keyring, none of them or of its identity is written over with what is not that session's,
//    and once the keyring has settled the live session's tokens and identity are in their slots;
//  - every report saved is on the server once, waits to be sent as its account's, or was refused
//    there, unless a delete-all deleted it or an erasing end erased it unsent;
//  - every message sent is the author's who asked for it;
//  - what the sheets (Sheets) and the ends told to the server (TellWatch) promise.

#include "world.h"

#include <QHash>
#include <optional>

namespace quorvel::test {

class Invariants {
public:
    explicit Invariants(World &world)
        : world_(world)
    {}

    void checkBelongs(const QString &where);
    void checkKeyring();
    // As the keyring takes an item out: it is no slot of the live session.
    void checkRemoval(const QString &key, const QString &value);
    // As the keyring writes over an item: what it held of the live session stays that session's.
    void checkOverwrite(const QString &key, const QString &held, const QString &value);
    void checkReports();
    void checkMessages();
    void checkAll(const QString &where);

private:
    // The first thing the device holds that is not the account's ("" for none), if any. An
    // account signing in takes the guest's reports of this stretch as its own.
    std::optional<QString> foreignTo(Device &device, const QString &account, bool takesGuestReports);
    // What of the live session the value in the slot is ("a token", "the account id" ...), if any.
    // An identity is the same for every session of an account: it counts only where asked.
    std::optional<QString> ofLiveSession(const QString &key, const QString &value, bool identityToo);
    // The live session, for a message: its server session and account.
    QString liveSessionName();
    // The keyring is quiet: nothing held, retried, paced or kept in memory for later.
    bool keyringSettled();

    World &world_;
    // The slots the live session wrote in this copy, and under which session number.
    QHash<QString, quint64> ownWrites_;
    const Device *ownWritesOf_ = nullptr;
};

} // namespace quorvel::test
