#include "memory_preferences_store.h"
#include "temp_preferences.h"

#include <QSqlDatabase>
#include <QSqlQuery>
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

    // Text handed over as UTF-8 bytes lands in the file as the same TEXT value a QString gives,
    // so a reader that only knows setString/getString, or the file itself, cannot tell them apart.
    void textGivenAsBytesIsStoredAsText()
    {
        const QString text = QStringLiteral("[{\"notes\":\"Équipe ✓ — \\\"fast\\\"\"}]");
        test::TempPreferences prefs;
        QVERIFY(prefs.store().setText(QStringLiteral("list"), text.toUtf8()));
        QVERIFY(prefs.store().setString(QStringLiteral("plain"), text));
        QCOMPARE(prefs.store().getString(QStringLiteral("list")), std::optional<QString>(text));
        QCOMPARE(prefs.store().getText(QStringLiteral("plain")), std::optional<QByteArray>(text.toUtf8()));
        QVERIFY(!prefs.store().getText(QStringLiteral("missing")));

        prefs.reopen();
        for (const QString key : {QStringLiteral("list"), QStringLiteral("plain")}) {
            QCOMPARE(prefs.store().getString(key), std::optional<QString>(text));
            QCOMPARE(prefs.store().getText(key), std::optional<QByteArray>(text.toUtf8()));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(prefs.path());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT key, typeof(value), value FROM preferences ORDER BY rowid")));
            int rows = 0;
            while (query.next()) {
                ++rows;
                QCOMPARE(query.value(1).toString(), QStringLiteral("text"));
                QCOMPARE(query.value(2).toString(), text);
            }
            QCOMPARE(rows, 2);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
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
