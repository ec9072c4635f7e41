/*
 * Runs one WebSocket at a time through opening, greeting, identifying and a heartbeat-guarded
 * ready state. open() checks for a token and starts the socket; onText() then leads from HELLO
 * through identify() to onReady(), which starts the heartbeat. Failures before the upgrade end in
 * failOpening() and later ones in handleLost(); both drop the socket and ask scheduleReconnect()
 * for a delayed open() under the same session. Coroutines compare their attempt number with
 * attempt_ after waiting, since close() may have run meanwhile. Flags are cleared before signals
 * go out, so that slots see the new state.
 */
#include "services/chat_connection.h"

#include "base/api_config.h"
#include "base/log.h"
#include "base/until_signal.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/auth_service.h"

#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr int kDefaultHeartbeatSeconds = 30;
constexpr int kMaxHeartbeatSeconds = 3600;
constexpr int kTokenExpired = 4005;

void log(const QString &line) { qCWarning(lcChat).noquote() << QStringLiteral("[ChatService] ") + line; }

// Scales by the second of the timings, so heartbeat and watchdog follow when that unit is changed.
std::chrono::milliseconds seconds(int n) { return Timings::current().chatSecond * n; }

} // namespace

QByteArray encodeChatFrame(const QString &op, const QJsonObject &d)
{
    // Written by hand so the keys keep the order "op", "d", "ts".
    const QByteArray opJson = QJsonDocument(QJsonObject{{"v", op}}).toJson(QJsonDocument::Compact);
    const QByteArray tsJson = QJsonDocument(QJsonObject{{"v", Clock::instance().nowUtc().toQDateTime().toString(
                                                                  Qt::ISODateWithMs)}})
                                  .toJson(QJsonDocument::Compact);
    // {"v":X} -> X
    const auto inner = [](const QByteArray &wrapped) { return wrapped.mid(5, wrapped.size() - 6); };
    return "{\"op\":" + inner(opJson) + ",\"d\":" + QJsonDocument(d).toJson(QJsonDocument::Compact)
        + ",\"ts\":" + inner(tsJson) + '}';
}

std::optional<ChatFrame> decodeChatFrame(const QString &text, QString *error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (parse.error != QJsonParseError::NoError)
        return fail(parse.errorString());
    if (!doc.isObject())
        return fail(QStringLiteral("the frame is not a JSON object"));
    const QJsonObject object = doc.object();
    const QJsonValue d = object.value(QLatin1String("d"));
    if (!d.isUndefined() && !d.isNull() && !d.isObject())
        return fail(QStringLiteral("\"d\" is not a JSON object"));
    const QJsonValue op = object.value(QLatin1String("op"));
    ChatFrame frame;
    // An "op" that is a number is turned into text, so 7 becomes "7"; it does not make the frame
    // unreadable.
    frame.op = op.isString() ? op.toString() : (op.isUndefined() || op.isNull() ? QString() : op.toVariant().toString());
    frame.d = d.toObject();
    return frame;
}

int heartbeatSecondsFrom(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 1)
        return kDefaultHeartbeatSeconds;
    // The cap is applied while the value is still a double, so a huge number cannot overflow the
    // int. 41.9 gives 41, 9000 gives 3600.
    return int(std::min<double>(std::trunc(value.toDouble()), kMaxHeartbeatSeconds));
}

QUrl chatSocketUrl()
{
    QUrl url = ApiConfig::rootUri();
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setQuery(QString());
    return url;
}

ChatConnection::ChatConnection(AuthService &auth, QObject *parent)
    : QObject(parent)
    , auth_(&auth)
    , heartbeat_(new QTimer(this))
    , watchdog_(new QTimer(this))
    , reconnect_(new QTimer(this))
    , handshake_(new QTimer(this))
    , openDeadline_(new QTimer(this))
{
    // The heartbeat alone keeps repeating; the other four fire once and must be started again for
    // each use.
    watchdog_->setSingleShot(true);
    reconnect_->setSingleShot(true);
    handshake_->setSingleShot(true);
    openDeadline_->setSingleShot(true);
    connect(heartbeat_, &QTimer::timeout, this, [this] { send(QStringLiteral("HEARTBEAT")); });
    connect(watchdog_, &QTimer::timeout, this,
            [this] { handleLost(QStringLiteral("Heartbeat timeout \u2014 reconnecting")); });
    connect(openDeadline_, &QTimer::timeout, this,
            [this] { handleLost(QStringLiteral("No HELLO or READY in time \u2014 reconnecting")); });
    connect(handshake_, &QTimer::timeout, this, [this] {
        const qint64 ms = Timings::current().chatHandshake.count();
        failOpening(ms % 1000 == 0 ? QStringLiteral("no answer to the opening request within %1 s").arg(ms / 1000)
                                   : QStringLiteral("no answer to the opening request within %1 ms").arg(ms));
    });
    connect(reconnect_, &QTimer::timeout, this, [this] {
        // Cleared first, because scheduleReconnect() does nothing while the flag is set: a failure
        // of this attempt could not schedule the next one.
        reconnectScheduled_ = false;
        open(session_);
    });
}

