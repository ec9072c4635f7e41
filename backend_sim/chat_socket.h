#pragma once

#include "http.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QWebSocket;

namespace quorvel::sim {

class Server;

// What a test puts in front of the socket protocol.
struct ChatSocketScript {
    bool sendHello = true;
    QJsonValue helloInterval = 30;         // undefined leaves "heartbeat_interval" out
    bool refuse = false;                   // new connections are closed at once
    int refuseUpgradeStatus = 0;           // > 0: upgrades are answered with it, the connection kept open
    bool stallUpgrade = false;             // upgrades are never answered
    QSet<QString> withheld;                // these ops are never sent ("SUBSCRIBED", "MESSAGE_ACK", ...)
    QHash<QString, std::chrono::milliseconds> delayed; // these ops are sent after a delay
    QHash<QString, QPair<int, QString>> errorForKey;   // MESSAGE_CREATE with this key: ERROR code, message
};

// One frame as it went over a connection.
struct ChatSocketFrame {
    bool fromClient = true;
    QString op;
    QJsonObject d;
    QString raw;
};

// The chat's WebSocket at "/ws" of the server's port. Each operation runs the same checks as
// its REST route (it is answered by that route, with the identified member's token): IDENTIFY
// checks the token like a bearer token, every later operation the membership and role, and the
// author of a message is always the identified account. Messages written over REST are
// broadcast too. Every frame is recorded for the tests.
class ChatSocket : public QObject {
    Q_OBJECT
public:
    explicit ChatSocket(Server &server);
    ~ChatSocket() override;

    ChatSocketScript &script() { return script_; }
    QList<ChatSocketFrame> frames() const { return frames_; }
    // The frames of one op, from the clients (or to them).
    QList<QJsonObject> framesOf(const QString &op, bool fromClient = true) const;
    void clearFrames() { frames_.clear(); }
    int connectionCount() const { return int(sessions_.size()); }

    // Ends every connection at once, without a closing handshake.
    void dropAll();
    // Sends text as it stands, or a frame, to every connection.
    void sendRawToAll(const QString &text);
    void sendToAll(const QString &op, const QJsonObject &d);

    // Called by the server after a REST request the simulation answered.
    void afterRest(const Request &request, const Reply &reply);

private:
    struct Session {
        std::unique_ptr<QWebSocket> socket;
        QString accountId;
        QString token;
        QSet<QString> subscribed;
    };

    void accept();
    void onText(Session *session, const QString &text);
    void handle(Session *session, const QString &op, const QJsonObject &d);
    Reply call(const Session *session, const QByteArray &method, const QString &path, const QJsonObject &body = {},
               const QString &query = QString());
    void send(Session *session, const QString &op, const QJsonObject &d);
    void sendError(Session *session, int status, const Reply &reply, const QJsonObject &extra = {});
    void broadcast(const QString &conversationId, const QString &op, const QJsonObject &d,
                   const Session *except = nullptr);
    void remove(QWebSocket *socket);

    Server &server_;
    ChatSocketScript script_;
    QList<ChatSocketFrame> frames_;
    QList<Session *> sessions_;
};

} // namespace quorvel::sim
