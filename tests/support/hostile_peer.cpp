/*
 * Answers loopback connections with scripted HTTP or WebSocket replies, some of them without end,
 * and measures how far a run drives up this process's peak resident memory. accept() picks the
 * behaviour and collects the request head, answer() writes the fixed opening, and stream() keeps
 * the socket fed from a timer. PeerThread moves a listening peer to its own thread and back, while
 * peakGrowthWithStall() holds up the application's thread on the peer's signals.
 */
#include "hostile_peer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <malloc.h>
#include <memory>

namespace quorvel::test {

namespace {

// Pieces as a server streaming a body writes them; with pieces of a mebibyte, today's Qt takes
// them in at its reader's pace and the growth it allows at other sizes stays hidden.
constexpr qint64 kPiece = 72 * 1024;
constexpr qint64 kMostWaiting = 4 * kPiece;       // the peer's own send buffer stays under this
constexpr qint64 kMostStreamed = qint64(1) << 30; // a peer nobody stops gives up after this

// A frame from the server: never masked.
QByteArray frameHeader(quint8 opcode, bool fin, quint64 length)
{
    // The length takes its shortest form: 1024 becomes 126, 04, 00, while kPiece (73728) is above
    // 0xFFFF and takes 127 and eight bytes ending in 01 20 00.
    QByteArray h;
    h.append(char((fin ? 0x80 : 0x00) | opcode));
    if (length < 126) {
        h.append(char(length));
    } else if (length <= 0xFFFF) {
        h.append(char(126));
        h.append(char(length >> 8));
        h.append(char(length & 0xFF));
    } else {
        h.append(char(127));
        for (int i = 7; i >= 0; --i)
            h.append(char((length >> (8 * i)) & 0xFF));
    }
    return h;
}

QByteArray textFrame(const QByteArray &text) { return frameHeader(0x1, true, quint64(text.size())) + text; }

QByteArray upgradeAnswer(const QByteArray &head)
{
    // The name is matched in lower case, but the value is cut from the line as sent, because
    // Base64 is case-sensitive; trimming also drops the carriage return the split leaves.
    QByteArray key;
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith("sec-websocket-key:"))
            key = line.mid(line.indexOf(':') + 1).trimmed();
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
        + accept + "\r\n\r\n";
}

// HELLO and READY at once, whatever the client says; a heartbeat long enough that no watchdog
// ends the connection first.
QByteArray greeting()
{
    return textFrame(R"({"op":"HELLO","d":{"heartbeat_interval":3600},"ts":"2026-03-01T09:00:00.000Z"})")
        + textFrame(R"({"op":"READY","d":{"user_id":"u1"},"ts":"2026-03-01T09:00:00.000Z"})");
}

QByteArray plainPiece() { return QByteArray(kPiece, ' '); }
// The size line is hexadecimal, so 73728 bytes are announced as 12000; no chunk of size zero
// follows, so the body has no end.
QByteArray chunkPiece() { return QByteArray::number(kPiece, 16) + "\r\n" + QByteArray(kPiece, ' ') + "\r\n"; }
QByteArray continuationPiece() { return frameHeader(0x0, false, kPiece) + QByteArray(kPiece, 'a'); }

} // namespace

HostilePeer::HostilePeer(QList<Behaviour> behaviours, QObject *parent)
    : QObject(parent)
    , behaviours_(std::move(behaviours))
{
    connect(&server_, &QTcpServer::newConnection, this, &HostilePeer::accept);
}

// Port 0 lets the system pick a free one, so baseUrl() is usable only after this succeeded.
bool HostilePeer::start() { return server_.listen(QHostAddress::LocalHost, 0); }

QUrl HostilePeer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

void HostilePeer::accept()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        // With two behaviours, connections 0, 1 and 2 take entries 0, 1 and 1. The list must not
        // be empty, or the index would be -1.
        const Behaviour behaviour = behaviours_.at(std::min<qsizetype>(connections_, behaviours_.size() - 1));
        ++connections_;
        Q_EMIT connected();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The head can arrive in several reads, so both values outlive a single call of the
        // handler, separately for each connection.
        auto head = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, behaviour, head, answered] {
            *head += socket->readAll();
            if (*answered)
                return head->clear(); // what else the client says is dropped
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            *answered = true;
            answer(socket, behaviour, head->left(end + 4));
            head->clear();
        });
    }
}

