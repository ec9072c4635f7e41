// The type an upload goes out as: its first bytes decide, then its name.
#include "logic/chat_media.h"

#include <QTest>

using namespace quorvel;

namespace {

// Fills head up with zero bytes to the given size, so that short signatures reach a length at
// which the bytes are examined. The head must not be longer than size.
QByteArray padded(const QByteArray &head, int size = 16) { return head + QByteArray(size - head.size(), '\0'); }

} // namespace

class TstChatMedia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typeByBytesThenName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        // The name says JPEG, but the PNG signature decides.
        QTest::newRow("PNG named .jpg") << "shot.jpg" << padded("\x89PNG\r\n\x1a\n") << "image/png";
        QTest::newRow("JPEG named .png") << "a.png" << padded("\xFF\xD8\xFF\xE0") << "image/jpeg";
        QTest::newRow("GIF") << "a.bin" << padded("GIF89a") << "image/gif";
        // The length 4 is needed because a QByteArray made from a plain C string would stop at the
        // first zero byte and come out empty. The .mov name alone would give video/quicktime, so
        // video/mp4 proves that the bytes were used.
        QTest::newRow("QuickTime with ftyp") << "clip.mov" << padded(QByteArray("\0\0\0\x14", 4) + "ftypqt  ")
                                             << "video/mp4";
        QTest::newRow("11 bytes go by name") << "tiny.png" << QByteArray(11, 'x') << "image/png";
        // The 8 signature bytes plus "abc" make 11, and even a complete signature is ignored at
        // that length: the .gif name decides.
        QTest::newRow("11 PNG bytes go by name") << "tiny.gif" << QByteArray("\x89PNG\r\n\x1a\nabc", 11)
                                                 << "image/gif";
        // These bytes match no signature, so the name is used, whatever the case of its ending.
        QTest::newRow("upper-case ending") << "CLIP.MOV" << padded("????") << "video/quicktime";
        QTest::newRow("jpeg") << "x.jpeg" << padded("????") << "image/jpeg";
        QTest::newRow("webp") << "x.webp" << padded("RIFF") << "image/webp";
        QTest::newRow("webm") << "x.webm" << padded("????") << "video/webm";
        QTest::newRow("mp4 by name") << "x.mp4" << QByteArray("abc") << "video/mp4";
        QTest::newRow("unknown") << "notes.txt" << padded("hello") << "application/octet-stream";
        // Empty name and empty data are accepted and give the general type.
        QTest::newRow("no name") << "" << QByteArray() << "application/octet-stream";
    }
    void typeByBytesThenName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(detectChatMimeType(name, bytes), type);
    }
};

QTEST_APPLESS_MAIN(TstChatMedia)
#include "tst_chat_media.moc"
