// The stand-in backend program with its state in memory, driven by the application's sync
// service: a team with an owner and a scout, permissions per role, the demo event, reports,
// modules, and leaving. The stages run in order against one server and build on each other.
#include "models/permissions.h"
#include "dev_backend_world.h"
#include "models/event_data.h"
#include "models/event_team.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"
#include "modules/module_engine.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds the JSON body of a match report. The id is fixed, so two calls describe the same report
// and differ only in notes, event code and time; reportsRoundTrip relies on this to tell a
// replaced copy from a second one. The team_code key is added after toJson, and the whole object,
// this key included, must come back unchanged.
QJsonObject matchReport(const QString &eventCode, const QString &notes)
{
    ScoutingReport report;
    report.id = QStringLiteral("5b0f3c2e-8d51-4f7a-9a64-0c1d2e3f4a5b");
    report.teamNumber = QStringLiteral("249");
    report.matchNumber = QStringLiteral("3");
    report.eventCode = eventCode;
    // The clock gives milliseconds and fromMicros takes microseconds, hence the factor: 1500 ms
    // becomes 1500000.
    report.timestamp = DateTime::fromMicros(QDateTime::currentMSecsSinceEpoch() * 1000);
    report.teleopFuelScored = 17;
    report.notes = notes;
    QJsonObject json = report.toJson();
    json.insert(QStringLiteral("team_code"), QStringLiteral("ABC234"));
    return json;
}

} // namespace

// Two members, an owner and a scout, talk to one server process that lives from initTestCase to
// cleanupTestCase. Each stage leaves state for the next: the accounts, the team and its join code,
// the selected event, and the scout's role. A stage run alone lacks what the earlier ones set up.
class TestDevBackendTeam : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the slots in the order they are declared here, so moving a line changes the
    // order of the stages. The names initTestCase and cleanupTestCase are special and run first
    // and last.
    void initTestCase();
    void createJoinAndAccountSync();
    void rolePermissions_data();
    void rolePermissions();
    void roleChangesNeedRank();
    void demoEventTeamsAndMatches();
    void reportsRoundTrip();
    void compatibilityAndModules();
    void leavingHandsOverAndEndsTheTeam();
    void cleanupTestCase();

private:
    // The owner changes the scout's role on the server; the scout sees it at the next authSync.
    // QVERIFY returns only from this helper, so after a refusal the calling test is marked as
    // failed but still runs on.
    void setScoutRole(const QString &role)
    {
        QVERIFY(runTask(owner_->sync.updateMemberRole(owner_->auth.sessionWork(), scout_->userId(), role)).accepted);
    }

    std::unique_ptr<DevBackendProcess> backend_;
    // Both members are created with the test object, before the server exists. They send their
    // first request in initTestCase, after the base address is set.
    std::unique_ptr<DevBackendMember> owner_ = std::make_unique<DevBackendMember>();
    std::unique_ptr<DevBackendMember> scout_ = std::make_unique<DevBackendMember>();
    // Set by createJoinAndAccountSync, and used again at the very end to show that the code died
    // with the team.
    QString joinCode_;
    // Set from the event list by demoEventTeamsAndMatches; the report stages and the last stage
    // use it.
    QString eventCode_;
};

void TestDevBackendTeam::initTestCase()
{
    backend_ = std::make_unique<DevBackendProcess>(QStringList());
    // On failure the message is the server's own log, which tells why it did not start.
    QVERIFY2(backend_->ready(), qPrintable(backend_->log()));
    // Has to come before the registrations below, which are sent to this address.
    QVERIFY(ApiConfig::setBase(backend_->base()));
    QCOMPARE(runTask(owner_->auth.registerAccount(QStringLiteral("ann@example.org"),
                                                  QStringLiteral("correct horse battery")))
                 .type,
             AuthResultType::success);
    // The owner signs up with an e-mail address and the scout with a plain user name, so both
    // kinds of login are covered. The roster check later expects this user name.
    QCOMPARE(runTask(scout_->auth.registerAccount(QStringLiteral("bob_scout"), QStringLiteral("staple-gun-42"))).type,
             AuthResultType::success);
}

