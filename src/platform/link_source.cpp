/*
 * Passes the link of a later program start to the running instance of the same user over a local
 * socket. A start picks its link out of the command line and connects to the name; if an instance
 * of the same user accepts, it sends one line, the encoded link or an empty one. Otherwise
 * listen() can claim the name, and incoming connections go through acceptPending, readFrom and
 * takeMessage, which turns the line into a signal. Both ends share the time limit, the size limit
 * and the check of the peer's user. The hand-over blocks its thread; receiving runs from the event
 * loop.
 */
#include "platform/link_source.h"

#include "base/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

// A one-letter scheme is a Windows drive ("C:\..."), not an address.
bool isAbsoluteLink(const QUrl &url) { return url.isValid() && url.scheme().size() >= 2; }

// The socket lives where only this user may create it, but a start may still meet a name that
// someone else holds (a shared temporary folder): both ends check who is on the other side.
bool peerIsSameUser(const QLocalSocket &socket)
{
#if defined(Q_OS_UNIX)
    // The descriptor is -1 unless the socket is connected, so this has to run before any abort();
    // a peer that cannot be identified counts as another user.
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(fd), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#endif
#else
    // The pipe's access list (UserAccessOption) admits only this user.
    Q_UNUSED(socket);
    return true;
#endif
}

// Qt's wait functions take -1 as "no time limit", so a negative duration becomes 0 here rather
// than an endless wait.
int msec(std::chrono::milliseconds value) { return int(std::max<qint64>(0, value.count())); }

} // namespace

SingleInstanceLinkSource::SingleInstanceLinkSource(const QStringList &arguments, QString serverName, QObject *parent)
    : LinkSource(parent)
    , initial_(linkFromArguments(arguments))
    , serverName_(std::move(serverName))
{}

SingleInstanceLinkSource::~SingleInstanceLinkSource() = default;

std::optional<QUrl> SingleInstanceLinkSource::linkFromArguments(const QStringList &arguments)
{
    // Starts at 1 because the first argument is the program's own name. An option such as
    // "--quiet" has no scheme and "C:\notes" has the one-letter scheme "c", so both are passed
    // over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::TolerantMode);
        if (isAbsoluteLink(url))
            return url;
    }
    return std::nullopt;
}

QString SingleInstanceLinkSource::defaultServerName()
{
#if defined(Q_OS_UNIX)
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/quorvel-links");
    // A name without a path is placed by Qt in the temporary folder, which users may share; the
    // user id keeps their names apart.
    return QStringLiteral("quorvel-links-%1").arg(::geteuid());
#else
    const QString user = qEnvironmentVariable("USERDOMAIN") + QLatin1Char('\\') + qEnvironmentVariable("USERNAME");
    const QByteArray digest = QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The hex digest keeps the backslash and other special characters of the account out of the
    // pipe name; 16 of its 64 digits are used.
    return QStringLiteral("quorvel-links-") + QString::fromLatin1(digest.left(16));
#endif
}

bool SingleInstanceLinkSource::isListening() const { return server_ && server_->isListening(); }

SingleInstanceLinkSource::Probe SingleInstanceLinkSource::probeRunningInstance() const
{
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (!probe.waitForConnected(msec(timeout_))) {
        const auto error = probe.error();
        // Only these two errors show that nobody listens: no such name, or a socket file whose
        // process has ended. listen() removes the name on this answer, so a time-out must not
        // count as one.
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            return Probe::none;
        // Someone holds the name but does not answer, or may not be asked: leave it alone.
        return Probe::unusable;
    }
    const bool sameUser = peerIsSameUser(probe);
    probe.abort();
    return sameUser ? Probe::sameUser : Probe::unusable;
}

