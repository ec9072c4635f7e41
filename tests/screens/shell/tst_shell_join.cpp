// Join codes arriving from links: the automatic join, the already-on-a-team question and the
// sign-in reminder.
#include "shell_world.h"

#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/kit_style.h"

#include <QDialog>
#include <QLabel>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);

// The delay holds the answer back long enough for a test to catch the dialog shown while the
// request is on its way; with an instant answer it could be gone before the first poll.
ScriptedReply joinReply(int status, const QJsonObject &body, std::chrono::milliseconds delay)
{
    ScriptedReply reply = ScriptedReply::json(status, QJsonDocument(body));
    reply.delay = delay;
    return reply;
}

QJsonObject joined()
{
    return QJsonObject{{"success", true},
                       {"team", StandInSync::defaultTeam()},
                       {"role", "scout"},
                       {"permissions", QJsonArray::fromStringList(kAllViews)}};
}

// Null while the dialog is missing or hidden, which serves both for polling until it opens and for
// checking that it has gone.
QDialog *visibleDialog(QWidget *shell, const QString &name)
{
    auto *dialog = shell->findChild<QDialog *>(name);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Reads the text through the property system, so it works for any widget class with a text
// property and the caller need not know which label is used. A missing widget gives an empty
// string, which fails against any real text.
QString childText(QWidget *parent, const QString &name)
{
    auto *label = parent->findChild<QWidget *>(name);
    return label ? label->property("text").toString() : QString();
}

} // namespace

