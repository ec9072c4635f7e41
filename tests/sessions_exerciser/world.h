#pragma once

// One computer for the session-switch exerciser: the stand-in backend with three members of
// different teams, reports and chats; the keyring every copy of the program shares; one copy's
// preferences; and the copy of the program that runs now (restarted at will). The network and the
// keyring answer at a random pace.

#include "device.h"
#include "ledger.h"
#include "sheets.h"

#include "memory_preferences_store.h"
#include "stand_in_auth.h"
#include "test_clock.h"

#include <QRandomGenerator>
#include <chrono>
#include <memory>

namespace quorvel::test {

class RequestWatch;
class TellWatch;

// A member of the stand-in: how they sign in, and the one team they may be in.
struct Member {
    QString name; // what they sign in with
    QString id;
    QString email;
    QString teamId;      // their team on the server
    QString teamNumber;  // its number, as the device shows it
    QString joinCode;
    bool inTeamAtStart = true;
    bool mayLeave = true;
    QStringList teammates; // the team's other members, who never leave
};

// What the device holds at one moment.
struct DeviceState {
    bool present = false; // a copy is running
    bool live = false;    // it holds a session with its tokens
    QString sid;          // that session's server session
    QString account;      // the account it holds ("" for a guest)
    QString shown;        // the account its sign-in service last announced (what the rest follows)
    int epoch = 0;
};

// Everything moves fast: syncs, retries and the chat's clock, so that a minute meets many of each.
Timings exerciserTimings();

struct WorldOptions {
    quint64 seed = 0;
    int delayMs = 400;       // the stand-in's answers: up to this long on the way there and back
    int keyringPaceMs = 60;  // a paced keyring answers each job within this
};

class World {
public:
    explicit World(const WorldOptions &options);
    ~World();
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    static const QList<Member> &members();
    static const Member *memberById(const QString &id);
    static const Member *memberByTeamNumber(const QString &number);
    static QString password() { return QStringLiteral("secret-pass"); }
    static QString sidOf(const QString &accessToken);
    // What a secret is, for the trail: a token of which server session, or an account's name.
    QString nameOf(const QString &secret) const;
    static QString subOf(const QString &accessToken);

    Device *device() { return device_.get(); }
    // Which copy of the program runs now (each start is a new one).
    int copy() const { return generation_; }
    // A new copy on the same preferences and keyring, started; false when its start hung.
    bool startDevice();
    // The copy ends at once, whatever it was doing.
    void dropDevice();
    DeviceState state() const;

    // Randomness by concern, so that the steps chosen do not depend on how many requests went.
    QRandomGenerator &steps() { return stepRng_; }
    QRandomGenerator &network() { return netRng_; }
    QRandomGenerator &keyringLuck() { return keyRng_; }

    // The keyring's weather, applied to the copy running now and to the next one.
    // slow: a busy secret service, its removals taking up to ten times the pace.
    enum class Weather { clear, paced, slow, held, timingOut, locked, refusing };
    void setWeather(Weather weather);
    Weather weather() const { return weather_; }
    static QString weatherName(Weather weather);

    // An erasing end (a sign-out, the guest choice, an account switch, a reset), done by `end` at
    // once: what it erases before the server has it is not owed to the server any more. What the
    // copy announces meanwhile is announced halfway through and not checked.
    void erase(const QString &why, const std::function<void()> &end);
    // The same in two halves, for an end that comes inside a wait (an account deletion's answer).
    void beginErase(const QString &why);
    void endErase()
    {
        erasing_ = false;
        endWhy_.clear();
    }
    bool erasing() const { return erasing_; }
    // An account the server deleted is made again (the member registers anew), as the stand-in
    // seeded it, but out of any team it no longer owns.
    void restoreDeletedMembers();

    // The network holds every answer back for a while (a proxy holding replies), or lets them go.
    void holdAnswersFor(std::chrono::milliseconds time);
    void releaseAnswers();

    // Told at every change the copy running now announces (its controller, chat or sign-in).
    std::function<void(const QString &where)> onDeviceChanged;
    // Told as the keyring takes an item out for the copy running now, with what it held.
    std::function<void(const QString &key, const QString &value)> onKeyringRemoval;
    // Told as the keyring writes an item for the copy running now: what it held ("" for nothing),
    // what comes.
    std::function<void(const QString &key, const QString &held, const QString &value)> onKeyringWrite;
    // The server session a refresh token the device held was issued for ("" when never seen):
    // refresh tokens are opaque, so they are learnt beside their access tokens.
    QString sidOfRefresh(const QString &refresh) const { return refreshSids_.value(refresh); }
    // The last refresh token the device held of that server session (the one a renewal has not
    // spent yet), "" when none was seen.
    QString latestRefreshOf(const QString &sid) const { return latestRefresh_.value(sid); }
    // Learns the tokens the copy running now holds in memory (as a renewal brings them, before
    // their writes are answered).
    void noteTokensHeld()
    {
        if (device_)
            learnTokens(device_->auth);
    }
    // The server session the device holds: its refresh token's, where that was learnt. A start reads
    // the slots one by one, so the access token beside it may be an ended session's that the
    // keyring had not written over yet.
    QString sidHeld(const AuthService &auth) const;

    // Pumps the event loop for this long.
    void pump(std::chrono::milliseconds time);
    // Pumps until the condition holds or the bound passes; true when it held.
    bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound);

    TellWatch &tells() { return *tells_; }

    ScopedTestClock clock;
    ScopedTimings timings{exerciserTimings()};
    StandInBackend backend;
    StandInAuth standIn{backend};
    MemoryPreferencesStore prefs;
    std::shared_ptr<FakeKeychainJobs::Keyring> keyring = std::make_shared<FakeKeychainJobs::Keyring>();
    Ledger ledger;
    Trail trail;
    Verdict verdict;
    Sheets sheets;
    const WorldOptions options;

private:
    void seed();
    void follow(Device *device);
    void applyWeather();
    std::chrono::milliseconds keyringPace(KeychainJobs::Kind kind);
    void learnTokens(const AuthService &auth);

    QRandomGenerator stepRng_;
    QRandomGenerator netRng_;
    QRandomGenerator keyRng_;
    std::unique_ptr<ScopedApiBase> apiBase_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<RequestWatch> watch_;
    std::unique_ptr<TellWatch> tells_;
    Weather weather_ = Weather::clear;
    bool erasing_ = false;
    QString endWhy_; // what ends the session now, for the record of ends
    int holds_ = 0; // holds so far: a hold's end does not end a later one
    int generation_ = 0;
    // The server session of the device's session, by its number (kept across renewals).
    quint64 sessionNo_ = 0;
    QString sessionSid_;
    QString lastSessionLine_;
    QString announced_;
    QString lastRefresh_;
    QHash<QString, QString> refreshSids_;
    QHash<QString, QString> latestRefresh_; // server session: its last refresh token held
};

} // namespace quorvel::test
