/*
 * Runs the simulation as a loopback server with options suited to tests, and offers a peer that
 * takes connections without replying.
 */
#include "stand_in_backend.h"

#include <QTcpSocket>

namespace quorvel::test {

sim::Options StandInBackend::testOptions()
{
    sim::Options options;
    options.passwordIterations = 1;
    options.accessLifetime = 3600;
    options.sequentialIds = true;
    return options;
}

StandInBackend::StandInBackend(QObject *parent)
    : StandInBackend(testOptions(), parent)
{}

StandInBackend::StandInBackend(const sim::Options &options, QObject *parent)
    : sim::Server(std::make_unique<sim::Simulation>(options), parent)
{
    setRecording(true);
}

// Port 0 lets the system pick a free port; a result of 0 means that listening failed.
bool StandInBackend::start() { return listenOnLoopback(0) != 0; }

SilentPeer::SilentPeer(QObject *parent)
    : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *s = server_.nextPendingConnection()) {
            ++connections_;
            s->setParent(this); // held open, never answered
        }
    });
}

bool SilentPeer::start() { return server_.listen(QHostAddress::LocalHost, 0); }

// Meaningful after start() has succeeded, as the port is 0 until then.
QUrl SilentPeer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

} // namespace quorvel::test
