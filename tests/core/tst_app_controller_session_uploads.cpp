// Work of more than one request carries the session it began under through every wait, also the
// waits the signed-in client does not see: an upload's bytes, an account deletion's renewal. What
// such work began under an ended session is never finished under the next one, and nobody is told
// of it. Through the real services over the keychain stand-in and the stand-in backend, whose
// answers the tests hold back as a slow network would.
#include "sessions_world.h"
#include "services/chat_rest_client.h"
#include "services/profile_picture_upload.h"

#include <QTemporaryDir>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QByteArray kPng("\x89PNG\r\n\x1a\n0123456789", 18);

// What an upload of either kind came back with.
struct Upload {
    bool done = false;
    bool sessionEnded = false;
    std::optional<QString> error;
    bool confirmed = false; // an address or an embed came back
};

// The outcomes live as long as the work writing them, whatever way the test ends.
QCoro::Task<void> uploadPictureInto(QPointer<SyncService> sync, SessionWork session, std::shared_ptr<Upload> out)
{
    ProfilePictureUpload upload(*sync);
    // Named, not a temporary in the awaited call: g++ 12 destroys such a temporary twice.
    const PickedPicture picture{QStringLiteral("me.png"), kPng, std::nullopt};
    const PictureUploadOutcome outcome = co_await upload.upload(session, picture);
    *out = Upload{true, outcome.sessionEnded, outcome.error, outcome.pictureUrl.has_value()};
}

QCoro::Task<void> attachInto(QPointer<ChatService> chat, SessionWork session, QString conversation, QString path,
                             std::shared_ptr<Upload> out)
{
    const ChatPickedFile file{path, QStringLiteral("robot.png")};
    const ChatUploadResult result =
        co_await chat->uploadMediaAttachment(session, conversation, file, ChatMediaKind::image);
    *out = Upload{true, result.sessionEnded, result.error, result.embed.has_value()};
}

struct Deletion {
    bool done = false;
    AccountDeletion outcome;
};

QCoro::Task<void> deleteAccountInto(QPointer<AuthService> auth, SessionWork session, std::shared_ptr<Deletion> out)
{
    out->outcome = co_await auth->deleteAccount(session);
    out->done = true;
}

QString requestsSeen(StandInBackend &backend)
{
    QStringList lines;
    for (const RecordedRequest &request : backend.requests())
        lines.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    return lines.join(QStringLiteral(", "));
}

int confirmations(StandInBackend &backend)
{
    int count = backend.countOf("POST", QStringLiteral("/api/profile/confirm-upload"));
    for (const QString &path : ChatRestClient::uploadConfirmPaths())
        count += backend.countOf("POST", path);
    return count;
}

} // namespace