void TestDevBackendTeam::createJoinAndAccountSync()
{
    SyncService &sync = owner_->sync;
    const TeamActionResponse created = runTask(sync.createTeam(owner_->auth.sessionWork(), QStringLiteral("Demo Bots"),
                                                               QStringLiteral("9042"), QStringLiteral("Ann")));
    QVERIFY2(created.success, qPrintable(created.detail.value_or(QString())));
    QCOMPARE(created.role, QStringLiteral("owner"));
    QVERIFY(created.permissions.contains(QStringLiteral("edit_team_settings")));
    // The code exists only in this answer, so it is kept for the scout's join and for the last
    // stage.
    joinCode_ = created.team->value(QStringLiteral("team_code")).toString();
    // Six characters from capital letters and digits, without I, O, 0 and 1, which are easily
    // confused. ABC234 fits; ABC10O does not.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]{6}$")).match(joinCode_).hasMatch(),
             qPrintable(joinCode_));
    QCOMPARE(created.team->value(QStringLiteral("team_number")).toString(), QStringLiteral("9042"));

    // The owner already has a team, so a second one must be refused, with a reason in detail.
    const TeamActionResponse again =
        runTask(sync.createTeam(owner_->auth.sessionWork(), QStringLiteral("Second"), QStringLiteral("1"), QString()));
    QVERIFY(!again.success);
    QVERIFY(again.detail);

    // ZZZZZZ has the right shape for a join code, so the refusal is about a team that does not
    // exist and not about the format.
    const TeamActionResponse wrong =
        runTask(scout_->sync.joinTeam(scout_->auth.sessionWork(), QStringLiteral("ZZZZZZ"), QStringLiteral("Bob")));
    QVERIFY(!wrong.success);
    QVERIFY(wrong.detail);
    const TeamActionResponse joined =
        runTask(scout_->sync.joinTeam(scout_->auth.sessionWork(), joinCode_, QStringLiteral("Bob")));
    QVERIFY(joined.success);
    QCOMPARE(joined.role, QStringLiteral("scout"));
    QCOMPARE(joined.team->value(QStringLiteral("name")).toString(), QStringLiteral("Demo Bots"));

    // The account sync must tell the same story as the answer to createTeam: the same role,
    // permissions and join code, plus a roster that now holds both members.
    const auto account = runTask(sync.authSync(owner_->auth.sessionWork(), QStringLiteral("Ann")));
    QVERIFY(account && account->team && account->roster);
    QCOMPARE(account->role, QStringLiteral("owner"));
    QCOMPARE(account->permissions, created.permissions);
    QCOMPARE(account->team->value(QStringLiteral("team_code")).toString(), joinCode_);
    QCOMPARE(account->roster->size(), 2);
    // The rows are read by position: the owner who founded the team first, then the scout who
    // joined.
    const QJsonObject &first = account->roster->at(0);
    const QJsonObject &second = account->roster->at(1);
    QCOMPARE(first.value(QStringLiteral("user_id")).toString(), owner_->userId());
    QCOMPARE(first.value(QStringLiteral("display_name")).toString(), QStringLiteral("Ann"));
    // The owner registered with an e-mail address, and the roster goes to team members, so it must
    // not carry that address.
    QVERIFY(!first.contains(QStringLiteral("email")));
    QCOMPARE(second.value(QStringLiteral("user_id")).toString(), scout_->userId());
    QCOMPARE(second.value(QStringLiteral("username")).toString(), QStringLiteral("bob_scout"));
    QCOMPARE(second.value(QStringLiteral("display_name")).toString(), QStringLiteral("Bob"));
    QCOMPARE(second.value(QStringLiteral("role")).toString(), QStringLiteral("scout"));

    // Every sign-in posts the name it signed in with; the display name stays the member's own.
    const auto later = runTask(sync.authSync(owner_->auth.sessionWork(), QStringLiteral("ann.login")));
    QVERIFY(later && later->roster);
    QCOMPARE(later->roster->at(0).value(QStringLiteral("display_name")).toString(), QStringLiteral("Ann"));
}

