#include "modules/module_engine.h"

#include "base/json_read.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kManifest = QStringLiteral("/api/modules/manifest");

// JSON fixtures are written with single quotes for readability.
QByteArray j(const char *json) { return QByteArray(json).replace('\'', '"'); }

// Keeps the order of the entries, so comparing the result checks order as well as membership.
QStringList ids(const QList<ModuleEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out.append(e.id);
    return out;
}

// Reads the shipped asset with plain Qt JSON calls rather than through the engine, so the expected
// ids follow the asset when it changes. An asset that cannot be opened gives an empty list.
QStringList shippedIds()
{
    QFile asset(QString::fromLatin1(ModuleEngine::defaultAssetPath));
    if (!asset.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const auto &m : QJsonDocument::fromJson(asset.readAll()).object().value("modules").toArray())
        out.append(m.toObject().value("id").toString());
    return out;
}

} // namespace

class TstModuleEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyEntryReadsWithDefaultsAndWritesEveryKey()
    {
        const ModuleEntry entry = ModuleEntry::fromJson(QJsonObject{});
        QCOMPARE(entry.id, QString());
        QCOMPARE(entry.type, QString());
        QCOMPARE(entry.version, QStringLiteral("1.0.0"));
        QCOMPARE(entry.schemaVersion, 1);
        QVERIFY(entry.enabled);
        QVERIFY(entry.dependencies.isEmpty());
        // The address is optional: absent is told apart from empty text and is written back as
        // null.
        QVERIFY(!entry.definitionUrl);
        // Nulls read as absent.
        QCOMPARE(ModuleEntry::fromJson(
                     QJsonDocument::fromJson(j("{'id':null,'type':null,'version':null,'schemaVersion':null,'enabled':"
                                               "null,'dependencies':null,'definitionUrl':null}"))
                         .object()),
                 entry);
        QCOMPARE(entry.toJson(),
                 QJsonDocument::fromJson(j("{'id':'','type':'','version':'1.0.0','schemaVersion':1,'enabled':true,'"
                                           "dependencies':[],'definitionUrl':null}"))
                     .object());

        // Each value here differs from its default, so a field lost in reading or writing would
        // show.
        const QJsonObject full =
            QJsonDocument::fromJson(j("{'id':'chat','type':'comm','version':'2.1.0','schemaVersion':3,'enabled':false,'"
                                      "dependencies':['a','b'],'definitionUrl':'https://x/d.json'}"))
                .object();
        QCOMPARE(ModuleEntry::fromJson(full).toJson(), full);
    }

    // Each row has a single key and absent keys take defaults, so only the named value can cause
    // the error.
    void wrongKindsAreErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("number id") << j("{'id':5}");
        QTest::newRow("number version") << j("{'version':2}");
        QTest::newRow("text schema version") << j("{'schemaVersion':'1'}");
        // QJsonValue::toInt() would quietly give its default for 1.5; the reader has to throw
        // instead.
        QTest::newRow("fractional schema version") << j("{'schemaVersion':1.5}");
        QTest::newRow("text enabled") << j("{'enabled':'yes'}");
        QTest::newRow("dependencies not a list") << j("{'dependencies':'a'}");
        // The first element is good, so the check has to go past it.
        QTest::newRow("dependency not text") << j("{'dependencies':['a',1]}");
        QTest::newRow("definition address not text") << j("{'definitionUrl':3}");
    }
    void wrongKindsAreErrors()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ModuleEntry::fromJson(QJsonDocument::fromJson(json).object()));
    }

    // An empty choice leaves the decision to the entry's own flag. A non-empty one decides alone:
    // with "drive" chosen, "chat" is off although its flag is true.
    void effectiveStateFollowsTheTeamChoiceWhenThereIsOne_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("on");
        QTest::newRow("no choice, on by default") << true << QStringList() << true;
        QTest::newRow("no choice, off by default") << false << QStringList() << false;
        QTest::newRow("chosen though off by default") << false << QStringList{"chat"} << true;
        QTest::newRow("others chosen") << true << QStringList{"drive"} << false;
    }
    void effectiveStateFollowsTheTeamChoiceWhenThereIsOne()
    {
        QFETCH(bool, enabled);
        QFETCH(QStringList, chosen);
        QFETCH(bool, on);
        ModuleEntry entry;
        entry.id = QStringLiteral("chat");
        entry.enabled = enabled;
        QCOMPARE(isModuleEnabled(entry, chosen), on);
    }

    // Where the entries come from: the shipped asset first, replaced by a readable server manifest.
    void loadManifest_data()
    {
        QTest::addColumn<bool>("asset"); // the shipped resource, or a path with nothing there
        QTest::addColumn<int>("status"); // 0: server unreachable
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected"); // {"<shipped>"}: the asset's entries
        QTest::addColumn<bool>("logged");
        // A marker, swapped for the asset's real ids when the row runs.
        const QStringList shipped{"<shipped>"};
        QTest::newRow("no asset, no server") << false << 0 << QByteArray() << QStringList() << false;
        QTest::newRow("asset, no server") << true << 0 << QByteArray() << shipped << false;
        QTest::newRow("asset, server error") << true << 500 << j("{'modules':[]}") << shipped << false;
        // The same body as the row above, but with status 200 it is a valid answer and empties the
        // manifest; with 500 it is ignored.
        QTest::newRow("server empty list replaces the asset")
            << true << 200 << j("{'modules':[]}") << QStringList() << false;
        QTest::newRow("server without modules") << true << 200 << j("{'other':1}") << QStringList() << false;
        QTest::newRow("server entries in order")
            << true << 200 << j("{'modules':[{'id':'b'},{'id':'a'}]}") << QStringList{"b", "a"} << false;
        QTest::newRow("server modules not a list") << true << 200 << j("{'modules':{'id':'a'}}") << shipped << true;
        // One bad element rejects the whole server manifest: "a" is not kept, and the asset's
        // entries stay.
        QTest::newRow("server element not an object")
            << true << 200 << j("{'modules':[{'id':'a'},5]}") << shipped << true;
        QTest::newRow("server entry of the wrong kind")
            << true << 200 << j("{'modules':[{'id':7}]}") << shipped << true;
        QTest::newRow("no asset, bad server") << false << 200 << j("{'modules':3}") << QStringList() << true;
    }
    void loadManifest()
    {
        QFETCH(bool, asset);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QFETCH(bool, logged);
        AuthWorld world;
        SyncService sync(world.auth);
        // Filled only for rows without a server. Being declared at function level, the unreachable
        // address stays in force through the load.
        std::optional<ScopedApiBase> offline;
        if (status == 0)
            offline.emplace(unreachableBase());
        else
            world.backend.setReply("GET", kManifest, ScriptedReply::json(status, body));
        ModuleEngine engine(sync);
        QTemporaryDir dir;
        // A name inside a fresh temporary directory, so nothing can exist there. Other rows keep
        // the engine's default path.
        if (!asset)
            engine.setAssetPath(dir.filePath(QStringLiteral("missing.json")));
        LogCapture log;

        runTask(engine.loadManifest(SessionWork()));

        if (expected == QStringList{"<shipped>"}) {
            expected = shippedIds();
            // Without this, an unreadable asset would make both sides empty and the comparison
            // would pass for nothing.
            QVERIFY(!expected.isEmpty());
        }
        QCOMPARE(ids(engine.manifest()), expected);
        // Checked both ways: an unreadable manifest is logged, while an unreachable server or an
        // error status is not.
        QCOMPARE(log.contains(QStringLiteral("ModuleEngine: bad server manifest: ")), logged);
    }

    // The server is unreachable here, so entries could come only from the asset. In the "bad
    // entry" row the valid "a" is dropped along with its faulty neighbour.
    void faultyAssetIsIgnoredSilently_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{modules:");
        QTest::newRow("not an object") << j("[{'id':'a'}]");
        QTest::newRow("bad entry") << j("{'modules':[{'id':'a'},{'enabled':'no'}]}");
    }
    void faultyAssetIsIgnoredSilently()
    {
        QFETCH(QByteArray, content);
        AuthWorld world;
        SyncService sync(world.auth);
        ScopedApiBase offline(unreachableBase());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("manifest.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffered bytes, so the engine reads the whole content.
        file.close();
        ModuleEngine engine(sync);
        engine.setAssetPath(path);
        LogCapture log;

        runTask(engine.loadManifest(SessionWork()));

        QVERIFY(engine.manifest().isEmpty());
        QVERIFY(log.lines().filter(QStringLiteral("ModuleEngine")).isEmpty());
    }

    // A slow server does not hold up the start: past the bound the asset's entries stay.
    void slowServerManifestCountsAsNoAnswer()
    {
        Timings t;
        t.startupNetworkBound = std::chrono::milliseconds(100);
        ScopedTimings timings(t);
        AuthWorld world;
        SyncService sync(world.auth);
        // An empty list would be accepted if it came in time, so wrongly applying the late reply
        // would visibly empty the manifest.
        ScriptedReply slow = ScriptedReply::json(200, j("{'modules':[]}"));
        slow.delay = std::chrono::milliseconds(400);
        world.backend.setReply("GET", kManifest, slow);
        ModuleEngine engine(sync);
        QElapsedTimer clock;
        clock.start();

        runTask(engine.loadManifest(SessionWork()));

        // The limit lies between the 100 ms bound and the 400 ms reply: it leaves slack for a slow
        // machine, yet fails if the load waits for the server.
        QVERIFY2(clock.elapsed() < 350, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ids(engine.manifest()), shippedIds());
        // The load has already returned, so 450 ms more passes the moment the reply is due, with
        // the event loop running to deliver it.
        QTest::qWait(450); // the late answer changes nothing
        QCOMPARE(ids(engine.manifest()), shippedIds());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstModuleEngine)
#include "tst_module_engine.moc"
