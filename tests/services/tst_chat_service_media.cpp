// Attaching pictures and videos: the checks before anything is sent, the type that goes out, the
// fallback paths of the ticket and the confirmation, and the embed made from the replies.
#include "services/chat_service.h"

#include "log_capture.h"
#include "run_task.h"
#include "services/chat_rest_client.h"
#include "stand_in_chat.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QStringList &requestPaths() { return ChatRestClient::uploadRequestPaths(); }
const QStringList &confirmPaths() { return ChatRestClient::uploadConfirmPaths(); }

ScriptedReply json(int status, const QJsonObject &body) { return ScriptedReply::json(status, QJsonDocument(body)); }

QByteArray pngBytes() { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(24, 'p'); }

QList<RecordedRequest> uploadPuts(StandInBackend &backend)
{
    QList<RecordedRequest> puts;
    for (const RecordedRequest &r : backend.requests())
        if (r.method == "PUT" && r.path.startsWith(QLatin1String("/chat-uploads/")))
            puts.append(r);
    return puts;
}

struct MediaWorld : ChatWorld {
    QTemporaryDir dir;

    ChatPickedFile file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return ChatPickedFile{path, name};
    }
    // A file of that size without holding it (sparse where the file system allows).
    ChatPickedFile sizedFile(const QString &name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.write(pngBytes()) || !out.resize(size))
            qFatal("cannot write the fixture");
        return ChatPickedFile{path, name};
    }
    QJsonObject firstTicketRequest()
    {
        const auto requests = backend().requestsTo("POST", requestPaths().at(0));
        return requests.isEmpty() ? QJsonObject() : requests.constFirst().jsonObject().value_or(QJsonObject());
    }
    void refuseAllTickets()
    {
        for (const QString &path : requestPaths())
            backend().setReply("POST", path, json(404, {{"detail", "Not Found"}}));
    }
};

} // namespace

