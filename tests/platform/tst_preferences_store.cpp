#include "memory_preferences_store.h"
#include "temp_preferences.h"

#include <QTest>

using namespace quorvel;

class TstPreferencesStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesSurviveReopening()
    {
        test::TempPreferences prefs;
        QVERIFY(prefs.store().isOpen());
        QVERIFY(prefs.store().setString(QStringLiteral("username"), QStringLiteral("ada")));
        QVERIFY(prefs.store().setBool(QStringLiteral("compactMode"), true));
        QVERIFY(prefs.store().setInt(QStringLiteral("themeColorIndex"), 12));
        QVERIFY(prefs.store().setStringList(QStringLiteral("enabledModules"),
                                            {QStringLiteral("a"), QStringLiteral("b,\"c\"")}));
        QVERIFY(prefs.store().setString(QStringLiteral("username"), QStringLiteral("grace")));
        QVERIFY(prefs.store().setString(QStringLiteral("gone"), QStringLiteral("x")));
        QVERIFY(prefs.store().remove(QStringLiteral("gone")));

        prefs.reopen();
        auto &store = prefs.store();
        QCOMPARE(store.getString(QStringLiteral("username")), std::optional<QString>(QStringLiteral("grace")));
        QCOMPARE(store.getBool(QStringLiteral("compactMode")), std::optional<bool>(true));
        QCOMPARE(store.getInt(QStringLiteral("themeColorIndex")), std::optional<qint64>(12));
        QCOMPARE(store.getStringList(QStringLiteral("enabledModules")),
                 std::optional<QStringList>(QStringList{QStringLiteral("a"), QStringLiteral("b,\"c\"")}));
        QVERIFY(!store.contains(QStringLiteral("gone")));
        // Rewriting a key keeps its place.
        QCOMPARE(store.keys(),
                 (QStringList{QStringLiteral("username"), QStringLiteral("compactMode"),
                              QStringLiteral("themeColorIndex"), QStringLiteral("enabledModules")}));
        // A value of another type is not handed out as this one.
        QVERIFY(!store.getString(QStringLiteral("compactMode")));
    }

    void clearEmptiesTheFile()
    {
        test::TempPreferences prefs;
        prefs.store().setString(QStringLiteral("a"), QStringLiteral("1"));
        QVERIFY(prefs.store().clear());
        prefs.reopen();
        QVERIFY(prefs.store().keys().isEmpty());
    }

    void failingWriteIsReported()
    {
        test::MemoryPreferencesStore store;
        QVERIFY(store.setString(QStringLiteral("a"), QStringLiteral("1")));
        store.failWrites = true;
        QVERIFY(!store.setString(QStringLiteral("a"), QStringLiteral("2")));
        QVERIFY(!store.lastError().isEmpty());
        QVERIFY(!store.remove(QStringLiteral("a")));
        QVERIFY(!store.clear());
        // Memory keeps what storage holds.
        QCOMPARE(store.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("1")));
    }

    void unwritableFileIsReported()
    {
        SqlitePreferencesStore store(QStringLiteral("/proc/quorvel-no-such-dir/preferences.sqlite"));
        QVERIFY(!store.isOpen());
        QVERIFY(!store.setString(QStringLiteral("a"), QStringLiteral("1")));
        QVERIFY(!store.lastError().isEmpty());
        QVERIFY(!store.contains(QStringLiteral("a")));
    }
};

QTEST_GUILESS_MAIN(TstPreferencesStore)
#include "tst_preferences_store.moc"
