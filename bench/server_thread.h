#pragma once

// A server object run on a thread of its own while this lives, so the work of answering (building
// and writing a reply of megabytes) is not counted as the GUI thread's: a real server is another
// process. What the benchmark changes on the server in the meantime goes through run().

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace quorvel::bench {

class ServerThread {
public:
    explicit ServerThread(QObject &server)
        : server_(server)
    {
        thread_.start();
        server_.moveToThread(&thread_);
    }
    ~ServerThread()
    {
        QThread *home = QCoreApplication::instance()->thread();
        run([this, home] { server_.moveToThread(home); });
        thread_.quit();
        thread_.wait();
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Runs `f` on the server's thread and waits for it.
    template<typename F>
    void run(F f)
    {
        QMetaObject::invokeMethod(&server_, std::move(f), Qt::BlockingQueuedConnection);
    }

private:
    QObject &server_;
    QThread thread_;
};

} // namespace quorvel::bench
