// Pictures in the chat against the stand-in backend program: one member uploads, a teammate
// loads the picture through the production address policy (the backend's own files are
// trusted), and members of another team can neither upload into the conversation nor confirm.
#include "base/api_config.h"
#include "dev_backend_world.h"
#include "run_task.h"
#include "services/chat_service.h"
#include "services/remote_image_loader.h"
#include "stand_in_pages.h"

#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Checks picture sharing between three accounts on one backend process that all the tests share.
// Each member pairs its own sign-in with its own chat service, so a call acts for the account it
// is made on; the base part is built first because the chat service takes its auth object. The
// setup puts Ann and Bo in one team and Cy in another, and keeps the id of the first team's
// conversation. Both tests work on that conversation, but neither needs the other to have run.
struct Member : DevBackendMember {
    ChatService chat{auth};
};

} // namespace

class TstDevBackendMedia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the tests and skips them if it fails, so they can rely on the
    // accounts, the teams and the conversation id.
    void initTestCase()
    {
        backend_ = std::make_unique<DevBackendProcess>(QStringList());
        QVERIFY2(backend_->ready(), qPrintable("the stand-in backend did not start\n" + backend_->log()));
        // This has to come before the first request. The address is shared by the whole process,
        // which is why the cleanup resets it.
        QVERIFY(ApiConfig::setBase(backend_->base()));
        // Pointers let the loop register the member objects themselves rather than copies.
        const QList<std::pair<Member *, QString>> accounts{
            {&ann_, "ann@example.org"}, {&bo_, "bo_scout"}, {&cy_, "cy@example.org"}};
        for (const auto &[member, name] : accounts)
            QCOMPARE(runTask(member->auth.registerAccount(name, QStringLiteral("long enough password"))).type,
                     AuthResultType::success);
        const TeamActionResponse team =
            runTask(ann_.sync.createTeam(ann_.auth.sessionWork(), "Demo Bots", "9042", "Ann"));
        QVERIFY(team.success);
        // Bo joins with the code from the creation reply, so Ann's team has to exist first.
        QVERIFY(
            runTask(bo_.sync.joinTeam(bo_.auth.sessionWork(), team.team->value("team_code").toString(), "Bo")).success);
        // Cy gets a valid session and a team too, so a later refusal cannot be put down to a
        // missing account or team.
        QVERIFY(runTask(cy_.sync.createTeam(cy_.auth.sessionWork(), "Other Bots", "1111", "Cy")).success);
        runTask(ann_.chat.loadConversations(ann_.chat.sessionNow()));
        // Creating the team must have produced exactly one conversation, which makes taking the
        // first one unambiguous.
        QCOMPARE(ann_.chat.conversations().size(), 1);
        teamChat_ = ann_.chat.conversations().constFirst().id;
    }
    void cleanupTestCase() { ApiConfig::resetBase(); }

    void aPictureOneMemberUploadsLoadsForAnother()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("robot.jpg"); // a PNG, whatever its name says
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(samplePng());
        file.close();

        // The file name claims JPEG while the bytes are PNG; the type compared below must follow
        // the bytes.
        const ChatUploadResult uploaded = runTask(ann_.chat.uploadMediaAttachment(
            ann_.chat.sessionNow(), teamChat_, ChatPickedFile{path, "robot.jpg"}, ChatMediaKind::image));
        QVERIFY2(!uploaded.failed(), qPrintable(uploaded.error.value_or(QString())));
        QVERIFY(uploaded.embed);
        QCOMPARE(uploaded.embed->snapshot->value("mime").toString(), QString("image/png"));
        // The message carries nothing but the embed, and it is how Bo learns the picture's
        // address.
        runTask(ann_.chat.sendMessage(ann_.chat.sessionNow(), teamChat_, {*uploaded.embed}));

        // Bo loads through his own service, so what he sees has come from the backend and not from
        // Ann's memory.
        runTask(bo_.chat.loadConversations(bo_.chat.sessionNow()));
        runTask(bo_.chat.loadMessages(bo_.chat.sessionNow(), teamChat_));
        const ChatMessage received = bo_.chat.getMessages(teamChat_).constLast();
        QCOMPARE(received.embeds.size(), 1);
        const QString url = received.embeds.constFirst().mediaUrl().value_or(QString());
        // The picture has to lie under the backend's own address, since the loader's decision
        // below concerns the backend's files.
        QVERIFY2(url.startsWith(backend_->base().toString()), qPrintable(url));

        RemoteImageLoader images; // the production policy
        const std::optional<QByteArray> bytes = runTask(images.load(url, MediaOrigin::embed));
        QVERIFY(bytes);
        // Decoding to 64 by 36 pixels shows that the reply is a readable picture and not, say, an
        // error page.
        QCOMPARE(QImage::fromData(*bytes).size(), QSize(64, 36));
        // The same address written into a message as a link is someone else's: refused.
        QVERIFY(!runTask(images.load(url, MediaOrigin::web)));
    }

    void anotherTeamCannotUploadIntoTheConversation()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(samplePng());
        file.close();
        const ChatUploadResult refused = runTask(cy_.chat.uploadMediaAttachment(
            cy_.chat.sessionNow(), teamChat_, ChatPickedFile{path, "x.png"}, ChatMediaKind::image));
        // Matching the exact text pins the refusal to the step where the upload asks for its
        // credentials.
        QCOMPARE(refused.error, std::optional<QString>("Server did not return upload credentials."));

        // A ticket is no use to anyone else: its confirmation answers 404.
        const HttpResult ticket = sendRaw("POST", "/api/chat/media/request-upload",
                                          QJsonDocument(QJsonObject{{"conversation_id", teamChat_},
                                                                    {"filename", "x.png"},
                                                                    {"mime", "image/png"},
                                                                    {"size_bytes", 5},
                                                                    {"media_kind", "image"}})
                                              .toJson(),
                                          bo_.auth.accessToken());
        // Bo belongs to the conversation and gets his ticket, so the request itself is well
        // formed.
        QCOMPARE(ticket.statusCode(), 200);
        const QString uploadId = readJsonObject(ticket.response().body)->value("upload_id").toString();
        // Ann belongs to the same conversation as Bo, so the refusal does not come from her being
        // an outsider there.
        const HttpResult confirm = sendRaw(
            "POST", "/api/chat/media/confirm-upload",
            QJsonDocument(QJsonObject{{"conversation_id", teamChat_}, {"upload_id", uploadId}, {"media_kind", "image"}})
                .toJson(),
            ann_.auth.accessToken());
        QCOMPARE(confirm.statusCode(), 404);
    }

private:
    // Declared first and so destroyed last: the process outlives the members that talk to it.
    std::unique_ptr<DevBackendProcess> backend_;
    // These are built with the test object, before the backend runs, so they must not send
    // requests until the setup has set the address.
    Member ann_, bo_, cy_;
    QString teamChat_;
};

// No widgets are shown here, and QImage can decode without a GUI application.
QTEST_GUILESS_MAIN(TstDevBackendMedia)
#include "tst_dev_backend_media.moc"
