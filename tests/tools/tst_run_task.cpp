// The test helper that runs a task: a task that never ends fails the one test function that ran
// it, and the program goes on with the next function.
#include "run_task.h"

#include <QCoroTimer>
#include <QProcess>
#include <QTest>

using namespace quorvel::test;

namespace {

const char *const kProbe = "QUORVEL_RUN_TASK_PROBE";

QCoro::Task<int> never()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::hours(1));
    co_await timer;
    co_return 1;
}

QCoro::Task<int> seven() { co_return 7; }

} // namespace

class TstRunTask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timedOutTaskFailsOnlyItsFunction()
    {
        if (qEnvironmentVariableIsSet(kProbe))
            QSKIP("inside the probe run");
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kProbe), QStringLiteral("1"));
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), {"probeTimesOut", "probeAfter"});
        QVERIFY(probe.waitForFinished(30000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 1); // one failed function
        QVERIFY2(out.contains(QLatin1String("FAIL!  : TstRunTask::probeTimesOut() task did not finish in time")),
                 qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("PASS   : TstRunTask::probeAfter()")), qPrintable(out));
    }

    // Run only by the test above, in a child process.
    void probeTimesOut()
    {
        if (!qEnvironmentVariableIsSet(kProbe))
            QSKIP("run by timedOutTaskFailsOnlyItsFunction");
        const int value = runTask(never(), std::chrono::milliseconds(20));
        QCOMPARE(value, 0); // the empty value; the function has failed already
    }
    void probeAfter()
    {
        if (!qEnvironmentVariableIsSet(kProbe))
            QSKIP("run by timedOutTaskFailsOnlyItsFunction");
        QCOMPARE(runTask(seven()), 7);
    }
};

QTEST_GUILESS_MAIN(TstRunTask)
#include "tst_run_task.moc"
