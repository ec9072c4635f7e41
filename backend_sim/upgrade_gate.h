#pragma once

#include <QTcpServer>

class QTcpSocket;

namespace quorvel::sim {

struct ChatSocketScript;

// The server's listening socket. While the chat script refuses or stalls WebSocket upgrades, it
// reads each new connection's request head first: an upgrade is answered here (an error status
// on a connection kept alive, or nothing at all) and never reaches the WebSocket handshake;
// every other request goes on to the HTTP server untouched. With both knobs off it only accepts.
class UpgradeGate : public QTcpServer {
    Q_OBJECT
public:
    UpgradeGate(const ChatSocketScript &script, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    bool gating() const;
    void inspect(QTcpSocket *socket);
    void handOver(QTcpSocket *socket);

    const ChatSocketScript &script_;
};

} // namespace quorvel::sim
