#include "upgrade_gate.h"

#include "chat_socket.h"

#include <QTcpSocket>

namespace quorvel::sim {

namespace {

// A head this long without its end is not ours to judge; the HTTP server deals with it.
constexpr qint64 kMaxHead = 64 * 1024;

QByteArray reasonOf(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Whatever else comes on a connection that is held is read and dropped.
void hold(QTcpSocket *socket)
{
    socket->readAll();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace

UpgradeGate::UpgradeGate(const ChatSocketScript &script, QObject *parent)
    : QTcpServer(parent)
    , script_(script)
{}

bool UpgradeGate::gating() const { return script_.refuseUpgradeStatus > 0 || script_.stallUpgrade; }

void UpgradeGate::incomingConnection(qintptr handle)
{
    if (!gating()) {
        QTcpServer::incomingConnection(handle);
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
}

void UpgradeGate::inspect(QTcpSocket *socket)
{
    // Only peeked: a request handed on is read again by the HTTP server.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 && head.size() < kMaxHead)
        return;
    const bool upgrade = end >= 0 && head.left(end).toLower().contains("\r\nupgrade: websocket");
    if (!upgrade || !gating()) {
        handOver(socket);
        return;
    }
    socket->disconnect(this);
    if (script_.stallUpgrade) {
        hold(socket);
        return;
    }
    const QByteArray body = R"({"detail":"Chat is not available right now"})";
    socket->write("HTTP/1.1 " + QByteArray::number(script_.refuseUpgradeStatus) + ' '
                  + reasonOf(script_.refuseUpgradeStatus)
                  + "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    hold(socket);
}

void UpgradeGate::handOver(QTcpSocket *socket)
{
    socket->disconnect(this);
    addPendingConnection(socket);
    Q_EMIT newConnection();
    // The server took the connection and now listens to it; what came already is waiting.
    if (socket->bytesAvailable() > 0)
        Q_EMIT socket->readyRead();
}

} // namespace quorvel::sim
