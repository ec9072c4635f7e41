#include "world.h"

#include "request_watch.h"
#include "tell_watch.h"

#include "backend_sim/accounts.h"
#include "backend_sim/store.h"
#include "backend_sim/teams.h"
#include "base/jwt.h"
#include "services/keyring_slots.h"
#include "services/report_op.h"
#include "widgets/session_shown.h"

#include <QSet>
#include <QTest>
#include <QTimer>

namespace quorvel::test {

namespace {

using Answer = FakeKeychainJobs::Answer;

QCoro::Task<void> startChain(Device *device, std::shared_ptr<bool> done)
{
    QPointer<AppController> alive(&device->controller);
    co_await device->keys.init();
    if (!alive)
        co_return;
    co_await device->oac.init();
    if (!alive)
        co_return;
    co_await device->auth.init();
    if (!alive)
        co_return;
    co_await device->controller.bootstrap();
    if (alive)
        *done = true;
}

// A killed copy's memory is never given back: what its keyring jobs wait on stays, and so does
// every wait on it, reachable from here for the rest of the run. Nothing else a copy leaves is
// kept, so a wait of any other kind that never ends (a stalled queue, a request never answered)
// is still a leak for the sanitizer.
void keepWhatAKillLeaves(std::vector<std::shared_ptr<void>> waits)
{
    static auto *const kept = new std::vector<std::shared_ptr<void>>();
    kept->insert(kept->end(), waits.begin(), waits.end());
}

// One generator per concern, all from the one seed.
QRandomGenerator seeded(quint64 seed, quint32 salt)
{
    const quint32 words[2] = {quint32(seed) ^ salt, quint32(seed >> 32)};
    return QRandomGenerator(words, 2);
}

QString claimOf(const QString &accessToken, const QString &claim)
{
    const auto claims = jwt::decodePayload(accessToken);
    return claims ? claims->value(claim).toString() : QString();
}

} // namespace


QString World::sidOf(const QString &accessToken) { return claimOf(accessToken, QStringLiteral("sid")); }

QString World::nameOf(const QString &secret) const
{
    if (const QString sid = sidOf(secret); !sid.isEmpty())
        return QStringLiteral("%1's access token").arg(sid);
    if (const QString sid = sidOfRefresh(secret); !sid.isEmpty())
        return QStringLiteral("%1's refresh token #%2").arg(sid).arg(qHash(secret) % 1000);
    if (claimOf(secret, QStringLiteral("type")) == QLatin1String("oac"))
        return QStringLiteral("a credential of %1").arg(subOf(secret));
    if (secret.size() <= 40)
        return secret;
    return QStringLiteral("an unknown secret #%1").arg(qHash(secret) % 1000);
}
QString World::subOf(const QString &accessToken) { return claimOf(accessToken, QStringLiteral("sub")); }

World::World(const WorldOptions &options)
    : options(options)
    , stepRng_(seeded(options.seed, 0))
    , netRng_(seeded(options.seed, 0x6e657477u))
    , keyRng_(seeded(options.seed, 0x6b657973u))
{
    backend.setRecording(false); // a long run would only grow it
    if (!backend.start())
        throw std::runtime_error("the stand-in backend did not start");
    apiBase_ = std::make_unique<ScopedApiBase>(backend.baseUrl());
    seed();
    const int delay = options.delayMs;
    backend.setArrivalDelay([this, delay](const RecordedRequest &) {
        return std::chrono::milliseconds(delay > 0 ? netRng_.bounded(delay / 3 + 1) : 0);
    });
    backend.setAnswerDelay([this, delay](const RecordedRequest &) {
        return std::chrono::milliseconds(delay > 0 ? netRng_.bounded(delay * 2 / 3 + 1) : 0);
    });
    watch_ = std::make_unique<RequestWatch>(*this);
    tells_ = std::make_unique<TellWatch>(*this);
}

World::~World()
{
    // The copy running at the end goes as every other one does.
    dropDevice();
    watch_.reset();
}


bool World::startDevice()
{
    dropDevice();
    ++generation_;
    auto pace = [this](KeychainJobs::Kind kind) { return keyringPace(kind); };
    device_ = std::make_unique<Device>(keyring, pace, prefs);
    applyWeather();
    follow(device_.get());
    device_->keyring().onRemove = [this](const QString &key, const QString &value) {
        if (device_)
            learnTokens(device_->auth);
        trail.note(QStringLiteral("  keyring: %1 removed (%2)").arg(key, nameOf(value)));
        if (onKeyringRemoval)
            onKeyringRemoval(key, value);
    };
    device_->keyring().onWrite = [this](const QString &key, const QString &value) {
        if (device_)
            learnTokens(device_->auth);
        if (onKeyringWrite)
            onKeyringWrite(key, keyring->value(key), value);
    };
    device_->jobs->onAnswered = [this](KeychainJobs::Kind kind, const QString &key, const QString &value,
                                       const std::optional<KeychainOutcome> &outcome) {
        if (device_)
            learnTokens(device_->auth);
        const bool untoldSlot = key.startsWith(keyring_slots::untoldLogout(QString()));
        const bool done = outcome && outcome->answer == KeychainAnswer::done;
        if (untoldSlot && kind == KeychainJobs::Kind::remove && done && keyring->contains(key))
            tells_->noteRemovalKept(key);
        if (untoldSlot && kind == KeychainJobs::Kind::write && done)
            tells_->noteWritten(key);
        // Writes only: removals are noted as they happen, reads change nothing.
        if (kind != KeychainJobs::Kind::write || key.startsWith(QLatin1String("oac_device")))
            return;
        const QString answer = !outcome ? QStringLiteral("timed out")
            : outcome->answer == KeychainAnswer::done ? QStringLiteral("stored")
                                                      : QStringLiteral("refused");
        trail.note(QStringLiteral("  keyring: %1 <- %2: %3").arg(key, nameOf(value), answer));
    };
    // The program's window, which ends what it shows with the session it was shown under.
    device_->window = std::make_unique<QWidget>();
    device_->window->resize(900, 700);
    device_->window->show();
    endShownWithSession(device_->window.get(), device_->auth);
    auto done = std::make_shared<bool>(false);
    startChain(device_.get(), done);
    pumpUntil([done] { return *done; }, std::chrono::milliseconds(400));
    if (!*done && weather_ == Weather::held) {
        trail.note(QStringLiteral("  (the member answers the keyring's prompt: held jobs go on)"));
        setWeather(Weather::paced);
    }
    if (!pumpUntil([done] { return *done; }, std::chrono::milliseconds(20000)))
        return false;
    device_->started = true;
    // The start has decided which account it holds: a guest's reports go with it, as with a
    // sign-in (the program ended after the sign-in had stored its session, before it was shown).
    if (const DeviceState now = state(); !now.account.isEmpty())
        ledger.adoptGuestReports(now.account);
    return true;
}

void World::dropDevice()
{
    if (!device_)
        return;
    tells_->noteKill();
    sheets.clear();
    endErase();
    keepWhatAKillLeaves(device_->jobs->waitsAfterTheEnd());
    device_.reset();
    sessionNo_ = 0;
    sessionSid_.clear();
    announced_.clear();
}

void World::follow(Device *device)
{
    AuthService *auth = &device->auth;
    const auto noteSession = [this, auth] {
        learnTokens(*auth);
        const QString sid = sidHeld(*auth);
        if (auth->sessionId() != sessionNo_) {
            sessionNo_ = auth->sessionId();
            sessionSid_ = sid;
        } else if (!sid.isEmpty()) {
            sessionSid_ = sid;
        }
    };
    // Before the end takes the session's tokens: the server is owed its end.
    QObject::connect(auth, &AuthService::sessionEnding, auth, [this, auth] {
        if (auth->refreshToken())
            tells_->noteEnd(sidHeld(*auth), endWhy_.isEmpty() ? QStringLiteral("an end here") : endWhy_);
    });
    // After the services' own listeners: what the session's end calls off is under way by then.
    QObject::connect(auth, &AuthService::sessionSwitched, auth, [this, noteSession] {
        watch_->noteSessionEnd();
        noteSession();
    });
    QObject::connect(auth, &AuthService::changed, auth, [this, auth, noteSession] {
        noteSession();
        const DeviceState now = state();
        // Told after the controller: the device's data is the account's now. A guest's reports
        // go with the account that signs in, even one whose session the server has ended by the
        // time it is shown (not with a stored session a start reads: it may be set aside).
        announced_ = now.account;
        if (!now.account.isEmpty() && device_ && device_->started)
            ledger.adoptGuestReports(now.account);
        const QString held = now.live ? QStringLiteral("live session %1 of %2").arg(now.sid, now.account)
                                      : QStringLiteral("no live session (%1)")
                                            .arg(now.account.isEmpty() ? QStringLiteral("no account") : now.account);
        const QString line = QStringLiteral("  session %1: %2").arg(auth->sessionId()).arg(held);
        if (line != lastSessionLine_)
            trail.note(lastSessionLine_ = line);
        if (const QString refresh = auth->refreshToken().value_or(QString()); refresh != lastRefresh_) {
            lastRefresh_ = refresh;
            if (!refresh.isEmpty())
                trail.note(QStringLiteral("  tokens: %1").arg(nameOf(refresh)));
        }
    });
    QObject::connect(&device->controller, &AppController::changed, &device->controller, [this] {
        if (onDeviceChanged && !erasing_)
            onDeviceChanged(QStringLiteral("the controller changed"));
    });
    QObject::connect(&device->chat, &ChatService::changed, &device->chat, [this] {
        if (onDeviceChanged && !erasing_)
            onDeviceChanged(QStringLiteral("the chat changed"));
    });
}

void World::learnTokens(const AuthService &auth)
{
    // Learnt where they are issued together; a pair a start read apart does not teach it again.
    if (auth.refreshToken() && auth.accessToken() && !refreshSids_.contains(*auth.refreshToken()))
        if (const QString sid = sidOf(*auth.accessToken()); !sid.isEmpty())
            refreshSids_.insert(*auth.refreshToken(), sid);
    if (auth.refreshToken())
        if (const QString sid = sidOfRefresh(*auth.refreshToken()); !sid.isEmpty())
            latestRefresh_.insert(sid, *auth.refreshToken());
}

QString World::sidHeld(const AuthService &auth) const
{
    if (auth.refreshToken())
        if (const QString sid = sidOfRefresh(*auth.refreshToken()); !sid.isEmpty())
            return sid;
    return auth.accessToken() ? sidOf(*auth.accessToken()) : QString();
}

DeviceState World::state() const
{
    DeviceState s;
    s.epoch = ledger.epoch;
    if (!device_)
        return s;
    s.present = true;
    s.shown = announced_;
    const AuthService &auth = device_->auth;
    s.live = auth.refreshToken().has_value();
    if (s.live)
        if (s.sid = sidHeld(auth); s.sid.isEmpty() && auth.sessionId() == sessionNo_)
            s.sid = sessionSid_;
    if (auth.holdsAccount()) {
        s.account = auth.userId().value_or(QString());
        if (s.account.isEmpty())
            s.account = prefs.getString(QStringLiteral("accountId")).value_or(QString());
    }
    return s;
}

QString World::weatherName(Weather weather)
{
    switch (weather) {
    case Weather::clear: return QStringLiteral("clear");
    case Weather::paced: return QStringLiteral("paced");
    case Weather::slow: return QStringLiteral("slow");
    case Weather::held: return QStringLiteral("held");
    case Weather::timingOut: return QStringLiteral("timing out");
    case Weather::locked: return QStringLiteral("locked");
    case Weather::refusing: return QStringLiteral("refusing");
    }
    return QString();
}

void World::setWeather(Weather weather)
{
    if (device_) {
        FakeKeychainJobs &fake = device_->keyring();
        if (weather_ == Weather::held)
            fake.release();
        // The prompt that timed out is answered at last, mostly with a yes.
        if (weather_ == Weather::timingOut && fake.awaitsLateAnswer())
            fake.answerLate(keyRng_.bounded(4) != 0);
        fake.reads = fake.writes = fake.removals = Answer::done;
    }
    weather_ = weather;
    applyWeather();
}

void World::applyWeather()
{
    if (!device_)
        return;
    FakeKeychainJobs &fake = device_->keyring();
    switch (weather_) {
    case Weather::clear:
    case Weather::paced:
    case Weather::slow: break;
    case Weather::held: fake.reads = fake.writes = fake.removals = Answer::held; break;
    case Weather::timingOut: fake.writes = fake.removals = Answer::timeOut; break;
    case Weather::locked: fake.reads = fake.removals = Answer::locked; break;
    case Weather::refusing: fake.writes = Answer::refuse; break;
    }
}

std::chrono::milliseconds World::keyringPace(KeychainJobs::Kind kind)
{
    if (weather_ == Weather::clear || options.keyringPaceMs <= 0)
        return std::chrono::milliseconds(0);
    // A busy secret service searches before it deletes: its removals lag behind what is asked
    // after them on other items.
    int most = options.keyringPaceMs;
    if (weather_ == Weather::slow)
        most *= kind == KeychainJobs::Kind::remove ? 10 : 2;
    return std::chrono::milliseconds(keyRng_.bounded(most + 1));
}

void World::erase(const QString &why, const std::function<void()> &end)
{
    beginErase(why);
    end();
    endErase();
}

void World::beginErase(const QString &why)
{
    ++ledger.epoch;
    QSet<QString> onServer;
    for (const QVariantMap &row : backend.sim().store().all(QStringLiteral("SELECT kind, id FROM reports")))
        onServer.insert(row.value(QStringLiteral("kind")).toString() + QLatin1Char('/')
                        + row.value(QStringLiteral("id")).toString());
    int erased = 0;
    for (auto it = ledger.reports.begin(); it != ledger.reports.end(); ++it) {
        const QString kind = it->kind == ReportKind::pit ? QStringLiteral("pit") : QStringLiteral("match");
        if (it->gone.isEmpty() && !onServer.contains(kind + QLatin1Char('/') + it.key())) {
            it->gone = QStringLiteral("erased by ") + why;
            ++erased;
        }
    }
    trail.note(QStringLiteral("  erasing end %1 (%2): %3 unsent reports erased").arg(ledger.epoch).arg(why).arg(erased));
    erasing_ = true;
    endWhy_ = why;
}

void World::restoreDeletedMembers()
{
    sim::Simulation &sim = backend.sim();
    for (const Member &member : members()) {
        if (sim.accounts().exists(member.id))
            continue;
        trail.note(QStringLiteral("  the server made %1's account again").arg(member.name));
        standIn.addAccount(member.name, password(), member.email, member.id);
        // An owner's team passed to a teammate with the account: it comes back to the member.
        if (!member.mayLeave) {
            sim.store().exec(QStringLiteral("UPDATE members SET role = 'scout' WHERE team_id = ?"), {member.teamId});
            sim.teams().addMember(member.id, member.teamId, AppRole::owner);
        }
    }
}

void World::holdAnswersFor(std::chrono::milliseconds time)
{
    const int hold = ++holds_;
    backend.holdAnswers([](const RecordedRequest &) { return true; });
    QTimer::singleShot(time, &backend, [this, hold] {
        if (hold == holds_)
            backend.releaseAnswers();
    });
}

void World::releaseAnswers()
{
    ++holds_;
    backend.releaseAnswers();
}

void World::pump(std::chrono::milliseconds time)
{
    if (time.count() <= 0)
        QCoreApplication::processEvents();
    else
        QTest::qWait(int(time.count()));
}

bool World::pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    return QTest::qWaitFor(condition, int(bound.count()));
}

} // namespace quorvel::test