ChatConnection::~ChatConnection() { dropSocket(); }

QCoro::Task<void> ChatConnection::open(SessionWork session)
{
    // opening_ covers the time from here to the upgrade, including the wait for the token when
    // there is no socket yet; after the upgrade socket_ keeps a second open() out.
    if (!online_ || ready_ || socket_ || opening_)
        co_return;
    if (!auth_ || !session.live())
        co_return;
    opening_ = true;
    const quint64 attempt = ++attempt_;
    // The connection is its session's: it identifies with that session's token only.
    session_ = session;
    QPointer<ChatConnection> self(this);
    QPointer<AuthService> auth = auth_;
    // The token is only tested for here and is not part of the opening request. identify() asks
    // for it again, as it may have changed by the time HELLO arrives.
    const std::optional<QString> token = co_await auth->accessTokenFor(session_);
    if (!self || attempt != attempt_)
        co_return; // close() ran meanwhile
    if (!token) {
        // Must be cleared before the retry, or the open() started by the reconnect timer would
        // return at its first check.
        opening_ = false;
        log(QStringLiteral("No valid token for WS connect"));
        scheduleReconnect();
        co_return;
    }

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Qt holds a frame or a fragmented message whole until it ends: a peer must not make it
    // hold more than the cap.
    const auto cap = quint64(std::max<long long>(1, Timings::current().chatMessageCapBytes));
    socket->setMaxAllowedIncomingFrameSize(cap);
    socket->setMaxAllowedIncomingMessageSize(cap);
    socket_ = socket;
    socketOpen_ = false;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        // Signals of a socket that has been replaced or given up must not change the state of the
        // current one.
        if (socket != socket_)
            return;
        handshake_->stop();
        socketOpen_ = true;
        opening_ = false;
        // A server that accepts and never greets is left after the default heartbeat and the grace.
        openDeadline_->start(Timings::current().chatHeartbeat + Timings::current().chatOpenGrace);
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { onText(socket, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket != socket_)
            return;
        if (!socketOpen_) {
            const QString why = socket->errorString();
            failOpening(why.isEmpty() ? QStringLiteral("the connection closed before the upgrade") : why);
        } else if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
            handleLost(QStringLiteral("WebSocket error: message too large (") + socket->closeReason() + ')');
        } else {
            handleLost(QStringLiteral("WebSocket closed"));
        }
    });
    // Before the upgrade this is the only sign of a refused or failed opening: an answer other
    // than 101 leaves the connection open (kept alive) without disconnected().
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                if (socket != socket_)
                    return;
                if (!socketOpen_)
                    failOpening(socket->errorString());
                else
                    handleLost(QStringLiteral("WebSocket error: ") + socket->errorString());
            });
    // Certificate problems are never waved through: the socket fails and the back-off applies.
    connect(socket, &QWebSocket::sslErrors, this, [](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            log(QStringLiteral("WebSocket TLS error: ") + e.errorString());
    });
    handshake_->start(Timings::current().chatHandshake);
    socket->open(chatSocketUrl());
}

