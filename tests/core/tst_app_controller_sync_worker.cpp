// A sync run whose pulled lists are read and compared on a worker: the same outcome as reading
// them in place (all or nothing), a report the member adds while they are read survives the
// apply, and a run that changes nothing writes nothing but its last-sync time.
#include "tst_app_controller_world.h"

#include "log_capture.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMatchPath = QStringLiteral("/api/reports/match");
const QString kPitPath = QStringLiteral("/api/reports/pit");

// Fixed times: the table rows are made before a test installs its clock.
const DateTime kWhen = DateTime::fromMicros(1767225600000000LL);

ScoutingReport numbered(int i)
{
    ScoutingReport report = matchReport(QStringLiteral("m%1").arg(i));
    report.teamNumber = QString::number(100 + i);
    report.timestamp = kWhen;
    return report;
}

PitScoutingReport pitAt(const QString &id)
{
    PitScoutingReport report = pitReport(id);
    report.timestamp = kWhen;
    return report;
}

QList<ScoutingReport> held(int n)
{
    QList<ScoutingReport> list;
    for (int i = 0; i < n; ++i)
        list.append(numbered(i));
    return list;
}

template<typename Report>
QJsonArray itemsOf(const QList<Report> &reports)
{
    QJsonArray items;
    for (const Report &report : reports)
        items.append(StandInSync::reportItem(report.id, report.toJson()));
    return items;
}

template<typename Report>
QJsonArray arrayOf(const QList<Report> &reports)
{
    QJsonArray array;
    for (const Report &report : reports)
        array.append(report.toJson());
    return array;
}

// Holds the worker pool's only thread from the moment the controller starts reading the pulled
// lists until released, so the test can act while they are read.
class ReadingGate {
public:
    ReadingGate()
    {
        pool_->setMaxThreadCount(1);
        active = this;
        previous_ = qInstallMessageHandler(&ReadingGate::handler);
    }
    ~ReadingGate()
    {
        release();
        qInstallMessageHandler(previous_);
        active = nullptr;
        pool_->waitForDone();
        pool_->setMaxThreadCount(threads_);
    }
    bool reading() const { return reading_; }
    void release()
    {
        if (held_) {
            held_ = false;
            gate_.release();
        }
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (active && !active->reading_ && message.startsWith(QLatin1String("AppController: reading "))) {
            // The read is queued right after this line, behind the task that holds the thread.
            active->reading_ = true;
            active->held_ = true;
            QSemaphore *gate = &active->gate_;
            active->pool_->start([gate] { gate->acquire(); });
        }
        if (active && active->previous_)
            active->previous_(type, context, message);
    }

    static inline ReadingGate *active = nullptr;
    QThreadPool *pool_ = QThreadPool::globalInstance();
    const int threads_ = QThreadPool::globalInstance()->maxThreadCount();
    QtMessageHandler previous_ = nullptr;
    QSemaphore gate_;
    bool reading_ = false;
    bool held_ = false;
};

