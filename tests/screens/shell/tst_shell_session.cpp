// What the shell shows of the session: an account whose stored session is gone is shown signed
// out (named, its team and pages kept, the session-ended notice in the strip and on every sync,
// the sign-in page with its sign-in name), never as a guest; that notice comes back after other
// messages; the sign-in page to sign in again is filled with what the member signs in with;
// a guest's sync mark never looks like a success.
#include "shell_world.h"

#include "screens/login/login_sheet.h"
#include "screens/scouting/match_report_modal.h"
#include "screens/scouting/report_sheets.h"
#include "widgets/guest_banner.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/form_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kDisplayName = QStringLiteral("Captain Ann");

// Ann's data on the device (team, role, pages, display name) as an earlier run left them, with
// no session of hers in the keyring.
void seedSignedOutAccount(ShellWorld &world, const QString &signInName = QStringLiteral("ann"))
{
    world.prefs.setString(QStringLiteral("accountId"), QStringLiteral("u1"));
    world.prefs.setString(QStringLiteral("userId"), QStringLiteral("u1"));
    world.prefs.setBool(QStringLiteral("onboardingComplete"), true);
    world.prefs.setString(QStringLiteral("serverRole"), QStringLiteral("scout"));
    world.prefs.setString(QStringLiteral("serverPermissions"),
                          compactJson(QJsonDocument(QJsonArray::fromStringList(kAllViews + QStringList{kSyncData}))));
    world.prefs.setString(QStringLiteral("currentTeam"), compactJson(QJsonDocument(sampleTeam().toJson())));
    world.prefs.setString(QStringLiteral("username"), kDisplayName);
    if (!signInName.isEmpty())
        world.prefs.setString(QStringLiteral("signInName"), signInName);
    runTask(world.auth.auth.init());
}

QString identifierOf(BottomSheet *sheet)
{
    return sheet->findChild<QLineEdit *>(QStringLiteral("loginIdentifier"))->text();
}

} // namespace

class TstShellSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lostSessionShowsTheAccountSignedOut()
    {
        ShellWorld world(std::chrono::milliseconds(50));
        seedSignedOutAccount(world);
        AppController &c = world.bootstrapped();
        world.showShell();

        QCOMPARE(world.syncState(), QStringLiteral("sessionEnded"));
        QVERIFY(!world.shell->findChild<GuestBanner *>()->isVisible());
        QVERIFY(world.drawerLabels().contains(QStringLiteral("Scouting")));
        QCOMPARE(world.shell->drawer()->findChild<ElidedLabel *>(QStringLiteral("drawerSubtitle"))->text(),
                 QStringLiteral("Scout"));
        QVERIFY(world.shell->drawer()->findChild<QWidget *>(QStringLiteral("drawerSignOut")));
        world.shell->drawer()->closeDrawer();
        // The sign-in page opens once, with the name Ann signs in with, not her display name.
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet"))));
        QCOMPARE(identifierOf(sheet), QStringLiteral("ann"));
        sheet->dismiss();
        QTRY_VERIFY(!sheet);
        QTRY_COMPARE(world.snackText(), SyncRun::sessionEndedText());

        for (int i = 0; i < 2; ++i) {
            QTRY_VERIFY(!world.shell->syncCoolingDown());
            world.clickSync();
            QTRY_VERIFY(c.syncError() == std::optional<QString>(SyncRun::sessionEndedText()) && !c.isSyncing());
            QTRY_COMPARE(world.snackText(), SyncRun::sessionEndedText());
        }
        QVERIFY(!world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet")));
    }

    // The keyring answers again and the stored session is Ann's once more: the sign-in page shown
    // for its lack closes (signing in there would only make a second session), and so does the
    // session-ended notice.
    void theSignInPageEndsWhenTheSessionComesBack()
    {
        ShellWorld world(std::chrono::milliseconds(50));
        seedSignedOutAccount(world);
        world.bootstrapped();
        world.showShell();
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet"))));
        QTRY_COMPARE(world.snackText(), SyncRun::sessionEndedText());

        world.auth.seedTokens(QStringLiteral("u1"));
        QVERIFY(!world.auth.auth.sessionEnded());
        QTRY_VERIFY(!sheet);
        QTRY_VERIFY(!SnackBarHost::of(world.shell.get())->hasLasting());
    }

    // The start finds the keyring locked, Ann's session in it: the strip and the sync mark say
    // the keyring is locked and to unlock it, not that the session ended, and offer no sign-in
    // (it would only make a second session). The unlock gives the session back and the notice goes.
    void aLockedKeyringIsToldUntilTheUnlock()
    {
        ShellWorld world(std::chrono::milliseconds(50));
        world.signIn();
        world.auth.storage.locked = true;
        runTask(world.auth.auth.init());
        world.bootstrapped();
        world.showShell();
        QCOMPARE(world.syncState(), QStringLiteral("keyringLocked"));
        QCOMPARE(world.syncIndicator()->toolTip(), SyncRun::keyringLockedText());
        if (QPointer<BottomSheet> sheet = world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet")))
            sheet->dismiss();
        QTRY_COMPARE(world.snackText(), SyncRun::keyringLockedText());
        QVERIFY(world.snack()->options().actionLabel.isEmpty());

        world.auth.storage.unlock();
        QTRY_VERIFY(world.auth.auth.refreshToken());
        QTRY_VERIFY(!SnackBarHost::of(world.shell.get())->hasLasting());
        QVERIFY(world.syncState() != QLatin1String("keyringLocked"));
    }

    // A question and a sheet are open when the session ends (here the server refuses its renewal):
    // both close unanswered, so nothing asked of this session is answered under another. The
    // sign-in page that follows is shown afresh.
    void whatIsShownEndsWithTheSession()
    {
        ShellWorld world(std::chrono::milliseconds(50));
        world.signIn();
        world.bootstrapped();
        world.showShell();
        ConfirmOptions options;
        options.title = QStringLiteral("Factory Reset");
        QPointer<ConfirmDialog> question = ConfirmDialog::ask(world.shell.get(), options);
        auto *content = new QWidget;
        QPointer<BottomSheet> sheet = BottomSheet::open(world.shell.get(), content);
        QVERIFY(question && sheet);
        QFuture<bool> answer = question->result();

        world.auth.standIn.endAllSessions();
        QVERIFY(!runTask(world.auth.auth.renewFor(world.auth.auth.sessionWork())));
        QTRY_VERIFY(!sheet);
        QTRY_VERIFY(answer.isFinished());
        QVERIFY(!answer.result());
        // The sign-in page comes for the session's lack, after the rest has gone.
        QTRY_VERIFY(world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet")));
    }

    // What the member typed for their account (a report's edit) stays when the server refuses the
    // renewal and the same account stays named, with its offline credential or without: the typed
    // notes are still there and save as the account's. A sheet that acts under the session and a
    // question close. An end on this device (the member's sign-out) takes the typed sheet too.
    void typedWorkStaysWhileTheAccountStays_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("signOut");
        QTest::newRow("refused, no credential") << false << false;
        QTest::newRow("refused, offline credential") << true << false;
        QTest::newRow("signed out") << false << true;
    }
    void typedWorkStaysWhileTheAccountStays()
    {
        QFETCH(bool, offline);
        QFETCH(bool, signOut);
        ShellWorld world(std::chrono::milliseconds(50));
        ScoutingReport stored = matchReport(QStringLiteral("m1"));
        stored.notes = QStringLiteral("steady");
        world.storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson({stored}));
        if (offline)
            world.auth.seedOfflineCredential(QStringLiteral("u1"));
        world.signIn();
        AppController &c = world.bootstrapped();
        world.showShell();
        showMatchReportSheet(world.shell.get(), stored, &c);
        QPointer<MatchReportModal> modal;
        QTRY_VERIFY((modal = world.shell->findChild<MatchReportModal *>()));
        modal->editButton()->click();
        auto *notes = modal->findChild<QPlainTextEdit *>(QStringLiteral("notesField"));
        QVERIFY(notes);
        notes->setPlainText(QStringLiteral("bumper fell off"));
        QPointer<BottomSheet> acting = BottomSheet::open(world.shell.get(), new QWidget);
        QPointer<ConfirmDialog> question = ConfirmDialog::ask(world.shell.get(), ConfirmOptions{});
        QFuture<bool> answer = question->result();

        if (signOut) {
            runTask(world.auth.auth.logout());
            QTRY_VERIFY(!modal);
        } else {
            world.auth.standIn.endAllSessions();
            QVERIFY(!runTask(world.auth.auth.renewFor(world.auth.auth.sessionWork())));
            QCOMPARE(world.auth.auth.isLoggedIn(), offline);
        }
        QTRY_VERIFY(!acting);
        QTRY_VERIFY(answer.isFinished());
        QVERIFY(!answer.result());
        if (signOut)
            return;
        QCoreApplication::processEvents();
        QVERIFY(modal && modal->isVisible() && modal->isEditing());
        QCOMPARE(notes->toPlainText(), QStringLiteral("bumper fell off"));
        modal->saveButton()->click();
        QTRY_VERIFY(!modal);
        QCOMPARE(c.scoutingReports().first().notes, QStringLiteral("bumper fell off"));
    }

    // The shell goes (a sign-out from an ended session): the session-ended notice goes with it,
    // so the pages shown instead (another member's among them) never carry it.
    void theSessionNoticeEndsWithTheShell()
    {
        ShellWorld world(std::chrono::milliseconds(50));
        seedSignedOutAccount(world);
        world.bootstrapped();
        QWidget window;
        window.resize(900, 640);
        auto *shell = new Shell(world.scope(), &window);
        window.show();
        QTRY_VERIFY(SnackBarHost::of(&window) && SnackBarHost::of(&window)->hasLasting());
        SnackBarHost *host = SnackBarHost::of(&window);
        // The pointer rests over the window: the notice's strip would otherwise stay for it.
        host->setPointerQuery([&window] { return window.mapToGlobal(window.rect().center()); });
        QTRY_VERIFY(host->keptRoom() > 0);
        delete shell;
        QVERIFY(!host->hasLasting());
        QTRY_COMPARE(host->keptRoom(), 0);
    }

    // Another message may show first; the notice and its Sign In come back after it, without a sync.
    void sessionNoticeComesBackAfterAnotherMessage()
    {
        ShellWorld world;
        Timings t = shellTimings();
        t.snackBar = std::chrono::milliseconds(100);
        Timings::set(t);
        seedSignedOutAccount(world);
        AppController &c = world.bootstrapped();
        world.showShell();
        QTRY_COMPARE(world.snackText(), SyncRun::sessionEndedText());
        const int syncs = c.syncCount() + c.syncErrorCount();

        Q_EMIT c.memberNotice(QStringLiteral("Saved report for Team 254"));
        QCOMPARE(world.snackText(), QStringLiteral("Saved report for Team 254"));
        QTRY_COMPARE(world.snackText(), SyncRun::sessionEndedText());
        QVERIFY(world.snack()->findChild<QPushButton *>(QStringLiteral("snackBarAction")));
        QCOMPARE(c.syncCount() + c.syncErrorCount(), syncs);
    }

    // Signing in again fills what the member signs in with: the e-mail, else the name last used
    // to sign in here, else the account's user name on the server; never the display name.
    void signInAgainFillsTheSignInName_data()
    {
        QTest::addColumn<QString>("email");      // "" when unknown
        QTest::addColumn<QString>("signInName"); // "" when none was kept
        QTest::addColumn<QString>("expected");
        QTest::newRow("e-mail known") << "ann.lee@example.org"
                                      << "ann"
                                      << "ann.lee@example.org";
        QTest::newRow("the sign-in name") << ""
                                          << "ann"
                                          << "ann";
        QTest::newRow("the account's user name") << ""
                                                 << ""
                                                 << "ann.lee";
    }
    void signInAgainFillsTheSignInName()
    {
        QFETCH(QString, email);
        QFETCH(QString, signInName);
        QFETCH(QString, expected);
        ShellWorld world;
        RosterMember ann;
        ann.id = QStringLiteral("u1");
        ann.username = QStringLiteral("ann.lee");
        ann.displayName = kDisplayName;
        world.storeJson(QStringLiteral("roster"), QJsonArray{ann.toJson()});
        if (!email.isEmpty()) {
            world.auth.storage.values.insert(QStringLiteral("auth_email"), email);
            world.auth.storage.values.insert(QStringLiteral("auth_user_id"), QStringLiteral("u1"));
        }
        seedSignedOutAccount(world, signInName);
        AppController &c = world.restored();
        c.setUsername(QStringLiteral("Captain Ann Again"));
        world.showShell();
        QPointer<BottomSheet> sheet = openSignInAgainSheet(world.shell.get(), world.scope());
        QCOMPARE(identifierOf(sheet), expected);
    }

    // A guest syncs nothing: the mark never says "synced", online or not.
    void guestsMarkIsNoSuccess()
    {
        ShellWorld world;
        world.restored();
        world.showShell();
        world.controller->setOnline(true);
        QCOMPARE(world.syncState(), QStringLiteral("notSignedIn"));
        QCOMPARE(world.syncIndicator()->toolTip(), QStringLiteral("Sign in to sync"));
        world.controller->setOnline(false);
        QCOMPARE(world.syncState(), QStringLiteral("offline"));
        QVERIFY(world.shell->findChild<GuestBanner *>()->isVisible());
    }
};

QTEST_MAIN(TstShellSession)
#include "tst_shell_session.moc"
