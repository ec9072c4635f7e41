// The dashboard page: the welcome view without a team, the team card and counts, and every
// quick action leading where it should (navigator requests, the sync with its progress task).
#include "keyboard_walk.h"
#include "screenshots.h"
#include "../shell/shell_world.h"
#include "theme/app_theme.h"

#include "app/navigator.h"
#include "core/sync_run.h"
#include "screens/dashboard/dashboard_page.h"
#include "widgets/kit/elided_label.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;
using dashboard::Action;
using dashboard::ActionKind;

namespace {

// The permissions of every member seeded here. As they are the same throughout, the actions on the
// page differ between tests only through the team, the preferences and the stored data.
const QStringList kMember = kAllViews + QStringList{"sync_data", "submit_pit_report", "submit_match_report", "use_drive"};

// Puts a dashboard page in a window on top of the shell's world. Seed the member, preferences and
// stored JSON first, then call open(), which restores the controller and builds the page from
// them. The window is a member of the derived struct, so it is destroyed, and the page with it,
// before the base's controller that the page uses.
struct DashboardWorld : ShellWorld {
    std::unique_ptr<QWidget> window;
    QPointer<DashboardPage> page;

    DashboardPage &open()
    {
        // A test may already have called restored() to set a name or the online state; that
        // controller is kept rather than restored again.
        if (!controller)
            restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new DashboardPage(scope(), window.get());
        layout->addWidget(page);
        window->resize(720, 1000);
        window->show();
        // Throws because QVERIFY leaves a function with a bare return, which does not compile
        // where a reference must be returned.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the page was not shown");
        return *page;
    }
    // Matches the start of the title, so a title with a changing end can still be found; the first
    // match in page order wins. The result is a copy and outlives a rebuild of the page.
    std::optional<Action> action(const QString &titleStart) const
    {
        for (const Action &a : page->actions())
            if (a.title.startsWith(titleStart))
                return a;
        return std::nullopt;
    }
    // Taps the tile and lets the request run.
    void tap(const QString &titleStart)
    {
        // A missing action is recorded as a failure but returns from this helper only; the calling
        // test runs on.
        const auto a = action(titleStart);
        QVERIFY2(a, qPrintable(titleStart));
        page->trigger(*a);
        // The second pass gives work queued during the first one its turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Index of a tab among those the member can open, as locked tabs take no place: with A, B, C
    // and B locked, C is at 1. The id asked for is not itself checked for access, and an unknown
    // id gives -1.
    int tabOf(const QString &id) const
    {
        int index = 0;
        for (const QString &t : Navigator::tabIds()) {
            if (t == id)
                return index;
            index += controller->canAccessTab(t) ? 1 : 0;
        }
        return -1;
    }
};

QString text(QWidget *root, const QString &name)
{
    auto *l = root->findChild<QWidget *>(name);
    return l ? l->property("text").toString() : QStringLiteral("<none>");
}

} // namespace

// Each test seeds a DashboardWorld of its own, opens the page and reads it back through object
// names, properties and actions(). What an action leads to is checked at the navigator, not on
// another page.
class TstDashboardPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme the frame applies, so sheets and cards look as in the program.
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    void welcomeViewWithoutATeam()
    {
        {
            // The inner scope destroys the first world, window included, before the signed-out one
            // is built.
            DashboardWorld w;
            w.seedMember(kMember);
            DashboardPage &page = w.open();
            QCOMPARE(page.findChild<QPushButton *>("welcomeButton")->text(), QStringLiteral("Set Up Team"));
        }
        DashboardWorld w;
        DashboardPage &page = w.open(); // signed out
        QCOMPARE(page.findChild<QPushButton *>("welcomeButton")->text(), QStringLiteral("Log In"));
        QVERIFY(page.actions().isEmpty());
    }