// Every stored value, to tell which keys a run wrote.
QHash<QString, QString> storedValues(const PreferencesStore &prefs)
{
    QHash<QString, QString> values;
    for (const QString &key : prefs.keys()) {
        if (const auto text = prefs.getString(key))
            values.insert(key, *text);
        else if (const auto number = prefs.getInt(key))
            values.insert(key, QString::number(*number));
        else if (const auto list = prefs.getStringList(key))
            values.insert(key, list->join(QLatin1Char('\n')));
        else if (const auto flag = prefs.getBool(key))
            values.insert(key, *flag ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return values;
}

} // namespace

class TstAppControllerSyncWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 100 match and 2 pit reports held; what the server answers, and what is held afterwards.
    void aPullAppliesAsBefore_data()
    {
        QTest::addColumn<QJsonArray>("serverMatch");
        QTest::addColumn<int>("matchStatus"); // of the match pull; 0: answered with serverMatch
        QTest::addColumn<QJsonArray>("serverPit");
        QTest::addColumn<QList<ScoutingReport>>("expectedMatch");
        QTest::addColumn<QStringList>("expectedPit");
        QTest::addColumn<bool>("notified");
        QTest::addColumn<bool>("failed");

        const QList<ScoutingReport> start = held(100);
        const QJsonArray samePit = itemsOf(QList<PitScoutingReport>{pitAt("p0"), pitAt("p1")});
        const QStringList pits{"p0", "p1"};

        QTest::newRow("unchanged") << itemsOf(start) << 0 << samePit << start << pits << false << false;

        QList<ScoutingReport> onePercent = start;
        onePercent[61].notes = QStringLiteral("edited on another device");
        QTest::newRow("1% changed") << itemsOf(onePercent) << 0 << samePit << onePercent << pits << true << false;

        QList<ScoutingReport> removed = start;
        removed.removeAt(17);
        QTest::newRow("a removed report") << itemsOf(removed) << 0 << samePit << removed << pits << true << false;

        // The match pull fails: its list stays, the pit list that came is applied.
        const QJsonArray newPit = itemsOf(QList<PitScoutingReport>{pitAt("p0")});
        QTest::newRow("an error reply") << itemsOf(onePercent) << 503 << newPit << start << QStringList{"p0"} << true
                                        << false;

        // One pit item cannot be read: neither list changes, the run fails.
        QJsonObject unreadable = pitAt("p9").toJson();
        unreadable.insert("teamNumber", 5);
        QJsonArray badPit = samePit;
        badPit.append(StandInSync::reportItem("p9", unreadable));
        QTest::newRow("an unreadable item") << itemsOf(onePercent) << 0 << badPit << start << pits << false << true;
    }
    void aPullAppliesAsBefore()
    {
        QFETCH(QJsonArray, serverMatch);
        QFETCH(int, matchStatus);
        QFETCH(QJsonArray, serverPit);
        QFETCH(QList<ScoutingReport>, expectedMatch);
        QFETCH(QStringList, expectedPit);
        QFETCH(bool, notified);
        QFETCH(bool, failed);

        ControllerWorld world;
        world.signIn();
        world.storeJson("scoutingReports", arrayOf(held(100)));
        world.storeJson("pitReports", arrayOf(QList<PitScoutingReport>{pitAt("p0"), pitAt("p1")}));
        AppController &c = world.bootstrapped();
        const auto storedMatch = world.prefs.getString("scoutingReports");
        if (matchStatus)
            world.backend().setReply("GET", kMatchPath, ScriptedReply::json(matchStatus, QByteArray("{}")));
        else
            world.standIn.setMatchReports(serverMatch);
        world.standIn.setPitReports(serverPit);

        QStringList announced;
        connect(&c, &AppController::changed, &c, [&] { announced.append(idsOf(c.pitReports()).join(',')); });
        runTask(c.syncRun().kick());
        world.waitForSyncRun();

        QCOMPARE(c.scoutingReports(), expectedMatch);
        QCOMPARE(idsOf(c.pitReports()), expectedPit);
        QCOMPARE(ScoutingReport::listFromJson(world.storedArray("scoutingReports")), expectedMatch);
        QCOMPARE(idsOf(PitScoutingReport::listFromJson(world.storedArray("pitReports"))), expectedPit);
        if (!notified && !failed)
            QCOMPARE(world.prefs.getString("scoutingReports"), storedMatch); // not even rewritten
        // Started and ended notify; a list that changed once more.
        QCOMPARE(announced.size(), notified ? 3 : 2);
        QCOMPARE(c.syncError().has_value(), failed);
    }

    // A report added, edited or deleted while the pull was under way, whether its change still
    // waits or the server took it meanwhile: the pull's answer predates it, so the report keeps
    // its local state. The window is the read on the worker (held by the gate) or the exchange
    // itself (the pull's reply held back until the change was answered).
    void aChangeMadeDuringThePullSurvives_data()
    {
        QTest::addColumn<bool>("duringRead"); // else during the exchange
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status"); // the server's answer to the change
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"m0", "m1", "m2", "m3"};
        const QStringList added{"m0", "m1", "m2", "m3", "m4"};
        const QStringList withoutM2{"m0", "m1", "m3"};
        for (const bool read : {true, false}) {
            const char *window = read ? "read: " : "exchange: ";
            QTest::addRow("%sadd, still waiting", window) << read << "add" << 503 << added;
            QTest::addRow("%sadd, answered", window) << read << "add" << 201 << added;
            QTest::addRow("%sedit, answered", window) << read << "edit" << 200 << all;
            QTest::addRow("%sdelete, answered", window) << read << "delete" << 200 << withoutM2;
        }
    }
    void aChangeMadeDuringThePullSurvives()
    {
        QFETCH(bool, duringRead);
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        ControllerWorld world;
        world.signIn();
        world.storeJson("scoutingReports", arrayOf(held(4)));
        AppController &c = world.bootstrapped();
        world.standIn.setMatchReports(itemsOf(held(4))); // the server's copy, as before the change
        const ScriptedReply answer = ScriptedReply::json(status, QByteArray("{}"));
        world.backend().setReply("POST", kMatchPath, answer);
        world.backend().setReply("PUT", kMatchPath + "/m1", answer);
        world.backend().setReply("DELETE", kMatchPath + "/m2", answer);
        ScoutingReport edited = numbered(1);
        edited.notes = QStringLiteral("edited here");
        const auto makeChange = [&] {
            if (change == "add")
                runTask(c.addScoutingReport(c.sessionWork(), numbered(4)));
            else if (change == "edit")
                QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), edited)));
            else
                runTask(c.deleteReport(c.sessionWork(), "m2"));
            QTRY_VERIFY(!c.isFlushingOutbox());
            QCOMPARE(c.pendingReportOps().isEmpty(), status < 300);
        };

        bool appliedEarly = false;
        if (duringRead) {
            ReadingGate gate;
            c.syncRun().kick();
            QTRY_VERIFY(gate.reading());
            makeChange();
            gate.release();
            world.waitForSyncRun();
        } else {
            // The pull's reply leaves the server with its content of now, a while later.
            bool arrived = false;
            ScriptedReply late = ScriptedReply::json(200, QJsonObject{{"reports", itemsOf(held(4))}});
            late.delay = std::chrono::milliseconds(300);
            world.backend().setHandler("GET", kMatchPath, [&arrived, late](const RecordedRequest &) {
                arrived = true;
                return late;
            });
            LogCapture log;
            c.syncRun().kick();
            QTRY_VERIFY(arrived);
            makeChange();
            appliedEarly = log.contains("AppController: reading ");
            world.waitForSyncRun();
        }
        QVERIFY2(!appliedEarly, "the pull landed before the change was answered");
        QCOMPARE(idsOf(c.scoutingReports()), expected);
        QCOMPARE(idsOf(ScoutingReport::listFromJson(world.storedArray("scoutingReports"))), expected);
        if (change == "edit")
            QCOMPARE(c.scoutingReports().at(1).notes, QStringLiteral("edited here"));
        QVERIFY(!c.syncError());

        // Only until a pull begun after it: the server's own copy wins then.
        if (status >= 300)
            return;
        QList<ScoutingReport> server = held(4);
        server[3].notes = QStringLiteral("edited on another device");
        world.backend().clearReply("GET", kMatchPath);
        world.standIn.setMatchReports(itemsOf(server));
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QCOMPARE(c.scoutingReports(), server);
    }

    // Another event chosen while the lists are read: they are dropped, and the run asks for a
    // run for the selected event.
    void listsReadForAFormerEventAreDropped()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        world.standIn.setMatchReports(itemsOf(QList<ScoutingReport>{matchReport("old")}));
        QStringList seen;
        connect(&c, &AppController::changed, &c, [&] { seen.append(idsOf(c.scoutingReports())); });

        {
            ReadingGate gate;
            c.syncRun().kick();
            QTRY_VERIFY(gate.reading());
            world.standIn.setMatchReports(itemsOf(QList<ScoutingReport>{matchReport("new")}));
            // Not awaited: its own lists are read on the worker held by the gate.
            c.selectEvent(c.sessionWork(), "2026new");
            gate.release();
            world.waitForSyncRun();
        }
        QTRY_COMPARE(idsOf(c.scoutingReports()), QStringList{"new"});
        QVERIFY2(!seen.contains("old"), qPrintable(seen.join(',')));
        QCOMPARE(world.lastPulledEvent(), std::optional<QString>("2026new"));
    }

    // With the account answered and the reports the same as held, the second run writes only
    // its last-sync time: no role, permissions, team, event, modules or list rewritten.
    void anUnchangedSyncWritesOnlyTheLastSyncTime()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        QJsonObject account = StandInSync::defaultAccount();
        // The member's own roster row carries an event and modules, which a sync applies too.
        QJsonArray roster = account.value("roster").toArray();
        for (qsizetype i = 0; i < roster.size(); ++i) {
            QJsonObject row = roster.at(i).toObject();
            if (row.value("user_id").toString() == "u1" || row.value("id").toString() == "u1") {
                row.insert("selected_event_code", "2026casj");
                row.insert("enabled_modules", QJsonArray{"scouting"});
                roster[i] = row;
            }
        }
        account.insert("roster", roster);
        world.standIn.setAccount(account);
        world.standIn.setMatchReports(itemsOf(held(30)));
        world.standIn.setPitReports(itemsOf(QList<PitScoutingReport>{pitAt("p0")}));
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(c.currentTeam());
        QCOMPARE(c.selectedEventCode(), std::optional<QString>("2026casj"));
        QCOMPARE(c.scoutingReports().size(), 30);

        const QHash<QString, QString> before = storedValues(world.prefs);
        const int writes = world.prefs.writeCount;
        world.clock->advanceMs(2 * 60 * 1000);
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(!c.syncError());

        QCOMPARE(world.prefs.writeCount - writes, 1);
        QHash<QString, QString> after = storedValues(world.prefs);
        QVERIFY(after.value("lastSyncTime") != before.value("lastSyncTime"));
        after.insert("lastSyncTime", before.value("lastSyncTime"));
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSyncWorker)
#include "tst_app_controller_sync_worker.moc"
