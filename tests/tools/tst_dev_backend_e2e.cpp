// The application's state driven end to end against the stand-in backend program: a new member
// registers, creates a team, picks the demo event, scouts a match, and sees the report come back
// from the server after a sync.
#include "core/app_controller.h"
#include "dev_backend_world.h"
#include "memory_preferences_store.h"
#include "modules/module_engine.h"
#include "platform/clock.h"
#include "services/chat_service.h"
#include "services/notification_service.h"
#include "stand_in_auth.h"

#include <QTest>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The event loop keeps running while this polls, so background syncs can make progress. It gives
// up after 20 seconds and returns false.
bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

// The ids keep the order of the reports, so a position found in this list is also valid in the
// list it was made from. The last checks of the test rely on that.
QStringList reportIds(const QList<ScoutingReport> &reports)
{
    QStringList ids;
    for (const auto &r : reports)
        ids.append(r.id);
    return ids;
}

} // namespace

// The slot follows one report out and back: it is written locally, sent through the outbox, wiped
// from the local store and fetched again. Each stage waits for the background work of the one
// before it, because a sync still running could blur where the report came from.
class TstDevBackendE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstSeasonDay()
    {
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());

        DevBackendMember member;
        // The controller is given these objects and is declared after them, so it is destroyed
        // first and never outlives one it uses.
        MemoryPreferencesStore prefs;
        ChatService chat(member.auth);
        NotificationService notifications;
        ModuleEngine engine(member.sync);
        AppController controller(engine, LocalStore(prefs), member.sync, member.auth, chat, notifications, prefs);
        runTask(controller.bootstrap());
        QVERIFY(controller.isCompatible());
        // The preferences start out empty and nobody has registered, so a fresh start must end
        // without a team.
        QVERIFY(!controller.currentTeam());

        const AuthResult registered = runTask(
            member.auth.registerAccount(QStringLiteral("casey@example.org"), QStringLiteral("Harbour-Lights-2026")));
        QCOMPARE(int(registered.type), int(AuthResultType::success));
        controller.setUsername(QStringLiteral("casey"));

        const auto created = runTask(
            controller.createTeam(controller.sessionWork(), QStringLiteral("Harbour Lights"), QStringLiteral("9471")));
        // createTeam returns an optional error text, so an empty result is the success case.
        QVERIFY2(!created, qPrintable(created.value_or(QString())));
        QVERIFY(controller.currentTeam());
        QCOMPARE(controller.currentTeam()->name, QStringLiteral("Harbour Lights"));
        QVERIFY(!controller.currentTeam()->teamCode.isEmpty());
        QCOMPARE(controller.role(), AppRole::owner);
        QVERIFY(controller.hasPermission(QStringLiteral("submit_match_report")));

        runTask(controller.selectEvent(controller.sessionWork(), QStringLiteral("QVDEMO")));
        QCOMPARE(controller.selectedEventCode(), std::optional<QString>(QStringLiteral("QVDEMO")));
        QCOMPARE(controller.eventTeams().size(), 24);
        QCOMPARE(controller.eventMatches().size(), 60);
        // Choosing the event can leave a sync running after its own task has ended, so that is
        // waited out before the report is added.
        QVERIFY(waitUntil([&] { return !controller.syncRun().isRunning(); }));

        ScoutingReport report;
        // The id is made here and not by the server, which is what lets the test recognise the
        // same report when it comes back.
        report.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        report.teamId = controller.currentTeam()->id;
        // teamNumber is the team being scouted, taken from the event. teamId above is the scout's
        // own team.
        report.teamNumber = QString::number(controller.eventTeams().first().teamNumber);
        report.matchNumber = QStringLiteral("1");
        report.eventCode = QStringLiteral("QVDEMO");
        report.scoutId = controller.userId();
        report.scoutName = QStringLiteral("casey");
        report.timestamp = Clock::instance().now();
        report.autoFuelScored = 4;
        report.teleopFuelScored = 17;
        report.teleopTowerLevel = 2;
        report.alliance = QStringLiteral("red");
        runTask(controller.addScoutingReport(controller.sessionWork(), report));
        // Both conditions are needed: the outbox must be empty and no flush may still be under
        // way. Clearing the local copy earlier could lose a report the server does not have yet.
        QVERIFY(waitUntil([&] { return controller.pendingReportOps().isEmpty() && !controller.isFlushingOutbox(); }));

        // Forget the local copy, then sync: the report must come back from the server.
        runTask(controller.clearLocalScoutingReports(controller.sessionWork()));
        QVERIFY(controller.scoutingReports().isEmpty());
        runTask(controller.syncRun().kick());
        QVERIFY(waitUntil([&] { return !controller.syncRun().isRunning(); }));
        const QList<ScoutingReport> back = controller.scoutingReports();
        // If the report is missing, the test stops here and prints the server's log. This also
        // keeps indexOf below from returning -1 and being used as a position.
        QVERIFY2(reportIds(back).contains(report.id), qPrintable(server.log()));
        const ScoutingReport &fetched = back.at(int(reportIds(back).indexOf(report.id)));
        QCOMPARE(fetched.teamNumber, report.teamNumber);
        QCOMPARE(fetched.teleopFuelScored, 17);
        QCOMPARE(fetched.teamId, controller.currentTeam()->id);
    }
};

QTEST_GUILESS_MAIN(TstDevBackendE2e)
#include "tst_dev_backend_e2e.moc"
