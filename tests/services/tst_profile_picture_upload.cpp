// The profile picture's upload against the simulation's routes: ticket, PUT with exactly the
// ticket's headers, confirmation, and every way it can fail; then the picture served back.
#include "services/profile_picture_upload.h"

#include "backend_sim/profile_pictures.h"
#include "run_task.h"
#include "services/network_logger.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The eight signature bytes are followed by filler, 72 bytes in all. Nothing here decodes as an
// image, yet the upload and the simulation accept it, so only the start of the data has to look
// like a PNG.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p');

// Everything one upload needs, already signed in as u1. Members are built in the order written and
// destroyed in reverse, and the later ones hold on to the earlier: sync needs auth and logger,
// upload needs sync. Keep timings first, so the shortened limits are set before any service is
// built.
struct UploadWorld {
    ScopedTimings timings{[] {
        Timings t;
        t.requestTimeout = std::chrono::milliseconds(2000);
        // Short enough that the PUT without an answer fails quickly. The figure reappears in that
        // row's expected message, so change both together.
        t.uploadTimeout = std::chrono::milliseconds(300);
        return t;
    }()};
    AuthWorld auth;
    StandInSync standIn{auth.backend};
    NetworkLogger logger;
    SyncService sync{auth.auth, logger};
    ProfilePictureUpload upload{sync};

    UploadWorld() { auth.seedTokens(QStringLiteral("u1")); }
    StandInBackend &backend() { return auth.backend; }
    // Takes the session work anew on each call, so a logout before send() is seen by the upload.
    // The empty third field means the file was read without an error.
    PictureUploadOutcome send(const QString &name = QStringLiteral("me.png"), const QByteArray &bytes = kPng)
    {
        return runTask(upload.upload(auth.auth.sessionWork(), PickedPicture{name, bytes, std::nullopt}));
    }
    // Picks the PUTs under /uploads/ out of all recorded requests, in the order recorded. A PUT
    // that was scripted to fail or stay silent counts as well, because the request itself reached
    // the backend.
    QList<RecordedRequest> puts() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : auth.backend.requests())
            if (r.method == "PUT" && r.path.startsWith(QLatin1String("/uploads/")))
                out.append(r);
        return out;
    }
    // Replaces the ticket route's reply with a complete ticket, so the address is the only thing
    // the upload can object to.
    void scriptTicket(const QString &address)
    {
        backend().setReply("POST", QStringLiteral("/api/profile/request-upload"),
                           ScriptedReply::json(200, QJsonDocument(QJsonObject{
                                                        {"upload_url", address},
                                                        {"headers", QJsonObject{{"Content-Type", "image/png"}}},
                                                        {"upload_id", "up-1"}})));
    }
};

} // namespace