// Routes one frame. An unreadable one is logged and skipped, and the connection stays up. HELLO,
// READY and HEARTBEAT_ACK are handled here; everything else is passed on by signal, an ERROR too,
// before any renewal it causes.
void ChatConnection::onText(QWebSocket *socket, const QString &text)
{
    if (socket != socket_)
        return;
    QString error;
    const std::optional<ChatFrame> frame = decodeChatFrame(text, &error);
    if (!frame) {
        log(QStringLiteral("Error processing WS message: ") + error);
        return;
    }
    const QString &op = frame->op;
    if (op == QLatin1String("HELLO")) {
        onHello(frame->d);
    } else if (op == QLatin1String("READY")) {
        onReady(frame->d);
    } else if (op == QLatin1String("HEARTBEAT_ACK")) {
        // The watchdog belongs to the ready state; an early acknowledgement must not start it
        // while the open deadline is still running.
        if (ready_)
            armWatchdog();
    } else {
        Q_EMIT frameReceived(op, frame->d);
        if (op == QLatin1String("ERROR") && frame->d.value(QLatin1String("code")).toInteger() == kTokenExpired)
            renewAndReopen();
    }
}

// The interval is only stored here; the heartbeat itself starts at READY.
void ChatConnection::onHello(const QJsonObject &d)
{
    heartbeatSeconds_ = heartbeatSecondsFrom(d.value(QLatin1String("heartbeat_interval")));
    identify(attempt_);
}

// Sends IDENTIFY with the session's token, trying one renewal when there is none at hand. If that
// brings no token either, the connection is given up and retried with the back-off.
QCoro::Task<void> ChatConnection::identify(quint64 attempt)
{
    QPointer<ChatConnection> self(this);
    QPointer<AuthService> auth = auth_;
    if (!auth)
        co_return;
    const SessionWork session = session_;
    std::optional<QString> token = co_await auth->accessTokenFor(session);
    // The attempt number alone is not enough: handleLost() drops the socket without moving it on.
    if (!self || attempt != attempt_ || !socket_)
        co_return;
    if (!token && auth && session.live()) {
        const bool renewed = co_await auth->renewFor(session);
        if (!self || attempt != attempt_ || !socket_)
            co_return;
        if (renewed && auth)
            token = co_await auth->accessTokenFor(session);
        if (!self || attempt != attempt_ || !socket_)
            co_return;
    }
    if (!token) {
        handleLost(QStringLiteral("No valid token for IDENTIFY"));
        co_return;
    }
    // The token goes out in the frame only; it is never written to the log.
    send(QStringLiteral("IDENTIFY"), QJsonObject{{"token", *token}, {"compress", false}});
}

void ChatConnection::onReady(const QJsonObject &d)
{
    const QJsonValue user = d.value(QLatin1String("user_id"));
    // A numeric id is kept as text, so 42 becomes "42".
    userId_ = user.isUndefined() || user.isNull() ? std::nullopt : std::optional<QString>(user.toVariant().toString());
    // What was missed is resumed only for the member it was missed by.
    if (resumePending_ && resumeFor_ != userId_)
        resumePending_ = false;
    ready_ = true;
    reconnectScheduled_ = false;
    // Reset at READY and not at the upgrade, so a server that accepts connections but never gets
    // this far still meets growing delays.
    reconnectAttempts_ = 0;
    openDeadline_->stop();
    heartbeat_->start(seconds(heartbeatSeconds_));
    armWatchdog();
    Q_EMIT ready();
}

// Each acknowledgement restarts the full span of one interval plus the grace. With a 30 s
// heartbeat, the beat sent at 30 s must be acknowledged before the grace runs out, or the
// connection counts as lost.
void ChatConnection::armWatchdog() { watchdog_->start(seconds(heartbeatSeconds_) + Timings::current().chatWatchdogGrace); }

// Gets a new token and replaces the connection, since a token is sent only in answer to HELLO.
// When the renewal fails, the current connection is left as it is.
QCoro::Task<void> ChatConnection::renewAndReopen()
{
    QPointer<ChatConnection> self(this);
    QPointer<AuthService> auth = auth_;
    if (!auth)
        co_return;
    const bool renewed = co_await auth->renewFor(session_);
    if (!self || !renewed)
        co_return;
    co_await close();
    if (!self)
        co_return;
    Q_EMIT lost(); // the service forgets its subscriptions as for any ended connection
    co_await open(session_);
}

// Leaves out the reconnect timer, which must outlive a lost connection; close() stops that one
// itself.
void ChatConnection::stopTimers()
{
    handshake_->stop();
    heartbeat_->stop();
    watchdog_->stop();
    openDeadline_->stop();
}

