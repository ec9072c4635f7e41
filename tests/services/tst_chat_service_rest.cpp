// The chat REST client's calls that the service does not drive yet: read acknowledgements and the
// three steps of a media upload with their fallback paths.
#include "services/chat_rest_client.h"

#include "run_task.h"
#include "stand_in_chat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

ScriptedReply json(int status, const QJsonObject &body) { return ScriptedReply::json(status, QJsonDocument(body)); }

// Takes in requests of whatever method, in the order they were recorded, so a single comparison
// covers which paths were tried, their sequence and any stray extra call.
QStringList postedPaths(StandInBackend &backend)
{
    QStringList out;
    for (const RecordedRequest &r : backend.requests())
        out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
    return out;
}

} // namespace

class TstChatServiceRest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readAcknowledgementAcceptsAnyReply()
    {
        ChatWorld w;
        ChatRestClient client(w.auth.auth);
        // An empty object with status 500 is about the least helpful reply there is; the call
        // still has to count as accepted and hand the status on.
        w.backend().queueReply("POST", "/api/chat/conversations/*", ScriptedReply::json(500, QByteArrayLiteral("{}")));
        const ChatRestResult<bool> result = runTask(client.markRead(w.auth.auth.sessionWork(), "c/1", "m9"));
        QVERIFY(result.accepted());
        QCOMPARE(result.status, 500);
        const RecordedRequest r = w.backend().requests().constFirst();
        // The slash in the id "c/1" has to travel as %2F. Left bare, it would split the id into
        // two path segments and address a different route.
        QCOMPARE(r.path, QString("/api/chat/conversations/c%2F1/read"));
        QCOMPARE(r.body, QByteArray("{\"message_id\":\"m9\"}"));
    }

    void uploadRequestTriesThePathsInTurn_data()
    {
        // The list index matches the index in uploadRequestPaths(), so reply 1 belongs to the
        // second path.
        QTest::addColumn<QList<ScriptedReply>>("replies"); // for the first, second and third path
        QTest::addColumn<int>("usedPath");                 // -1: no ticket
        const ScriptedReply ticket = json(200,
                                          QJsonObject{{"upload_url", "https://files.example.org/u/9?sig=abc"},
                                                      {"upload_id", "up-9"},
                                                      {"content_type", "image/webp"},
                                                      {"headers", QJsonObject{{"x-amz-acl", "private"}}}});
        // Has an address but a blank upload id. Status 200 alone does not make a ticket, since the
        // later confirmation needs the id.
        const ScriptedReply noId =
            json(200, QJsonObject{{"upload_url", "https://files.example.org/u/9"}, {"upload_id", ""}});
        const ScriptedReply missing = json(404, QJsonObject{{"detail", "Not found"}});
        QTest::newRow("first path") << QList<ScriptedReply>{ticket, missing, missing} << 0;
        QTest::newRow("404, then a ticket") << QList<ScriptedReply>{missing, ticket, missing} << 1;
        // Two different 200 replies fail to qualify here, one for its blank id and one because
        // "ok" is not JSON, so the walk has to reach index 2.
        QTest::newRow("empty upload id, not JSON, then a ticket")
            << QList<ScriptedReply>{noId, ScriptedReply::text(200, "ok"), ticket} << 2;
        // The last reply is a success status with an empty object, which again yields no ticket
        // once the paths run out.
        QTest::newRow("none qualifies") << QList<ScriptedReply>{missing, noId, json(201, QJsonObject{})} << -1;
    }
    void uploadRequestTriesThePathsInTurn()
    {
        QFETCH(QList<ScriptedReply>, replies);
        QFETCH(int, usedPath);
        ChatWorld w;
        ChatRestClient client(w.auth.auth);
        const QStringList paths = ChatRestClient::uploadRequestPaths();
        // Paths that should not be reached get a reply too. The walk therefore stops because a
        // reply qualified, not because the backend had nothing more to say.
        for (int i = 0; i < 3; ++i)
            w.backend().queueReply("POST", paths.at(i), replies.at(i));

        const std::optional<ChatUploadTicket> ticket = runTask(client.requestUpload(
            w.auth.auth.sessionWork(), "c1", "pit.webp", "image/webp", 2048, ChatMediaKind::image));

        // A hit at index 1 means two requests, the miss and the hit; -1 means that all three paths
        // were tried.
        const int tried = usedPath < 0 ? 3 : usedPath + 1;
        QCOMPARE(w.backend().requests().size(), tried);
        QCOMPARE(w.backend().requests().constFirst().body,
                 QByteArray("{\"conversation_id\":\"c1\",\"filename\":\"pit.webp\",\"mime\":\"image/webp\","
                            "\"size_bytes\":2048,\"media_kind\":\"image\"}"));
        // Leaves before the checks below, which read through the optional and need a ticket in it.
        if (usedPath < 0) {
            QVERIFY(!ticket);
            return;
        }
        // The last recorded request went to the path whose reply qualified, so nothing was tried
        // after it.
        QCOMPARE(w.backend().requests().constLast().path, paths.at(usedPath));
        QVERIFY(ticket);
        QCOMPARE(ticket->uploadId, QString("up-9"));
        QCOMPARE(ticket->contentType, QString("image/webp"));
    }

    void storingPutsTheBytesWithoutCredentials()
    {
        ChatWorld w;
        ChatRestClient client(w.auth.auth);
        ChatUploadTicket ticket;
        // The signature holds an encoded plus. If %2B were decoded on the way, the query would
        // carry a different value, so the target is compared in its raw form further down.
        ticket.uploadUrl = w.backend().baseUrl().toString() + "/chat-uploads/up-1?sig=a%2Bb";
        ticket.uploadId = "up-1";
        // The type given here, image/heic, differs on purpose from the image/jpeg passed to
        // storeUpload, so the header that arrives shows which one won.
        ticket.headers = {{"content-type", "image/heic"}, {"x-upload-token", "t0k"}};
        w.backend().setReply("PUT", "/chat-uploads/*", ScriptedReply::text(200, QByteArray()));
        QVERIFY(runTask(client.storeUpload(ticket, "BYTES", "image/jpeg")));
        RecordedRequest put = w.backend().requests().constFirst();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.target, QString("/chat-uploads/up-1?sig=a%2Bb"));
        QCOMPARE(put.body, QByteArray("BYTES"));
        // The ticket's headers replace the detected type; no bearer token leaves the app.
        QCOMPARE(put.header("content-type"), QByteArray("image/heic"));
        QCOMPARE(put.header("x-upload-token"), QByteArray("t0k"));
        QVERIFY(!put.hasHeader("authorization"));

        // Without ticket headers the ticket's type, else the detected type; a refusal fails.
        ticket.headers.clear();
        // This queued refusal has to take precedence over the 200 set for the same route above,
        // otherwise the second store would succeed.
        w.backend().queueReply("PUT", "/chat-uploads/*", ScriptedReply::text(403, "denied"));
        QVERIFY(!runTask(client.storeUpload(ticket, "BYTES", "image/jpeg")));
        // The ticket's contentType was never filled in and its headers are now gone, which leaves
        // the type passed by the caller.
        QCOMPARE(w.backend().requests().constLast().header("content-type"), QByteArray("image/jpeg"));
    }

    // The server names the upload's headers; none may break a line and so add headers of its own.
    void storingRefusesTicketHeadersWithLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("CR LF in a value") << QByteArray("x-upload-token") << QByteArray("t0k\r\nX-Injected: 1")
                                          << QString();
        QTest::newRow("LF in a name") << QByteArray("x-up\nX-Injected") << QByteArray("1") << QString();
        // Name and value are well formed in this row; the carriage return sits in the ticket's
        // content type, which also ends up as a header.
        QTest::newRow("CR in the type") << QByteArray("x-upload-token") << QByteArray("t0k")
                                        << QStringLiteral("image/png\rX-Injected: 1");
    }
    void storingRefusesTicketHeadersWithLineBreaks()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(QString, contentType);
        ChatWorld w;
        ChatRestClient client(w.auth.auth);
        ChatUploadTicket ticket;
        ticket.uploadUrl = w.backend().baseUrl().toString() + "/chat-uploads/up-1";
        ticket.uploadId = "up-1";
        // Null in the first two rows, so there the refusal can come only from the name or the
        // value.
        ticket.contentType = contentType;
        ticket.headers = {{name, value}};
        QVERIFY(!runTask(client.storeUpload(ticket, "BYTES", "image/jpeg")));
        // A false result is not enough: the check has to come before sending, so the backend must
        // not have seen a request at all.
        QVERIFY(w.backend().requests().isEmpty());
    }

    void storingRefusesAddressesOutsideHttpsAndThisMachine_data()
    {
        QTest::addColumn<QString>("address");
        // The same host with https is used in the ticket replies above; here the scheme is what
        // rules the address out.
        QTest::newRow("plain http elsewhere") << "http://files.example.org/up";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("empty") << "";
    }
    void storingRefusesAddressesOutsideHttpsAndThisMachine()
    {
        QFETCH(QString, address);
        ChatWorld w;
        ChatRestClient client(w.auth.auth);
        ChatUploadTicket ticket;
        ticket.uploadUrl = address;
        ticket.uploadId = "up-1";
        QVERIFY(!runTask(client.storeUpload(ticket, "BYTES", "image/png")));
        QVERIFY(w.backend().requests().isEmpty());
    }

    void confirmNeedsAnEmbedAnIdOrAnAddress()
    {
        ChatWorld w;
        ChatRestClient client(w.auth.auth);
        const QStringList paths = ChatRestClient::uploadConfirmPaths();
        // A 200 without embed, id or address confirms nothing, so the client has to go on to the
        // second path.
        w.backend().queueReply("POST", paths.at(0), json(200, QJsonObject{{"status", "ok"}}));
        w.backend().queueReply("POST", paths.at(1),
                               json(200,
                                    QJsonObject{{"id", "77"},
                                                {"url", "https://cdn.example.org/v.mp4"},
                                                {"thumbnail_url", "https://cdn.example.org/v.jpg"}}));
        const std::optional<ChatUploadConfirmation> confirmed =
            runTask(client.confirmUpload(w.auth.auth.sessionWork(), "c1", "up-1", ChatMediaKind::video));
        QCOMPARE(postedPaths(w.backend()), QStringList({"POST " + paths.at(0), "POST " + paths.at(1)}));
        QCOMPARE(w.backend().requests().constFirst().body,
                 QByteArray("{\"conversation_id\":\"c1\",\"upload_id\":\"up-1\",\"media_kind\":\"video\"}"));
        QVERIFY(confirmed);
        // An id and an address are enough to qualify; the embed stays empty and the caller gets
        // the other fields.
        QVERIFY(!confirmed->embed);
        QCOMPARE(confirmed->id, std::optional<QString>("77"));
        QCOMPARE(confirmed->thumbnailUrl, std::optional<QString>("https://cdn.example.org/v.jpg"));

        // The stand-in's own routes: a ticket, the bytes, then an embed on the first path.
        const std::optional<ChatUploadTicket> ticket = runTask(client.requestUpload(
            w.auth.auth.sessionWork(), "team-chat", "a.png", "image/png", 5, ChatMediaKind::image));
        QVERIFY(ticket);
        QVERIFY(runTask(client.storeUpload(*ticket, "BYTES", "image/png")));
        // The id from the ticket ties this confirmation to the bytes just stored; the two confirm
        // replies queued earlier are used up by now.
        const std::optional<ChatUploadConfirmation> embedded = runTask(
            client.confirmUpload(w.auth.auth.sessionWork(), "team-chat", ticket->uploadId, ChatMediaKind::image));
        QVERIFY(embedded && embedded->embed);
        QCOMPARE(embedded->embed->mediaKind(), ChatMediaKind::image);
    }
};

// Starts a core application without a GUI, which gives the network calls an event loop. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstChatServiceRest)
#include "tst_chat_service_rest.moc"