class TstProfilePictureUpload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The type comes from the name's extension, whatever its case. An unsupported or missing
    // extension falls back to image/jpeg, so photo.gif is announced as a JPEG.
    void mimeTypeFromTheFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::newRow("png, upper case") << "photo.PNG" << "image/png";
        QTest::newRow("webp") << "me.webp" << "image/webp";
        QTest::newRow("gif goes as jpeg") << "photo.gif" << "image/jpeg";
        QTest::newRow("no extension") << "photo" << "image/jpeg";
    }
    void mimeTypeFromTheFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QCOMPARE(pictureMimeType(name), mime);
    }

    // Follows one picture through the whole exchange: what the client reports, what went over the
    // wire, what was logged, and what the server hands out afterwards.
    void uploadsConfirmsAndServesThePicture()
    {
        UploadWorld w;
        const PictureUploadOutcome outcome = w.send();
        // Stops the test with the upload's own message if there is no address; the lines below
        // dereference pictureUrl without asking again.
        QVERIFY2(outcome.pictureUrl, qPrintable(outcome.error.value_or(QString())));
        QVERIFY(outcome.pictureUrl->startsWith(w.backend().baseUrl().toString() + QStringLiteral("/media/avatars/")));

        // The PUT carries the ticket's header and none of the client's own: no bearer token, no
        // JSON or version headers.
        const QList<RecordedRequest> puts = w.puts();
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().header("content-type"), QByteArray("image/png"));
        QCOMPARE(puts.first().body, kPng);
        for (const char *absent : {"authorization", "x-client-schema-version", "x-client-version", "cookie"})
            QVERIFY2(!puts.first().hasHeader(absent), absent);
        // Rules out only the JSON value that API calls would ask for; a different Accept header is
        // allowed.
        QVERIFY(puts.first().header("accept") != "application/json");
        // The ticket and the confirmation are in the request log; the PUT is not.
        QStringList logged;
        for (const NetworkEntry &e : w.logger.entries())
            logged.append(e.url.path());
        // These two checks also show that the log was filled, without which the check for a
        // missing PUT would pass on an empty list.
        QVERIFY(logged.contains(QStringLiteral("/api/profile/request-upload")));
        QVERIFY(logged.contains(QStringLiteral("/api/profile/confirm-upload")));
        QVERIFY(std::none_of(logged.begin(), logged.end(), [](const QString &p) { return p.startsWith("/uploads/"); }));

        // The picture is the member's now: served at its address and named in the roster.
        PlainHttpClient http;
        HttpRequest get;
        get.url = QUrl(*outcome.pictureUrl);
        const HttpResult served = runTask(http.send(get));
        QCOMPARE(served.statusCode(), 200);
        QCOMPARE(served.response().body, kPng);
        // Reads the roster back from the server, so the address is compared with what was stored
        // there and not with anything the client kept.
        const auto account = runTask(w.sync.authSync(w.auth.auth.sessionWork()));
        QVERIFY(account && account->roster);
        QCOMPARE(account->roster->first().value("profile_pic_url").toString(), *outcome.pictureUrl);
    }

    // putSent tells on which side of the PUT a failure falls: ticket and address problems must
    // stop before any bytes leave, while a refused confirmation comes after the picture was sent.
    void failuresGiveTheirMessages_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("putSent");
        QTest::newRow("refused PUT") << "put403" << "Upload failed (403). Try again." << true;
        QTest::newRow("PUT without an answer") << "putSilent" << "Upload error: timed out after 300 ms without progress"
                                               << true;
        QTest::newRow("no ticket") << "ticket500" << "Could not get upload URL from server. Check your connection."
                                   << false;
        // The address in this reply is a usable https one, but without upload_id there would be
        // nothing to confirm later, so the upload gives up before the PUT.
        QTest::newRow("ticket without an id")
            << "ticketNoId" << "Could not get upload URL from server. Check your connection." << false;
        QTest::newRow("confirmation refused") << "confirm500"
                                              << "Upload completed, but confirmation failed. Please retry." << true;
        QTest::newRow("signed out") << "signedOut" << "Could not get upload URL from server. Check your connection."
                                    << false;
        QTest::newRow("a file address") << "fileAddress" << "Upload error: invalid upload address" << false;
        QTest::newRow("a data address") << "dataAddress" << "Upload error: invalid upload address" << false;
    }
    void failuresGiveTheirMessages()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, putSent);
        UploadWorld w;
        QTemporaryDir dir;
        // A path that does not exist yet, inside a directory removed with the test. If a file
        // address were ever written to, the picture would appear here.
        const QString target = QDir(dir.path()).filePath(QStringLiteral("picture.png"));
        if (failure == "put403")
            w.backend().setReply("PUT", QStringLiteral("/uploads/*"), ScriptedReply::detail(403, "denied"));
        else if (failure == "putSilent")
            w.backend().setReply("PUT", QStringLiteral("/uploads/*"), ScriptedReply::silent());
        else if (failure == "ticket500")
            w.backend().setReply("POST", QStringLiteral("/api/profile/request-upload"), ScriptedReply::detail(500, "x"));
        else if (failure == "ticketNoId")
            w.backend().setReply("POST", QStringLiteral("/api/profile/request-upload"),
                                 ScriptedReply::json(200, QByteArray("{\"upload_url\":\"https://s.example/u\"}")));
        else if (failure == "confirm500")
            w.backend().setReply("POST", QStringLiteral("/api/profile/confirm-upload"), ScriptedReply::detail(500, "x"));
        else if (failure == "fileAddress")
            w.scriptTicket(QUrl::fromLocalFile(target).toString());
        else if (failure == "dataAddress")
            w.scriptTicket(QStringLiteral("data:image/png;base64,AAAA"));
        // Needs no scripted reply: the routes work as usual and only the session is gone when
        // send() asks for its work.
        if (failure == "signedOut")
            runTask(w.auth.auth.logout());

        QCOMPARE(w.send().error, std::optional<QString>(message));
        QCOMPARE(!w.puts().isEmpty(), putSent);
        QVERIFY(!QFile::exists(target)); // no address ever becomes a local write
    }

    // Each picture is wrong in a single way, and the count at the end covers all three attempts,
    // so none of them may reach the ticket route.
    void badFilesAreRefusedBeforeAnyTicket()
    {
        UploadWorld w;
        QByteArray huge = kPng;
        // One byte over the limit. The PNG signature is still at the front, so size is the only
        // reason left to refuse it.
        huge.resize(PickedPicture::maxBytes + 1);
        QCOMPARE(w.send(QStringLiteral("big.png"), huge).error,
                 std::optional<QString>("Upload error: the picture is larger than 10 MB"));
        // The name ends in .png but the bytes do not start like a picture: the content decides,
        // not the extension.
        QCOMPARE(w.send(QStringLiteral("notes.png"), QByteArray("just some text")).error,
                 std::optional<QString>("Upload error: the file is not a picture"));
        // A read error comes with empty bytes, and the error text must win over the complaint that
        // the file is not a picture.
        QCOMPARE(runTask(w.upload.upload(w.auth.auth.sessionWork(),
                                         PickedPicture{"gone.png", {}, QStringLiteral("Permission denied")}))
                     .error,
                 std::optional<QString>("Upload error: Permission denied"));
        QCOMPARE(w.backend().countOf("POST", QStringLiteral("/api/profile/request-upload")), 0);
    }

    // Sends the PUT by hand with a plain client, to show that the simulation itself enforces the
    // ticket and that the passing uploads above mean something.
    void theServerChecksTheTicket()
    {
        UploadWorld w;
        const auto ticket =
            runTask(w.sync.requestProfilePictureUpload(w.auth.auth.sessionWork(), QStringLiteral("image/png")));
        QVERIFY(ticket);
        PlainHttpClient http;
        HttpRequest put;
        put.method = "PUT";
        put.url = QUrl(ticket->uploadUrl);
        put.body = kPng;
        // Another content type than the ticket's, or a made-up address: refused.
        put.setHeader("Content-Type", "image/jpeg");
        // The refusal does not use the ticket up: the same address takes the picture further down,
        // once the type is right.
        QCOMPARE(runTask(http.send(put)).statusCode(), 403);
        put.setHeader("Content-Type", "image/png");
        // Copied after the content type was corrected, so the address is the only difference from
        // the PUT that succeeds.
        HttpRequest guessed = put;
        guessed.url = QUrl(w.backend().baseUrl().toString() + QStringLiteral("/uploads/0000"));
        QCOMPARE(runTask(http.send(guessed)).statusCode(), 403);
        QCOMPARE(runTask(http.send(put)).statusCode(), 200);
        QVERIFY(runTask(w.sync.confirmProfilePictureUpload(w.auth.auth.sessionWork(), ticket->uploadId)));
        // A ticket is used once.
        QVERIFY(!runTask(w.sync.confirmProfilePictureUpload(w.auth.auth.sessionWork(), ticket->uploadId)));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstProfilePictureUpload)
#include "tst_profile_picture_upload.moc"
