// The report lists' stored form kept a piece per report: the same bytes as encoding the whole
// list, readable both ways, and only the reports that changed are encoded again.
#include "core/encoded_list.h"

#include "../../bench/bench_reports.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "platform/sqlite_preferences_store.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

QByteArray wholeEncode(const QList<ScoutingReport> &list)
{
    return QJsonDocument(ScoutingReport::listToJson(list)).toJson(QJsonDocument::Compact);
}

QList<ScoutingReport> reports(int count)
{
    QList<ScoutingReport> list;
    for (int i = 0; i < count; ++i)
        list.append(bench::makeMatchReport(i));
    return list;
}

// Two reports as the list writer stored them before the pieces existed.
const char *kStoredBefore =
    R"([{"agilityRating":3,"alliance":"red","autoFuelScored":4,"autoSuccessful":true,"autoTowerLevel":1,)"
    R"("brokenParts":["intake"],"defenseRating":2.5,"disabled":false,"driverSkillRating":3,"eventCode":"2026casj",)"
    R"("humanPlayerRating":3,"id":"r1","matchNumber":"12","notes":"quick","report_version":6,"schemaVersion":"1.0",)"
    R"("scoutId":null,"scoutName":"Ann","supportRating":3,"teamId":"t1","teamNumber":"254","teleopFuelScored":20,)"
    R"("teleopTowerLevel":3,"timestamp":"2026-03-13T09:00:00.000"},)"
    R"({"agilityRating":3,"alliance":"","autoFuelScored":0,"autoSuccessful":false,"autoTowerLevel":0,)"
    R"("brokenParts":[],"defenseRating":3,"disabled":true,"driverSkillRating":3,"eventCode":null,)"
    R"("humanPlayerRating":3,"id":"r2","matchNumber":"13","notes":"","report_version":6,"schemaVersion":"1.0",)"
    R"("scoutId":null,"scoutName":null,"supportRating":3,"teamId":"t1","teamNumber":"1678","teleopFuelScored":0,)"
    R"("teleopTowerLevel":0,"timestamp":"2026-03-13T09:05:00.000"}])";

// The elements of an array key in the file, in their order.
QList<QByteArray> rowsOf(const QString &path, const QString &key)
{
    QList<QByteArray> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT CAST(element AS BLOB) FROM array_elements WHERE key = ? ORDER BY pos"));
            query.addBindValue(key);
            query.exec();
            while (query.next())
                rows.append(query.value(0).toByteArray());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

} // namespace

