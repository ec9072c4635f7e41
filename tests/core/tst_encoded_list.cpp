// The report lists' stored form kept a piece per report: the same bytes as encoding the whole
// list, readable both ways, and only the reports that changed are encoded again.
#include "core/encoded_list.h"

#include "../../bench/bench_reports.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QJsonDocument>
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
