// Many short strings copied into shared blocks behave as ordinary, separate byte arrays.
#include "platform/large_pages.h"

#include <QTest>
#include <memory>

using namespace quorvel;

namespace {

QByteArray element(int i)
{
    return "{\"id\":\"" + QByteArray::number(i) + "\",\"notes\":\"" + QByteArray(i % 700, char('a' + i % 26)) + "\"}";
}

} // namespace

class TstByteBlocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Enough strings to fill the small first block and more than one large block.
    void copiesAreEqualEndedAndOutliveTheirBlocks()
    {
        QList<QByteArray> copies;
        {
            ByteBlocks blocks;
            for (int i = 0; i < 30000; ++i) {
                const QByteArray source = element(i);
                copies.append(blocks.copy(source.constData(), source.size()));
            }
            copies.append(blocks.copy("", 0));
        }
        for (int i = 0; i < 30000; ++i) {
            QCOMPARE(copies.at(i), element(i));
            QCOMPARE(copies.at(i).constData()[copies.at(i).size()], '\0');
        }
        QVERIFY(copies.last().isEmpty() && !copies.last().isNull());
        // Dropping all but a few leaves those readable (the sanitizer runs see any early free).
        QList<QByteArray> kept{copies.at(3), copies.at(15000), copies.at(29999)};
        copies.clear();
        QCOMPARE(kept.at(0), element(3));
        QCOMPARE(kept.at(1), element(15000));
        QCOMPARE(kept.at(2), element(29999));
    }

    void changingACopyChangesNoOther()
    {
        ByteBlocks blocks;
        QByteArray a = blocks.copy("first", 5);
        QByteArray b = blocks.copy("second", 6);
        QByteArray c = blocks.copy("third", 5);
        a.append("+more");
        b[0] = 'S';
        c.prepend("pre-");
        QCOMPARE(a, QByteArray("first+more"));
        QCOMPARE(b, QByteArray("Second"));
        QCOMPARE(c, QByteArray("pre-third"));
        // The last copy left of a block may be changed and grown like any other.
        auto blocksAgain = std::make_unique<ByteBlocks>();
        QByteArray only = blocksAgain->copy("alone", 5);
        blocksAgain.reset();
        only.append(QByteArray(100000, 'x'));
        only[0] = 'A';
        QCOMPARE(only.left(5), QByteArray("Alone"));
        QCOMPARE(only.size(), 100005);
    }
};

QTEST_GUILESS_MAIN(TstByteBlocks)
#include "tst_byte_blocks.moc"
