#include "models/saved_prediction.h"

#include "test_clock.h"

#include <QTest>

using namespace quorvel;

// Ids are issued once per process: this program holds only this test.
class TestSavedPredictionIds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void neverRepeated()
    {
        test::ScopedTestClock clock;
        const qint64 n = 1773479130250123LL;
        clock->set(DateTime::fromMicros(n));
        const auto make = [] { return SavedPrediction::create({"254"}, {"971"}, 50, 40, 0.6); };
        // A frozen clock: n, then n + 1, in the same decimal form.
        QCOMPARE(make().id, QString::number(n));
        QCOMPARE(make().id, QString::number(n + 1));
        // A clock set back still gives a new id; the time stamp stays the clock's.
        clock->set(DateTime::fromMicros(n - 5000000));
        const SavedPrediction back = make();
        QCOMPARE(back.id, QString::number(n + 2));
        QCOMPARE(back.timestamp, clock->now());
        // Once the clock is ahead again, its time is the id.
        clock->set(DateTime::fromMicros(n + 10));
        QCOMPARE(make().id, QString::number(n + 10));
    }
};

QTEST_GUILESS_MAIN(TestSavedPredictionIds)
#include "tst_saved_prediction_ids.moc"
