/*
 * Routes Qt's messages into the innermost living LogCapture through one static handler, without
 * passing them on to the handler installed before.
 */
#include "log_capture.h"

namespace quorvel::test {

namespace {
LogCapture *active = nullptr;
}

LogCapture::LogCapture()
    : outer_(active)
{
    active = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    // Nested captures must end in reverse order, since each restores what it found.
    qInstallMessageHandler(previous_);
    active = outer_;
}

bool LogCapture::contains(const QString &fragment) const
{
    for (const QString &line : lines_)
        if (line.contains(fragment))
            return true;
    return false;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (active)
        active->lines_.append(message);
}

} // namespace quorvel::test
