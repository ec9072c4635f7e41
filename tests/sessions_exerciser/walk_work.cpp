// The walk's longer pieces of work (uploads, an account deletion, Generate), the sheets the member
// opens and answers, and the program's orderly end.
#include "walk.h"

#include "walk_flows.h"

#include "app/end_of_run.h"
#include "platform/timings.h"
#include "services/keyring_slots.h"
#include "tell_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace quorvel::test {

QString Walk::uploadPicture()
{
    const DeviceState state = world_.state();
    const QString marker = QStringLiteral("upload-%1").arg(++uploads_);
    world_.ledger.uploads.insert(marker, Ask{state.account, state.sid, state.epoch});
    Device *device = world_.device();
    quorvel::test::uploadPicture(&device->sync, device->auth.sessionWork(), marker, &world_);
    // Now and then the bytes are held on their way (a slow upload), so that an end meets them.
    if (pick(3) == 0)
        endIn_ = 1 + pick(2);
    return QStringLiteral("upload the profile picture %1").arg(marker);
}

QString Walk::uploadAttachment()
{
    const DeviceState state = world_.state();
    Device *device = world_.device();
    const QList<ChatConversation> conversations = device->chat.conversations();
    const QString conversation = conversations.at(pick(int(conversations.size()))).id;
    const QString marker = QStringLiteral("upload-%1").arg(++uploads_);
    const QString path = files_.filePath(marker + QStringLiteral(".png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("no attachment: %1 cannot be written").arg(path);
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + marker.toLatin1() + QByteArray(64, '.'));
    file.close();
    world_.ledger.uploads.insert(marker, Ask{state.account, state.sid, state.epoch});
    quorvel::test::uploadAttachment(&device->chat, device->auth.sessionWork(), conversation, path, &world_);
    if (pick(3) == 0)
        endIn_ = 1 + pick(2);
    return QStringLiteral("attach %1 in %2").arg(marker, conversation);
}

QString Walk::deleteAccount()
{
    const DeviceState state = world_.state();
    world_.ledger.accountDeletions.append(Ask{state.account, state.sid, state.epoch});
    Device *device = world_.device();
    // Half the time a proxy holds the answer, and the member signs out or switches meanwhile.
    const bool held = pick(2) == 0;
    if (held) {
        world_.holdAnswersFor(std::chrono::milliseconds(300 + pick(1500)));
        endIn_ = 1;
    }
    quorvel::test::deleteAccount(&device->auth, &device->controller, device->auth.sessionWork(), &world_);
    return QStringLiteral("delete the account of %1 (Factory Reset)%2")
        .arg(state.account, held ? QStringLiteral(", its answer held") : QString());
}

QString Walk::generate()
{
    const DeviceState state = world_.state();
    Device *device = world_.device();
    const std::chrono::milliseconds dialog(pick(800));
    generateReports(&device->controller, device->auth.sessionWork(), Ask{state.account, state.sid, state.epoch}, dialog,
                    world_.steps().generate64(), &world_);
    return QStringLiteral("Dev Tools: generate as %1, the dialog answered %2 ms later")
        .arg(state.account)
        .arg(dialog.count());
}

QString Walk::openSheet()
{
    const DeviceState state = world_.state();
    Device *device = world_.device();
    // An edit with typed text whatever the session; what acts on the server only under a live one.
    Sheets::Kind kind = Sheets::Kind::typedEdit;
    if (state.live && pick(3) != 0)
        kind = pick(2) == 0 ? Sheets::Kind::serverAction : Sheets::Kind::question;
    return world_.sheets.open(device->window.get(), kind, device->auth.sessionId(), state.account, state.epoch);
}

QString Walk::answerSheet() { return world_.sheets.answerOne(world_.steps()); }

QString Walk::quit()
{
    namespace slot = keyring_slots;
    Device *device = world_.device();
    AuthService &auth = device->auth;
    // The network lets go first: the end's bound is the program's, not a proxy's.
    world_.releaseAnswers();
    DeviceState before = world_.state();
    // A session the server has ended already is nobody's to keep or tell.
    before.live = before.live && world_.standIn.isLiveSession(before.sid);
    const quint64 session = auth.sessionId();
    // A start takes a stored session back only for the account whose data is on the device (a
    // sign-in not yet shown has none there yet: the session waits in the keyring for its sign-in).
    const bool dataNamed = world_.prefs.getString(QStringLiteral("accountId")) == before.account;
    const World::Weather weather = world_.weather();
    world_.trail.note(QStringLiteral("quit: the window closes; %1")
                          .arg(before.live ? QStringLiteral("live session %1 of %2").arg(before.sid, before.account)
                                           : QStringLiteral("no live session")));
    device->window.reset();
    world_.sheets.clear();
    QElapsedTimer took;
    took.start();
    // A renewal may land during the end, its tokens in memory long before their writes answer.
    QTimer tokens;
    QObject::connect(&tokens, &QTimer::timeout, &tokens, [this] { world_.noteTokensHeld(); });
    tokens.start(5);
    finishRun(auth);
    tokens.stop();
    const bool withinBound = took.elapsed() < Timings::current().unkeptSessionAtExit.count();
    const bool ended = auth.sessionId() != session || !auth.refreshToken();
    const QString latest = auth.refreshToken().value_or(QString());
    const bool kept = before.live && !ended && world_.keyring->value(slot::refresh) == latest;
    const bool keyringRead = weather != World::Weather::locked && weather != World::Weather::held;
    const QString summary = !before.live ? QStringLiteral("nothing to keep")
        : ended                          ? QStringLiteral("session %1 let go and told").arg(before.sid)
        : kept                           ? QStringLiteral("session %1 kept in the keyring").arg(before.sid)
                                         : QStringLiteral("session %1 left as it was").arg(before.sid);
    const QString slotHolds = world_.keyring->contains(slot::refresh)
        ? world_.nameOf(world_.keyring->value(slot::refresh))
        : QStringLiteral("nothing");
    world_.trail.note(
        QStringLiteral("  the end took %1 ms: %2; the refresh slot holds %3, the copy %4")
            .arg(took.elapsed())
            .arg(summary, slotHolds, latest.isEmpty() ? QStringLiteral("nothing") : world_.nameOf(latest)));
    if (before.live && ended) {
        world_.tells().noteEnd(before.sid, QStringLiteral("a quit that could not keep it"));
        ++world_.ledger.seen[QStringLiteral("quits that let a session go")];
        // Its latest refresh token (a renewal may land during the end): the only one that keeps it.
        if (world_.keyring->value(slot::refresh) == world_.latestRefreshOf(before.sid))
            world_.verdict.fail(
                QStringLiteral("the quit told the server session %1 ended, though the keyring holds it for "
                               "the next start")
                    .arg(before.sid));
        else if (withinBound && world_.standIn.isLiveSession(before.sid))
            world_.verdict.fail(
                QStringLiteral("the quit let session %1 go, and it is still live on the server once the "
                               "program has ended within its bound")
                    .arg(before.sid));
    } else if (before.live && !kept && keyringRead && withinBound) {
        world_.verdict.fail(
            QStringLiteral("the quit left session %1 live, though the keyring does not hold it: no device "
                           "holds it now")
                .arg(before.sid));
    }
    if (world_.verdict.failed())
        return QStringLiteral("quit");
    world_.dropDevice();
    signingIn_ = std::make_shared<bool>(false);
    if (!world_.startDevice())
        world_.verdict.fail(QStringLiteral("a start after a quit did not end within 20 s"));
    const DeviceState after = world_.state();
    if (kept && dataNamed && world_.standIn.isLiveSession(before.sid) && keyringRead) {
        ++world_.ledger.seen[QStringLiteral("quits that kept a session")];
        if (!after.live || after.sid != before.sid)
            world_.verdict.fail(
                QStringLiteral("the quit kept session %1 in the keyring, but the next start does not hold it "
                               "(it holds %2)")
                    .arg(before.sid, after.live ? after.sid : QStringLiteral("no live session")));
    }
    return QStringLiteral("quit, then start: %1").arg(summary);
}

} // namespace quorvel::test