void HostilePeer::answer(QTcpSocket *socket, Behaviour behaviour, const QByteArray &head)
{
    switch (behaviour) {
    case Behaviour::json: {
        const QByteArray body = R"({"ok":true})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        return;
    }
    case Behaviour::redirect:
        socket->write("HTTP/1.1 302 Found\r\nLocation: /api/moved\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    case Behaviour::announcedHuge:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1099511627776\r\n\r\n");
        return stream(socket, plainPiece);
    case Behaviour::chunkedEndless:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        return stream(socket, chunkPiece);
    case Behaviour::untilCloseEndless:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
        return stream(socket, plainPiece);
    case Behaviour::pdfEndless:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n\r\n%PDF-1.7\n");
        return stream(socket, plainPiece);
    case Behaviour::wsGreeting: socket->write(upgradeAnswer(head) + greeting()); return;
    case Behaviour::wsHugeFrame:
        // The length is 1610612736 bytes in one frame, so plain pieces follow as its payload
        // without further headers.
        socket->write(upgradeAnswer(head) + greeting() + frameHeader(0x1, true, quint64(3) << 29));
        return stream(socket, plainPiece);
    case Behaviour::wsEndlessMessage:
        // Neither this opening fragment nor the continuations carry the final bit, so the message
        // is never complete.
        socket->write(upgradeAnswer(head) + greeting() + frameHeader(0x1, false, 1024) + QByteArray(1024, 'a'));
        return stream(socket, continuationPiece);
    }
}

void HostilePeer::stream(QTcpSocket *socket, QByteArray (*piece)())
{
    Q_EMIT streaming();
    // As a child of the socket, the timer runs on the socket's thread and is deleted with it.
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, piece] {
        // streamed_ adds up over all connections, so once the limit is passed a new stream stops
        // at its first tick.
        if (socket->state() != QAbstractSocket::ConnectedState || streamed_ > kMostStreamed) {
            timer->stop();
            return;
        }
        while (socket->bytesToWrite() < kMostWaiting) {
            const QByteArray next = piece();
            streamed_ += next.size();
            socket->write(next);
        }
    });
    timer->start(1);
}

PeerThread::PeerThread(QObject &peer)
    : peer_(peer)
{
    thread_.start();
    peer_.moveToThread(&thread_);
}

PeerThread::~PeerThread()
{
    // An object can only be pushed to another thread from the one it lives on, so the move runs
    // there, and the blocking call has it done before the thread quits. Destroying this on thread_
    // itself would deadlock.
    QThread *home = QCoreApplication::instance()->thread();
    QMetaObject::invokeMethod(
        &peer_,
        [this, home] {
            // A running timer moved to another thread is registered there again by a call Qt
            // queues with a list it allocates; a timer deleted before that call runs leaks it.
            for (QTimer *timer : peer_.findChildren<QTimer *>())
                timer->stop();
            peer_.moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

qint64 peakGrowthWithStall(HostilePeer &peer, const std::function<void()> &run, int holds)
{
    // Both connections share one counter: with holds at 1, the first connect is held up and the
    // body after it is not. With the application as context, the sleep falls on its thread, so a
    // peer on another thread streams on meanwhile.
    const auto hold = [left = std::make_shared<int>(holds)] {
        if ((*left)-- > 0)
            QThread::msleep(200);
    };
    const QMetaObject::Connection atConnect =
        QObject::connect(&peer, &HostilePeer::connected, QCoreApplication::instance(), hold);
    const QMetaObject::Connection atBody =
        QObject::connect(&peer, &HostilePeer::streaming, QCoreApplication::instance(), hold);
    // Freed heap goes back first, then the peak is reset, then read; in another order the starting
    // value would still count that heap.
    malloc_trim(0);
    resetPeakResident();
    const qint64 before = peakResidentBytes();
    run();
    QObject::disconnect(atConnect);
    QObject::disconnect(atBody);
    return peakResidentBytes() - before;
}

bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace quorvel::test
