#include "app/end_of_run.h"

#include "platform/timings.h"
#include "services/auth_service.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace quorvel {

namespace {

QCoro::Task<void> letGoThenStop(QPointer<AuthService> auth, QPointer<QEventLoop> loop, bool *done)
{
    if (auth)
        co_await auth->letGoUnkeptSession();
    // The loop may have given up already (the bound ran out): then nobody waits for this.
    if (loop) {
        *done = true;
        loop->quit();
    }
}

} // namespace

void finishRun(AuthService &auth)
{
    QEventLoop loop;
    bool done = false;
    letGoThenStop(&auth, &loop, &done);
    if (done)
        return;
    QTimer::singleShot(Timings::current().unkeptSessionAtExit, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace quorvel