void ChatConnection::dropSocket()
{
    if (!socket_)
        return;
    QWebSocket *socket = socket_;
    // Cleared and disconnected before abort(), whose disconnected() signal would otherwise be
    // taken for another loss. Deletion is deferred because this may run inside one of the socket's
    // own signals.
    socket_ = nullptr;
    socketOpen_ = false;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Needs ready_ and userId_ as they were, so callers run it before clearing them. When the
// connection was not ready, an earlier mark stays, and a row of failed attempts does not lose it.
void ChatConnection::noteResume()
{
    if (!ready_)
        return;
    resumePending_ = true;
    resumeFor_ = userId_;
}

void ChatConnection::handleLost(const QString &logLine)
{
    log(logLine);
    noteResume();
    ready_ = false;
    opening_ = false;
    stopTimers();
    dropSocket();
    Q_EMIT lost();
    scheduleReconnect();
}

// Ends an attempt that never reached the upgrade. No lost() is emitted, as there was no open
// connection to lose.
void ChatConnection::failOpening(const QString &reason)
{
    log(QStringLiteral("WebSocket connect failed: ") + reason);
    opening_ = false;
    stopTimers();
    dropSocket();
    scheduleReconnect();
    if (!reconnectScheduled_)
        Q_EMIT stateChanged(); // offline: back to idle
}

void ChatConnection::scheduleReconnect()
{
    if (!online_ || reconnectScheduled_)
        return;
    reconnectScheduled_ = true;
    Q_EMIT stateChanged();
    const Timings &t = Timings::current();
    // The delay doubles with each attempt up to the maximum: a first delay of 1 s gives 1, 2, 4
    // and 8 s for counts 0 to 3. Limiting the shift to 20 keeps the factor at 1048576 or less,
    // however long the retries go on.
    const std::chrono::milliseconds delay =
        std::min<std::chrono::milliseconds>(t.chatReconnectFirst * (qint64(1) << std::min(reconnectAttempts_, 20)),
                                            t.chatReconnectMax);
    ++reconnectAttempts_;
    // At least 1, so the division in the log line cannot be by zero.
    const qint64 unit = std::max<qint64>(1, t.chatSecond.count());
    log(QStringLiteral("Reconnecting in %1s (attempt %2)").arg(delay.count() / unit).arg(reconnectAttempts_));
    reconnect_->start(delay);
}

QCoro::Task<void> ChatConnection::close()
{
    // Makes every open() and identify() still waiting for a token stop at its next check.
    ++attempt_;
    stopTimers();
    reconnect_->stop();
    // Closed while ready (going offline, a renewal), the connection misses what comes meanwhile
    // as a lost one does, the server's copies of messages sent just before among it.
    noteResume();
    ready_ = false;
    reconnectScheduled_ = false;
    opening_ = false;
    reconnectAttempts_ = 0;
    userId_.reset();
    if (!socket_)
        co_return;
    QPointer<QWebSocket> socket = socket_;
    const bool wasOpen = socketOpen_;
    // Detached before the wait, so an open() called meanwhile can set its own socket without this
    // close touching it, and the expected disconnected() does not count as a loss.
    socket_ = nullptr;
    socketOpen_ = false;
    socket->disconnect(this);
    if (wasOpen) {
        QPointer<ChatConnection> self(this);
        socket->close();
        // The close handshake gets a bounded time, and only if the socket has not ended already;
        // abort() below finishes whatever is left.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            co_await untilSignal(socket.data(), &QWebSocket::disconnected, Timings::current().chatDisconnectWait);
        if (!self)
            co_return;
    }
    if (socket) {
        socket->abort();
        socket->deleteLater();
    }
}

// Going online opens nothing by itself, and going offline leaves an existing socket alone. While
// offline, open() and scheduleReconnect() return without effect.
void ChatConnection::setOnline(bool online)
{
    online_ = online;
    if (!online) {
        reconnect_->stop();
        reconnectScheduled_ = false;
    }
}

// A frame is dropped silently while no socket is open; nothing is queued for later. A failed write
// logs the op but not the content, which for IDENTIFY holds the token.
void ChatConnection::send(const QString &op, const QJsonObject &d)
{
    if (!socket_ || !socketOpen_)
        return;
    const qint64 written = socket_->sendTextMessage(QString::fromUtf8(encodeChatFrame(op, d)));
    if (written <= 0)
        log(QStringLiteral("Failed to send WS frame: ") + op + QStringLiteral(" (") + socket_->errorString() + ')');
}

} // namespace quorvel
