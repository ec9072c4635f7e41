// The stand-in's members and what each holds there at the start (team, reports, chat), and the
// timings every run of the exerciser uses.
#include "world.h"

#include "backend_sim/accounts.h"
#include "backend_sim/chat.h"
#include "backend_sim/now.h"
#include "backend_sim/store.h"
#include "backend_sim/teams.h"
#include "models/scouting_report.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel::test {

// Starts from a default Timings and overwrites fields one by one, so a field not named here keeps
// its default. World holds the result in a ScopedTimings member for as long as it lives.
Timings exerciserTimings()
{
    using std::chrono::milliseconds;
    Timings t;
    t.syncInterval = milliseconds(3000);
    t.startupNetworkBound = milliseconds(1500);
    // With the default delayMs of 400 an answer may take up to 400 ms each way, 800 ms in all, so
    // this bound still lets a merely slow answer arrive.
    t.requestTimeout = milliseconds(3000);
    t.batchDeleteSlice = milliseconds(40);
    t.chatDisconnectBound = milliseconds(200);
    t.keychainRetryFirst = milliseconds(100);
    t.keychainRetryMax = milliseconds(400);
    t.outboxBackoffFirst = milliseconds(100);
    t.outboxBackoffMax = milliseconds(600);
    t.syncCooldown = milliseconds(0);
    t.signOutFlush = milliseconds(300);
    // The chat's protocol second is 10 ms: a heartbeat of 300 ms, answers due within a fraction of a second.
    t.chatSecond = milliseconds(10);
    // Thirty protocol seconds of 10 ms each; the watchdog's grace below is two heartbeats long. A
    // change to chatSecond calls for a look at these values too, since they are set separately and
    // do not follow it.
    t.chatHeartbeat = milliseconds(300);
    t.chatWatchdogGrace = milliseconds(600);
    t.chatHandshake = milliseconds(800);
    t.chatOpenGrace = milliseconds(1500);
    t.chatReconnectFirst = milliseconds(50);
    t.chatReconnectMax = milliseconds(500);
    t.chatAckDeadline = milliseconds(800);
    t.chatSubscribeWait = milliseconds(100);
    t.chatTypingSubscribeWait = milliseconds(80);
    t.chatRefresh = milliseconds(800);
    t.chatDisconnectWait = milliseconds(200);
    return t;
}

// Built once on first use and never changed, so pointers into the list stay valid for the rest of
// the run. The three differ on purpose-relevant flags: ann is in a team and may leave it, bo may
// not leave (seed() makes him the owner), and cy starts outside team-c.
const QList<Member> &World::members()
{
    static const QList<Member> all{
        {QStringLiteral("ann"), QStringLiteral("u1"), QStringLiteral("ann@example.org"), QStringLiteral("team-a"),
         QStringLiteral("1111"), QStringLiteral("AAAA11"), true, true, {QStringLiteral("a-boss"), QStringLiteral("a-mate")}},
        {QStringLiteral("bo"), QStringLiteral("u2"), QStringLiteral("bo@example.org"), QStringLiteral("team-b"),
         QStringLiteral("2222"), QStringLiteral("BBBB22"), true, false, {QStringLiteral("b-mate")}},
        {QStringLiteral("cy"), QStringLiteral("u3"), QStringLiteral("cy@example.org"), QStringLiteral("team-c"),
         QStringLiteral("3333"), QStringLiteral("CCCC33"), false, true, {QStringLiteral("c-boss")}},
    };
    return all;
}

// The pointer refers to the shared static list, so the caller must not delete it; an unknown id
// gives nullptr.
const Member *World::memberById(const QString &id)
{
    for (const Member &member : members())
        if (member.id == id)
            return &member;
    return nullptr;
}

// Finds the member tied to a team whether or not they are in it: "3333" gives cy even before cy
// joins.
const Member *World::memberByTeamNumber(const QString &number)
{
    for (const Member &member : members())
        if (member.teamNumber == number)
            return &member;
    return nullptr;
}

void World::seed()
{
    sim::Simulation &sim = backend.sim();
    // Counts on across all members, so report team numbers never repeat: 101 to 103 for ann's
    // team, 104 to 106 for bo's, 107 to 109 for cy's.
    int reportCount = 0;
    for (const Member &member : members()) {
        standIn.addAccount(member.name, password(), member.email, member.id);
        // "team-a" gives "A", which then marks the team's name, its report ids ("A-seed-1") and
        // its welcome text.
        const QString letter = member.teamId.right(1).toUpper();
        sim.teams().addTeam(QStringLiteral("Team ") + letter, member.teamNumber, member.joinCode, member.teamId);
        bool first = true;
        for (const QString &mate : member.teammates) {
            sim.accounts().addAccount(mate, QString(), QString(), QString(), mate);
            // The first of them owns the team unless the member does; none of them ever leaves.
            const bool owner = first && member.mayLeave;
            // For ann, a-boss becomes owner and a-mate a scout; for bo, mayLeave is false, so
            // b-mate is a scout and bo himself the owner.
            sim.teams().addMember(mate, member.teamId, owner ? AppRole::owner : AppRole::scout);
            first = false;
        }
        // cy is skipped here, yet team-c still gets its reports and chat below, so there is
        // something to receive on joining.
        if (member.inTeamAtStart)
            sim.teams().addMember(member.id, member.teamId, member.mayLeave ? AppRole::scout : AppRole::owner);
        for (int i = 1; i <= 3; ++i) {
            ScoutingReport report;
            report.id = QStringLiteral("%1-seed-%2").arg(letter).arg(i);
            report.teamNumber = QString::number(100 + ++reportCount);
            report.matchNumber = QString::number(i);
            report.timestamp = Clock::instance().now();
            const QString data =
                QString::fromUtf8(QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact));
            // The six bound values must follow the order of the question marks; kind and
            // event_code are fixed in the text and take none.
            sim.store().exec(QStringLiteral("INSERT INTO reports (kind, id, team_id, event_code, author_id, data, "
                                            "created_at, updated_at) VALUES ('match', ?, ?, NULL, ?, ?, ?, ?)"),
                             {report.id, member.teamId, member.teammates.first(), data, sim::nowText(), sim::nowText()});
        }
        const QString conversation = QStringLiteral("conv-") + member.teamId;
        sim.chat().addConversation(conversation, member.teamId, QStringLiteral("team_chat"), sim::nowText(), QString(), {});
        sim.chat().addMessage(conversation, QJsonObject{{"id", QStringLiteral("hello-") + member.teamId},
                                                        {"author_id", member.teammates.first()},
                                                        {"content", QStringLiteral("Welcome to team ") + letter},
                                                        {"embeds", QJsonArray()},
                                                        {"created_at", sim::nowText()}});
    }
}

} // namespace quorvel::test
