// The controller over a real preferences file: the outbox one row per operation (each change
// writes only the operations it touched, the order survives a restart, the queue an earlier
// version stored as one text converts without losing anything, an unreadable operation does not
// take the others with it), and the report list after the first add of a start.
#include "tst_app_controller_world.h"

#include "../../bench/bench_reports.h"
#include "core/encoded_list.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kOutbox = QStringLiteral("pendingReportOps");
const QString kMatchPath = QStringLiteral("/api/reports/match");

// As the controller stored it before it kept an element per operation.
const char *kEarlierOutbox =
    R"([{"body":{"id":"r1","notes":"late","team_code":null},"id":"r1","kind":"match","op":"create"},)"
    R"({"body":{"id":"p1","teamNumber":"1678","team_code":"JOIN99"},"id":"p1","kind":"pit","op":"update"},)"
    R"({"body":{},"id":"r2","kind":"match","op":"delete"}])";

// A second connection to the file: its rows, and a record of the outbox's row writes, kept by
// triggers in the file itself whatever connection writes.
class FileProbe {
public:
    explicit FileProbe(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.open();
        exec("CREATE TABLE IF NOT EXISTS outbox_writes (what TEXT NOT NULL)");
        for (const char *what : {"INSERT", "UPDATE", "DELETE"})
            exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS outbox_%1 AFTER %1 ON array_elements WHEN %2.key = "
                                "'pendingReportOps' BEGIN INSERT INTO outbox_writes VALUES ('%1'); END")
                     .arg(QLatin1String(what), QLatin1String(qstrcmp(what, "DELETE") == 0 ? "OLD" : "NEW")));
    }
    ~FileProbe() { QSqlDatabase::removeDatabase(kName); }

    bool exec(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(kName));
        return query.exec(sql);
    }
    // The outbox's row writes since the last call, in order.
    QStringList takeWrites()
    {
        QStringList writes;
        {
            QSqlQuery query(QSqlDatabase::database(kName));
            query.exec(QStringLiteral("SELECT what FROM outbox_writes ORDER BY rowid"));
            while (query.next())
                writes.append(query.value(0).toString());
        }
        exec(QStringLiteral("DELETE FROM outbox_writes"));
        return writes;
    }
    QList<QByteArray> rows(const QString &key)
    {
        QList<QByteArray> rows;
        QSqlQuery query(QSqlDatabase::database(kName));
        query.prepare(QStringLiteral("SELECT CAST(element AS BLOB) FROM array_elements WHERE key = ? ORDER BY pos"));
        query.addBindValue(key);
        query.exec();
        while (query.next())
            rows.append(query.value(0).toByteArray());
        return rows;
    }
    QString typeOf(const QString &key)
    {
        QSqlQuery query(QSqlDatabase::database(kName));
        query.prepare(QStringLiteral("SELECT type FROM preferences WHERE key = ?"));
        query.addBindValue(key);
        query.exec();
        return query.next() ? query.value(0).toString() : QString();
    }

private:
    inline static const QString kName = QStringLiteral("probe");
};

// A controller started on the file, as the program starts: opened anew, the lists read.
struct FileWorld {
    ControllerWorld world;
    TempPreferences file;
    std::unique_ptr<SqlitePreferencesStore> store;
    std::unique_ptr<AppController> controller;

    AppController &start()
    {
        controller.reset();
        store.reset();
        store = std::make_unique<SqlitePreferencesStore>(file.path(), AppController::storedListDecoders());
        controller = std::make_unique<AppController>(world.engine, LocalStore(*store), world.sync, world.auth.auth,
                                                     world.chatService, world.notifications, *store);
        controller->restoreLocalState();
        return *controller;
    }
};

QStringList described(const QList<PendingReportOp> &ops)
{
    QStringList out;
    for (const PendingReportOp &op : ops)
        out.append(reportKindName(op.kind) + QLatin1Char(' ') + reportChangeName(op.change) + QLatin1Char(' ') + op.id
                   + (op.body.value("notes").toString().isEmpty() ? QString() : "=" + op.body.value("notes").toString()));
    return out;
}

