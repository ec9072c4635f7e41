/*
 * Checks that parseTowerLevel() turns a tower reading into level 1, 2 or 3 whatever its letter
 * case, and gives 0 for text that does not match an accepted word as a whole; readings_data()
 * supplies the rows, and Qt Test runs readings() once for each.
 */
#include "logic/tower_level.h"

#include <QTest>

using namespace quorvel;

class TestTowerLevel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readings_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<int>("level");
        QTest::newRow("level1") << QStringLiteral("level1") << 1;
        QTest::newRow("Low, any case") << QStringLiteral("Low") << 1;
        QTest::newRow("LEVEL2") << QStringLiteral("LEVEL2") << 2;
        QTest::newRow("mid") << QStringLiteral("mid") << 2;
        QTest::newRow("level3") << QStringLiteral("level3") << 3;
        QTest::newRow("High") << QStringLiteral("High") << 3;
        QTest::newRow("Traversal") << QStringLiteral("Traversal") << 3;
        QTest::newRow("padded: the whole text must match") << QStringLiteral(" level1") << 0;
        QTest::newRow("None") << QStringLiteral("None") << 0;
        QTest::newRow("level4") << QStringLiteral("level4") << 0;
        QTest::newRow("empty") << QStringLiteral("") << 0;
        // A null QString, which Qt keeps distinct from an empty one, must give 0 as well.
        QTest::newRow("no reading") << QString() << 0;
    }
    void readings()
    {
        QFETCH(QString, reading);
        QFETCH(int, level);
        QCOMPARE(parseTowerLevel(reading), level);
    }
};

QTEST_GUILESS_MAIN(TestTowerLevel)
#include "tst_tower_level.moc"