// One row per role the owner gives the scout. The lists are samples and not the full set of
// rights: they mark where neighbouring roles differ, as with select_event, which a leadScout has
// and a scout has not. The owner role has no row, as createJoinAndAccountSync checks it.
void TestDevBackendTeam::rolePermissions_data()
{
    // The column names and types must match the QFETCH lines in rolePermissions, and each row must
    // stream its values in this order.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("viewer") << QStringLiteral("viewer") << QStringList{"view_event", "view_chat", "view_roster"}
                            << QStringList{"sync_data", "submit_match_report", "send_messages", "select_event"};
    QTest::newRow("scout") << QStringLiteral("scout")
                           << QStringList{"view_scouting", "sync_data", "submit_match_report", "submit_pit_report",
                                          "send_messages"}
                           << QStringList{"select_event", "manage_roster", "delete_any_report", "edit_modules"};
    QTest::newRow("leadScout") << QStringLiteral("leadScout")
                               << QStringList{"select_event", "delete_any_report", "submit_pit_report"}
                               << QStringList{"manage_roles", "edit_modules"};
    QTest::newRow("analyst") << QStringLiteral("analyst") << QStringList{"view_analytics", "submit_match_report"}
                             << QStringList{"manage_roster", "select_event", "use_drive"};
    QTest::newRow("driveCoach") << QStringLiteral("driveCoach")
                                << QStringList{"use_drive", "view_drive", "select_event"}
                                << QStringList{"manage_roster", "delete_any_report"};
    QTest::newRow("admin") << QStringLiteral("admin")
                           << QStringList{"manage_roles", "manage_roster", "edit_modules", "delete_others_messages"}
                           << QStringList{"edit_team_settings"};
}

// Runs once per row: the owner sets the role, then the scout syncs and the permissions in that
// answer are compared with the row. The role stays set afterwards, so the scout leaves the last
// row as an admin.
void TestDevBackendTeam::rolePermissions()
{
    QFETCH(QString, role);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, refused);
    setScoutRole(role);
    const auto account = runTask(scout_->sync.authSync(scout_->auth.sessionWork()));
    QVERIFY(account);
    QCOMPARE(account->role, role);
    // The permission's name is the failure message, since the row name alone would not tell which
    // one was wrong.
    for (const QString &p : granted)
        QVERIFY2(account->permissions.contains(p), qPrintable(p));
    for (const QString &p : refused)
        QVERIFY2(!account->permissions.contains(p), qPrintable(p));
    // The role is reported twice, for the account and in the member's roster row, and both must
    // agree.
    QCOMPARE(ownRosterRow(*account, scout_->userId()).value(QStringLiteral("role")).toString(), role);
}

void TestDevBackendTeam::roleChangesNeedRank()
{
    // Returns the outcome instead of checking it, so that refusals can be examined; setScoutRole
    // accepts only success.
    const auto change = [](DevBackendMember &by, const QString &id, const QString &role) {
        return runTask(by.sync.updateMemberRole(by.auth.sessionWork(), id, role));
    };
    // Set here again, so this stage does not depend on which row of the table ran last.
    setScoutRole(QStringLiteral("admin"));
    // An admin cannot touch the owner; nobody changes their own role; role names are exact. A
    // refusal says why.
    const RoleChangeOutcome onOwner = change(*scout_, owner_->userId(), QStringLiteral("viewer"));
    QVERIFY(!onOwner.accepted);
    // Compared as an optional, so an outcome without a status fails here as well.
    QCOMPARE(onOwner.status, std::optional<int>(403));
    QCOMPARE(onOwner.detail,
             std::optional<QString>(QStringLiteral("Only a higher role can change this member's role")));
    // Removing a member follows the same ranking as changing a role: an admin cannot do it to the
    // owner.
    QVERIFY(!runTask(scout_->sync.removeMember(scout_->auth.sessionWork(), owner_->userId())));
    QVERIFY(!change(*owner_, owner_->userId(), QStringLiteral("viewer")).accepted);
    // Only the capital letter is wrong: "admin" was accepted from the same owner a few lines
    // above.
    QVERIFY(!change(*owner_, scout_->userId(), QStringLiteral("Admin")).accepted);
    // Puts the scout back to the plain role, which the next stage needs for its refused event
    // choice.
    setScoutRole(QStringLiteral("scout"));
    QVERIFY(!change(*scout_, owner_->userId(), QStringLiteral("viewer")).accepted);
    // Read from the server at the end to prove that none of the refused changes took effect.
    const auto account = runTask(owner_->sync.authSync(owner_->auth.sessionWork()));
    QVERIFY(account);
    QCOMPARE(account->role, QStringLiteral("owner"));
}

