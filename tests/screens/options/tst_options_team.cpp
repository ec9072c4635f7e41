// The Team section (join code, invite, edit, leave) and the report-issue sheet.
#include "options_world.h"
#include "stand_in_world.h"

#include "screens/options/invite_sheet.h"
#include "screens/options/report_issue_sheet.h"
#include "screens/options/team_section.h"
#include "widgets/kit/form_parts.h"

#include "backend_sim/maker_site.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The tile is looked up again on every call, so a value read after an action comes from the page
// as it then stands. A tile of that name must exist, since the result is used at once.
QString tileValue(OptionsWorld &world, const char *name)
{
    return world.find<InfoTile>(name)->value();
}

} // namespace

// Each test builds its own OptionsWorld, so no member, stored preference or request count carries
// over. The starting state is seeded before open(), and the page is then judged by what its rows,
// tiles and snacks show.
class TstOptionsTeam : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The single right seeded here is enough for the tiles, the join code and the invite row, but
    // not for the edit row.
    void teamCardsFollowTheRights()
    {
        OptionsWorld world;
        world.seedMember({"view_settings"}, sampleTeam());
        world.open();
        QCOMPARE(tileValue(world, "teamNameTile"), QStringLiteral("Stand-in Robotics"));
        QCOMPARE(tileValue(world, "teamNumberTile"), QStringLiteral("9999"));
        QCOMPARE(world.find<QLabel>("joinCodeText")->text(), QStringLiteral("JOIN99"));
        QVERIFY(world.row("inviteTeammatesRow"));
        QVERIFY(!world.row("editTeamRow"));

        world.find<QToolButton>("copyJoinCode")->click();
        QCOMPARE(world.share.clipboard(), QStringLiteral("JOIN99"));
        QCOMPARE(world.windowSnack(), QStringLiteral("Join code copied"));
    }

    // With no member seeded the page offers joining instead of leaving. The two rows exclude each
    // other, and leaveTeam() relies on that to tell when a leave has finished.
    void withoutATeam()
    {
        OptionsWorld world;
        world.open();
        QVERIFY(world.row("joinOrCreateTeamRow"));
        QVERIFY(!world.row("leaveTeamRow"));
    }

    void inviteSheet()
    {
        OptionsWorld world;
        // The ampersand and the quotes in the name, and the slash in the code, are characters that
        // a link or marked-up text would have to escape.
        TeamData team = sampleTeam("R&D \"Bots\"");
        team.teamCode = QStringLiteral("AB/12");
        world.seedMember(kOptionsRights, team);
        world.open();
        world.click("inviteTeammatesRow");
        auto *sheet = world.find<InviteSheet>("inviteSheet");
        QVERIFY(sheet);
        // The slash of AB/12 becomes %2F, so the code stays one path segment. Unescaped it would
        // split into two, "AB" and "12".
        const QString link = QStringLiteral("https://quorvel.app/join/AB%2F12");
        QCOMPARE(sheet->link(), link);
        QCOMPARE(sheet->subject(), QStringLiteral("Join R&D \"Bots\" on Quorvel"));
        // In the message the name and the code appear as they are: only the link is
        // percent-encoded, because the code here is meant to be typed by hand.
        QCOMPARE(sheet->text(), "Join my Quorvel team \"R&D \"Bots\"\"!\n\nTap the link to auto-join:\n" + link +
                                    "\n\nOr enter code AB/12 manually in the app.");
        sheet->copyButton()->click();
        QCOMPARE(world.share.clipboard(), link);
        QCOMPARE(world.windowSnack(), QStringLiteral("Link copied!"));
        sheet->shareButton()->click();
        // One entry after both buttons were used: copying the link did not count as a share. An
        // entry pairs the subject with the text.
        QCOMPARE(world.share.shared.size(), 1);
        QCOMPARE(world.share.shared.first().first, sheet->subject());
        QCOMPARE(world.share.shared.first().second, sheet->text());
        // The sheet stays open after both.
        QVERIFY(world.find<InviteSheet>("inviteSheet"));
        saveScreenshot(world.window.get(), "options", "invite_sheet");
    }

    void editTeamDoesNotPretendToSave()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights, sampleTeam());
        world.open();
        // Opening the page may send requests of its own, so the count is taken afterwards. The
        // comparison at the end then covers the dialog alone.
        const int sent = world.backend().requests().size();
        world.click("editTeamRow");
        QDialog *dialog = nullptr;
        // The condition assigns the pointer as it polls, so once the wait succeeds the dialog is
        // known to be there and can be used below.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = world.find<QDialog>("editTeamDialog")) != nullptr; }, 2000));
        QCOMPARE(dialog->findChild<QLineEdit *>("editTeamName")->text(), QStringLiteral("Stand-in Robotics"));
        // Both fields get values that differ from the team's, so an edit that slipped through
        // would show in the tiles.
        dialog->findChild<QLineEdit *>("editTeamName")->setText("New Name");
        dialog->findChild<QLineEdit *>("editTeamNumber")->setText("1234");
        dialog->findChild<QPushButton *>("editTeamSave")->click();
        QVERIFY(QTest::qWaitFor([&] { return !world.windowSnack().isEmpty(); }, 2000));
        QCOMPARE(world.windowSnack(), QStringLiteral("Team info can't be changed from the app yet"));
        QCOMPARE(tileValue(world, "teamNameTile"), QStringLiteral("Stand-in Robotics"));
        QCOMPARE(tileValue(world, "teamNumberTile"), QStringLiteral("9999"));
        QCOMPARE(world.backend().requests().size(), sent);
    }

    void leaveTeam()
    {
        OptionsWorld world;
        // No reply is set for the leave in this test, so the simulated server handles it, with the
        // member entered there first.
        seedStandInMember(world.backend().sim(), "u1", "Ann");
        world.seedMember(kOptionsRights, sampleTeam());
        world.open();
        world.click("leaveTeamRow");
        QCOMPARE(world.confirmText("confirmTitle"), QStringLiteral("Leave Team?"));
        QVERIFY(world.answerConfirm(true));
        // The leave runs on after the confirmation. The join row appearing marks its end, and the
        // state below is read only then.
        QVERIFY(QTest::qWaitFor([&] { return world.row("joinOrCreateTeamRow") != nullptr; }, 3000));
        QCOMPARE(world.backend().countOf("POST", "/api/teams/leave"), 1);
        // Leaving drops the team in memory and in the preferences, while the role is not removed
        // but falls back to viewer and is stored as such. The rights that came with the old role
        // go too.
        QVERIFY(!world.controller->currentTeam());
        QCOMPARE(world.controller->role(), AppRole::viewer);
        QVERIFY(!world.controller->hasPermission("edit_modules"));
        QVERIFY(!world.prefs.getString("currentTeam"));
        QCOMPARE(world.prefs.getString("serverRole"), std::optional<QString>("viewer"));
    }

    // The columns are whether a refresh token exists, the whole snack expected, and how many leave
    // requests may reach the server.
    void leaveTeamFailures_data()
    {
        QTest::addColumn<bool>("refreshToken");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("requests");
        // Without a token the leave fails before anything is sent, hence 0 requests.
        QTest::newRow("no refresh token") << false << "Could not leave team: Not authenticated" << 0;
        // The server's own wording is appended to the fixed "Could not leave team: " prefix.
        QTest::newRow("server refuses") << true << "Could not leave team: Owners must hand over first" << 1;
    }
    void leaveTeamFailures()
    {
        QFETCH(bool, refreshToken);
        QFETCH(QString, snack);
        QFETCH(int, requests);
        OptionsWorld world;
        if (refreshToken) {
            world.seedMember(kOptionsRights, sampleTeam());
        } else {
            // Admitted through the offline credential alone: a team, but no refresh token.
            world.auth.seedOfflineCredential("u1");
            // The team is written straight into the preferences, in the key the page restores it
            // from, so this has to happen before open().
            world.prefs.setString("currentTeam", compactJson(QJsonDocument(sampleTeam().toJson())));
        }
        // Checks the setup itself: if the token state did not match the row, the expected snack
        // and count would be testing the wrong case.
        QCOMPARE(world.auth.auth.refreshToken().has_value(), refreshToken);
        // A refusal the server words itself.
        world.backend().setReply("POST", "/api/teams/leave",
                                 sim::Reply::json(200, QJsonObject{{"success", false},
                                                                   {"detail", "Owners must hand over first"}}));
        world.open();
        world.click("leaveTeamRow");
        QVERIFY(world.answerConfirm(true));
        QVERIFY(QTest::qWaitFor([&] { return !world.windowSnack().isEmpty(); }, 3000));
        // The refusal arrives with status 200 and "success" set to false, so the failure has to be
        // read from the body and not from the status.
        QCOMPARE(world.windowSnack(), snack);
        QCOMPARE(world.backend().countOf("POST", "/api/teams/leave"), requests);
        // A failed leave changes nothing locally: the team is still current and the row is there
        // for another try.
        QVERIFY(world.controller->currentTeam());
        QVERIFY(world.row("leaveTeamRow"));
    }

    // The question is answered after the session it was asked under has ended and another member
    // has signed in (the page alone: nothing closes the question for it): the leave was Ann's, and
    // goes under nobody's session.
    void aLeaveAnsweredAfterItsSessionSendsNothing()
    {
        OptionsWorld world;
        seedStandInMember(world.backend().sim(), "u1", "Ann");
        world.seedMember(kOptionsRights, sampleTeam());
        // The second account has to exist before the login further down can succeed.
        world.auth.standIn.addAccount("bo", "secret-pass", "bo@example.org", "u2");
        world.open();
        world.click("leaveTeamRow");
        // The question must be on screen before the logout. Asked later, it would belong to the
        // second member's session and the test would prove nothing.
        QTRY_VERIFY(world.find<ConfirmSheet>("confirmSheet"));
        runTask(world.auth.auth.logout());
        QCOMPARE(runTask(world.auth.auth.login("bo", "secret-pass")).type, AuthResultType::success);
        QVERIFY(world.answerConfirm(true));
        // A request sent by mistake gets a moment to arrive. A zero count taken straight after the
        // answer could simply be too early.
        QTest::qWait(50);
        QCOMPARE(world.backend().countOf("POST", "/api/teams/leave"), 0);
    }

    void cancellingTheLeaveSheetDoesNothing()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights, sampleTeam());
        world.open();
        world.click("leaveTeamRow");
        QVERIFY(world.answerConfirm(false));
        QTest::qWait(50);
        QCOMPARE(world.backend().countOf("POST", "/api/teams/leave"), 0);
        QVERIFY(world.controller->currentTeam());
    }

    // One sheet goes through three submissions, blank, refused and accepted, so each step starts
    // from the form the last one left.
    void reportIssue()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights, sampleTeam());
        world.prefs.setString("username", "Ann");
        world.open();
        world.click("reportIssueRow");
        auto *sheet = world.find<ReportIssueSheet>("reportIssueSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->typeBox()->currentText(), QStringLiteral("Aesthetic Issue"));

        // Blanks only: nothing is sent.
        sheet->descriptionField()->setPlainText("   \n ");
        sheet->submitButton()->click();
        QTest::qWait(30);
        QCOMPARE(world.backend().countOf("POST", "/issue-reports"), 0);

        // The host refuses: an error line, the form kept, Submit enabled again.
        world.backend().queueReply("POST", "/issue-reports", sim::Reply::detail(503, "busy"));
        // The refusal above is queued, not set as a standing reply, so it serves one request and
        // the second Submit gets through.
        sheet->typeBox()->setCurrentIndex(2);
        sheet->descriptionField()->setPlainText("  Sync stalls\nafter lunch  ");
        sheet->submitButton()->click();
        // Read directly after the click, with no wait between: the sheet blocks a second Submit
        // before the reply is in.
        QVERIFY(sheet->isSubmitting());
        QVERIFY(!sheet->submitButton()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !sheet->isSubmitting(); }, 3000));
        QVERIFY(!sheet->isSubmitted());
        QVERIFY(!sheet->errorText().isEmpty());
        QCOMPARE(sheet->typeBox()->currentText(), QStringLiteral("Network Issue"));
        QCOMPARE(sheet->descriptionField()->toPlainText(), QStringLiteral("  Sync stalls\nafter lunch  "));
        QVERIFY(sheet->submitButton()->isEnabled());
        saveScreenshot(world.window.get(), "options", "report_issue_error");

        // Accepted: the thank-you view.
        sheet->submitButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return sheet->isSubmitted(); }, 3000));
        QVERIFY(sheet->errorText().isEmpty());
        const QList<QJsonObject> &received = world.backend().sim().makerSite().issueReports();
        // Two requests were sent but one report was stored: the refused attempt left nothing
        // behind to duplicate.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().value("issue_type").toString(), QStringLiteral("Network Issue"));
        // The blanks at both ends are gone and the line break inside is kept. Trimming applies to
        // what is sent, since the field still held them after the refusal.
        QCOMPARE(received.first().value("description").toString(), QStringLiteral("Sync stalls\nafter lunch"));
        QCOMPARE(received.first().value("reported_by").toObject().value("team").toString(),
                 QStringLiteral("Stand-in Robotics (#9999)"));
        // Both attempts are checked, the refused one too: reports go out without the member's
        // credentials.
        for (const RecordedRequest &r : world.backend().requestsTo("POST", "/issue-reports"))
            QVERIFY(!r.hasHeader("Authorization"));
        // Out of the request log.
        for (const NetworkEntry &entry : world.networkLogger.entries())
            QVERIFY(!entry.url.path().contains("issue-reports"));
        sheet->doneButton()->click();
        // The sheet disappears some time after Done, so it is looked up by name and the old
        // pointer is not used again.
        QVERIFY(QTest::qWaitFor([&] { return !world.find<ReportIssueSheet>("reportIssueSheet"); }, 2000));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included here for its
// meta-object to be built.
QTEST_MAIN(TstOptionsTeam)
#include "tst_options_team.moc"
