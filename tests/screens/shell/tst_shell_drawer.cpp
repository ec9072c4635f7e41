// The drawer's header, and signing in and out from it.
#include "keyboard_walk.h"
#include "shell_world.h"
#include "stand_in_chat.h"

#include "screens/chat/conversation_tile.h"
#include "widgets/legal_web_view_modal.h"

#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "screens/shell/shell_tabs.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString labelText(QWidget *root, const QString &name)
{
    if (auto *label = root->findChild<QLabel *>(name))
        return label->text();
    auto *elided = root->findChild<ElidedLabel *>(name);
    return elided ? elided->text() : QStringLiteral("<none>");
}

// Gives null both for a dialog that does not exist and for one that exists but is hidden, so a
// caller can poll it in QTRY_VERIFY until the dialog is on screen.
QDialog *visibleDialog(QWidget *shell, const QString &name)
{
    auto *dialog = shell->findChild<QDialog *>(name);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

// Each test that needs the shell builds its own ShellWorld, so no session or preference carries
// over from one to the next. The order of the set-up is the same throughout: accounts and members
// are put in first, then restored() gives the controller, then showShell() builds the window, and
// only then is the drawer opened. A slot ending in _data supplies the rows for the test slot named
// before the suffix.
class TstShellDrawer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every tab shows its contour when not selected and the filled icon when selected; both are
    // drawn from the icon font, not the one-letter stand-in for an unknown name.
    void everyTabHasASelectedIcon()
    {
        // Both icons are drawn at one size and in one colour, so a difference between two images
        // can come only from the glyph.
        const auto image = [](const QString &name) { return Icons::pixmap(name, 24, Qt::black).toImage(); };
        for (const ShellTab &tab : allShellTabs()) {
            // The names are compared first and the pictures next, because two different names
            // could still draw the same picture. The tab's id is the failure message, which tells
            // which tab of the loop failed.
            QVERIFY2(tab.icon != tab.selectedIcon, qPrintable(tab.id));
            QVERIFY2(image(tab.icon) != image(tab.selectedIcon), qPrintable(tab.id));
            // An unknown name with the same first letter draws the stand-in.
            QVERIFY2(image(tab.icon) != image(tab.icon.left(1) + QStringLiteral("_unknown_icon")), qPrintable(tab.id));
        }
    }

    // A null username stands for a guest who never gave a name: the avatar falls back to "?" and
    // the name to "Guest". With "zed" set, the avatar shows the first letter as a capital, "Z",
    // and the name stays as typed.
    void header_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("teamLine");
        QTest::newRow("guest") << false << QString() << "?"
                               << "Guest" << QStringLiteral("Guest — Viewer") << "<none>";
        QTest::newRow("guest with a name") << false << "zed"
                                           << "Z"
                                           << "zed" << QStringLiteral("Guest — Viewer") << "<none>";
        // The username set here is "zed" as in the row above, yet "A" and "ann.lee" are expected:
        // for a member the account's name wins over a name set on the device.
        QTest::newRow("member") << true << "zed"
                                << "A"
                                << "ann.lee"
                                << "ann.lee@example.org" << QStringLiteral("Team 9999 – Stand-in Robotics");
    }
    void header()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, username);
        QFETCH(QString, letter);
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        QFETCH(QString, teamLine);
        ShellWorld world;
        // Seeding comes before restored(), so that the controller comes up already signed in; a
        // row without it starts as a guest.
        if (signedIn)
            world.seedMember(kAllViews, sampleTeam());
        AppController &controller = world.restored();
        // Set after the session is restored and before the shell is built, so the header has to
        // choose between this name and the account's when it is first shown.
        controller.setUsername(username);
        world.showShell();
        Drawer *drawer = world.openDrawer();
        QCOMPARE(labelText(drawer, QStringLiteral("drawerAvatar")), letter);
        QCOMPARE(labelText(drawer, QStringLiteral("drawerName")), name);
        QCOMPARE(labelText(drawer, QStringLiteral("drawerSubtitle")), subtitle);
        QCOMPARE(labelText(drawer, QStringLiteral("drawerTeamLine")), teamLine);
        // These three compare against nullptr, so the widgets of the other state must not exist at
        // all; a hidden one would fail. The banner below is different: it exists in both states
        // and only its visibility changes.
        QCOMPARE(drawer->findChild<QWidget *>(QStringLiteral("drawerSignedInDot")) != nullptr, signedIn);
        QCOMPARE(drawer->findChild<QPushButton *>(QStringLiteral("drawerSignIn")) != nullptr, !signedIn);
        QCOMPARE(drawer->findChild<QPushButton *>(QStringLiteral("drawerSignOut")) != nullptr, signedIn);
        // The guest banner shows for a guest only.
        QCOMPARE(world.shell->findChild<QWidget *>(QStringLiteral("guestBanner"))->isVisible(), !signedIn);
    }

    // A long name is cut on one line inside the panel, with the whole name as its tooltip.
    void longNameIsCut()
    {
        ShellWorld world;
        AppController &controller = world.restored();
        // One copy is 29 characters with its space, so three make 87 and trimmed() leaves 86, far
        // more than the panel can show. The spaces left inside are places where a wrapping label
        // would break the line.
        const QString longName = QStringLiteral("Alexandria-Konstantinopolous ").repeated(3).trimmed();
        controller.setUsername(longName);
        world.showShell().resize(480, 640);
        Drawer *drawer = world.openDrawer();
        auto *name = drawer->findChild<ElidedLabel *>(QStringLiteral("drawerName"));
        QVERIFY(name);
        // Polled, because whether the text is cut is settled only once the label has been laid out
        // at its final width.
        QTRY_VERIFY(name->isElided());
        QCOMPARE(name->toolTip(), longName);
        QWidget *panel = drawer->panel();
        QVERIFY(panel->width() <= 480);
        // mapTo() turns the label's top left corner into panel coordinates, so the whole rectangle
        // of the label is checked against the panel, not just its width.
        QVERIFY(panel->rect().contains(QRect(name->mapTo(panel, QPoint()), name->size())));
        // A label that asked for the width of its full text could push the window wider; the
        // window must keep the 480 it was given.
        QCOMPARE(world.shell->window()->width(), 480);
    }

    // By keyboard alone: the menu button opens the drawer on the current page's row; Tab and the
    // arrow keys walk every row in order with its ring and open nothing; Enter opens the focused
    // one, and the page opened takes the focus.
    void walkedByKeyboard()
    {
        // The ring is checked beside the focus from here on: a row that takes the focus without
        // focusRingTarget() naming it fails the test.
        installKeyboardFocus(*qApp);
        ShellWorld world;
        world.seedMember(kAllViews, sampleTeam());
        world.restored();
        Shell &shell = world.showShell();
        shell.window()->activateWindow();
        // QApplication::focusWidget() gives null while no window of the program is active, so
        // every focus check below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(shell.window()));
        auto *menu = shell.findChild<QToolButton *>(QStringLiteral("shellMenuButton"));
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Return);
        Drawer *drawer = shell.drawer();
        QVERIFY(drawer && drawer->isOpen());
        QWidget *dashboard = drawer->destination(0);
        QCOMPARE(QApplication::focusWidget(), dashboard);
        QCOMPARE(focusRingTarget(), dashboard);

        // The order expected of both Tab and the arrows: the destinations by index, then Sign Out,
        // which is not a destination and has to be found by its name.
        QList<QWidget *> rows;
        for (int i = 0; i < drawer->destinationCount(); ++i)
            rows.append(drawer->destination(i));
        rows.append(drawer->findChild<QWidget *>(QStringLiteral("drawerSignOut")));
        // The walk begins on the dashboard row and does not count it as a stop, hence rows.mid(1).
        // The stops left without a ring are joined into the failure message.
        const TabWalk walk = walkTabs(dashboard, drawer);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QCOMPARE(walk.stops, rows.mid(1));

        // The Tab walk has moved the focus, so it is put back on the first row before the arrows
        // are tried.
        dashboard->setFocus(Qt::OtherFocusReason);
        // Starts at 1 because row 0 already has the focus: with n rows, n - 1 presses of Down
        // reach Sign Out.
        for (int i = 1; i < rows.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), rows.at(i));
            QCOMPARE(focusRingTarget(), rows.at(i));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // stays on the last row
        QCOMPARE(QApplication::focusWidget(), rows.last());
        // One step up from Sign Out is the last destination, Options. Before anything is opened,
        // the three checks below show that moving the focus changed neither the tab nor the
        // drawer's current row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(drawer->isOpen());
        QCOMPARE(shell.currentTabId(), QStringLiteral("dashboard"));
        QCOMPARE(drawer->currentIndex(), 0);

        QWidget *options = drawer->destination(drawer->destinationCount() - 1);
        QCOMPARE(QApplication::focusWidget(), options);
        QTest::keyClick(options, Qt::Key_Return);
        QCOMPARE(shell.currentTabId(), QStringLiteral("settings"));
        QVERIFY(!drawer->isOpen());
        QCOMPARE(drawer->currentIndex(), drawer->destinationCount() - 1);
        // The keyboard goes on in the page opened, at its first control, not at the menu button,
        // nor at Sign Out, the first control of Options.
        QWidget *start = shell.window()->focusWidget();
        // Asked of the window and not of QApplication, since a window remembers its focus widget
        // even while it is inactive, and the Options page can leave it so.
        QVERIFY(start && shell.currentPage()->isAncestorOf(start));
        QVERIFY2(start->objectName() != QLatin1String("accountAction"), qPrintable(start->objectName()));
        // Opened again, the drawer starts on Options; Space opens like Enter.
        QTRY_VERIFY(!drawer->isVisible());
        // The Options page leaves the window inactive on the offscreen platform (not in a window
        // system).
        shell.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window()));
        shell.openDrawer();
        QCOMPARE(QApplication::focusWidget(), options);
        // Home jumps from the last row back to the dashboard, so this also covers the way back
        // from Options to the first page.
        QTest::keyClick(options, Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(shell.currentTabId(), QStringLiteral("dashboard"));
        start = QApplication::focusWidget();
        QVERIFY(start && shell.currentPage()->isAncestorOf(start));
        QCOMPARE(focusRingTarget(), start);
        // Escape closes it and leaves the page where it was.
        QTRY_VERIFY(!drawer->isVisible());
        // Down is pressed before Escape, so the focus is on a row other than the current page's
        // when the drawer closes. The page must not follow that row, and the focus must return to
        // the button that opened the drawer.
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        QCOMPARE(shell.currentTabId(), QStringLiteral("dashboard"));
        QCOMPARE(QApplication::focusWidget(), menu);
    }

    // Chosen from the drawer by keys, the chat takes the focus to where the member goes on, its
    // conversation's row, whether it loads first or is already there: Return then opens it.
    void chatChosenByKeysStartsOnItsConversation()
    {
        installKeyboardFocus(*qApp);
        ShellWorld world;
        // The conversation and the acceptance are put in before restored() and showShell(), so the
        // first visit to the chat already finds both.
        StandInChat chat(world.backend());
        chat.setConversations({StandInChat::conversation(QStringLiteral("team-chat"), StandInChat::at(1), "team_chat")});
        LegalWebViewModal::setAccepted(world.prefs);
        world.seedMember(kAllViews, sampleTeam());
        world.restored();
        Shell &shell = world.showShell();
        shell.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window()));
        // The drawer's rows are taken to follow visibleTabIds(), so an index there is also a
        // destination index. indexOf() gives -1 for a missing tab, and 0 is the dashboard the test
        // starts from, so the check below rules out both.
        const int chatRow = int(shell.visibleTabIds().indexOf(QStringLiteral("chat")));
        QVERIFY(chatRow > 0);
        // Closing takes a moment, so the drawer of the choice before must be hidden before it is
        // opened again. Before the first opening there may be no drawer at all, and the null test
        // lets that pass.
        const auto choose = [&shell](int to) {
            QTRY_VERIFY(!shell.drawer() || !shell.drawer()->isVisible());
            shell.openDrawer();
            QWidget *row = shell.drawer()->destination(to);
            row->setFocus(Qt::TabFocusReason);
            QTest::keyClick(row, Qt::Key_Return);
        };
        // From another page (the chat loads first), then again while it is shown.
        choose(0);
        // Round 0 comes from the dashboard and has to wait for the chat to load; round 1 chooses
        // the chat while it is the current tab, where a change of tab cannot be what moves the
        // focus.
        for (int round = 0; round < 2; ++round) {
            choose(chatRow);
            QCOMPARE(shell.currentTabId(), QStringLiteral("chat"));
            // qobject_cast gives null for a null focus widget as well as for one of another class,
            // so the poll simply goes on until a conversation's row has the focus.
            QTRY_VERIFY(qobject_cast<ConversationTile *>(QApplication::focusWidget()));
            QCOMPARE(focusRingTarget(), QApplication::focusWidget());
        }
    }

    void signOutAsksThenErases()
    {
        ShellWorld world;
        world.seedMember(kAllViews, sampleTeam());
        AppController &controller = world.restored();
        // Set to complete here so that its return to false after the sign-out proves something.
        controller.completeOnboarding(controller.sessionWork());
        world.showShell();

        // Cancel goes first because accepting erases the session that the other round needs; both
        // rounds then run in one world, which also shows that a cancelled sign-out can be asked
        // for again.
        for (bool confirm : {false, true}) {
            world.openDrawer()->findChild<QPushButton *>(QStringLiteral("drawerSignOut"))->click();
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = visibleDialog(world.shell.get(), QStringLiteral("signOutDialog"))));
            QCOMPARE(labelText(dialog, QStringLiteral("confirmTitle")), QStringLiteral("Sign Out"));
            QCOMPARE(labelText(dialog, QStringLiteral("confirmMessage")),
                     QStringLiteral("You will be signed out and everything stored on this device (settings, reports "
                                    "and lists) will be erased. Your account, your team membership and the reports "
                                    "on the server are kept."));
            auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"));
            auto *signOut = dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"));
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QCOMPARE(signOut->text(), QStringLiteral("Sign Out"));
            (confirm ? signOut : cancel)->click();
            if (!confirm) {
                // A sign-out started by mistake would need time to take effect, so checking at
                // once could pass too early.
                QTest::qWait(50);
                QVERIFY(world.auth.auth.refreshToken().has_value());
                QVERIFY(controller.currentTeam().has_value());
            }
        }
        // The erasing goes on after the click, so it is awaited through this flag before the rest
        // is read. The last check looks at the stored preferences, since clearing only the
        // controller's team would bring it back at the next start.
        QTRY_VERIFY(!controller.onboardingComplete());
        QVERIFY(!world.auth.auth.refreshToken().has_value());
        QVERIFY(!controller.currentTeam().has_value());
        QVERIFY(!world.prefs.getString(QStringLiteral("currentTeam")).has_value());
    }

    // An empty error marks the row that is expected to succeed; the test takes its branch by that.
    void signInSheet_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("signed in") << "secret" << QString();
        QTest::newRow("refused") << "wrong" << QStringLiteral("Invalid email, username, or password");
    }
    void signInSheet()
    {
        QFETCH(QString, password);
        QFETCH(QString, error);
        ShellWorld world;
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), kMemberEmail,
                                      QStringLiteral("u1"));
        AppController &controller = world.restored();
        world.showShell();
        world.openDrawer()->findChild<QPushButton *>(QStringLiteral("drawerSignIn"))->click();
        // A QPointer turns null when the sheet is deleted, and this is how the successful case
        // below learns that the sheet has gone.
        QPointer<BottomSheet> sheet = world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet"));
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(!sheet->findChild<QPushButton *>(QStringLiteral("loginGuest"))); // no guest choice here
        sheet->findChild<QLineEdit *>(QStringLiteral("loginIdentifier"))->setText(QStringLiteral("ann"));
        sheet->findChild<QLineEdit *>(QStringLiteral("loginPassword"))->setText(password);
        // Counted before the click, so that a sync started by the sign-in itself is sure to raise
        // the number.
        const int syncsBefore = world.accountSyncs();
        sheet->findChild<QPushButton *>(QStringLiteral("loginSignIn"))->click();

        if (!error.isEmpty()) {
            auto *label = sheet->findChild<QLabel *>(QStringLiteral("loginError"));
            QTRY_VERIFY(label->isVisible());
            QCOMPARE(label->text(), error);
            // A refusal leaves the sheet open and the user a guest, so another try can be made
            // without opening the drawer again.
            QVERIFY(sheet && !sheet->isFinished());
            QVERIFY(world.auth.auth.isGuest());
            return;
        }
        QTRY_VERIFY(!sheet);
        QVERIFY(!world.auth.auth.isGuest());
        // The name comes from the account: "ann" was typed as the identifier and "ann.lee" is what
        // the controller holds.
        QCOMPARE(controller.username(), QStringLiteral("ann.lee"));
        QTRY_VERIFY(world.accountSyncs() > syncsBefore);
        // The run is awaited to its end, so the drawer is read when the account's data is no
        // longer changing.
        world.waitForSyncRun();
        QCOMPARE(labelText(world.openDrawer(), QStringLiteral("drawerName")), QStringLiteral("ann.lee"));
        QVERIFY(!world.shell->findChild<QWidget *>(QStringLiteral("guestBanner"))->isVisible());
    }
};

QTEST_MAIN(TstShellDrawer)
#include "tst_shell_drawer.moc"