void TestDevBackendTeam::demoEventTeamsAndMatches()
{
    SyncService &sync = owner_->sync;
    // The demo event is dated in the current year, so the season comes from the clock and not from
    // a constant.
    const int season = QDate::currentDate().year();
    const auto events = runTask(sync.fetchEvents(owner_->auth.sessionWork(), season));
    QVERIFY(events);
    QCOMPARE(events->size(), 1);
    const EventData event = EventData::fromJson(events->first());
    eventCode_ = event.eventCode;
    QVERIFY(!eventCode_.isEmpty());
    QCOMPARE(event.location, QStringLiteral("Riverton, OR"));
    QCOMPARE(event.startDate.toQDateTime().date().year(), season);
    const auto lastYear = runTask(sync.fetchEvents(owner_->auth.sessionWork(), season - 1));
    // A year without events is a successful answer with an empty list, which differs from a failed
    // request with no value.
    QVERIFY(lastYear && lastYear->isEmpty());

    // The event is the team's: a scout may not choose it, and every member's sync carries it.
    QVERIFY(!runTask(scout_->sync.selectEventForUser(scout_->auth.sessionWork(), eventCode_)));
    // Sent in lower case on purpose. The roster check below expects the code as the event list
    // spells it, so the server must match without regard to case and keep its own spelling.
    QVERIFY(runTask(sync.selectEventForUser(owner_->auth.sessionWork(), eventCode_.toLower())));
    const auto scoutAccount = runTask(scout_->sync.authSync(scout_->auth.sessionWork()));
    QVERIFY(scoutAccount);
    QCOMPARE(ownRosterRow(*scoutAccount, scout_->userId()).value(QStringLiteral("selected_event_code")).toString(),
             eventCode_);

    const auto teams = runTask(sync.fetchTeams(owner_->auth.sessionWork(), eventCode_));
    QVERIFY(teams);
    QCOMPARE(teams->size(), 24);
    // A set drops duplicates, so 24 entries after the loop prove that the 24 teams have different
    // numbers. The match loop uses it again to look teams up.
    QSet<qint64> numbers;
    for (const QJsonObject &t : *teams) {
        const EventTeam team = EventTeam::fromJson(t);
        QVERIFY(team.teamNumber > 0 && !team.nickname.isEmpty());
        numbers.insert(team.teamNumber);
    }
    QCOMPARE(numbers.size(), 24);

    const auto matches =
        runTask(sync.fetchMatches(owner_->auth.sessionWork(), eventCode_, QStringLiteral("Qualification")));
    QVERIFY(matches);
    QCOMPARE(matches->size(), 60);
    // No playoff matches exist yet, and that too is an empty list and not a failure.
    QCOMPARE(runTask(sync.fetchMatches(owner_->auth.sessionWork(), eventCode_, QStringLiteral("Playoff")))->size(), 0);
    for (qsizetype i = 0; i < matches->size(); ++i) {
        const FrcMatch match = FrcMatch::fromJson(matches->at(i));
        // Matches come sorted and without gaps: index 0 is match 1 and index 59 is match 60.
        QCOMPARE(match.matchNumber, qint64(i + 1));
        QCOMPARE(match.redTeams.size() + match.blueTeams.size(), 6);
        QVERIFY(match.scheduledTime);
        // The first half is played: index 29, match 30, has a score, and index 30, match 31, has
        // none.
        QCOMPARE(match.redScore.has_value(), i < 30);
        // Every robot on the schedule must belong to a team of the event.
        for (qint64 n : match.redTeams + match.blueTeams)
            QVERIFY(numbers.contains(n));
    }

    // Official details agree with the official score.
    const auto details =
        runTask(sync.fetchMatchDetails(owner_->auth.sessionWork(), eventCode_, 1, QStringLiteral("Red")));
    QVERIFY(details);
    QVERIFY(details->value(QStringLiteral("hubScore")).isObject());
    QVERIFY(details->value(QStringLiteral("endGameTowerRobot3")).isString());
    // The details are for the red alliance of match 1, the first entry in the list, so their total
    // must equal its red score.
    QCOMPARE(details->value(QStringLiteral("totalPoints")).toInteger(), *FrcMatch::fromJson(matches->first()).redScore);
    // Match 31 is the first one not played, so it has no official details to give.
    QVERIFY(!runTask(sync.fetchMatchDetails(owner_->auth.sessionWork(), eventCode_, 31, QStringLiteral("Blue"))));
    // An unknown event code fails outright, unlike a known event with nothing in the list.
    QVERIFY(!runTask(sync.fetchTeams(owner_->auth.sessionWork(), QStringLiteral("NOPE"))));
}

