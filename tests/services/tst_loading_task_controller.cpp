#include "services/loading_task_controller.h"
#include "test_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

class TstLoadingTaskController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compositeTitleAndProgress()
    {
        LoadingTaskController tasks;
        QCOMPARE(tasks.compositeTitle(), QString());
        QVERIFY(!tasks.compositeProgress());

        const QString single = tasks.startTask(QStringLiteral("Saving"), 10);
        tasks.updateTask(single, 12);
        QCOMPARE(tasks.compositeTitle(), QStringLiteral("Saving"));
        QCOMPARE(tasks.compositeProgress(), std::optional<double>(1.0));
        tasks.completeTask(single);

        const QString syncing = tasks.startTask(QStringLiteral("Syncing"));
        const QString adding = tasks.startTask(QStringLiteral("Adding Reports"), 5);
        tasks.updateTask(adding, 2);
        QCOMPARE(tasks.compositeTitle(), QStringLiteral("Multiple Tasks (2/5)"));
        QCOMPARE(tasks.compositeProgress(), std::optional<double>(0.4));

        tasks.completeTask(adding);
        tasks.startTask(QStringLiteral("Uploading"));
        QCOMPARE(tasks.compositeTitle(), QStringLiteral("Multiple Tasks (2)"));
        QVERIFY(!tasks.compositeProgress());
        QVERIFY(tasks.isLoading());
        Q_UNUSED(syncing);
    }

    void updateKeepsOrChangesMax()
    {
        LoadingTaskController tasks;
        const QString id = tasks.startTask(QStringLiteral("Upload"), 8);
        tasks.updateTask(id, 3);
        QCOMPARE(tasks.tasks().first().max, 8);
        tasks.updateTask(id, 3, 20);
        QCOMPARE(tasks.tasks().first().max, 20);
        QCOMPARE(tasks.tasks().first().progress, 3);
    }

    void notifications()
    {
        LoadingTaskController tasks;
        QSignalSpy spy(&tasks, &LoadingTaskController::changed);
        const QString id = tasks.startTask(QStringLiteral("Syncing"));
        QCOMPARE(spy.count(), 1);
        tasks.updateTask(QStringLiteral("nope"), 1);
        QCOMPARE(spy.count(), 1);
        tasks.completeTask(QStringLiteral("nope"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(tasks.tasks().size(), 1);
        tasks.updateTask(id, 1);
        QCOMPARE(spy.count(), 3);
    }

    void idsNeverCollide()
    {
        test::ScopedTestClock clock; // every task starts in the same microsecond
        LoadingTaskController tasks;
        const QString first = tasks.startTask(QStringLiteral("a"));
        const QString second = tasks.startTask(QStringLiteral("b"));
        QVERIFY(first.endsWith(QStringLiteral("_0")));
        QVERIFY(second.endsWith(QStringLiteral("_1")));
        QCOMPARE(first.section(QLatin1Char('_'), 0, 0), QString::number(clock->nowMicros()));

        QSet<QString> seen{first, second};
        tasks.completeTask(first);
        for (int i = 0; i < 20; ++i) {
            const QString id = tasks.startTask(QStringLiteral("again"));
            QVERIFY2(!seen.contains(id), qPrintable(id));
            seen.insert(id);
            if (i % 2 == 0)
                tasks.completeTask(id);
        }
    }
};

QTEST_GUILESS_MAIN(TstLoadingTaskController)
#include "tst_loading_task_controller.moc"