    void teamCardCountsAndActions()
    {
        DashboardWorld w;
        w.seedMember(kMember, sampleTeam());
        w.prefs.setBool(QStringLiteral("legal_terms_accepted"), true);
        w.prefs.setString(QStringLiteral("selectedEventCode"), QStringLiteral("QVDEMO"));
        // One report of team-1 makes the reports chip read 1; a report of another team would not
        // count.
        ScoutingReport own = matchReport(QStringLiteral("r1"), QStringLiteral("team-1"));
        w.storeJson(QStringLiteral("scoutingReports"), QJsonArray{own.toJson()});
        // With a single team at the event, the pit action has only 1678 to pick, which makes the
        // request below predictable.
        w.storeJson(QStringLiteral("eventTeams"), QJsonArray{QJsonObject{{"teamNumber", 1678}}});
        DashboardPage &page = w.open();
        QCOMPARE(text(&page, "teamTitle"), QStringLiteral("Team 9999"));
        QCOMPARE(text(&page, "teamName"), QStringLiteral("Stand-in Robotics"));
        QCOMPARE(text(&page, "reportsChipValue"), QStringLiteral("1"));
        QCOMPARE(text(&page, "eventOverviewChipValue"), QStringLiteral("QVDEMO"));
        QVERIFY(w.action("Sync Now")); // never synced
        QVERIFY(w.action("Pit Scout a Team"));
        saveScreenshot(w.window.get(), QStringLiteral("dashboard"), QStringLiteral("dashboard_page"));

        // The pool picks stay put across rebuilds of the page.
        const QList<Action> before = page.actions();
        // Makes the page look at its data again. A pick drawn anew on each rebuild would give
        // another list of actions here.
        Q_EMIT w.controller->changed();
        QCOMPARE(page.actions(), before);

        // Navigation requests.
        w.tap(QStringLiteral("Pit Scout a Team"));
        QCOMPARE(w.navigator().pendingScoutTeamNumber(), std::optional<QString>("1678"));
        QVERIFY(w.navigator().pendingScoutIsPit());
        // The expected index comes from tabOf(), so it holds even if tabs are added or the
        // member's access changes.
        QCOMPARE(w.navigator().tabIndex(), w.tabOf("scouting"));
        w.tap(QStringLiteral("Complete Your Profile"));
        QCOMPARE(w.navigator().tabIndex(), w.tabOf("roster"));
        w.tap(QStringLiteral("Add Drive Reminders"));
        QVERIFY(w.navigator().pendingDriveAddReminder());
        QCOMPARE(w.navigator().tabIndex(), w.tabOf("drive"));

        // "Sync Now": a sync run under the "Syncing" task, which ends with it.
        const int syncsBefore = w.accountSyncs();
        // Labels are gathered on every change because the task can come and go between two polls,
        // and looking at the list afterwards would miss it.
        QStringList seenTasks;
        QObject::connect(&w.loadingTasks, &LoadingTaskController::changed, [&] {
            for (const LoadingTask &t : w.loadingTasks.tasks())
                seenTasks.append(t.label);
        });
        w.tap(QStringLiteral("Sync Now"));
        // The run is awaited before the empty task list: asked first, the list could be empty
        // merely because nothing had begun.
        QTRY_VERIFY(w.accountSyncs() > syncsBefore);
        QTRY_VERIFY(w.loadingTasks.tasks().isEmpty());
        QVERIFY(seenTasks.contains(QStringLiteral("Syncing")));
    }

    // Every quick action is a Tab stop in its place with its ring; Enter runs it.
    void quickActionsByKeyboard()
    {
        installKeyboardFocus(*qApp);
        DashboardWorld w;
        w.seedMember(kMember, sampleTeam());
        w.prefs.setBool(QStringLiteral("legal_terms_accepted"), true);
        DashboardPage &page = w.open();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QList<QWidget *> tiles;
        for (QWidget *tile : page.findChildren<QWidget *>(QStringLiteral("quickAction")))
            if (tile->isVisible())
                tiles.append(tile);
        // With a single tile the comparison of the walk would hold for an empty list and show
        // nothing.
        QVERIFY(tiles.size() >= 2);
        const TabWalk walk = walkTabs(tiles.first(), &page);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        // The walk starts on the first tile and reports the stops after it, so the first tile is
        // left out.
        QCOMPARE(walk.stops, tiles.mid(1));
        // Found by its title, as its place among the tiles is not fixed by this test.
        QWidget *profile = nullptr;
        for (QWidget *tile : std::as_const(tiles))
            if (tile->property("title").toString().startsWith(QLatin1String("Complete Your Profile")))
                profile = tile;
        QVERIFY(profile);
        profile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(profile, Qt::Key_Return);
        QTRY_COMPARE(w.navigator().tabIndex(), w.tabOf("roster"));
    }

