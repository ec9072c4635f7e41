/*
 * Creates the demo team with its accounts, memberships and chat, unless a team already has the
 * join code. Team and members are written in one transaction, and the chat follows with the team
 * id obtained there. Two constant tables hold the content, with times given as ages, so that the
 * demo looks recent whenever it is seeded. The chat's authors refer to members by id.
 */
#include "demo_team.h"

#include "accounts.h"
#include "chat.h"
#include "now.h"
#include "simulation.h"
#include "store.h"
#include "teams.h"

#include <QDateTime>
#include <QJsonObject>

namespace quorvel::sim {

namespace {

using quorvel::AppRole;

// Plain C strings let the table be constexpr; they become QStrings when seeded.
struct DemoMember {
    // Used as the account id, and also by the chat messages and the demo reports, so a change here
    // must be made there too.
    const char *id;
    const char *username;
    const char *displayName; // "" for one who has not finished registering
    AppRole role;
    const char *subteam; // nullptr: none
    const char *bio;
    int daysAgo; // joined
};

// The owner's username must equal DemoTeam::ownerLogin, the name given out for signing in. Every
// row with the owner role gets the owner's password, so there should be one.
constexpr DemoMember members[] = {
    {"demo-owner", "demo.captain", "Riley Captain", AppRole::owner, "Strategy", "Team captain since 2023.", 800},
    {"demo-admin", "mara.k", "Mara Kowalski", AppRole::admin, "Programming", "Keeps the robot code honest.", 420},
    {"demo-lead", "jules", "Jules Okafor", AppRole::leadScout, "Strategy", "Runs the scouting schedule.", 365},
    {"demo-coach", "theo.drive", "Theo Park", AppRole::driveCoach, "Drive Team", "", 200},
    {"demo-analyst", "priya.s", "Priya Shah", AppRole::analyst, "Strategy", "Spreadsheets and picklists.", 95},
    {"demo-mech1", "sam.w", "Sam Whitfield", AppRole::scout, "Mechanical", "Intake and climber.", 60},
    {"demo-mech2", "ada_l", "Ada Lindqvist", AppRole::scout, "Mechanical", "", 31},
    {"demo-elec", "noah.e", "Noah Evans", AppRole::scout, "Electrical", "Wiring and the CAN bus.", 30},
    {"demo-design", "lena.d", "Lena Duarte", AppRole::scout, "Design", "CAD and renders.", 12},
    {"demo-media", "kai.m", "Kai Moreno", AppRole::scout, "Media", "", 3},
    {"demo-viewer", "grandpa.joe", "Joe Whitfield", AppRole::viewer, nullptr, "Proud mentor and driver of the van.", 1},
    {"demo-new", "newbie42", "", AppRole::scout, nullptr, "", 0},
};

// A few messages in the team chat, so its owner finds a conversation going: author, text, and
// how many minutes ago it was sent.
struct DemoMessage {
    // Must be the id of a row in the members table.
    const char *author;
    const char *content;
    int minutesAgo;
};

// Listed from oldest to newest, as ids are numbered in this order. The message about two reports
// goes with the duplicate that the report seeding plants in the second played match.
constexpr DemoMessage teamChat[] = {
    {"demo-lead",
     "Scouting plan for QVDEMO: every robot of every qualification match, and a pit report for all "
     "24 teams. Thanks, everyone!",
     300},
    {"demo-admin", "Match 2 has two reports on our own robot. Could someone merge them on the Reports tab?", 240},
    {"demo-analyst", "The pick list on the Alliance tab looks good after yesterday. Let's go over it before the draft.",
     180},
    {"demo-coach",
     "We play qualification 31 next, on red. Drive team, set your reminders on the Drive Coach page before we queue.",
     45},
    {"demo-mech1", "Intake is fixed and tested. Ready for 31.", 20},
};

} // namespace

void DemoTeam::seed(Simulation &sim, const QString &eventCode)
{
    Teams &teams = sim.teams();
    // The join code is the mark of an earlier seeding. Changes made since, such as a renamed
    // member, are therefore left alone.
    if (!teams.teamIdOfCode(joinCode).isEmpty())
        return;
    Store &store = sim.store();
    // Declared outside the transaction because the chat needs it afterwards.
    QString teamId;
    store.inTransaction([&] {
        teamId = teams.addTeam(QStringLiteral("Quorvel Demo Robotics"), QStringLiteral("9042"), joinCode);
        store.exec(QStringLiteral("UPDATE teams SET selected_event_code = ? WHERE id = ?"), {eventCode, teamId});
        // Taken once, so that all joining dates count back from the same moment.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(nowSeconds(), Qt::UTC);
        for (const DemoMember &m : members) {
            const QString id = QString::fromLatin1(m.id);
            if (m.role == AppRole::owner) {
                // Goes through the accounts service because this account needs a real password;
                // the other rows are written directly.
                sim.accounts().addAccount(id, QString::fromUtf8(m.username), QString(), ownerPassword,
                                          QString::fromUtf8(m.displayName));
            } else {
                // The others never sign in: no password digest matches anything.
                store.exec(QStringLiteral("INSERT INTO accounts (id, username, username_key, password_hash,"
                                          " display_name, created_at) VALUES (?, ?, ?, '!', ?, ?)"),
                           {id, QString::fromUtf8(m.username), QString::fromUtf8(m.username).toLower(),
                            QString::fromUtf8(m.displayName), nowText()});
            }
            // Runs for both kinds of account, since neither way of adding one sets these columns
            // here. A missing subteam becomes a null QVariant, which Qt binds as SQL NULL, and not
            // as empty text.
            store.exec(QStringLiteral("UPDATE accounts SET bio = ?, subteam = ? WHERE id = ?"),
                       {QString::fromUtf8(m.bio),
                        m.subteam ? QVariant(QString::fromUtf8(m.subteam)) : QVariant(QMetaType::fromType<QString>()),
                        id});
            // Must come before the next update, which would otherwise match no row.
            teams.addMember(id, teamId, m.role);
            // Puts the joining date back by the member's age in days, so the roster shows a spread
            // from today to 800 days ago.
            store.exec(QStringLiteral("UPDATE members SET joined_at = ? WHERE account_id = ?"),
                       {now.addDays(-m.daysAgo).toString(Qt::ISODateWithMs), id});
        }
    });
    // The chat's seeding runs a transaction of its own, so it comes after the team's.
    const QString conversation = QStringLiteral("demo-team-chat");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(nowSeconds(), Qt::UTC);
    // Dated a day back so that it is older than its first message, sent 300 minutes, or five
    // hours, ago.
    sim.chat().addConversation(conversation, teamId, QStringLiteral("team_chat"),
                               now.addDays(-1).toString(Qt::ISODateWithMs), QString(), {});
    int index = 0;
    for (const DemoMessage &m : teamChat) {
        // Ids run from demo-message-1, as the index is raised before use. An age of 45 minutes
        // becomes a creation time 2700 seconds before now.
        sim.chat().addMessage(conversation,
                              QJsonObject{{"id", QStringLiteral("demo-message-%1").arg(++index)},
                                          {"author_id", QString::fromLatin1(m.author)},
                                          {"content", QString::fromUtf8(m.content)},
                                          {"created_at", now.addSecs(-60 * m.minutesAgo).toString(Qt::ISODateWithMs)}});
    }
}

} // namespace quorvel::sim