bool SingleInstanceLinkSource::handOverToRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(msec(timeout_)))
        return false; // no instance runs, or only the socket of one that has ended
    if (!peerIsSameUser(socket)) {
        qCWarning(lcPlatform).noquote() << QStringLiteral(
            "SingleInstanceLinkSource: the link socket belongs to another user; not handing over");
        socket.abort();
        return false;
    }

    QByteArray message = initial_ ? initial_->toEncoded() : QByteArray();
    // The newline still has to fit: a link of 4095 bytes makes a message of 4096, which the
    // receiver takes, while one of 4096 would make 4097 and be refused there.
    if (message.size() >= maxMessageBytes) {
        qCWarning(lcPlatform).noquote() << QStringLiteral(
            "SingleInstanceLinkSource: the link is too long to hand over; dropped");
        // The empty message is still sent, so the running instance is activated even though the
        // link is lost.
        message.clear();
    }
    message += '\n';
    socket.write(message);

    // One deadline covers the writing and the closing: if writing takes 300 ms of 1000, the wait
    // for the disconnect gets at most 700.
    const QDeadlineTimer deadline(timeout_);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("SingleInstanceLinkSource: hand-over failed: ") + socket.errorString();
            socket.abort();
            return false;
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(deadline.remainingTime()));
    return true;
}

bool SingleInstanceLinkSource::listen()
{
    if (isListening())
        return true;

    const auto report = [this](const QString &why) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("SingleInstanceLinkSource: cannot listen for later links: ")
                + why;
        Q_EMIT failed(why);
    };
    // The probe must come before removeServer(), which would otherwise take the name away from a
    // live instance.
    switch (probeRunningInstance()) {
    case Probe::sameUser: report(QStringLiteral("another instance is running and takes them")); return false;
    case Probe::unusable:
        report(QStringLiteral("the socket name is held by another user or does not answer"));
        return false;
    case Probe::none: break;
    }

    // Nobody answers: what is left under the name is the socket of an instance that ended
    // without closing it.
    QLocalServer::removeServer(serverName_);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName_)) {
        // Copied first, since the server that holds the text is deleted before the report. server_
        // is set only on success, so a failed call can be repeated.
        const QString why = server->errorString();
        delete server;
        report(why);
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstanceLinkSource::acceptPending);
    server_ = server;
    return true;
}

void SingleInstanceLinkSource::acceptPending()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket *socket = server_->nextPendingConnection();
        if (!socket)
            break;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("SingleInstanceLinkSource: refused a connection from another user");
            socket->abort();
            continue;
        }
        // A start that connects and never finishes its message does not hold the socket open.
        QTimer::singleShot(timeout_, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes that arrived before readyRead was connected may not raise it again, so they are
        // looked at right away.
        readFrom(socket);
    }
}

void SingleInstanceLinkSource::readFrom(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        // Without a newline the data stays buffered and the next readyRead looks again; this
        // bounds what a peer can pile up that way.
        if (socket->bytesAvailable() > maxMessageBytes) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("SingleInstanceLinkSource: dropped an over-long message from another start");
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine();
    // One message per start; whatever follows it is not read.
    socket->disconnect(this);
    // The line was taken out first because abort() discards the buffer. The resulting disconnected
    // signal still reaches the socket's own deleteLater, as only the connections to this object
    // were cut.
    socket->abort();
    // A long line that arrives together with its newline never meets the check above, so its
    // length is tested here too.
    if (line.size() > maxMessageBytes) {
        qCWarning(lcPlatform).noquote() << QStringLiteral(
            "SingleInstanceLinkSource: dropped an over-long message from another start");
        return;
    }
    takeMessage(line);
}

void SingleInstanceLinkSource::takeMessage(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty()) {
        Q_EMIT activationRequested();
        return;
    }
    const QUrl link = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!isAbsoluteLink(link)) {
        qCDebug(lcPlatform).noquote() << QStringLiteral(
            "SingleInstanceLinkSource: ignored a message that is not a link");
        return;
    }
    Q_EMIT linkReceived(link);
}

} // namespace quorvel