// The scout writes and the owner reads, so what is compared has passed through the server and did
// not come from the writer's own data.
void TestDevBackendTeam::reportsRoundTrip()
{
    const QJsonObject report = matchReport(eventCode_, QStringLiteral("fast cycles"));
    const QString id = report.value(QStringLiteral("id")).toString();
    QVERIFY(runTask(scout_->sync.submitMatchReport(scout_->auth.sessionWork(), report)));
    QVERIFY(runTask(scout_->sync.submitPitReport(
        scout_->auth.sessionWork(), QJsonObject{{"id", "pit-1"}, {"teamNumber", "249"}, {"eventCode", eventCode_}})));

    // The report pulls of another member's sync run bring both back.
    SyncService &sync = owner_->sync;
    // One call fetches both kinds of report; each is an optional of its own, so both are checked
    // before use.
    const ReportSyncResult pulled = runTask(sync.pullReports(owner_->auth.sessionWork(), eventCode_));
    QVERIFY(pulled.matchReports && pulled.pitReports);
    QCOMPARE(pulled.matchReports->size(), 1);
    QCOMPARE(pulled.matchReports->first().value(QStringLiteral("report_id")).toString(), id);
    // The server wraps the report: report_id stands beside it and the body is under data.
    // Comparing the whole object shows that no key was lost or changed on the way.
    QCOMPARE(pulled.matchReports->first().value(QStringLiteral("data")).toObject(), report);
    QCOMPARE(ScoutingReport::fromJson(pulled.matchReports->first().value(QStringLiteral("data")).toObject()).notes,
             QStringLiteral("fast cycles"));
    QCOMPARE(pulled.pitReports->size(), 1);
    QCOMPARE(pulled.pitReports->first().value(QStringLiteral("report_id")).toString(), QStringLiteral("pit-1"));
    QCOMPARE(runTask(sync.fetchMatchReports(owner_->auth.sessionWork(), QStringLiteral("OTHER")))->size(), 0);

    // From here on the notes tell the copies apart: "fast cycles" was stored first, "slow in auto"
    // replaces it.
    QVERIFY(runTask(scout_->sync.updateMatchReport(scout_->auth.sessionWork(), id,
                                                   matchReport(eventCode_, QStringLiteral("slow in auto")))));
    // A submission sent again (its answer was lost) replaces the copy instead of doubling it.
    QVERIFY(runTask(scout_->sync.submitMatchReport(scout_->auth.sessionWork(),
                                                   matchReport(eventCode_, QStringLiteral("slow in auto")))));
    const auto match = runTask(sync.fetchMatchReports(owner_->auth.sessionWork(), eventCode_));
    QVERIFY(match);
    // An update and a repeated submission used the same id, so there is still one report.
    QCOMPARE(match->size(), 1);
    QCOMPARE(match->first().value(QStringLiteral("data")).toObject().value(QStringLiteral("notes")).toString(),
             QStringLiteral("slow in auto"));

    setScoutRole(QStringLiteral("viewer"));
    QVERIFY(!runTask(
        scout_->sync.submitMatchReport(scout_->auth.sessionWork(), matchReport(eventCode_, QStringLiteral("x")))));
    // The viewer is the one who submitted this report, yet the role decides: even deleting one's
    // own report is refused with 403.
    QCOMPARE(runTask(scout_->sync.deleteMatchReport(scout_->auth.sessionWork(), id)), std::optional<int>(403));
    // Restored because the next stage expects a member who can read the team but not edit its
    // modules.
    setScoutRole(QStringLiteral("scout"));

    // The owner may remove anyone's report; a report that is gone is not found.
    QCOMPARE(runTask(sync.deleteMatchReport(owner_->auth.sessionWork(), id)), std::optional<int>(200));
    // The same call repeated: the id is now unknown, so the status changes from 200 to 404.
    QCOMPARE(runTask(sync.deleteMatchReport(owner_->auth.sessionWork(), id)), std::optional<int>(404));
    QCOMPARE(runTask(sync.fetchMatchReports(owner_->auth.sessionWork(), eventCode_))->size(), 0);
}

