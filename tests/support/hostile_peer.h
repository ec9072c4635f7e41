#pragma once

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <limits>

class QTcpSocket;

namespace quorvel::test {

// A peer on 127.0.0.1 that misbehaves on purpose, for the bounds of our exchanges: bodies that
// never end, frames and messages larger than anything we take. Each new connection takes the next
// behaviour of the list; the last one stays for every later connection. It writes only while
// little waits in its own send buffer, so what it holds itself stays small. On the test's own
// thread it can write only while that thread runs its event loop, so it streams no faster than
// the client under test takes the bytes; on a thread of its own (PeerThread) it streams as fast as
// the connection allows, as a peer in another process does.
class HostilePeer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        json,              // HTTP 200 with a small JSON object
        redirect,          // HTTP 302 to another path of the same peer, closing the connection
        announcedHuge,     // HTTP 200 announcing a body of 1 TiB, then streaming it
        chunkedEndless,    // HTTP 200, chunked, with chunks that never end
        untilCloseEndless, // HTTP 200 without a length, streaming until the connection closes
        pdfEndless,        // the same, as a PDF: its first bytes, then more without end
        wsGreeting,        // WebSocket upgrade, then HELLO and READY (whatever the client says)
        wsHugeFrame,       // the greeting, then one text frame announcing 1.5 GiB (under Qt's own limit), streamed
        wsEndlessMessage,  // the greeting, then a fragmented text message without end
    };
    Q_ENUM(Behaviour)

    explicit HostilePeer(QList<Behaviour> behaviours, QObject *parent = nullptr);

    bool start();
    QUrl baseUrl() const; // http://127.0.0.1:<port>
    int connections() const { return connections_; }
    qint64 bytesStreamed() const { return streamed_; }
    void setBehaviours(QList<Behaviour> behaviours) { behaviours_ = std::move(behaviours); }

Q_SIGNALS:
    // A client has connected; a body that never ends has begun (both on the peer's thread).
    void connected();
    void streaming();

private:
    void accept();
    void answer(QTcpSocket *socket, Behaviour behaviour, const QByteArray &head);
    void stream(QTcpSocket *socket, QByteArray (*piece)());

    QTcpServer server_{this}; // a child, so it moves along to another thread
    QList<Behaviour> behaviours_;
    std::atomic<int> connections_ = 0;
    std::atomic<qint64> streamed_ = 0;
};

// Runs a peer on a thread of its own while this lives; the peer is back on the test's thread
// after it. Start the peer (listen) before.
class PeerThread {
public:
    explicit PeerThread(QObject &peer);
    ~PeerThread();
    PeerThread(const PeerThread &) = delete;
    PeerThread &operator=(const PeerThread &) = delete;

private:
    QObject &peer_;
    QThread thread_;
};

// Whether the resident size says how much memory is held: under the address sanitizer freed
// memory stays in its quarantine, so it only grows.
constexpr bool residentSizeIsMeaningful()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}
// The peak resident memory of this process, from /proc/self/status (VmHWM), in bytes.
qint64 peakResidentBytes();
// Starts the peak afresh from what is resident now; false where the system does not allow it
// (then the peak counts from the start of the process, which only makes a check stricter).
bool resetPeakResident();
// How much higher the peak resident memory is after `run` than before it (memory freed before
// is given back first, so an earlier run's heap does not hide this one's growth), with this
// thread held up for a moment as soon as a client connects and again as the peer starts a body,
// as a program's GUI thread often is (a page being built): what Qt's network thread may take in
// meanwhile shows. With many connections, `holds` bounds how often it is held up in all.
qint64 peakGrowthWithStall(HostilePeer &peer, const std::function<void()> &run,
                           int holds = std::numeric_limits<int>::max());

} // namespace quorvel::test
