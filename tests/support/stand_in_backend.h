#pragma once

#include "backend_sim/server.h"
#include "backend_sim/simulation.h"

#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace quorvel::test {

using RecordedRequest = sim::Request;
using ScriptedReply = sim::Reply;

// The backend simulation on 127.0.0.1 (random port), in memory, recording every request. Its
// routes answer from its state by default; a test scripts answers per method and path in front
// of them (setReply, queueReply, setHandler; see sim::Script), with delays and replies that
// never come. The state is seeded through sim() or the helpers in stand_in_*.h.
class StandInBackend : public sim::Server {
    Q_OBJECT
public:
    explicit StandInBackend(QObject *parent = nullptr);
    // Over a simulation of these options (for one over a given database file).
    explicit StandInBackend(const sim::Options &options, QObject *parent = nullptr);

    // What the tests run with: cheap password digests, readable ids ("user-1", "m-1" ...), and
    // access tokens that live an hour.
    static sim::Options testOptions();

    bool start(); // listens on 127.0.0.1, random port
    sim::Simulation &sim() { return simulation(); }
};

// A peer that accepts connections and never answers: for time-out tests.
class SilentPeer : public QObject {
    Q_OBJECT
public:
    explicit SilentPeer(QObject *parent = nullptr);
    bool start();
    quint16 port() const { return server_.serverPort(); }
    QUrl baseUrl() const;
    int connectionCount() const { return connections_; }

private:
    QTcpServer server_;
    int connections_ = 0;
};

} // namespace quorvel::test