    // A long name in the greeting is cut inside a narrow window, never scrolled sideways.
    void longNameKeepsThePageInItsWidth()
    {
        DashboardWorld w;
        w.seedMember(kMember, sampleTeam());
        // The name has to be set before the page is opened, and open() then keeps this controller.
        // Repeated, it is 64 characters long and still ends in ".3rd", which the tooltip check
        // relies on.
        w.restored().setUsername(QStringLiteral("alexandria.konstantinopolous.3rd").repeated(2));
        DashboardPage &page = w.open();
        // Narrowed from 720 after the page was shown, so an existing layout has to shrink; the
        // width check below retries until it has.
        w.window->resize(360, 700);
        auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("dashboardScroll"));
        QVERIFY(scroll);
        // A hidden scroll bar alone could be a matter of its policy; only the widths show that
        // nothing sticks out.
        QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        auto *greeting = page.findChild<ElidedLabel *>(QStringLiteral("greeting"));
        QVERIFY(greeting && greeting->isElided());
        QVERIFY(greeting->toolTip().endsWith(QStringLiteral(".3rd")));
    }

    // The team card's pill says what the title bar's sync mark says: "Online" only while a
    // session can sync; a session the server ended (the member kept on the device by the offline
    // credential, or only named) says so, offline too; a guest syncs nothing.
    void pillFollowsTheSession_data()
    {
        // The online column is what the controller is told, while mark and label are what the pill
        // must answer. Being offline overrides the guest's mark, but not that of an ended session.
        QTest::addColumn<QString>("session"); // signed in, ended, signed out by the server, guest
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("label");
        QTest::newRow("signed in") << "signed in" << true << "online" << "Online";
        QTest::newRow("signed in, offline") << "signed in" << false << "offline" << "Offline";
        QTest::newRow("ended") << "ended" << true << "sessionEnded" << "Session Ended";
        QTest::newRow("ended, offline") << "ended" << false << "sessionEnded" << "Session Ended";
        QTest::newRow("signed out by the server") << "signed out" << true << "sessionEnded" << "Session Ended";
        QTest::newRow("guest") << "guest" << true << "notSignedIn" << "Guest";
        QTest::newRow("guest, offline") << "guest" << false << "offline" << "Offline";
    }
    void pillFollowsTheSession()
    {
        QFETCH(QString, session);
        QFETCH(bool, online);
        QFETCH(QString, mark);
        QFETCH(QString, label);
        DashboardWorld w;
        // Both cases end the session at the server; they differ only in whether an offline
        // credential was seeded.
        const bool ends = session == "ended" || session == "signed out";
        // A guest has a team in the preferences but no account and no member, which is enough for
        // the team card and its pill.
        if (session == "guest") {
            w.prefs.setString(QStringLiteral("currentTeam"), compactJson(QJsonDocument(sampleTeam().toJson())));
        } else {
            w.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), kMemberEmail,
                                      QStringLiteral("u1"));
            // This credential decides the outcome: with it signedOutByServer() stays false after
            // the failed renewal, without it the call returns true.
            if (session == "ended")
                w.auth.seedOfflineCredential(QStringLiteral("u1"));
            w.seedMember(kMember, sampleTeam());
        }
        // Set before the page is opened, so the pill is built with the right state from the start.
        w.restored().setOnline(online);
        DashboardPage &page = w.open();
        // Looked up on each use, since the page may replace its content while a check is retrying.
        const auto pill = [&page] { return page.findChild<QWidget *>(QStringLiteral("onlinePill")); };
        if (ends) {
            // The session still counts as good here, so the mark seen later must come from its end
            // and not from the seeding.
            QCOMPARE(pill()->property("mark").toString(),
                     online ? QStringLiteral("online") : QStringLiteral("offline"));
            w.auth.standIn.endAllSessions();
            // The renewal is awaited and must fail; only then are the sign-out state and the pill
            // compared.
            QVERIFY(!runTask(w.auth.auth.renewFor(w.auth.auth.sessionWork())));
            QCOMPARE(w.auth.auth.signedOutByServer(), session == "signed out");
        }
        QTRY_COMPARE(pill()->property("mark").toString(), mark);
        QCOMPARE(text(pill(), "onlineText"), label);
        if (ends)
            QCOMPARE(pill()->toolTip(), SyncRun::sessionEndedText());
    }

    // A notification that changes nothing shown keeps the widgets; one that does shows it.
    void notificationsRemakeOnlyWhatChanged()
    {
        DashboardWorld w;
        w.seedMember(kMember, sampleTeam());
        w.prefs.setBool(QStringLiteral("legal_terms_accepted"), true);
        DashboardPage &page = w.open();
        // The scroll area serves as a witness: when the page remakes its content, the old one is
        // deleted and this pointer turns null.
        QPointer<QWidget> content = page.findChild<QWidget *>(QStringLiteral("dashboardScroll"));
        QVERIFY(content);
        QCOMPARE(text(&page, "reportsChipValue"), QStringLiteral("0"));

        for (int i = 0; i < 3; ++i)
            Q_EMIT w.controller->changed();
        QCoreApplication::processEvents();
        // The pointer alone would miss content that was taken down but not yet deleted;
        // isVisible() covers that.
        QVERIFY(content && content->isVisible());

        // Unlike the bare signals above, this changes a shown number, from 0 to 1, so the content
        // has to be remade.
        runTask(w.controller->addScoutingReport(w.controller->sessionWork(),
                                                matchReport(QStringLiteral("r1"), QStringLiteral("team-1"))));
        QTRY_VERIFY(!content);
        QCOMPARE(text(&page, "reportsChipValue"), QStringLiteral("1"));
        // The old pointer is null by now, so the witness is taken again from the new content.
        content = page.findChild<QWidget *>(QStringLiteral("dashboardScroll"));
        // Another team's report changes no count here.
        runTask(w.controller->addScoutingReport(w.controller->sessionWork(),
                                                matchReport(QStringLiteral("r2"), QStringLiteral("team-2"))));
        QCoreApplication::processEvents();
        QVERIFY(content && content->isVisible());
    }

    // Remade under the focus (a report came in), the page hands the focus to the same action in
    // its new content, with its ring, also to one of the tiles made after the first.
    void remadeContentKeepsTheFocusedAction()
    {
        installKeyboardFocus(*qApp);
        DashboardWorld w;
        w.seedMember(kMember, sampleTeam());
        w.prefs.setBool(QStringLiteral("legal_terms_accepted"), true);
        DashboardPage &page = w.open();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        const auto tiles = [&page] {
            QList<QWidget *> shown;
            for (QWidget *tile : page.findChildren<QWidget *>(QStringLiteral("quickAction")))
                if (tile->isVisible())
                    shown.append(tile);
            return shown;
        };
        QTRY_VERIFY(tiles().size() >= 4);
        // The fourth tile, so that the focus must be restored beyond the first tiles too; hence
        // the wait for at least four.
        QPointer<QWidget> before = tiles().at(3);
        // Kept as a string because the tile is deleted in the rebuild, and the title is what
        // identifies the action afterwards.
        const QString title = before->property("title").toString();
        before->setFocus(Qt::TabFocusReason);
        runTask(w.controller->addScoutingReport(w.controller->sessionWork(),
                                                matchReport(QStringLiteral("r1"), QStringLiteral("team-1"))));
        // Only after the old tile is gone can the focused widget be taken as one of the new
        // content.
        QTRY_VERIFY(!before);
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now && page.isAncestorOf(now));
        QCOMPARE(now->property("title").toString(), title);
        QCOMPARE(focusRingTarget(), now);
    }

    void matchesNeedingScoutingOpenTheEventMatches()
    {
        DashboardWorld w;
        w.seedMember(kMember, sampleTeam());
        // One match with a score and no stored reports gives the count of 1 in the title looked up
        // below.
        FrcMatch played;
        played.matchNumber = 4;
        played.redTeams = {1, 2, 3};
        played.blueTeams = {4, 5, 6};
        played.redScore = 80;
        w.storeJson(QStringLiteral("eventMatches"), QJsonArray{played.toJson()});
        w.open();
        QVERIFY(w.action("1 match need scouting"));
        // Read before the tap, as only the step matters: one more means exactly one request was
        // made, even if the same tab had been asked for before.
        const int seq = w.navigator().eventMatchesNavSeq();
        w.tap(QStringLiteral("1 match need scouting"));
        QCOMPARE(w.navigator().tabIndex(), w.tabOf("event"));
        QCOMPARE(w.navigator().eventSubTabRequest(), std::optional<int>(2));
        QCOMPARE(w.navigator().eventMatchesNavSeq(), seq + 1);

        w.tap(QStringLiteral("Fill Out your First Match Report"));
        QCOMPARE(w.navigator().tabIndex(), w.tabOf("scouting"));
        // This action opens scouting with no team filled in, whereas the pit action passes a team
        // number along.
        QCOMPARE(w.navigator().pendingScoutTeamNumber(), std::nullopt);
    }
};

// Supplies main() with a QApplication. The class is declared in a .cpp file, so its moc output has
// to be included below.
QTEST_MAIN(TstDashboardPage)
#include "tst_dashboard_page.moc"