// The owner picks the team's modules from the manifest, and the choice must reach the scout
// through the account sync.
void TestDevBackendTeam::compatibilityAndModules()
{
    const auto compatibility = runTask(owner_->sync.checkCompatibility(owner_->auth.sessionWork()));
    QVERIFY(compatibility);
    QVERIFY(compatibility->compatible);

    const auto manifest = runTask(owner_->sync.fetchModuleManifest(owner_->auth.sessionWork()));
    QVERIFY(manifest);
    QStringList ids;
    for (const QJsonValue &entry : manifest->value(QStringLiteral("modules")).toArray())
        ids.append(ModuleEntry::fromJson(entry.toObject()).id);
    QVERIFY(ids.contains(QStringLiteral("match_scouting")));

    // JSON arrays compare in order, so the check at the end also shows that the server keeps the
    // order chosen here, pit before match.
    const QStringList chosen{QStringLiteral("pit_scouting"), QStringLiteral("match_scouting")};
    QVERIFY(runTask(owner_->sync.updateEnabledModules(owner_->auth.sessionWork(), chosen)));
    QVERIFY(
        !runTask(owner_->sync.updateEnabledModules(owner_->auth.sessionWork(), {QStringLiteral("no_such_module")})));
    // The module name is not the obstacle here: a scout lacks edit_modules, as the role table
    // shows.
    QVERIFY(!runTask(scout_->sync.updateEnabledModules(scout_->auth.sessionWork(), {QStringLiteral("team_chat")})));
    const auto account = runTask(scout_->sync.authSync(scout_->auth.sessionWork()));
    QVERIFY(account);
    // Read after both refused updates, so it also proves that they left the owner's choice alone.
    QCOMPARE(ownRosterRow(*account, scout_->userId()).value(QStringLiteral("enabled_modules")).toArray(),
             QJsonArray::fromStringList(chosen));
}

// Has to be the last stage, since it takes the team apart that the others work in.
void TestDevBackendTeam::leavingHandsOverAndEndsTheTeam()
{
    // The owner leaving hands the team to the member left.
    QVERIFY(runTask(owner_->sync.leaveTeam(owner_->auth.sessionWork())).success);
    const auto heir = runTask(scout_->sync.authSync(scout_->auth.sessionWork()));
    QVERIFY(heir && heir->roster);
    QCOMPARE(heir->role, QStringLiteral("owner"));
    // Only the heir is left on the roster; the former owner's row is gone.
    QCOMPARE(heir->roster->size(), 1);

    // The account outlives the membership: the sync still succeeds, but without a team and with
    // the role and permissions of a guest.
    const auto former = runTask(owner_->sync.authSync(owner_->auth.sessionWork()));
    QVERIFY(former);
    QVERIFY(!former->team);
    QCOMPARE(former->role, QStringLiteral("viewer"));
    QCOMPARE(former->permissions, ServerPermissions::guestDefaults().toList());
    // Without a team there are no reports to read, even for the event the former owner once
    // selected.
    QVERIFY(!runTask(owner_->sync.fetchPitReports(owner_->auth.sessionWork(), eventCode_)));
    QVERIFY(!runTask(owner_->sync.leaveTeam(owner_->auth.sessionWork())).success);

    // The last member leaving ends the team and its join code.
    QVERIFY(runTask(scout_->sync.leaveTeam(scout_->auth.sessionWork())).success);
    // The former owner has no team by now, so belonging to another one cannot be the cause of this
    // refusal; the code itself no longer works.
    const TeamActionResponse late = runTask(owner_->sync.joinTeam(owner_->auth.sessionWork(), joinCode_, QString()));
    QVERIFY(!late.success);
}

void TestDevBackendTeam::cleanupTestCase()
{
    // The members go before the server they are clients of.
    scout_.reset();
    owner_.reset();
    // Read before the reset, after which there is no object to ask. It is 0 if the backend was
    // never created, since cleanup also runs after a failed initTestCase.
    const qint64 pid = backend_ ? backend_->pid() : 0;
    backend_.reset();
    // Linux keeps a directory under /proc for each process, so its absence shows that destroying
    // the object really ended the server.
    if (pid > 0)
        QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    ApiConfig::resetBase();
}

// No widgets are used here, so a core application without a display is enough for the event loop
// the tasks need.
QTEST_GUILESS_MAIN(TestDevBackendTeam)
#include "tst_dev_backend_team.moc"
