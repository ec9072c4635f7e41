#pragma once

// What must hold of the ends the server is told of:
//  - every session the device ends here (a sign-out, the guest choice, a switch, a reset, a
//    quit that cannot keep it) is ended on the server once the copy owes it nothing more, and at
//    the end of the run, unless the copy was killed before the keyring kept anything to tell it
//    with;
//  - a copy never tells the server again of an end whose logout the server has answered it;
//  - once the keyring has settled, every slot an untold end's token waits in is one the record
//    still names (a start reads only those): a slot the record forgot stays in the keyring for
//    good. A slot whose removal a locked keyring answered as done and kept is excused.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace quorvel::test {

class World;

class TellWatch {
public:
    explicit TellWatch(World &world)
        : world_(world)
    {}

    // The copy running now ends the session it holds here (its server session, known before the end).
    void noteEnd(const QString &sid, const QString &why);
    // A logout leaves a copy, naming a server session; later, that copy hears its answer.
    void noteLogoutLeaving(int copy, const QString &sid);
    void noteLogoutAnswered(int copy, const QString &sid, int status);
    // The copy running now is killed: an end it had not told, with no token of it in the keyring
    // for a later start, is lost with it (nothing could tell it any more).
    void noteKill();
    // The keyring answered a removal of the slot as done and kept the item (a locked one does),
    // or wrote the slot again.
    void noteRemovalKept(const QString &key) { keptByTheKeyring_.insert(key); }
    void noteWritten(const QString &key) { keptByTheKeyring_.remove(key); }

    // The ends of the copy running now, once it owes the server nothing more.
    void checkTold(const QString &where);
    // Every untold slot in the keyring is one the record names (call once the keyring settled).
    void checkUntoldSlots(const QString &where);
    // At the end of the run: every end not lost with a kill is over on the server.
    void checkAllTold();

private:
    struct Ended {
        QString sid;
        QString why;
        int copy = 0;
        bool lost = false; // killed before anything could tell it
    };
    bool liveOnServer(const QString &sid) const;

    World &world_;
    QList<Ended> ended_;
    QSet<QPair<int, QString>> answered_; // (copy, server session) whose logout the server answered
    QSet<QString> keptByTheKeyring_;
};

} // namespace quorvel::test
