#include "walk.h"

#include "walk_flows.h"

#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QTimer>

namespace quorvel::test {

namespace {

// The login page's way: a sign-in as another account than the one whose data is on the device
// asks first, then signs that data out (an erasing end) or keeps it and ends the new session.
// The login page is busy from the sign-in's start to its end, the switch's question included.
struct Busy {
    explicit Busy(std::shared_ptr<bool> flag)
        : flag(std::move(flag))
    {
        *this->flag = true;
    }
    ~Busy() { *flag = false; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
    std::shared_ptr<bool> flag;
};

QCoro::Task<void> signInAs(QPointer<AuthService> auth, QPointer<AppController> controller, World *world, QString name,
                           bool letDataGo, std::shared_ptr<bool> busy, std::chrono::milliseconds typing,
                           bool onboarding = false)
{
    const Busy page(busy);
    if (typing.count() > 0) {
        co_await QCoro::sleepFor(typing);
        if (!auth || !controller)
            co_return;
    }
    const AuthResult result = co_await auth->login(name, World::password());
    if (!auth || !controller)
        co_return;
    world->trail.note(QStringLiteral("  sign-in as %1: %2").arg(name, authResultTypeText(result.type)));
    if (result.type != AuthResultType::success)
        co_return;
    if (auth->awaitsAccountSwitch()) {
        if (!letDataGo) {
            world->trail.note(QStringLiteral("  the member keeps the device's data: the switch to %1 ends").arg(name));
            co_await auth->cancelAccountSwitch();
            co_return;
        }
        // The reset is done when it returns; what follows waits for nothing of it.
        world->erase(QStringLiteral("the switch to ") + name, [controller] { controller->factoryReset(); });
        co_await auth->completeAccountSwitch();
        if (!auth || !controller)
            co_return;
    }
    if (onboarding) {
        co_await onboardAfterSignIn(auth, controller, world);
        co_return;
    }
    controller->completeOnboarding(controller->sessionWork());
    controller->syncRun().kick();
}

// The chat page: the list, then the first conversation, opened only while the session it was
// shown under is live (signed out, the page is gone).
QCoro::Task<void> loadConversationAndMessages(QPointer<ChatService> chat, QPointer<AuthService> auth)
{
    const SessionWork shown = auth->sessionWork();
    co_await chat->loadConversations(chat->sessionNow());
    if (!chat || !auth || !shown.live())
        co_return;
    const QList<ChatConversation> conversations = chat->conversations();
    if (conversations.isEmpty())
        co_return;
    const QString first = conversations.first().id;
    co_await chat->loadMessages(chat->sessionNow(), first);
}

QCoro::Task<void> noteOutcome(QCoro::Task<std::optional<QString>> call, World *world, QString what)
{
    const std::optional<QString> failure = co_await std::move(call);
    const QString outcome = failure.value_or(QStringLiteral("done"));
    world->trail.note(QStringLiteral("  %1: %2").arg(what, outcome));
}

} // namespace

const Member *Walk::heldMember() const { return World::memberById(world_.state().account); }

QList<Walk::Choice> Walk::choices()
{
    const DeviceState state = world_.state();
    Device *device = world_.device();
    const bool started = device && device->started;
    const bool holds = started && !state.account.isEmpty();
    const bool live = started && state.live;
    const bool hasReports =
        holds && (!device->controller.scoutingReports().isEmpty() || !device->controller.pitReports().isEmpty());
    const Member *member = heldMember();
    // While the login page is busy the member does nothing else; the computer goes on.
    const bool free = !*signingIn_;
    // In a calm stretch nothing ends a session, so that its work gets far enough for the next
    // stretch's ends to meet it on its way.
    const int ends = calm_ ? 0 : 1;
    using enum Role;
    return {
        {"sign in", 14, started && !state.live && free, other, [this] { return signIn(); }},
        {"sign out", 3 * ends, holds && free, end, [this] { return signOut(); }},
        // Signed out and in again a moment later (another account, or the same): the new
        // session's writes meet the last end's removals, and a renewal's, on a busy keyring.
        {"sign out and in", 3 * ends, holds && free, end, [this] { return signOutAndIn(); }},
        {"switch during a renewal", 2 * ends, live && free, end, [this] { return switchDuringARenewal(); }},
        {"guest", ends, holds && free, end, [this] { return chooseGuest(); }},
        {"reset", ends, started && free, end, [this] { return reset(); }},
        {"restart", ends, true, end, [this] { return restart(); }},
        {"expire", 2, true, other, [this] { return expireTokens(); }},
        {"server loss", ends, true, end, [this] { return serverLosesSessions(); }},
        {"sync", 6, started && free, work, [this] { return syncNow(); }},
        // The periodic sync keeps its own time, whatever the member is doing (a sign-in too).
        {"periodic sync", 2, started, work, [this] { return periodicSync(); }},
        {"save report", 12, started && free, work, [this] { return saveReport(); }},
        {"delete all", 3, hasReports && free, work, [this] { return deleteAll(); }},
        {"join", 4, live && member && free, work, [this] { return joinTeam(); }},
        {"leave", 3, live && member && member->mayLeave && free, work, [this] { return leaveTeam(); }},
        {"load chat", 6, live && free, work, [this] { return loadChat(); }},
        {"send message", 8, live && !device->chat.conversations().isEmpty() && free, work,
         [this] { return sendMessage(); }},
        {"connect chat", 4, live && free, other, [this] { return connectChat(); }},
        {"weather", 4, !prompting_, other, [this] { return changeWeather(); }},
        {"hold answers", 3, true, other, [this] { return holdAnswers(); }},
        {"renew", 4, live && free, work, [this] { return renew(); }},
        {"offline", 2, started && free, other, [this] { return goOfflineAWhile(); }},
        {"sign in by a join link", 3, started && !state.live && free, other, [this] { return signInByLink(); }},
        {"upload a picture", 2, live && free, work, [this] { return uploadPicture(); }},
        {"upload an attachment", 2, live && !device->chat.conversations().isEmpty() && free, work,
         [this] { return uploadAttachment(); }},
        {"delete the account", 1, live && free, work, [this] { return deleteAccount(); }},
        {"generate", 2, live && free, work, [this] { return generate(); }},
        {"open a sheet", 4, holds && free, other, [this] { return openSheet(); }},
        {"answer a sheet", 3, started && world_.sheets.openCount() > 0 && free, other,
         [this] { return answerSheet(); }},
        {"quit", ends, started && free, end, [this] { return quit(); }},
        {"wait", 6, true, other, [] { return QStringLiteral("wait"); }},
    };
}

QString Walk::step()
{
    if (pick(30) == 0) {
        calm_ = !calm_;
        world_.trail.note(calm_ ? QStringLiteral("a calm stretch begins") : QStringLiteral("the calm stretch ends"));
    }
    // Work just begun is met by an end now and then, a step or three on, while it is on its way.
    const bool endDue = endIn_ > 0 && --endIn_ == 0;
    const QList<Choice> all = choices();
    const auto counts = [endDue](const Choice &choice) {
        return choice.applies && (!endDue || choice.role == Role::end) ? choice.weight : 0;
    };
    int total = 0;
    for (const Choice &choice : all)
        total += counts(choice);
    if (total == 0)
        return QStringLiteral("wait");
    int at = pick(total);
    for (const Choice &choice : all) {
        if (at < counts(choice)) {
            if (choice.role == Role::work && pick(4) == 0)
                endIn_ = 1 + pick(3);
            return choice.run();
        }
        at -= counts(choice);
    }
    return QStringLiteral("nothing");
}

QString Walk::signIn(std::chrono::milliseconds typing)
{
    const Member &member = World::members().at(pick(int(World::members().size())));
    const bool letDataGo = pick(8) != 0;
    Device *device = world_.device();
    signInAs(&device->auth, &device->controller, &world_, member.name, letDataGo, signingIn_, typing);
    return QStringLiteral("sign in as %1%2").arg(member.name, letDataGo ? QString() : QStringLiteral(" (keeping data)"));
}

QString Walk::signInByLink()
{
    // Sent to the member whose account the device names, if any (another's sign-in would erase
    // the code with the data it goes with), else to anyone.
    const Member *member = heldMember();
    if (!member)
        member = &World::members().at(pick(int(World::members().size())));
    Device *device = world_.device();
    device->controller.handleIncomingJoinCode(member->joinCode);
    signInAs(&device->auth, &device->controller, &world_, member->name, true, signingIn_, std::chrono::milliseconds(0),
             true);
    return QStringLiteral("a join link with %1 opens the program; sign in as %2").arg(member->joinCode, member->name);
}

QString Walk::signOut()
{
    AppController *controller = &world_.device()->controller;
    world_.erase(QStringLiteral("a sign-out"), [controller] { controller->factoryReset(); });
    return QStringLiteral("sign out");
}

QString Walk::signOutAndIn()
{
    // Typing the name and password again takes a moment: the sign-in lands anywhere in the last
    // end's keyring work (the login page is busy meanwhile), often on a busy secret service.
    const std::chrono::milliseconds typing(pick(1500));
    if (pick(2) == 0)
        world_.setWeather(World::Weather::slow);
    const QString out = signOut();
    return QStringLiteral("%1, then %2 ms later ").arg(out).arg(typing.count()) + signIn(typing);
}

QString Walk::switchDuringARenewal()
{
    // The keyring asks for its password as a renewal's tokens are about to be written; the member
    // signs out meanwhile and, a moment later, in again, and only then answers the prompt.
    const Member &member = World::members().at(pick(int(World::members().size())));
    const std::chrono::milliseconds typing(pick(1000));
    world_.setWeather(World::Weather::held);
    // Nothing else ends the session meanwhile, so that the switch gets as far as the prompt.
    if (!calm_) {
        calm_ = true;
        world_.trail.note(QStringLiteral("a calm stretch begins"));
    }
    Device *device = world_.device();
    renewThenSwitch(&device->auth, member.name, typing);
    return QStringLiteral("the keyring asks; a renewal, then a sign-out and %1 ms later a sign-in as %2")
        .arg(typing.count())
        .arg(member.name);
}

QCoro::Task<void> Walk::renewThenSwitch(QPointer<AuthService> auth, QString name, std::chrono::milliseconds typing)
{
    // The login page is busy until the sign-in it hands over to is over.
    const std::shared_ptr<bool> busy = signingIn_;
    *busy = true;
    bool handedOver = false;
    const auto free = qScopeGuard([busy, &handedOver] {
        if (!handedOver)
            *busy = false;
    });
    prompting_ = true;
    const auto answered = qScopeGuard([this, busy] {
        // A restart meanwhile started a copy of its own: its keyring is not this prompt's.
        if (prompting_ && busy == signingIn_)
            world_.setWeather(World::Weather::paced);
        prompting_ = false;
    });
    const std::optional<QString> before = auth->refreshToken();
    auth->renewFor(auth->sessionWork());
    // The renewal's answer is in once the session holds its new tokens (their writes wait).
    for (int tries = 0; tries < 100 && auth && auth->refreshToken() == before; ++tries)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    Device *device = world_.device();
    if (!auth || !device || &device->auth != auth.data() || !auth->refreshToken())
        co_return;
    AppController *controller = &device->controller;
    world_.erase(QStringLiteral("a sign-out during a renewal"), [controller] { controller->factoryReset(); });
    const quint64 ended = auth->sessionId();
    signInAs(auth, controller, &world_, name, true, busy, typing);
    handedOver = true;
    // The next session is held as soon as its sign-in is answered, its own writes waiting too.
    for (int tries = 0; tries < 300 && auth && !(auth->refreshToken() && auth->sessionId() != ended); ++tries)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

QString Walk::chooseGuest()
{
    AppController *controller = &world_.device()->controller;
    world_.erase(QStringLiteral("the guest choice"), [controller] { controller->startGuestSession(); });
    return QStringLiteral("continue as guest");
}

QString Walk::reset()
{
    AppController *controller = &world_.device()->controller;
    world_.erase(QStringLiteral("a reset"), [controller] { controller->factoryReset(); });
    return QStringLiteral("factory reset");
}

QString Walk::restart()
{
    // What the next start reads, for the trail: the device's own mark of its account, and what
    // the keyring holds of one.
    const auto stored = [this] {
        const QString none = QStringLiteral("none");
        return QStringLiteral("the preferences name %1 (id %2), the keyring %3%4")
            .arg(world_.prefs.getString(QStringLiteral("accountId")).value_or(none),
                 world_.prefs.getString(QStringLiteral("userId")).value_or(none).left(8),
                 world_.keyring->value(QStringLiteral("auth_user_id"), none),
                 world_.keyring->contains(QStringLiteral("auth_refresh_token")) ? QStringLiteral(" with a session")
                                                                                 : QString());
    };
    world_.trail.note(QStringLiteral("restart: the copy ends; ") + stored());
    world_.dropDevice();
    signingIn_ = std::make_shared<bool>(false);
    if (!world_.startDevice())
        world_.verdict.fail(QStringLiteral("a start of the copy did not end within 20 s"));
    const DeviceState now = world_.state();
    return QStringLiteral("restart: started, %1; %2")
        .arg(now.account.isEmpty() ? QStringLiteral("no account") : QStringLiteral("holding %1").arg(now.account),
             stored());
}

QString Walk::expireTokens()
{
    world_.clock->advanceMs(61LL * 60 * 1000);
    return QStringLiteral("the clock moves past the access tokens' hour");
}

QString Walk::serverLosesSessions()
{
    world_.standIn.endAllSessions();
    return QStringLiteral("the server forgets every session");
}

QString Walk::syncNow()
{
    AppController &controller = world_.device()->controller;
    controller.retryOutboxNow();
    controller.syncRun().kick();
    return QStringLiteral("sync");
}

QString Walk::periodicSync()
{
    world_.device()->controller.syncRun().kick();
    return QStringLiteral("the periodic sync comes");
}

QString Walk::saveReport()
{
    const DeviceState state = world_.state();
    const QString owner = state.account.isEmpty() ? QStringLiteral("guest") : state.account;
    const bool pit = pick(4) == 0;
    // Now and then a scout saves several at once (kept while offline, say): their sends and a
    // later delete-all queue behind one another.
    const int count = pick(4) == 0 ? 2 + pick(8) : 1;
    AppController &controller = world_.device()->controller;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("%1-%2").arg(owner).arg(++reports_);
        ids.append(id);
        world_.ledger.reports.insert(id, SavedReport{pit ? ReportKind::pit : ReportKind::match, state.account,
                                                     state.epoch, {}});
        if (pit) {
            PitScoutingReport report;
            report.id = id;
            report.teamNumber = QString::number(1000 + pick(9000));
            report.timestamp = Clock::instance().now();
            controller.addPitReport(controller.sessionWork(), report);
        } else {
            ScoutingReport report;
            report.id = id;
            report.teamNumber = QString::number(1000 + pick(9000));
            report.matchNumber = QString::number(1 + pick(80));
            report.timestamp = Clock::instance().now();
            controller.addScoutingReport(controller.sessionWork(), report);
        }
    }
    return QStringLiteral("save %1 report %2").arg(pit ? QStringLiteral("pit") : QStringLiteral("match"), ids.join(", "));
}

QString Walk::deleteAll()
{
    const DeviceState state = world_.state();
    AppController &controller = world_.device()->controller;
    const bool pit = controller.scoutingReports().isEmpty() || (!controller.pitReports().isEmpty() && pick(3) == 0);
    QStringList ids;
    if (pit)
        for (const PitScoutingReport &report : controller.pitReports())
            ids.append(report.id);
    else
        for (const ScoutingReport &report : controller.scoutingReports())
            ids.append(report.id);
    for (const QString &id : std::as_const(ids)) {
        world_.ledger.deletions.insert(id, Ask{state.account, state.sid, state.epoch});
        if (auto report = world_.ledger.reports.find(id); report != world_.ledger.reports.end() && report->gone.isEmpty())
            report->gone = QStringLiteral("deleted by a delete-all");
    }
    if (pit)
        controller.deleteAllPitReports(controller.sessionWork());
    else
        controller.deleteAllMatchReports(controller.sessionWork());
    return QStringLiteral("delete all %1 reports (%2)").arg(pit ? QStringLiteral("pit") : QStringLiteral("match")).arg(ids.size());
}

QString Walk::joinTeam()
{
    const DeviceState state = world_.state();
    const Member *member = heldMember();
    world_.ledger.joins.append({member->joinCode, Ask{state.account, state.sid, state.epoch}});
    noteOutcome(world_.device()->controller.joinTeam(world_.device()->controller.sessionWork(), member->joinCode),
                &world_, QStringLiteral("join %1 as %2").arg(member->joinCode, member->name));
    return QStringLiteral("join %1").arg(member->joinCode);
}

QString Walk::leaveTeam()
{
    noteOutcome(world_.device()->controller.leaveTeam(world_.device()->controller.sessionWork()), &world_,
                QStringLiteral("leave as ") + heldMember()->name);
    return QStringLiteral("leave the team");
}

QString Walk::loadChat()
{
    loadConversationAndMessages(&world_.device()->chat, &world_.device()->auth);
    return QStringLiteral("load the chat");
}

QString Walk::sendMessage()
{
    const DeviceState state = world_.state();
    ChatService &chat = world_.device()->chat;
    const QList<ChatConversation> conversations = chat.conversations();
    const QString conversation = conversations.at(pick(int(conversations.size()))).id;
    const QString content = QStringLiteral("message %1 from %2").arg(++messages_).arg(state.account);
    world_.ledger.chatSends.insert(content, Ask{state.account, state.sid, state.epoch});
    chat.sendMessage(chat.sessionNow(), conversation, {}, content);
    return QStringLiteral("send \"%1\" to %2").arg(content, conversation);
}

QString Walk::connectChat()
{
    world_.device()->chat.connectSocket(world_.device()->chat.sessionNow());
    return QStringLiteral("connect the chat");
}

QString Walk::changeWeather()
{
    using Weather = World::Weather;
    static const Weather all[] = {Weather::clear,     Weather::paced,  Weather::slow,    Weather::held,
                                  Weather::timingOut, Weather::locked, Weather::refusing};
    // Mostly an answering keyring, at its own pace or busy: the rest comes and goes.
    const bool answering = world_.weather() == Weather::clear || world_.weather() == Weather::paced
        || world_.weather() == Weather::slow;
    const Weather next = !answering && pick(3) != 0 ? (pick(2) == 0 ? Weather::paced : Weather::slow) : all[pick(7)];
    world_.setWeather(next);
    return QStringLiteral("the keyring: ") + World::weatherName(next);
}

QString Walk::holdAnswers()
{
    // Now and then past the request time-out: what was on its way times out.
    const int time = pick(8) == 0 ? int(Timings::current().requestTimeout.count()) + 200 + pick(1000) : 100 + pick(1200);
    world_.holdAnswersFor(std::chrono::milliseconds(time));
    return QStringLiteral("the network holds every answer for %1 ms").arg(time);
}

QString Walk::renew()
{
    world_.device()->auth.renewFor(world_.device()->auth.sessionWork());
    return QStringLiteral("renew the tokens");
}

QString Walk::goOfflineAWhile()
{
    const int time = 50 + pick(700);
    QPointer<AppController> controller(&world_.device()->controller);
    controller->setOnline(false);
    QTimer::singleShot(time, controller, [controller] {
        if (controller)
            controller->setOnline(true);
    });
    return QStringLiteral("offline for %1 ms").arg(time);
}

} // namespace quorvel::test