class TstEncodedList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A list stored before reads and is stored again byte for byte; what is stored now reads
    // back with the list reader as it always did.
    void storedFormIsUnchanged()
    {
        const QList<ScoutingReport> read =
            ScoutingReport::listFromJson(QJsonDocument::fromJson(kStoredBefore).array());
        QCOMPARE(read.size(), 2);
        QCOMPARE(wholeEncode(read), QByteArray(kStoredBefore)); // the fixture is the writer's form
        EncodedList<ScoutingReport> encoded;
        const QByteArray text = encoded.assemble(read);
        QCOMPARE(text, QByteArray(kStoredBefore));
        QCOMPARE(ScoutingReport::listFromJson(QJsonDocument::fromJson(text).array()), read);
        QCOMPARE(EncodedList<ScoutingReport>().assemble({}), QByteArray("[]"));
    }

    // Add, update, delete and reorder on 2,000 stored reports: each encodes only what changed,
    // and the bytes always equal a whole encode.
    void encodesOnlyWhatChanged()
    {
        QList<ScoutingReport> list = reports(2000);
        EncodedList<ScoutingReport> encoded;
        QCOMPARE(encoded.assemble(list), wholeEncode(list));
        QCOMPARE(encoded.encodedCount(), quint64(2000));

        const struct {
            const char *what;
            std::function<void(QList<ScoutingReport> &)> change;
            quint64 encodes;
        } steps[] = {
            {"nothing", [](QList<ScoutingReport> &) {}, 0},
            {"add one", [](QList<ScoutingReport> &l) { l.append(bench::makeMatchReport(5000)); }, 1},
            {"update one", [](QList<ScoutingReport> &l) { l[700].notes = QStringLiteral("changed"); }, 1},
            {"delete one", [](QList<ScoutingReport> &l) { l.removeAt(3); }, 0},
            {"move one", [](QList<ScoutingReport> &l) { l.move(0, 1500); }, 0},
            {"same id, new content", [](QList<ScoutingReport> &l) { l[10].teleopFuelScored += 1; }, 1},
        };
        for (const auto &step : steps) {
            step.change(list);
            const quint64 before = encoded.encodedCount();
            QCOMPARE(encoded.assemble(list), wholeEncode(list));
            QVERIFY2(encoded.encodedCount() - before == step.encodes, step.what);
        }
    }

    // Seeded with the list read at start and its stored text (or the store's pieces), the first
    // change encodes only what it touched and keeps every other report's stored bytes. Text that
    // does not split into one piece per report is not used.
    void firstChangeReusesTheStoredText()
    {
        const QByteArray stored(kStoredBefore);
        const QList<ScoutingReport> read = ScoutingReport::listFromJson(QJsonDocument::fromJson(stored).array());
        const ScoutingReport added = bench::makeMatchReport(7);
        const QByteArray expected = stored.chopped(1) + ',' + EncodedList<ScoutingReport>::encodeOne(added) + ']';
        EncodedList<ScoutingReport> fromText;
        fromText.seed(read, stored);
        QCOMPARE(fromText.assemble(read + QList<ScoutingReport>{added}), expected);
        QCOMPARE(fromText.encodedCount(), quint64(1));

        const QList<QByteArray> pieces = *EncodedList<ScoutingReport>::splitArray(stored);
        EncodedList<ScoutingReport> fromPieces;
        fromPieces.seed(read, pieces);
        const QList<QByteArray> now = fromPieces.pieces(read + QList<ScoutingReport>{added});
        QCOMPARE(fromPieces.encodedCount(), quint64(1));
        QCOMPARE("[" + now.join(',') + "]", expected);
        QCOMPARE(now.at(0).constData(), pieces.at(0).constData()); // the stored piece itself

        // Stored with blanks and escapes, as another writer may have: the pieces keep them.
        const QByteArray spaced = " [ {\"id\" : \"a,]}\\\"\" } ,\n{\"id\":\"b\"}]";
        const auto split = EncodedList<ScoutingReport>::splitArray(spaced);
        QVERIFY(split);
        QCOMPARE(*split, (QList<QByteArray>{"{\"id\" : \"a,]}\\\"\" }", "{\"id\":\"b\"}"}));
        for (const char *bad : {"", "{}", "[1,]", "[,1]", "[[1]", "[1"})
            QVERIFY2(!EncodedList<ScoutingReport>::splitArray(bad), bad);
        QCOMPARE(EncodedList<ScoutingReport>::splitArray("[]")->size(), 0);

        EncodedList<ScoutingReport> mismatched;
        mismatched.seed(read.mid(0, 1), stored);
        QCOMPARE(mismatched.assemble(read.mid(0, 1)), wholeEncode(read.mid(0, 1)));
        QCOMPARE(mismatched.encodedCount(), quint64(1));
    }

    // Pieces made on another thread against what was held are taken by the next pieces() of
    // that very list only, and only while nothing else moved the encoder on; whichever way, the
    // bytes equal a whole encode.
    void piecesMadeElsewhereHoldOnlyForTheirList_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("another list stored") << "another list" << false;
        QTest::newRow("stored since the basis") << "stored since" << false;
        QTest::newRow("released after the offer") << "released" << false;
        QTest::newRow("distrusted after the offer") << "distrusted" << false;
    }
    void piecesMadeElsewhereHoldOnlyForTheirList()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, taken);
        QList<ScoutingReport> list = reports(500);
        EncodedList<ScoutingReport> encoded;
        encoded.assemble(list);
        const EncodedList<ScoutingReport>::Held basis = encoded.held();
        if (meanwhile == "stored since") {
            list.append(bench::makeMatchReport(900));
            encoded.assemble(list);
        }
        QList<ScoutingReport> pulled = list;
        for (qsizetype i = 0; i < pulled.size(); i += 100)
            pulled[i].teleopFuelScored += 1;
        const EncodedList<ScoutingReport>::Made made = EncodedList<ScoutingReport>::made(basis, pulled);
        const QByteArray madePiece = made.pieces.at(100);
        encoded.offer(basis, pulled, made);
        QList<ScoutingReport> stored = pulled;
        if (meanwhile == "another list")
            stored.detach(); // equal, but not the list the pieces were made for
        else if (meanwhile == "released")
            encoded.release(pulled);
        else if (meanwhile == "distrusted")
            encoded.distrust();

        const QList<QByteArray> pieces = encoded.pieces(stored);
        QCOMPARE("[" + pieces.join(',') + "]", wholeEncode(pulled));
        QCOMPARE(pieces.at(100).constData() == madePiece.constData(), taken);
        QCOMPARE(pieces.at(101).constData(), made.pieces.at(101).constData()); // unchanged: the piece held
    }

    // Changes told to the encoder and the store (appended, replaced at i, removed at i) touch one
    // report, yet the stored text equals a whole encode and the file's rows equal a fresh write of
    // the list, after every step and after reopening. A told change that does not fit what is held,
    // or one after a refused write, falls back to the full comparison and stores the list whole.
    void toldChangesStoreWhatAWholeWriteStores()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        const QString key = QStringLiteral("scoutingReports");
        auto store = std::make_unique<SqlitePreferencesStore>(path);
        QList<ScoutingReport> list = reports(1);
        EncodedList<ScoutingReport> encoded;
        QVERIFY(store->setArrayText(key, encoded.pieces(list)));
        int next = 100;

        using Kind = ListChange::Kind;
        const struct {
            const char *what;
            Kind kind;
            int index; // -1: the end
            bool told; // the change given as it was made
            quint64 encodes;
        } steps[] = {
            {"append", Kind::appended, -1, true, 1},
            {"append again", Kind::appended, -1, true, 1},
            {"replace in the middle", Kind::replaced, 1, true, 1},
            {"replace the first", Kind::replaced, 0, true, 1},
            {"replace the last", Kind::replaced, -1, true, 1},
            {"remove in the middle", Kind::removed, 1, true, 0},
            {"remove the first", Kind::removed, 0, true, 0},
            {"remove the only one", Kind::removed, -1, true, 0},
            {"append to the empty list", Kind::appended, -1, true, 1},
            {"told a removal that was an append", Kind::appended, -1, false, 1},
            {"told a replace, yet the list grew too", Kind::replaced, 1, false, 1},
            {"remove the last", Kind::removed, -1, true, 0},
        };
        for (const auto &step : steps) {
            const qsizetype at = step.index < 0 ? list.size() - (step.kind == Kind::appended ? 0 : 1) : step.index;
            ListChange change;
            switch (step.kind) {
            case Kind::appended:
                list.append(bench::makeMatchReport(next++));
                change = step.told ? ListChange::appended() : ListChange::removedAt(0);
                break;
            case Kind::replaced:
                list[at].notes = QStringLiteral("edit %1").arg(next++);
                change = ListChange::replacedAt(at);
                break;
            case Kind::removed:
                list.removeAt(at);
                change = ListChange::removedAt(at);
                break;
            case Kind::unknown: break;
            }
            if (!step.told && step.kind == Kind::replaced) { // the list really grew at its end
                list.append(bench::makeMatchReport(next++));
                change = ListChange::replacedAt(1);
            }
            const quint64 before = encoded.encodedCount();
            QVERIFY2(store->setArrayText(key, encoded.pieces(list, change), change), step.what);
            QVERIFY2(encoded.encodedCount() - before == step.encodes + (!step.told && step.kind == Kind::replaced),
                     step.what);
            const QByteArray whole = wholeEncode(list);
            QVERIFY2(store->getText(key) == whole, step.what);
            QVERIFY2(rowsOf(path, key) == *EncodedList<ScoutingReport>::splitArray(whole), step.what);
        }

        // A refused write leaves the store as it was; the encoder, told nothing more, compares
        // the whole list at the next change.
        QVERIFY(QSqlQuery(QSqlDatabase::database(QSqlDatabase::connectionNames().first()))
                    .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON array_elements "
                                         "WHEN NEW.element LIKE '%refused%' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QList<ScoutingReport> refused = list;
        refused[1].notes = QStringLiteral("refused");
        QVERIFY(!store->setArrayText(key, encoded.pieces(refused, ListChange::replacedAt(1)), ListChange::replacedAt(1)));
        encoded.distrust();
        list[0].notes = QStringLiteral("after the refusal");
        const QList<QByteArray> pieces = encoded.pieces(list, ListChange::replacedAt(0));
        QCOMPARE("[" + pieces.join(',') + "]", wholeEncode(list));
        QVERIFY(store->setArrayText(key, pieces, ListChange::replacedAt(0)));
        QCOMPARE(store->getText(key), wholeEncode(list));
        QCOMPARE(rowsOf(path, key), *EncodedList<ScoutingReport>::splitArray(wholeEncode(list)));

        store.reset();
        SqlitePreferencesStore reopened(path);
        QCOMPARE(reopened.getText(key), wholeEncode(list));
        QTemporaryDir freshDir;
        const QString freshPath = freshDir.filePath(QStringLiteral("p.sqlite"));
        {
            SqlitePreferencesStore fresh(freshPath);
            QVERIFY(fresh.setArrayText(key, EncodedList<ScoutingReport>().pieces(list)));
        }
        QCOMPARE(rowsOf(path, key), rowsOf(freshPath, key));
    }

    void pitReportsToo()
    {
        PitScoutingReport pit;
        pit.id = QStringLiteral("p1");
        pit.teamNumber = QStringLiteral("1678");
        QList<PitScoutingReport> list{pit, pit};
        list[1].id = QStringLiteral("p2");
        EncodedList<PitScoutingReport> encoded;
        QCOMPARE(encoded.assemble(list), QJsonDocument(PitScoutingReport::listToJson(list)).toJson(QJsonDocument::Compact));
    }
};

QTEST_MAIN(TstEncodedList)
#include "tst_encoded_list.moc"
