#include "walk_flows.h"

#include "core/generated_reports_send.h"

#include "logic/test_data.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/profile_picture_upload.h"

#include <QCoroTimer>
#include <QJsonObject>

namespace quorvel::test {

namespace {

// A picture file's first bytes, then the walk's name of the upload.
QByteArray pictureBytes(const QString &marker)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + marker.toLatin1() + QByteArray(64, '.');
}

QString outcomeText(bool sessionEnded, const std::optional<QString> &error)
{
    if (sessionEnded)
        return QStringLiteral("its session ended");
    return error ? *error : QStringLiteral("done");
}

} // namespace

QCoro::Task<void> uploadPicture(QPointer<SyncService> sync, SessionWork session, QString marker, World *world)
{
    if (!sync)
        co_return;
    // Lives in this frame, as on the Roster's sheet.
    ProfilePictureUpload upload(*sync);
    // Named, not a temporary in the awaited call: GCC 12 destroys such a temporary twice.
    const PickedPicture picture{marker + QStringLiteral(".png"), pictureBytes(marker), {}};
    const PictureUploadOutcome outcome = co_await upload.upload(session, picture);
    world->trail.note(QStringLiteral("  picture %1: %2").arg(marker, outcomeText(outcome.sessionEnded, outcome.error)));
}

QCoro::Task<void> uploadAttachment(QPointer<ChatService> chat, SessionWork session, QString conversation, QString path,
                                   World *world)
{
    if (!chat)
        co_return;
    const ChatPickedFile file{path, path.section(QLatin1Char('/'), -1)};
    const ChatUploadResult result =
        co_await chat->uploadMediaAttachment(session, conversation, file, ChatMediaKind::image);
    const QString name = file.name;
    world->trail.note(QStringLiteral("  attachment %1: %2").arg(name, outcomeText(result.sessionEnded, result.error)));
}

QCoro::Task<void> deleteAccount(QPointer<AuthService> auth, QPointer<AppController> controller, SessionWork session,
                                World *world)
{
    if (!auth)
        co_return;
    // Its end comes inside the wait for the server's answer: the world books it as the erasing end
    // it is, until the device's erase that follows at once.
    auto began = std::make_shared<bool>(false);
    const QMetaObject::Connection ending =
        QObject::connect(auth, &AuthService::sessionEnding, auth, [world, session, began] {
            if (session.current() && !world->erasing()) {
                world->beginErase(QStringLiteral("an account deletion"));
                *began = true;
            }
        });
    const AccountDeletion deletion = co_await auth->deleteAccount(session);
    QObject::disconnect(ending);
    world->trail.note(
        QStringLiteral("  account deletion: %1")
            .arg(deletion.deleted ? QStringLiteral("deleted") : outcomeText(deletion.sessionEnded, deletion.error)));
    if (deletion.deleted && controller)
        controller->factoryReset();
    if (*began)
        world->endErase();
}

QCoro::Task<void> generateReports(QPointer<AppController> controller, SessionWork session, Ask asked,
                                  std::chrono::milliseconds dialog, quint64 seed, World *world)
{
    // The dialog: the member chooses the counts and answers "Generate". A dialog still open as
    // its session ends is closed unanswered.
    co_await QCoro::sleepFor(dialog);
    if (!controller || !session.current())
        co_return;
    GenerateRequest request;
    request.mode = GenerateMode::all;
    request.teamCount = 2;
    request.matchCount = 2;
    request.includeOwnTeam = true;
    const std::optional<TeamData> ownTeam = controller->currentTeam();
    request.ownTeamNumber = ownTeam ? ownTeam->teamNumber : QString();
    request.ownTeamId = ownTeam ? ownTeam->id : QString();
    request.now = Clock::instance().now().toLocal();
    request.seed = seed;
    const GeneratedReports reports = buildTestReports(request);
    QStringList ids;
    for (const PitScoutingReport &report : reports.pit)
        ids.append(report.id);
    for (const ScoutingReport &report : reports.match)
        ids.append(report.id);
    for (const QString &id : std::as_const(ids))
        world->ledger.generated.insert(id, asked);
    world->trail.note(QStringLiteral("  generate for %1: %2 reports").arg(asked.account).arg(ids.size()));
    try {
        co_await controller->saveGeneratedReports(session, reports);
    } catch (const std::exception &e) {
        world->trail.note(QStringLiteral("  generate failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!controller || !session.current())
        co_return;
    const QJsonValue teamCode = ownTeam ? QJsonValue(ownTeam->teamCode) : QJsonValue(QJsonValue::Null);
    const QPointer<SyncService> sync(&controller->syncService());
    co_await sendGeneratedReports(sync, session, reports, teamCode);
}

QCoro::Task<void> onboardAfterSignIn(QPointer<AuthService> auth, QPointer<AppController> controller, World *world)
{
    if (!controller || !auth || !auth->isLoggedIn())
        co_return; // a guest goes to the team step
    const SessionWork session = controller->sessionWork();
    const DeviceState at = world->state();
    const std::optional<QString> linked =
        controller->incomingJoinCode() ? controller->incomingJoinCode() : controller->pendingJoinCode();
    // A join this work makes is its session's, and that session's only.
    if (linked)
        world->ledger.joins.append({linked->toUpper(), Ask{at.account, at.sid, at.epoch}});
    co_await controller->performAuthSync(session);
    if (!controller)
        co_return;
    // Ended during the sync: the login step again, the code kept for the next sign-in.
    if (!session.current())
        co_return;
    const std::optional<QString> incoming = controller->incomingJoinCode();
    if (const std::optional<TeamData> &team = controller->currentTeam()) {
        if (incoming && team->teamCode.compare(incoming->trimmed(), Qt::CaseInsensitive) == 0)
            controller->clearIncomingJoinCode(session);
        controller->completeOnboarding(session);
        co_return;
    }
    if (!incoming)
        co_return; // the team step: the member types a code or skips
    const QString code = *incoming;
    const std::optional<QString> error = co_await controller->joinTeam(session, code);
    if (!controller)
        co_return;
    world->trail.note(
        QStringLiteral("  join %1 that came by link: %2").arg(code, error.value_or(QStringLiteral("done"))));
    if (!session.current()) {
        // The code is the member's until it is joined: a join dropped with its session keeps it,
        // unless the device's erase took it with the account.
        const bool kept = controller->incomingJoinCode() == code || controller->pendingJoinCode() == code;
        if (!kept && world->ledger.epoch == at.epoch)
            world->verdict.fail(QStringLiteral("the join code %1 that came by link was used up under session %2 after "
                                               "it ended (\"%3\"): neither joined nor kept")
                                    .arg(code, at.sid, error.value_or(QStringLiteral("done"))));
        co_return;
    }
    controller->clearIncomingJoinCode(session);
    if (!error)
        controller->completeOnboarding(session);
}

} // namespace quorvel::test