class TstChatServiceMedia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPictureGoesThroughTheThreeSteps()
    {
        MediaWorld w;
        const ChatUploadResult result = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("shot.jpg", pngBytes()), ChatMediaKind::image));
        QVERIFY2(!result.failed(), qPrintable(result.error.value_or(QString())));
        QVERIFY(result.embed);
        QCOMPARE(result.embed->objectType, QString("image"));
        // A PNG named ".jpg" is typed by its bytes.
        QCOMPARE(w.firstTicketRequest().value("mime").toString(), QString("image/png"));
        QCOMPARE(w.firstTicketRequest().value("filename").toString(), QString("shot.jpg"));
        QCOMPARE(w.firstTicketRequest().value("size_bytes").toInteger(), pngBytes().size());
        const auto puts = uploadPuts(w.backend());
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.constFirst().body, pngBytes());
        QVERIFY(!puts.constFirst().hasHeader("authorization"));
        // The stand-in serves the stored bytes at the embed's address.
        const QString url = result.embed->mediaUrl().value_or(QString());
        QVERIFY2(url.startsWith(w.backend().baseUrl().toString() + "/chat-media/"), qPrintable(url));
        QCOMPARE(result.embed->snapshot->value("title").toString(), QString("shot.jpg"));
    }

    void sizeIsCheckedBeforeAnythingIsSent()
    {
        MediaWorld w;
        w.refuseAllTickets();
        // Exactly 30 MB reaches the ticket request.
        const ChatUploadResult limit = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.sizedFile("big.png", 31'457'280), ChatMediaKind::image));
        QCOMPARE(limit.error, std::optional<QString>("Server did not return upload credentials."));
        QCOMPARE(w.firstTicketRequest().value("size_bytes").toInteger(), 31'457'280);

        // One byte more fails with the text, and nothing goes out.
        w.backend().clearRequests();
        LogCapture log;
        const ChatUploadResult over = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.sizedFile("bigger.png", 31'457'281), ChatMediaKind::image));
        QCOMPARE(over.error, std::optional<QString>("Max upload size is 30 MB"));
        QVERIFY(log.contains("[ChatService] uploadMediaAttachment failed: Max upload size is 30 MB"));
        QVERIFY(w.backend().requests().isEmpty());

        // An empty file: no result, no error, no request.
        const ChatUploadResult empty = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("empty.png", {}), ChatMediaKind::image));
        QVERIFY(!empty.failed() && !empty.embed);
        // A file that cannot be read fails with its reason.
        const ChatUploadResult missing = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", ChatPickedFile{w.dir.filePath("gone.png"), "gone.png"},
            ChatMediaKind::image));
        QVERIFY(missing.error && missing.error->startsWith("Could not read gone.png: "));
        // An unknown kind is refused.
        const ChatUploadResult unknown = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("a.txt", "text"), ChatMediaKind::unknown));
        QCOMPARE(unknown.error, std::optional<QString>("Unsupported file type. Please pick an image or video."));
        QVERIFY(w.backend().requests().isEmpty());
    }

    void aQuickTimeFileGoesAsMp4()
    {
        MediaWorld w;
        w.refuseAllTickets();
        const QByteArray mov = QByteArray("\0\0\0\x14", 4) + "ftypqt  " + QByteArray(20, 'v');
        runTask(w.service.uploadMediaAttachment(w.service.sessionNow(), "team-chat", w.file("clip.mov", mov),
                                                ChatMediaKind::video));
        QCOMPARE(w.firstTicketRequest().value("mime").toString(), QString("video/mp4"));
        QCOMPARE(w.firstTicketRequest().value("media_kind").toString(), QString("video"));
    }

    void ticketPathsAreTriedInTurn()
    {
        MediaWorld w;
        const QString uploads = w.backend().baseUrl().toString() + "/chat-uploads/";
        w.backend().setReply("POST", requestPaths().at(0), json(404, {{"detail", "Not Found"}}));
        // An empty upload id counts as a failure of that path.
        w.backend().setReply("POST", requestPaths().at(1),
                             json(200, {{"upload_url", uploads + "t-1"}, {"upload_id", ""}}));
        w.backend().setReply("POST", requestPaths().at(2),
                             json(200, {{"upload_url", uploads + "t-2"}, {"upload_id", "up-2"}}));
        w.backend().setReply("PUT", "/chat-uploads/*", ScriptedReply::text(200, QByteArray()));
        w.backend().setReply("POST", confirmPaths().at(0), json(200, {{"id", "77"}, {"url", "https://cdn.example.org/77.png"}}));
        const ChatUploadResult result = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("a.png", pngBytes()), ChatMediaKind::image));
        QVERIFY(result.embed);
        QCOMPARE(uploadPuts(w.backend()).constFirst().path, QString("/chat-uploads/t-2"));
        QCOMPARE(w.backend().requestsTo("POST", confirmPaths().at(0)).constFirst().jsonObject()->value("upload_id"),
                 QJsonValue("up-2"));
        // Without an embed in the reply, the device builds one from the id and the address.
        QCOMPARE(result.embed->objectId, QString("77"));
        QCOMPARE(result.embed->mediaUrl(), std::optional<QString>("https://cdn.example.org/77.png"));
        QCOMPARE(result.embed->snapshot->value("mime").toString(), QString("image/png"));
        QCOMPARE(result.embed->snapshot->value("size_bytes").toInteger(), pngBytes().size());

        // Refused on every path: no credentials.
        w.refuseAllTickets();
        const ChatUploadResult refused = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("b.png", pngBytes()), ChatMediaKind::image));
        QCOMPARE(refused.error, std::optional<QString>("Server did not return upload credentials."));
    }

    void failedStoreAndUnconfirmedUploads()
    {
        MediaWorld w;
        const QString uploads = w.backend().baseUrl().toString() + "/chat-uploads/";
        w.backend().setReply("POST", requestPaths().at(0),
                             json(200, {{"upload_url", uploads + "t-9"},
                                        {"upload_id", "up-9"},
                                        {"public_url", "https://cdn.example.org/up-9.png"}}));
        w.backend().queueReply("PUT", "/chat-uploads/*", ScriptedReply::text(500, "broken"));
        const ChatUploadResult stalled = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("a.png", pngBytes()), ChatMediaKind::image));
        QCOMPARE(stalled.error, std::optional<QString>("Upload to CDN failed."));

        // Confirmation fails everywhere, but the ticket named a public address: a device-made embed.
        w.backend().setReply("PUT", "/chat-uploads/*", ScriptedReply::text(200, QByteArray()));
        for (const QString &path : confirmPaths())
            w.backend().setReply("POST", path, json(500, {{"detail", "down"}}));
        const ChatUploadResult fallback = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("a.png", pngBytes()), ChatMediaKind::image));
        QVERIFY(!fallback.failed());
        QVERIFY(fallback.embed);
        QCOMPARE(fallback.embed->objectType, QString("image"));
        QCOMPARE(fallback.embed->objectId, QString("up-9"));
        QCOMPARE(fallback.embed->mediaUrl(), std::optional<QString>("https://cdn.example.org/up-9.png"));

        // Without a public address there is nothing to attach, and no error.
        w.backend().setReply("POST", requestPaths().at(0), json(200, {{"upload_url", uploads + "t-9"}, {"upload_id", "up-9"}}));
        const ChatUploadResult nothing = runTask(w.service.uploadMediaAttachment(
            w.service.sessionNow(), "team-chat", w.file("a.png", pngBytes()), ChatMediaKind::image));
        QVERIFY(!nothing.failed() && !nothing.embed);
    }
};

QTEST_GUILESS_MAIN(TstChatServiceMedia)
#include "tst_chat_service_media.moc"
