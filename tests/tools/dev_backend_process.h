#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

// The built stand-in backend running as a child process on a free loopback port. The process
// ends with this object; should the test itself die, the kernel ends the child too.
class DevBackendProcess {
public:
    // Port 0 takes any free one; a given port lets a restarted stand-in keep its address.
    explicit DevBackendProcess(const QStringList &arguments, quint16 port = 0)
    {
        // ctest names the built program; run by hand, set it the same way.
        const QString program = qEnvironmentVariable("QUORVEL_DEV_BACKEND_PATH");
        if (program.isEmpty())
            qWarning("QUORVEL_DEV_BACKEND_PATH is not set: run this test through ctest");
        process_.setProgram(program);
        process_.setArguments(QStringList{QString::number(port)} + arguments);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        // Ready once it has printed the address it listens on.
        static const QRegularExpression ready(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)$"));
        const QDeadlineTimer deadline(20000);
        while (port_ == 0 && !deadline.hasExpired() && process_.state() == QProcess::Running) {
            if (!process_.canReadLine()) {
                process_.waitForReadyRead(100);
                continue;
            }
            const auto match = ready.match(QString::fromUtf8(process_.readLine()).trimmed());
            if (match.hasMatch())
                port_ = quint16(match.captured(1).toUInt());
        }
    }

    ~DevBackendProcess() { stop(); }
    DevBackendProcess(const DevBackendProcess &) = delete;
    DevBackendProcess &operator=(const DevBackendProcess &) = delete;

    bool ready() const { return port_ != 0; }
    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }
    // What the program wrote to its error output so far (its request log), for failure messages.
    QString log() { return QString::fromUtf8(process_.readAllStandardError()); }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace quorvel::test
