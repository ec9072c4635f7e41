#include "memory_preferences_store.h"
#include "temp_preferences.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace quorvel;

class TstPreferencesStore : public QObject {
    Q_OBJECT
    // Each element row's rowid, by its text: a row written anew gets a new one.
    static QHash<QByteArray, qint64> elementRows(const QString &path);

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
        for (const QString &key : {QStringLiteral("list"), QStringLiteral("plain")}) {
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

    // An array value keeps one row per element: each change leaves the rows of the elements it
    // did not touch as they were, and the value always reads back as the whole array's text,
    // in memory and after a reopen.
    void arrayWritesOnlyTheElementsThatChanged()
    {
        test::TempPreferences prefs;
        const QString key = QStringLiteral("scoutingReports");
        QList<QByteArray> list;
        for (int i = 0; i < 5; ++i)
            list.append(QByteArray("{\"id\":\"r") + QByteArray::number(i) + "\"}");
        const QByteArray added = "{\"id\":\"new\",\"notes\":\"Équipe, ✓\"}";
        struct Step {
            const char *what;
            std::function<void(QList<QByteArray> &)> change;
            int rewritten; // rows written anew
        };
        const QList<Step> steps{
            {"first write", [](QList<QByteArray> &) {}, 5},
            {"append", [&](QList<QByteArray> &l) { l.append(added); }, 1},
            {"update in the middle", [](QList<QByteArray> &l) { l[2] = "{\"id\":\"r2\",\"x\":1}"; }, 1},
            {"delete one", [](QList<QByteArray> &l) { l.removeAt(1); }, 0},
            {"insert at the front", [](QList<QByteArray> &l) { l.prepend("{\"id\":\"first\"}"); }, 1},
            {"insert between two", [](QList<QByteArray> &l) { l.insert(3, "{\"id\":\"mid\"}"); }, 1},
            {"equal copies", [](QList<QByteArray> &l) {
                 for (QByteArray &e : l)
                     e = QByteArray(e.constData(), e.size());
             }, 0},
            {"emptied", [](QList<QByteArray> &l) { l.clear(); }, 0},
            {"filled again", [&](QList<QByteArray> &l) { l = {added}; }, 1},
        };
        QHash<QByteArray, qint64> rowids;
        for (const Step &step : steps) {
            step.change(list);
            QVERIFY2(prefs.store().setArrayText(key, list), step.what);
            const QByteArray text = "[" + list.join(',') + "]";
            QCOMPARE(prefs.store().getText(key), std::optional<QByteArray>(text));
            prefs.reopen();
            QCOMPARE(prefs.store().getText(key), std::optional<QByteArray>(text));
            QCOMPARE(prefs.store().getString(key), std::optional<QString>(QString::fromUtf8(text)));
            const QHash<QByteArray, qint64> now = elementRows(prefs.path());
            QCOMPARE(now.size(), list.size());
            int rewritten = 0;
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                rewritten += rowids.value(it.key(), -1) != it.value();
            QVERIFY2(rewritten == step.rewritten, step.what);
            rowids = now;
        }
        QVERIFY(prefs.store().setString(key, QStringLiteral("[]")));
        prefs.reopen();
        QCOMPARE(prefs.store().getText(key), std::optional<QByteArray>("[]"));
        QVERIFY(elementRows(prefs.path()).isEmpty());
    }

    // A file as the previous version wrote it (one text row per key, no table of elements) reads
    // unchanged; the first array write over such a list keeps the rest and reads back whole.
    void previousFileReadsUnchanged()
    {
        const QByteArray stored = "[{\"id\":\"a\",\"notes\":\"Équipe\"},{\"id\":\"b\"}]";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, "
                                              "type TEXT NOT NULL, value TEXT NOT NULL)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO preferences VALUES ('username', 'string', 'ada'), "
                                              "('scoutingReports', 'string', '%1')")
                                   .arg(QString::fromUtf8(stored))));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        const QString key = QStringLiteral("scoutingReports");
        {
            SqlitePreferencesStore store(path);
            QCOMPARE(store.getText(key), std::optional<QByteArray>(stored));
            QVERIFY(!store.getArrayElements(key));
            QVERIFY(store.setArrayText(key, {"{\"id\":\"a\",\"notes\":\"Équipe\"}", "{\"id\":\"b\"}", "{\"id\":\"c\"}"}));
        }
        SqlitePreferencesStore store(path);
        QCOMPARE(store.getText(key), std::optional<QByteArray>(stored.chopped(1) + ",{\"id\":\"c\"}]"));
        QCOMPARE(store.getString(QStringLiteral("username")), std::optional<QString>(QStringLiteral("ada")));
        QCOMPARE(store.keys(), (QStringList{QStringLiteral("username"), key}));
    }

    // Array values are read, and decoded, in the background at open while other keys are served;
    // any use of an array key (or of the whole store) waits for them. A decoded value is handed
    // over once, and not at all after its key was written.
    void arraysAreReadAndDecodedInTheBackground()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        // Long enough to be decoded in several parts.
        QList<QByteArray> longArray;
        for (int i = 0; i < 1000; ++i)
            longArray.append(QByteArray::number(i));
        {
            SqlitePreferencesStore store(path);
            QVERIFY(store.setString(QStringLiteral("a"), QStringLiteral("x")));
            QVERIFY(store.setArrayText(QStringLiteral("list"), {"1", "2", "3"}));
            QVERIFY(store.setArrayText(QStringLiteral("other"), {"9"}));
            QVERIFY(store.setArrayText(QStringLiteral("empty"), {}));
            QVERIFY(store.setArrayText(QStringLiteral("long"), longArray));
            QVERIFY(store.setString(QStringLiteral("b"), QStringLiteral("y")));
        }
        // Joins the elements with '+', each part in its place.
        class Joining : public PreferencesStore::ArrayDecoding {
        public:
            explicit Joining(qsizetype size) : parts_(size) {}
            bool decode(const QList<QByteArray> &elements, qsizetype from) override
            {
                std::copy(elements.cbegin(), elements.cend(), parts_.begin() + from);
                return true;
            }
            std::any finish() override { return std::any(parts_.join('+')); }

        private:
            QList<QByteArray> parts_;
        };
        const PreferencesStore::ArrayDecoder joined = [](qsizetype size) { return std::make_unique<Joining>(size); };
        const PreferencesStore::ArrayDecoders decoders{
            {QStringLiteral("list"), joined}, {QStringLiteral("empty"), joined}, {QStringLiteral("long"), joined}};
        {
            SqlitePreferencesStore store(path, decoders);
            QCOMPARE(store.getString(QStringLiteral("b")), std::optional<QString>(QStringLiteral("y")));
            QCOMPARE(store.keys(), (QStringList{"a", "list", "other", "empty", "long", "b"}));
            const std::optional<std::any> decoded = store.takeDecoded(QStringLiteral("list"));
            QVERIFY(decoded);
            QCOMPARE(std::any_cast<QByteArray>(*decoded), QByteArray("1+2+3"));
            QVERIFY(!store.takeDecoded(QStringLiteral("list")));
            QCOMPARE(std::any_cast<QByteArray>(*store.takeDecoded(QStringLiteral("long"))), longArray.join('+'));
            QVERIFY(!store.takeDecoded(QStringLiteral("other"))); // no decoder
            QVERIFY(!store.takeDecoded(QStringLiteral("empty"))); // no rows to decode
            QCOMPARE(store.getText(QStringLiteral("list")), std::optional<QByteArray>("[1,2,3]"));
            QCOMPARE(store.getText(QStringLiteral("empty")), std::optional<QByteArray>("[]"));
            // The rows' places came with them: a told append after the open lands at the end.
            QVERIFY(store.setArrayText(QStringLiteral("list"), {"1", "2", "3", "4"}, ListChange::appended()));
        }
        SqlitePreferencesStore store(path, decoders);
        QCOMPARE(store.getText(QStringLiteral("list")), std::optional<QByteArray>("[1,2,3,4]"));
        QVERIFY(store.setArrayText(QStringLiteral("list"), {"5"}));
        QVERIFY(!store.takeDecoded(QStringLiteral("list")));
        QCOMPARE(store.getText(QStringLiteral("other")), std::optional<QByteArray>("[9]"));
        SqlitePreferencesStore again(path);
        QCOMPARE(again.getText(QStringLiteral("list")), std::optional<QByteArray>("[5]"));
    }

    // When the background read fails the arrays are read through the file's own connection; when
    // that fails too, the file takes no more writes rather than have an array that looks empty
    // written over the stored one.
    void failedBackgroundReadLosesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        {
            SqlitePreferencesStore store(path);
            QVERIFY(store.setArrayText(QStringLiteral("list"), {"1", "2", "3"}));
        }
        const PreferencesStore::ArrayDecoders decoders{
            {QStringLiteral("list"), [](qsizetype) -> std::unique_ptr<PreferencesStore::ArrayDecoding> { return {}; }}};
        const auto failing = [](const QString &, const PreferencesStore::ArrayDecoders &) {
            StoredArrays arrays;
            arrays.error = QStringLiteral("disk I/O error");
            return arrays;
        };
        {
            SqlitePreferencesStore store(path, decoders, failing);
            QCOMPARE(store.getText(QStringLiteral("list")), std::optional<QByteArray>("[1,2,3]"));
            QVERIFY(!store.takeDecoded(QStringLiteral("list")));
            QVERIFY(store.setArrayText(QStringLiteral("list"), {"1", "2", "3", "4"}, ListChange::appended()));
        }
        // The second read fails too: the table is gone by the time it runs.
        const auto failingAndGone = [path](const QString &, const PreferencesStore::ArrayDecoders &) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rename"));
                db.setDatabaseName(path);
                if (db.open())
                    QSqlQuery(db).exec(QStringLiteral("ALTER TABLE array_elements RENAME TO kept_elements"));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("rename"));
            StoredArrays arrays;
            arrays.error = QStringLiteral("disk I/O error");
            return arrays;
        };
        {
            SqlitePreferencesStore store(path, {}, failingAndGone);
            QCOMPARE(store.getText(QStringLiteral("list")), std::optional<QByteArray>("[]"));
            QVERIFY(!store.lastError().isEmpty());
            QVERIFY(!store.setArrayText(QStringLiteral("list"), {"9"}));
            QVERIFY(!store.setString(QStringLiteral("other"), QStringLiteral("x")));
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery rows(db);
        QVERIFY(rows.exec(QStringLiteral("SELECT count(*) FROM kept_elements")) && rows.next());
        QCOMPARE(rows.value(0).toInt(), 4);
        rows.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // A write the file refuses half way through leaves neither memory nor the file with a cut
    // array: the rows already written in that transaction are undone.
    void refusedArrayWriteLeavesTheArrayWhole()
    {
        test::TempPreferences prefs;
        const QString key = QStringLiteral("scoutingReports");
        const QList<QByteArray> before{"{\"id\":\"a\"}", "{\"id\":\"b\"}", "{\"id\":\"c\"}"};
        QVERIFY(prefs.store().setArrayText(key, before));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(prefs.path());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON array_elements "
                                              "WHEN NEW.element LIKE '%refused%' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        // The old middle is deleted and two rows inserted; the second insert is refused.
        const QList<QByteArray> after{"{\"id\":\"a\"}", "{\"id\":\"x\"}", "{\"id\":\"refused\"}",
                                      "{\"id\":\"y\"}", "{\"id\":\"c\"}"};
        QVERIFY(!prefs.store().setArrayText(key, after));
        QVERIFY(!prefs.store().lastError().isEmpty());
        const QByteArray whole = "[" + before.join(',') + "]";
        QCOMPARE(prefs.store().getText(key), std::optional<QByteArray>(whole));
        // The next write starts from what is stored.
        QVERIFY(prefs.store().setArrayText(key, before.mid(0, 2)));
        prefs.reopen();
        QCOMPARE(prefs.store().getText(key), std::optional<QByteArray>("[" + before.mid(0, 2).join(',') + "]"));
    }

    void clearEmptiesTheFile()
    {
        test::TempPreferences prefs;
        prefs.store().setString(QStringLiteral("a"), QStringLiteral("1"));
        QVERIFY(prefs.store().clear());
        prefs.reopen();
        QVERIFY(prefs.store().keys().isEmpty());
    }

    // The kept keys stay in the file itself, arrays with their element rows: a program killed
    // right after the clear, before any other write, finds them at its next start.
    void clearKeepsTheKeptKeysInTheFile()
    {
        test::TempPreferences prefs;
        auto &store = prefs.store();
        QVERIFY(store.setString(QStringLiteral("deviceId"), QStringLiteral("d1")));
        QVERIFY(store.setArrayText(QStringLiteral("keptList"), {"1", "2"}));
        QVERIFY(store.setString(QStringLiteral("username"), QStringLiteral("ada")));
        QVERIFY(store.setBool(QStringLiteral("compactMode"), true));
        QVERIFY(store.setArrayText(QStringLiteral("scoutingReports"), {"{\"id\":\"a\"}"}));
        QVERIFY(store.clear({QStringLiteral("deviceId"), QStringLiteral("keptList")}));

        // Read while the first store still has the file open, as the next start after a kill would.
        SqlitePreferencesStore next(prefs.path());
        QVERIFY(next.isOpen());
        QCOMPARE(next.keys(), (QStringList{QStringLiteral("deviceId"), QStringLiteral("keptList")}));
        QCOMPARE(next.getString(QStringLiteral("deviceId")), std::optional<QString>(QStringLiteral("d1")));
        QCOMPARE(next.getText(QStringLiteral("keptList")), std::optional<QByteArray>("[1,2]"));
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

QHash<QByteArray, qint64> TstPreferencesStore::elementRows(const QString &path)
{
    QHash<QByteArray, qint64> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT CAST(element AS BLOB), rowid FROM array_elements"));
            while (query.next())
                rows.insert(query.value(0).toByteArray(), query.value(1).toLongLong());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

QTEST_GUILESS_MAIN(TstPreferencesStore)
#include "tst_preferences_store.moc"
