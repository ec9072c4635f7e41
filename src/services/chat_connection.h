#pragma once

#include "services/session_work.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class QTimer;
class QWebSocket;

namespace quorvel {

class AuthService;

// One frame of the chat socket: {"op": ..., "d": {...}, "ts": ...}.
struct ChatFrame {
    QString op;
    QJsonObject d;
};

// The frame as sent: "op", "d" and "ts" (UTC, fractional seconds, "Z").
QByteArray encodeChatFrame(const QString &op, const QJsonObject &d);
// A text frame read: a missing "op" is empty, a missing or null "d" empty. nullopt (with the
// reason in `error`) when the text is not a JSON object or "d" is not one.
std::optional<ChatFrame> decodeChatFrame(const QString &text, QString *error = nullptr);
// The heartbeat HELLO names: whole seconds from 1 to 3600; anything else (missing, not a
// number, below 1) is 30.
int heartbeatSecondsFrom(const QJsonValue &value);
// The socket address: the base address with "/ws", "wss" for an https base, else "ws".
QUrl chatSocketUrl();

// The chat's live connection: opening, HELLO/IDENTIFY/READY, heartbeat and watchdog, the open
// deadlines, back-off between attempts and renewal on ERROR 4005. It knows nothing of
// conversations: READY, a lost connection and every other frame go to the chat service by signal.
//
// States: idle, opening (the opening request answered within the handshake time-out, then HELLO
// and READY within the open deadline), ready, waiting (a reconnect is scheduled). Every failed
// opening (refused or unanswered upgrade, connection error) is retried with the back-off. A
// close() during opening wins: every step after a wait checks that its attempt is still the
// current one. No incoming frame or message may pass the cap of the timings: a larger one drops
// the connection like any other error.
class ChatConnection : public QObject {
    Q_OBJECT
public:
    explicit ChatConnection(AuthService &auth, QObject *parent = nullptr);
    ~ChatConnection() override;

    bool isReady() const { return ready_; }
    // A reconnect is scheduled, or the attempt after a failure is under way.
    bool isReconnecting() const
    {
        return reconnectScheduled_ || (!ready_ && reconnectAttempts_ > 0 && (opening_ || socket_));
    }
    bool hasSocket() const { return socket_ != nullptr; }
    // A connection that had reached READY was lost or closed (never cleared until reset()).
    bool resumePending() const { return resumePending_; }
    std::optional<QString> userId() const { return userId_; }
    int heartbeatSeconds() const { return heartbeatSeconds_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    bool isOnline() const { return online_; }

    // Opens under the given session when online, that session is live, and the connection is not
    // ready, open or opening already. Its reconnects and renewals stay within that session.
    QCoro::Task<void> open(SessionWork session);
    // The session the current attempt was opened under.
    const SessionWork &session() const { return session_; }
    // Ends the connection, cancels every timer and retry; waits a bounded time for the close.
    QCoro::Task<void> close();
    // Offline cancels a pending reconnect; the service decides about open / close.
    void setOnline(bool online);
    // Forgets the RESUME flag (a new account or team has no positions to resume).
    void reset()
    {
        resumePending_ = false;
        resumeFor_.reset();
    }

    // Writes one frame; nothing without a socket.
    void send(const QString &op, const QJsonObject &d = {});

Q_SIGNALS:
    void ready();
    void lost();
    void frameReceived(const QString &op, const QJsonObject &d);
    void stateChanged();

private:
    void onText(QWebSocket *socket, const QString &text);
    void onHello(const QJsonObject &d);
    void onReady(const QJsonObject &d);
    QCoro::Task<void> identify(quint64 attempt);
    QCoro::Task<void> renewAndReopen();
    // A ready connection that ends misses what comes meanwhile: the next READY of its member resumes.
    void noteResume();
    void handleLost(const QString &logLine);
    void failOpening(const QString &reason);
    void scheduleReconnect();
    void armWatchdog();
    void stopTimers();
    void dropSocket();

    QPointer<AuthService> auth_;
    QWebSocket *socket_ = nullptr;
    bool socketOpen_ = false;
    bool opening_ = false;
    quint64 attempt_ = 0; // the current attempt; close() and every new open move it on
    SessionWork session_; // the session the current attempt was opened under
    bool ready_ = false;
    bool reconnectScheduled_ = false;
    bool resumePending_ = false;
    std::optional<QString> resumeFor_; // the member whose connection it was
    bool online_ = true;
    int reconnectAttempts_ = 0;
    int heartbeatSeconds_ = 30;
    std::optional<QString> userId_;
    QTimer *heartbeat_;
    QTimer *watchdog_;
    QTimer *reconnect_;
    QTimer *handshake_;
    QTimer *openDeadline_;
};

} // namespace quorvel
