#pragma once

// The member's side of the exerciser: one random step at a time among those the device's state
// allows (a sign-in only from a signed-out page, a join only online ...), each started and not
// waited for, so that the next one meets the last one's requests on their way. The computer's
// side comes in the same walk: restarts of the copy, the server forgetting its sessions, the
// clock moving past the tokens' hour, the network holding its answers, the keyring's weather.

#include "world.h"

#include <QCoroTask>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel::test {

class Walk {
public:
    explicit Walk(World &world)
        : world_(world)
    {}

    // Takes one step; what it did, for the trail.
    QString step();

private:
    // An end takes the session away; work sends something under it.
    enum class Role { end, work, other };
    struct Choice {
        const char *name;
        int weight;
        bool applies;
        Role role;
        std::function<QString()> run;
    };
    QList<Choice> choices();

    QString signIn(std::chrono::milliseconds typing = std::chrono::milliseconds(0));
    // A join link opens the program on the signed-out page; the member it was sent to signs in.
    QString signInByLink();
    QString signOut();
    QString signOutAndIn();
    QString switchDuringARenewal();
    QCoro::Task<void> renewThenSwitch(QPointer<AuthService> auth, QString name, std::chrono::milliseconds typing);
    QString chooseGuest();
    QString reset();
    QString restart();
    QString expireTokens();
    QString serverLosesSessions();
    QString syncNow();
    QString periodicSync();
    QString saveReport();
    QString deleteAll();
    QString joinTeam();
    QString leaveTeam();
    QString loadChat();
    QString sendMessage();
    QString connectChat();
    QString changeWeather();
    QString holdAnswers();
    QString renew();
    QString goOfflineAWhile();
    // In walk_work.cpp: the longer pieces of work, the sheets, and the program's orderly end.
    QString uploadPicture();
    QString uploadAttachment();
    QString deleteAccount();
    QString generate();
    QString openSheet();
    QString answerSheet();
    QString quit();

    int pick(int bound) { return int(world_.steps().bounded(bound)); }
    const Member *heldMember() const;

    World &world_;
    // A sign-in is under way (the login page is busy); a new copy of the program starts afresh.
    std::shared_ptr<bool> signingIn_ = std::make_shared<bool>(false);
    bool calm_ = false; // no ends for a while
    bool prompting_ = false; // the keyring's prompt waits for the member, whatever the weather
    int endIn_ = 0;     // steps until an end meets the work begun (0: none due)
    int reports_ = 0;
    int messages_ = 0;
    int uploads_ = 0;
    QTemporaryDir files_; // the attachments the member picks
};

} // namespace quorvel::test
