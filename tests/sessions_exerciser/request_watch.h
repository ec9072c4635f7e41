#pragma once

// Watches every request of the copy of the program where it leaves (handed to Qt's network
// access), with what the device held at that moment, and again where it arrives at the stand-in.
//
// Where it leaves: a request to a member's route carries the token of the session the device
// holds, live; a logout never names the session in use; what the member asked for goes only as
// the account that asked, and nothing asked before an erasing end leaves after it.
// Where it arrives: the network stand-in loses a request its sender called off on the way (as a
// closed connection would); one that still arrives names a session the device holds, live.
//
// The session a request was asked under is known from outside only for what the walk asks
// (reports, deletions, joins, messages, uploads, account deletions, generated reports): those are
// checked against it. Any other request is held
// to the strongest exact check there is: it leaves under the live session's own token.

#include "backend_sim/http.h"
#include "world.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace quorvel::test {

class RequestWatch : public QObject {
    Q_OBJECT
public:
    explicit RequestWatch(World &world);
    ~RequestWatch() override;

    // A session of the device ended: its requests are being called off (from the event loop).
    void noteSessionEnd();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Handed;
    void readHanded();
    bool read(Handed &handed);
    void checkLeaving(const Handed &handed);
    void checkAsked(const Handed &handed, const QString &sub, const QString &sid);
    bool admit(const sim::Request &request);
    // The walk's name of the upload a confirmation is for ("" when the stand-in holds no such ticket).
    QString uploadMarker(const QString &path, const QString &uploadId);
    void prune();

    World &world_;
    std::vector<std::shared_ptr<Handed>> handed_;
    int endsUnderWay_ = 0;
};

} // namespace quorvel::test