QList<QByteArray> encoded(const QList<PendingReportOp> &ops)
{
    QList<QByteArray> out;
    for (const PendingReportOp &op : ops)
        out.append(QJsonDocument(op.toJson()).toJson(QJsonDocument::Compact));
    return out;
}

QByteArray wholeEncode(const QList<ScoutingReport> &list)
{
    return QJsonDocument(ScoutingReport::listToJson(list)).toJson(QJsonDocument::Compact);
}

} // namespace

class TstAppControllerFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With 30 operations waiting, each change of the queue writes the rows of the operations it
    // touched and no other; the rows are the queue, in order, after every step and after a restart.
    void eachChangeWritesOnlyItsOperations()
    {
        FileWorld w;
        FileProbe probe(w.file.path());
        AppController &c = w.start(); // no session: nothing is sent, the queue only grows
        QList<ScoutingReport> many;
        for (int i = 0; i < 30; ++i)
            many.append(matchReport(QStringLiteral("w%1").arg(i)));
        for (const ScoutingReport &report : many)
            runTask(c.addScoutingReport(c.sessionWork(), report));
        QCOMPARE(probe.takeWrites(), QStringList(30, "INSERT"));

        ScoutingReport edited = matchReport("w7");
        edited.notes = "v2";
        const struct {
            const char *what;
            std::function<void()> change;
            QStringList writes;
        } steps[] = {
            {"add", [&] { runTask(c.addScoutingReport(c.sessionWork(), matchReport("a"))); }, {"INSERT"}},
            {"edit a waiting create (folds into it)",
             [&] { QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), edited))); },
             {"UPDATE"}},
            {"edit it again",
             [&] {
                 edited.notes = "v3";
                 QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), edited)));
             },
             {"UPDATE"}},
            {"delete the last (the deletion stored, then its create dropped)",
             [&] { runTask(c.deleteReport(c.sessionWork(), "a")); },
             {"INSERT", "DELETE"}},
            {"delete one in the middle",
             [&] { runTask(c.deleteReport(c.sessionWork(), "w12")); },
             {"INSERT", "DELETE"}},
        };
        for (const auto &step : steps) {
            step.change();
            QCOMPARE(probe.takeWrites(), step.writes);
            QVERIFY2(probe.rows(kOutbox) == encoded(c.pendingReportOps()), step.what);
        }
        QCOMPARE(c.pendingReportOps().size(), 31);
        QCOMPARE(described(c.pendingReportOps().mid(28)),
                 QStringList({"match create w29", "match delete a", "match delete w12"}));
    }

    // Answered operations leave the file a row each, and the file's rows keep the queue's order
    // across a restart.
    void answeredLeaveAndTheOrderSurvivesARestart()
    {
        FileWorld w;
        FileProbe probe(w.file.path());
        AppController &c = w.start();
        for (const char *id : {"r1", "r2", "r3", "r4"})
            runTask(c.addScoutingReport(c.sessionWork(), matchReport(id)));
        ScoutingReport edited = matchReport("r1");
        edited.notes = "later";
        QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), edited)));
        runTask(c.deleteReport(c.sessionWork(), "r3"));
        const QStringList before = described(c.pendingReportOps());
        QCOMPARE(before, QStringList({"match create r1=later", "match create r2", "match create r4",
                                      "match delete r3"}));

        AppController &again = w.start();
        QCOMPARE(described(again.pendingReportOps()), before);

        // Signed in, the server takes the creates and answers the deletion with 503: three rows go.
        w.world.signIn();
        w.world.backend().setReply("DELETE", kMatchPath + "/r3", ScriptedReply::json(503, QByteArray("{}")));
        w.world.backend().setReply("POST", kMatchPath, ScriptedReply::json(201, QByteArray("{}")));
        probe.takeWrites();
        runTask(again.flushOutboxWithin(std::chrono::seconds(5)));
        QCOMPARE(described(again.pendingReportOps()), QStringList({"match delete r3"}));
        QCOMPARE(probe.takeWrites(), QStringList(3, "DELETE"));
        QCOMPARE(probe.rows(kOutbox), encoded(again.pendingReportOps()));
        QCOMPARE(described(w.start().pendingReportOps()), QStringList({"match delete r3"}));
    }

    // Stopped right after answers arrived (the program ends without writing anything more): the
    // restart sends again only the operation whose answer had not come, never an answered one.
    void aRestartRightAfterAnswersSendsNothingTwice()
    {
        FileWorld w;
        AppController &c = w.start(); // no session yet: the reports wait
        const QStringList ids{"r1", "r2", "r3", "r4", "r5"};
        for (const QString &id : ids)
            runTask(c.addScoutingReport(c.sessionWork(), matchReport(id)));
        QStringList posted;
        w.world.backend().setHandler("POST", kMatchPath, [&posted](const RecordedRequest &request) {
            posted.append(request.jsonObject().value_or(QJsonObject()).value("id").toString());
            // The fourth is on its way when the program stops.
            return posted.size() == 4 ? ScriptedReply::silent() : ScriptedReply::json(201, QByteArray("{}"));
        });
        w.world.signIn();
        c.retryOutboxNow();
        c.flushOutbox();
        QTRY_COMPARE(posted.size(), 4);
        QCOMPARE(described(c.pendingReportOps()), QStringList({"match create r4", "match create r5"}));

        AppController &again = w.start();
        QCOMPARE(described(again.pendingReportOps()), QStringList({"match create r4", "match create r5"}));
        runTask(again.flushOutboxWithin(std::chrono::seconds(5)));
        QVERIFY(again.pendingReportOps().isEmpty());
        QCOMPARE(posted, QStringList({"r1", "r2", "r3", "r4", "r4", "r5"}));
        QVERIFY(w.start().pendingReportOps().isEmpty());
    }

    // A delete-all stores its deletions at once, and each answer then takes out its own row and no
    // other; what is left is the queue, as a restart would read it.
    void aDeleteAllWritesOneRowPerAnswer()
    {
        FileWorld w;
        w.world.signIn();
        QVERIFY(w.file.store().setString("accountId", "u1"));
        FileProbe probe(w.file.path());
        AppController &c = w.start();
        QList<ScoutingReport> reports;
        for (int i = 0; i < 60; ++i)
            reports.append(matchReport(QStringLiteral("d%1").arg(i)));
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), reports));
        w.world.backend().setHandler("DELETE", kMatchPath + "/*", [](const RecordedRequest &request) {
            return ScriptedReply::json(request.path.endsWith("/d7") ? 503 : 200, QByteArray("{}"));
        });
        probe.takeWrites();

        QCoro::Task<DeleteAllOutcome> deleting = c.deleteAllMatchReports(c.sessionWork());
        QCOMPARE(probe.takeWrites(), QStringList(60, "INSERT"));
        QCOMPARE(runTask(std::move(deleting)), (DeleteAllOutcome{1, 0, false}));
        QCOMPARE(probe.takeWrites(), QStringList(59, "DELETE"));
        QCOMPARE(probe.rows(kOutbox), encoded(c.pendingReportOps()));
        QCOMPARE(described(w.start().pendingReportOps()), QStringList{"match delete d7"});
    }

    // The queue an earlier version stored as one text reads whole, and is stored as one row per
    // operation by the time the queue changes, in the same transaction that replaces the text. A
    // refused write leaves the text as it was; the next start reads it all again.
    void earlierStoredQueueConvertsWithoutLoss_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("as the writer left it") << QByteArray(kEarlierOutbox) << false;
        QTest::newRow("with blanks between") << QByteArray(kEarlierOutbox).replace("},{", "},\n  {") << false;
        QTest::newRow("the conversion refused") << QByteArray(kEarlierOutbox) << true;
    }
    void earlierStoredQueueConvertsWithoutLoss()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, refused);
        FileWorld w;
        QVERIFY(w.file.store().setText(kOutbox, stored));
        FileProbe probe(w.file.path());
        if (refused)
            QVERIFY(probe.exec("CREATE TRIGGER refuse BEFORE INSERT ON array_elements WHEN NEW.key = "
                               "'pendingReportOps' BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        const QStringList earlier{"match create r1=late", "pit update p1", "match delete r2"};

        AppController &c = w.start();
        QCOMPARE(described(c.pendingReportOps()), earlier);
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r9")));
        QCOMPARE(described(c.pendingReportOps()), earlier + QStringList{"match create r9"});

        if (refused) {
            QCOMPARE(probe.typeOf(kOutbox), QString("string"));
            QVERIFY(probe.rows(kOutbox).isEmpty());
            AppController &again = w.start();
            QCOMPARE(described(again.pendingReportOps()), earlier); // r9 was never stored
            QCOMPARE(w.store->getText(kOutbox), std::optional<QByteArray>(stored));
            return;
        }
        QCOMPARE(probe.typeOf(kOutbox), QString("array"));
        QCOMPARE(probe.rows(kOutbox), encoded(c.pendingReportOps()));
        QCOMPARE(described(w.start().pendingReportOps()), earlier + QStringList{"match create r9"});
    }

    // One operation that cannot be read is logged and the stored form kept aside; the others
    // load, in order, and are sent.
    void unreadableOperationKeepsTheOthers()
    {
        FileWorld w;
        const QList<PendingReportOp> good{{ReportKind::match, ReportChange::create, "r1", QJsonObject{{"id", "r1"}}},
                                          {ReportKind::pit, ReportChange::remove, "p1", QJsonObject{}}};
        QList<QByteArray> elements = encoded(good);
        elements.insert(1, R"({"kind":"match","op":"shout","id":"r5"})");
        QVERIFY(w.file.store().setArrayText(kOutbox, elements));
        const QByteArray text = *w.file.store().getText(kOutbox);

        LogCapture log;
        AppController &c = w.start();
        QCOMPARE(c.pendingReportOps(), good);
        QVERIFY(log.contains("AppController._loadList: failed to parse \"pendingReportOps\": "));
        QCOMPARE(w.store->getText(kOutbox + "__unreadable"), std::optional<QByteArray>(text));
    }

    // The first add after a start stores what encoding the whole list stores, row for row, from
    // the list stored as elements or as the one text of an earlier version; it reads back the same.
    void firstAddAfterAStartStoresTheWholeEncoding_data()
    {
        QTest::addColumn<bool>("asElements");
        QTest::newRow("stored as elements") << true;
        QTest::newRow("stored as one text") << false;
    }
    void firstAddAfterAStartStoresTheWholeEncoding()
    {
        QFETCH(bool, asElements);
        FileWorld w;
        QList<ScoutingReport> reports;
        for (int i = 0; i < 300; ++i)
            reports.append(bench::makeMatchReport(i));
        const QByteArray stored = wholeEncode(reports);
        if (asElements)
            QVERIFY(w.file.store().setArrayText("scoutingReports", *EncodedList<ScoutingReport>::splitArray(stored)));
        else
            QVERIFY(w.file.store().setText("scoutingReports", stored));
        FileProbe probe(w.file.path());

        AppController &c = w.start();
        const QList<ScoutingReport> read = c.scoutingReports();
        QCOMPARE(read, reports);
        const ScoutingReport added = bench::makeMatchReport(1000);
        runTask(c.addScoutingReport(c.sessionWork(), added));
        reports.append(added);
        QCOMPARE(c.scoutingReports(), reports);
        QCOMPARE(read.size(), 300); // a copy taken before the add is not changed by it
        const QByteArray whole = wholeEncode(reports);
        QCOMPARE(w.store->getText("scoutingReports"), std::optional<QByteArray>(whole));
        QCOMPARE(probe.rows("scoutingReports"), *EncodedList<ScoutingReport>::splitArray(whole));

        // Later changes after the first one, told and not, still store the whole encoding.
        reports[5].notes = "edited";
        QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), reports[5])));
        runTask(c.deleteReport(c.sessionWork(), reports[0].id));
        reports.removeFirst();
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), {bench::makeMatchReport(1001)}));
        reports.append(bench::makeMatchReport(1001));
        QCOMPARE(w.store->getText("scoutingReports"), std::optional<QByteArray>(wholeEncode(reports)));
        QCOMPARE(w.start().scoutingReports(), reports);
    }
};

QTEST_GUILESS_MAIN(TstAppControllerFile)
#include "tst_app_controller_file.moc"