class TstAppControllerSessionUploads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann's picture (or chat attachment) is on its way when she signs out and she (or Bo) signs
    // in: its bytes are held by the network (then taken or refused), or its confirmation is.
    // The upload ends as the session does, without a word; nothing is confirmed under the new
    // session.
    void anUploadHeldAcrossASwitchIsNeverConfirmed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("held"); // "bytes", "refused bytes" or "confirmation"
        for (const char *kind : {"picture", "attachment"}) {
            QTest::addRow("%s, the same account", kind) << kind << kAnn << "bytes";
            QTest::addRow("%s, another account", kind) << kind << kBo << "bytes";
            QTest::addRow("%s, another account, the bytes refused", kind) << kind << kBo << "refused bytes";
            QTest::addRow("%s, another account, the confirmation held", kind) << kind << kBo << "confirmation";
        }
    }
    void anUploadHeldAcrossASwitchIsNeverConfirmed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, next);
        QFETCH(QString, held);
        const bool picture = kind == QLatin1String("picture");
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("robot.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kPng) == kPng.size());
        file.close();
        QString conversation;
        if (!picture) {
            runTask(run->chat.loadConversations(run->chat.sessionNow()));
            QVERIFY(!run->chat.conversations().isEmpty());
            conversation = run->chat.conversations().constFirst().id;
        }
        computer.clearRequests();
        const QString bytesPath = picture ? QStringLiteral("/uploads/") : QStringLiteral("/chat-uploads/");
        const QString confirmPath =
            picture ? QStringLiteral("/api/profile/confirm-upload") : ChatRestClient::uploadConfirmPaths().constFirst();
        if (held == QLatin1String("refused bytes"))
            computer.backend().queueReply("PUT", bytesPath + QLatin1Char('*'),
                                          ScriptedReply::json(403, QByteArray("{}")));
        const QString heldPath = held == QLatin1String("confirmation") ? confirmPath : bytesPath;
        computer.backend().holdAnswers(
            [heldPath](const RecordedRequest &request) { return request.path.startsWith(heldPath); });

        auto upload = std::make_shared<Upload>();
        if (picture)
            uploadPictureInto(&run->sync, run->auth.sessionWork(), upload);
        else
            attachInto(&run->chat, run->auth.sessionWork(), conversation, path, upload);
        QTRY_VERIFY2(computer.backend().heldAnswers() == 1, qPrintable(requestsSeen(computer.backend())));
        run->signOut();
        // It ends with its session, not when the network lets go (nor at the upload's time-out).
        QTRY_VERIFY_WITH_TIMEOUT(upload->done, 1000);
        QCOMPARE(run->signIn(next).type, AuthResultType::success);
        computer.backend().releaseAnswers();
        computer.letTheNetworkSettle();

        QVERIFY(upload->sessionEnded);
        QCOMPARE(upload->error, std::nullopt);
        QVERIFY(!upload->confirmed);
        // A confirmation already on its way when the session ended is the only one the server saw.
        QCOMPARE(confirmations(computer.backend()), held == QLatin1String("confirmation") ? 1 : 0);
    }

    // The same upload with nothing in its way is confirmed: the check above is not a check that
    // can never pass.
    void anUploadOfALiveSessionIsConfirmed()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        auto upload = std::make_shared<Upload>();
        uploadPictureInto(&run->sync, run->auth.sessionWork(), upload);
        QTRY_VERIFY(upload->done);
        QVERIFY(upload->confirmed && !upload->sessionEnded && !upload->error);
        QCOMPARE(confirmations(computer.backend()), 1);
    }

    // Ann asks to delete her account while her access token has expired; the renewal it waits for
    // is held, and she signs out (and she or Bo signs in) before it is answered. The deletion
    // never leaves, and its caller hears that its session ended.
    void anAccountDeletionWaitingAtASignOutNeverLeaves_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("signed out") << QString();
        QTest::newRow("the same account again") << kAnn;
        QTest::newRow("another account") << kBo;
    }
    void anAccountDeletionWaitingAtASignOutNeverLeaves()
    {
        QFETCH(QString, next);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        expireAndHoldRenewals(computer);

        auto deletion = std::make_shared<Deletion>();
        deleteAccountInto(&run->auth, run->auth.sessionWork(), deletion);
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        if (!next.isEmpty())
            QCOMPARE(run->signIn(next).type, AuthResultType::success);
        computer.backend().releaseAnswers();
        QTRY_VERIFY(deletion->done);
        computer.letTheNetworkSettle();

        const AccountDeletion &outcome = deletion->outcome;
        QVERIFY(outcome.sessionEnded && !outcome.deleted && !outcome.error);
        QCOMPARE(computer.backend().countOf("DELETE", QStringLiteral("/auth/account")), 0);
        if (!next.isEmpty())
            QVERIFY(run->auth.refreshToken() && run->auth.userId() == std::optional<QString>(idOf(next)));
    }

    // The deletion reached the server, which ended Ann's sessions with it; its answer is held,
    // and meanwhile a sync's renewal is refused. The refusal waits for the deletion's answer:
    // deleted, the deletion ends the session itself (the reset goes on); not deleted, the refusal
    // stands and the session ends as the server said.
    void aRefusedRenewalWaitsForTheDeletionsAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("deleted") << 200;
        QTest::newRow("not deleted") << 500;
    }
    void aRefusedRenewalWaitsForTheDeletionsAnswer()
    {
        QFETCH(int, status);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        if (status != 200)
            computer.backend().queueReply("DELETE", QStringLiteral("/auth/account"),
                                          ScriptedReply::json(status, QByteArray("{}")));
        computer.backend().holdAnswers(
            [](const RecordedRequest &request) { return request.path == QLatin1String("/auth/account"); });

        auto deletion = std::make_shared<Deletion>();
        deleteAccountInto(&run->auth, run->auth.sessionWork(), deletion);
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        computer.server.standIn.endAllSessions();
        QVERIFY(!runTask(run->auth.renewFor(run->auth.sessionWork())));
        QVERIFY2(run->auth.refreshToken() && !run->auth.sessionEnded(), "the refusal did not wait for the deletion");
        computer.backend().releaseAnswers();
        QTRY_VERIFY(deletion->done);

        const AccountDeletion &outcome = deletion->outcome;
        QCOMPARE(outcome.deleted, status == 200);
        QVERIFY(!outcome.error);
        QVERIFY(!run->auth.refreshToken());
        // Not deleted: the account is still named, signed out by the server.
        QCOMPARE(run->auth.sessionEnded(), status != 200);
    }
};

QTEST_MAIN(TstAppControllerSessionUploads)
#include "tst_app_controller_session_uploads.moc"