// The tests hand a code to handleIncomingJoinCode() once the shell is shown, and then follow what
// appears: a dialog while joining, a question when there is already a team, or a reminder for a
// guest. The outcome is read from the snack bar and from the number of requests the backend
// received.
class TstShellJoin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void incomingCodeWithoutTeam_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        // Both rows answer with status 200, so success or failure is told by the "success" field
        // of the body. The refusal's "detail" ends up word for word after "Could not join team: ".
        QTest::newRow("joined") << 200 << joined() << QStringLiteral("Joined Stand-in Robotics!") << false;
        QTest::newRow("refused") << 200 << QJsonObject{{"success", false}, {"detail", "Invalid join code"}}
                                 << QStringLiteral("Could not join team: Invalid join code") << true;
    }
    void incomingCodeWithoutTeam()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, text);
        QFETCH(bool, error);
        ShellWorld world;
        world.seedMember(kAllViews);
        world.setAccount(StandInSync::defaultAccount()); // after a join the server has the team
        // Queued before the session is restored, so it is waiting when the code arrives. The 300
        // ms are the time in which the dialog must be seen and its refusal to close tried.
        world.auth.backend.queueReply("POST", QStringLiteral("/api/teams/join"),
                                      joinReply(status, reply, std::chrono::milliseconds(300)));
        AppController &controller = world.restored();
        world.showShell();

        controller.handleIncomingJoinCode(QStringLiteral("JOIN99"));
        QVERIFY(!controller.incomingJoinCode()); // taken at once, so it is handled once
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog(world.shell.get(), QStringLiteral("joiningTeamDialog"))));
        QCOMPARE(childText(dialog, QStringLiteral("joiningTeamText")), QStringLiteral("Joining team…"));
        // Escape on a QDialog ends in reject(), so calling it directly tries the same way out.
        dialog->reject(); // cannot be dismissed
        QVERIFY(dialog->isVisible());

        // The snack bar appears only after the delayed answer, so once its text is right the join
        // is over: the dialog must have gone, and exactly one request must have been sent.
        QTRY_COMPARE(world.snackText(), text);
        QCOMPARE(world.snack()->isError(), error);
        if (!error)
            QCOMPARE(world.snack()->options().background, kGreen);
        QVERIFY(!visibleDialog(world.shell.get(), QStringLiteral("joiningTeamDialog")));
        QCOMPARE(world.auth.backend.countOf("POST", QStringLiteral("/api/teams/join")), 1);
    }

    void incomingCodeWithTeam_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("stay") << false;
        QTest::newRow("leave and join") << true;
    }
    void incomingCodeWithTeam()
    {
        QFETCH(bool, leave);
        ShellWorld world;
        // The "&" in the name is there on purpose: a Qt button takes a single "&" as the mark of a
        // shortcut key and does not show it. The buttons are therefore compared with
        // literalButtonText(), while the message below is compared with the plain name.
        const TeamData oldTeam = sampleTeam(QStringLiteral("Bolts & Nuts"), QStringLiteral("1111"));
        world.seedMember(kAllViews, oldTeam);
        world.setAccount(StandInSync::defaultAccount());
        // This ties NEW42 to the team to be joined. No reply is queued in this test, so the leave
        // and join requests are answered from the teams set up here.
        world.standIn.addTeam(QStringLiteral("Stand-in Robotics"), QStringLiteral("9999"), QStringLiteral("NEW42"));
        AppController &controller = world.restored();
        world.showShell();

        controller.handleIncomingJoinCode(QStringLiteral("NEW42"));
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog(world.shell.get(), QStringLiteral("alreadyOnTeamDialog"))));
        QCOMPARE(childText(dialog, QStringLiteral("confirmTitle")), QStringLiteral("Already on a Team"));
        QCOMPARE(childText(dialog, QStringLiteral("confirmMessage")),
                 QStringLiteral("You are already a member of \"Bolts & Nuts\".\n\n"
                                "To join with code NEW42 you must first leave your current team."));
        auto *stay = dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"));
        auto *leaveAndJoin = dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"));
        QCOMPARE(stay->text(), literalButtonText(QStringLiteral("Stay on Bolts & Nuts")));
        QCOMPARE(leaveAndJoin->text(), literalButtonText(QStringLiteral("Leave & Join")));

        (leave ? leaveAndJoin : stay)->click();
        if (!leave) {
            // Gives a request sent by mistake the time to be counted; checked at once, the zero
            // below would prove little.
            QTest::qWait(50);
            QCOMPARE(world.auth.backend.countOf("POST", QStringLiteral("/api/teams/leave")), 0);
            QCOMPARE(controller.currentTeam()->name, oldTeam.name);
            QVERIFY(world.snackText().isEmpty());
            return;
        }
        // This message comes last, so waiting for it makes sure that both requests have been made
        // before they are counted.
        QTRY_COMPARE(world.snackText(), QStringLiteral("Joined Stand-in Robotics!"));
        QCOMPARE(world.auth.backend.countOf("POST", QStringLiteral("/api/teams/leave")), 1);
        QCOMPARE(world.auth.backend.countOf("POST", QStringLiteral("/api/teams/join")), 1);
        QCOMPARE(controller.currentTeam()->name, QStringLiteral("Stand-in Robotics"));
    }

    void pendingCodeRemindsOnceAndOffersSignIn()
    {
        ShellWorld world;
        AppController &controller = world.restored();
        world.showShell();

        controller.handleIncomingJoinCode(QStringLiteral("ABC123"));
        QTRY_COMPARE(world.snackText(), QStringLiteral("Sign in to auto-join team with code ABC123"));
        SnackBar *reminder = world.snack();
        QCOMPARE(reminder->options().actionLabel, QStringLiteral("Sign In"));

        // Once per pending code: later rebuilds, and a code that replaces the one waiting, show
        // nothing more until the waiting code has been cleared.
        SnackBarHost::of(world.shell.get())->removeAll();
        // The bar was emptied just above, so any text after these two calls could only be a second
        // reminder.
        controller.setUsername(QStringLiteral("someone"));
        controller.handleIncomingJoinCode(QStringLiteral("XYZ9"));
        QTest::qWait(50);
        QVERIFY(world.snackText().isEmpty());
    }

    // The reminder's button opens the same login sheet as the drawer's, found here under the shell
    // by its name, at 0.92 of the full height.
    void reminderActionOpensSignInSheet()
    {
        ShellWorld world;
        AppController &controller = world.restored();
        world.showShell();
        controller.handleIncomingJoinCode(QStringLiteral("ABC123"));
        QTRY_VERIFY(world.snack());
        world.snack()->findChild<QPushButton *>(QStringLiteral("snackBarAction"))->click();
        auto *sheet = world.shell->findChild<BottomSheet *>(QStringLiteral("loginSheet"));
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->sizeFraction(), 0.92);
    }
};

QTEST_MAIN(TstShellJoin)
#include "tst_shell_join.moc"
