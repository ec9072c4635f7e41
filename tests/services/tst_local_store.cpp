#include "base/date_time.h"
#include "memory_preferences_store.h"
#include "run_task.h"
#include "services/local_store.h"
#include "test_clock.h"

#include <QTest>

using namespace quorvel;

class TstLocalStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eventKeys()
    {
        QCOMPARE(LocalStore::eventKey(QStringLiteral("2025txhou"), QStringLiteral("teams")),
                 QStringLiteral("event:2025txhou:teams"));
    }

    void putCachedStampsLocalTime()
    {
        test::ScopedTestClock clock;
        clock->set(*DateTime::fromFields(2026, 3, 14, 9, 5, 30, 250007, false));
        test::MemoryPreferencesStore prefs;
        LocalStore store(prefs);
        test::runTask(store.putCached(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(prefs.getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(prefs.getString(QStringLiteral("k__ts")),
                 std::optional<QString>(QStringLiteral("2026-03-14T09:05:30.250007")));
        QCOMPARE(prefs.keys(), (QStringList{QStringLiteral("k"), QStringLiteral("k__ts")}));
    }

    void clearEventDataKeepsOtherEvents()
    {
        test::MemoryPreferencesStore prefs;
        for (const char *key :
             {"event:2025tx:teams", "event:2025txhou:teams", "2025tx", "event:2025tx:matches", "userId"})
            prefs.setString(QLatin1String(key), QStringLiteral("x"));
        LocalStore store(prefs);
        test::runTask(store.clearEventData(QStringLiteral("2025tx")));
        QCOMPARE(
            prefs.keys(),
            (QStringList{QStringLiteral("event:2025txhou:teams"), QStringLiteral("2025tx"), QStringLiteral("userId")}));
    }

    void clearAndRemove()
    {
        test::MemoryPreferencesStore prefs;
        prefs.setString(QStringLiteral("scoutingReports"), QStringLiteral("[]"));
        prefs.setBool(QStringLiteral("compactMode"), true);
        LocalStore store(prefs);
        test::runTask(store.remove(QStringLiteral("compactMode")));
        QCOMPARE(prefs.keys(), QStringList{QStringLiteral("scoutingReports")});
        test::runTask(store.clear());
        QVERIFY(prefs.keys().isEmpty());
    }

    void storeFailuresReachTheCaller()
    {
        test::MemoryPreferencesStore prefs;
        prefs.failWrites = true;
        LocalStore store(prefs);
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError,
                                 test::runTask(store.put(QStringLiteral("k"), QStringLiteral("v"))));
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError, test::runTask(store.clear()));
    }
};

QTEST_GUILESS_MAIN(TstLocalStore)
#include "tst_local_store.moc"
