// One shared run of an operation: callers that arrive while it runs share its outcome, and a run
// that throws gives the empty value and says in the log what it caught.
#include "services/single_flight.h"

#include "log_capture.h"
#include "run_task.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Counts the start before the first suspension, then waits 10 ms so that a second caller can
// arrive while the run is still open.
QCoro::Task<int> answerLater(int value, int *starts)
{
    ++*starts;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    co_await timer;
    co_return value;
}

// Throws only after the wait, so the exception comes out of a run that has already been suspended,
// not out of the call that started it.
QCoro::Task<int> failLater(int *starts)
{
    ++*starts;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    co_await timer;
    throw std::runtime_error("the disk is full");
}

// Wraps a future as a task for runTask. Taking it by value keeps a copy in the coroutine for as
// long as it waits.
QCoro::Task<int> await(QFuture<int> future) { co_return co_await future; }

} // namespace

class TstSingleFlight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callersShareOneRun()
    {
        SingleFlight<int> flight;
        int starts = 0;
        const QFuture<int> first = flight.run([&] { return answerLater(7, &starts); });
        // Would give 8 if it ran; the 7 and the single start below show that it joined the first
        // run.
        const QFuture<int> second = flight.run([&] { return answerLater(8, &starts); });
        QCOMPARE(runTask(await(first)), 7);
        QCOMPARE(runTask(await(second)), 7);
        QCOMPARE(starts, 1);
        QVERIFY(!flight.running());
        // A finished outcome is not kept: the next call starts afresh.
        QCOMPARE(runTask(await(flight.run([&] { return answerLater(9, &starts); }))), 9);
        QCOMPARE(starts, 2);
    }

    void failedRunGivesTheEmptyValueAndIsLogged()
    {
        LogCapture log;
        SingleFlight<int> flight;
        int starts = 0;
        // The empty value of an int is 0.
        QCOMPARE(runTask(await(flight.run([&] { return failLater(&starts); }))), 0);
        QVERIFY2(log.contains(QStringLiteral("the disk is full")), qPrintable(log.lines().join('\n')));
        QVERIFY(!flight.running());
    }
};

QTEST_GUILESS_MAIN(TstSingleFlight)
#include "tst_single_flight.moc"
