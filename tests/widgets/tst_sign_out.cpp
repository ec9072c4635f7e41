// Signing out: one bounded attempt to send what the server has not got, then a question that
// names the reports still unsent, and nothing erased when the member cancels.
#include "../core/tst_app_controller_world.h"
#include "base/jwt.h"
#include "widgets/kit/elided_label.h"
#include "widgets/sign_out.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// New reports are posted here; changes and deletions use the same path with the report's id after
// it.
const QString kMatchPath = QStringLiteral("/api/reports/match");

// Null while the dialog is missing or not yet shown, so tests can poll it until the question is on
// screen.
QDialog *visibleDialog(QWidget *root)
{
    auto *dialog = root->findChild<QDialog *>(QStringLiteral("signOutDialog"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The message is made of paragraphs parted by blank lines, and the second one speaks of unsent
// reports. Without a second paragraph this gives an empty string, which is what the "none" row
// expects.
QString unsentLine(const UnsentReports &unsent) { return signOutMessage(unsent).section(QStringLiteral("\n\n"), 1); }

// The fields are, in order, reports waiting, reports refused and deletions waiting: waiting(3) is
// 3, 0 and none.
UnsentReports waiting(int count) { return UnsentReports{count, 0}; }
UnsentReports deletingIn(int count) { return UnsentReports{0, 0, count}; }

} // namespace

class TstSignOut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reports still waiting, and apart, new reports the server refused.
    void message_data()
    {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("line");
        // The rows cover no sentence, the singular ("1 report has"), the plural ("3 reports have")
        // and both sentences together, waiting reports first.
        QTest::newRow("none") << 0 << 0 << "";
        QTest::newRow("one") << 1 << 0 << "1 report has not reached the server yet and will be erased.";
        QTest::newRow("three") << 3 << 0 << "3 reports have not reached the server yet and will be erased.";
        QTest::newRow("one refused") << 0 << 1 << "1 report was refused by the server and will be erased.";
        QTest::newRow("both") << 2 << 4
                              << "2 reports have not reached the server yet and will be erased. 4 reports were "
                                 "refused by the server and will be erased.";
    }
    void message()
    {
        QFETCH(int, waiting);
        QFETCH(int, refused);
        QFETCH(QString, line);
        const UnsentReports unsent{waiting, refused};
        QCOMPARE(unsentLine(unsent), line);
        // The opening paragraph is there whatever the counts are, even with nothing unsent.
        QVERIFY(signOutMessage(unsent).startsWith(QStringLiteral("You will be signed out and everything stored")));
    }

    // "server" 503: the flush fails, the question names 3 reports; cancelled, nothing is erased.
    // "server" 201: the flush sends all three first, and the question is the plain one.
    void flushesThenAsks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("unsent");
        QTest::newRow("server in trouble, cancelled") << 503 << false << 3;
        QTest::newRow("server in trouble, confirmed") << 503 << true << 3;
        QTest::newRow("server back, confirmed") << 201 << true << 0;
    }
    // Collects three unsent reports while the server fails, sets the row's server answer, then
    // signs out and checks the question and what is left after the reply.
    void flushesThenAsks()
    {
        QFETCH(int, status);
        QFETCH(bool, confirm);
        QFETCH(int, unsent);
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // A 503 leaves a report in the outbox to be tried again, so all three are still unsent
        // when signing out begins.
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        for (const char *id : {"r1", "r2", "r3"})
            runTask(c.addScoutingReport(c.sessionWork(), matchReport(QString::fromLatin1(id))));
        // Adding a report starts a flush of its own. It must be over before the posts are counted
        // below, or its requests would pass for those of the sign-out.
        QTRY_VERIFY(!c.isFlushingOutbox());
        QCOMPARE(c.unsentReportCount(), 3);
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(status, QByteArray("{}")));
        const int postsBefore = world.backend().countOf("POST", kMatchPath);

        QWidget page;
        page.show();
        // Runs up to its first wait and comes back; the flush and the question go on as the event
        // loop turns.
        auto signOut = confirmAndSignOut(&page, &c, &world.auth.auth);
        QDialog *dialog = nullptr;
        // The assignment is the condition: it is repeated until the dialog is visible, and the
        // pointer is then kept for the lines below.
        QTRY_VERIFY((dialog = visibleDialog(&page)));
        QVERIFY(world.backend().countOf("POST", kMatchPath) > postsBefore); // one flush before asking
        // With 503 the flush changes nothing and the text names 3 reports; with 201 the count is 0
        // and the text has no unsent sentence.
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(), signOutMessage(waiting(unsent)));
        dialog->findChild<QPushButton *>(QString::fromLatin1(confirm ? "confirmAccept" : "confirmCancel"))->click();
        // The task can end only after a button was clicked, so the click comes first. Its value is
        // the member's answer.
        QCOMPARE(runTask(std::move(signOut)), confirm);

        if (confirm) {
            // Confirmed: the credential, the reports and the outbox are gone together.
            QVERIFY(!world.auth.auth.refreshToken().has_value());
            QVERIFY(c.scoutingReports().isEmpty());
            QCOMPARE(c.unsentReportCount(), 0);
        } else {
            QVERIFY(world.auth.auth.refreshToken().has_value());
            QCOMPARE(c.scoutingReports().size(), 3);
            QCOMPARE(c.unsentReportCount(), 3);
            // The outbox is checked in the stored preferences too, not just in memory, since that
            // copy is what a restart would read.
            QVERIFY(world.prefs.getString(QStringLiteral("pendingReportOps")).has_value());
        }
    }

    // The question counts reports still waiting and, apart, new reports the server refused; a
    // refused change to a report the server holds erases nothing the server lacks.
    void countsWaitingAndRefusedApart()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // The queued 422 answers the first post and the 503 answers those after it: r1 is refused,
        // r2 and r3 stay waiting.
        world.backend().queueReply("POST", kMatchPath, ScriptedReply::detail(422, QStringLiteral("no")));
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        world.backend().setReply("PUT", kMatchPath + "/s1", ScriptedReply::detail(403, QStringLiteral("no")));
        // Stored without an entry in the outbox, so s1 counts as known to the server and the later
        // change goes out as a PUT.
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), {matchReport("s1")})); // as a pull left it
        for (const char *id : {"r1", "r2", "r3"}) {
            runTask(c.addScoutingReport(c.sessionWork(), matchReport(QString::fromLatin1(id))));
            // Waiting for each flush keeps r1 alone in the outbox for the first post, so the
            // single 422 cannot fall on another report.
            QTRY_VERIFY(!c.isFlushingOutbox());
            c.retryOutboxNow();
        }
        // Created after r1 was refused, so it counts the refusal of the change to s1 and not the
        // earlier one.
        QSignalSpy refused(&c, &AppController::reportRefused);
        // The change is taken on the device, hence true; the server's 403 comes later and is
        // reported by the signal.
        QVERIFY(runTask(c.updateScoutingReport(c.sessionWork(), matchReport("s1"))));
        QTRY_COMPARE(refused.count(), 1);
        // Two waiting, r2 and r3, and one refused, r1. The refused change to s1 adds nothing.
        QCOMPARE(c.unsentReports(), (UnsentReports{2, 1}));

        QWidget page;
        page.show();
        auto signOut = confirmAndSignOut(&page, &c, &world.auth.auth);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog(&page)));
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(),
                 signOutMessage(UnsentReports{2, 1}));
        dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        QVERIFY(!runTask(std::move(signOut)));
        world.waitForSyncRun();
    }

    // A delete-all of 100 reports goes on behind the question: the server deletes the first 50
    // and cannot take the rest. What the question counts follows it while it is open, and is
    // what the device holds unsent when the member answers.
    void theCountFollowsADeleteAll()
    {
        ControllerWorld world;
        // Slices far enough apart for the question to open between two of them.
        Timings paced = controllerTimings();
        paced.batchDeleteSlice = std::chrono::milliseconds(1000);
        // In force before signing in and before the controller starts, and put back when the test
        // ends.
        ScopedTimings timings(paced);
        world.signIn();
        AppController &c = world.bootstrapped();
        QList<ScoutingReport> reports;
        for (int i = 0; i < 100; ++i)
            reports.append(matchReport(QString("r-%1").arg(i)));
        // Saved as reports the server already has, so the unsent count starts without them and
        // later holds nothing but deletions.
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), reports));
        // The number after the last dash of the path decides: "r-49" gives 49 and is deleted with
        // 200, "r-50" gives 50 and gets a 503.
        world.backend().setHandler("DELETE", kMatchPath + "/*", [](const RecordedRequest &request) {
            return ScriptedReply::json(request.path.section('-', -1).toInt() < 50 ? 200 : 503, QByteArray("{}"));
        });
        // Started but not waited for, so that it is still running while the question opens.
        QCoro::Task<DeleteAllOutcome> deleting = c.deleteAllMatchReports(c.sessionWork());
        // Strictly between the full 100 and the final 50, so the question opens on a count that
        // still has to change.
        QTRY_VERIFY(c.unsentReports().deletions > 50 && c.unsentReports().deletions < 100);

        QWidget page;
        page.show();
        auto signOut = confirmAndSignOut(&page, &c, &world.auth.auth);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog(&page)));
        auto *message = dialog->findChild<ElidedLabel *>(QStringLiteral("confirmMessage"));
        // The text is not the final one yet. Without this check, a dialog that opened late with
        // the right number would pass without having followed anything.
        QVERIFY(message->text() != signOutMessage(deletingIn(50)));
        // Running the task to its end turns the event loop, so the remaining slices go out while
        // the dialog stays open.
        QCOMPARE(runTask(std::move(deleting)), (DeleteAllOutcome{50, 0, false}));
        // The dialog may catch up a moment after the task has ended, so the text is waited for.
        QTRY_COMPARE(message->text(), signOutMessage(deletingIn(50)));
        QCOMPARE(c.unsentReports(), deletingIn(50));
        // The deletions are said as such: the server keeps those reports.
        QVERIFY2(message->text().contains(QStringLiteral("50 deletions have not reached the server yet")),
                 qPrintable(message->text()));
        QVERIFY(!message->text().contains(QStringLiteral("reports have not reached")));

        dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
        QVERIFY(runTask(std::move(signOut)));
        // The 50 deletions still waiting are dropped with the rest of the account's data.
        QCOMPARE(c.unsentReportCount(), 0);
    }

    // Signing in as another account than the one whose data is on this device goes the sign-out
    // way from every state: asked first, naming the reports still unsent. Let in: the former
    // account's data, outbox and credential go, the new account is signed in past onboarding and
    // syncs. Kept out: the former account and its data stay. Either way none of its reports is
    // ever sent with the new account's session.
    void anotherAccountGoesTheSignOutWay_data()
    {
        // Four states, each with both answers, make eight rows.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("confirm");
        for (const char *state : {"session ended", "signed out by the server", "signed in", "identity gone"}) {
            QTest::addRow("%s, kept out", state) << QString::fromLatin1(state) << false;
            QTest::addRow("%s, let in", state) << QString::fromLatin1(state) << true;
        }
    }
    // Brings ann's account into the given state with one unsent report, logs in as bo, answers the
    // question, then lets the outbox run again to see whose session it uses.
    void anotherAccountGoesTheSignOutWay()
    {
        QFETCH(QString, state);
        QFETCH(bool, confirm);
        ControllerWorld world;
        const QString pw = QStringLiteral("password");
        world.auth.standIn.addAccount(QStringLiteral("ann"), pw, QStringLiteral("ann@example.org"),
                                      QStringLiteral("u1"));
        world.auth.standIn.addAccount(QStringLiteral("bo"), pw, QStringLiteral("bo@example.org"), QStringLiteral("u2"));
        // This credential is what sets "session ended" apart from "signed out by the server"; the
        // steps that end the session are the same for both.
        if (state == QLatin1String("session ended"))
            world.auth.seedOfflineCredential(QStringLiteral("u1"));
        world.signIn(QStringLiteral("u1"));
        AppController &c = world.bootstrapped();
        c.setUsername(QStringLiteral("ann"));
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        if (state == QLatin1String("session ended") || state == QLatin1String("signed out by the server")) {
            // Ending the sessions on the server is not noticed on the device by itself. It takes a
            // failed renewal to mark the session as ended here.
            world.auth.standIn.endAllSessions();
            QVERIFY(!runTask(world.auth.auth.renewFor(world.auth.auth.sessionWork())));
            QVERIFY(world.auth.auth.sessionEnded());
        }
        // Added after the session has ended where the row asks for that, so this also shows that a
        // report is still kept then.
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        QTRY_VERIFY(!c.isFlushingOutbox());
        // Comes after the report was added, because it takes away the identity the report belongs
        // to. The data stays: the count just below is still 1.
        if (state == QLatin1String("identity gone")) // a keyring that kept nothing across a restart
            runTask(world.auth.auth.endSessionLocally());
        QCOMPARE(c.unsentReportCount(), 1);
        // The password is right, so the login succeeds, yet the new account is held back until the
        // question is answered.
        QCOMPARE(runTask(world.auth.auth.login(QStringLiteral("bo"), pw)).type, AuthResultType::success);
        QVERIFY(world.auth.auth.awaitsAccountSwitch());

        QWidget page;
        page.show();
        auto switching = confirmAccountSwitch(&page, &c, &world.auth.auth, QStringLiteral("bo"));
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page.findChild<QDialog *>(QStringLiteral("accountSwitchDialog"))));
        const QString message = dialog->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString();
        QCOMPARE(message, accountSwitchMessage(waiting(1)));
        QVERIFY(message.endsWith(QStringLiteral("1 report has not reached the server yet and will be erased.")));
        dialog->findChild<QPushButton *>(QString::fromLatin1(confirm ? "confirmAccept" : "confirmCancel"))->click();
        QCOMPARE(runTask(std::move(switching)), confirm);
        QVERIFY(!world.auth.auth.awaitsAccountSwitch());
        // Removes the 503 so that the server stops failing. If r1 were still queued under the
        // wrong session, the retry below would now send it and the loop would find it.
        world.backend().clearRoutes();
        c.retryOutboxNow();
        world.waitForSyncRun();
        QTRY_VERIFY(!c.isFlushingOutbox());
        for (const RecordedRequest &post : world.backend().requestsTo("POST", kMatchPath)) {
            // The header reads "Bearer " and then the token; mid(7) drops those seven characters.
            // The user id inside the token tells whose session sent the post.
            const auto claims = jwt::decodePayload(QString::fromLatin1(post.header("authorization").mid(7)));
            // A token that cannot be read gives no id and fails too. Posts from before the switch
            // are in the list as well, and they must also be u1's.
            QCOMPARE(claims ? jwt::extractUserId(*claims) : std::nullopt, std::optional<QString>("u1"));
        }

        if (!confirm) {
            // With the identity gone there is no former user to go back to, so the id stays empty,
            // while the report and the name are kept as in the other states.
            QCOMPARE(world.auth.auth.userId(),
                     state == QLatin1String("identity gone") ? std::nullopt : std::optional<QString>("u1"));
            QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});
            QCOMPARE(c.username(), QStringLiteral("ann"));
            // Keeping bo out gives up the session his login had opened: one logout reaches the
            // server.
            QTRY_COMPARE(world.backend().countOf("POST", QStringLiteral("/auth/logout")), 1);
            return;
        }
        QCOMPARE(world.auth.auth.userId(), std::optional<QString>(QStringLiteral("u2")));
        QVERIFY(world.auth.auth.refreshToken() && !world.auth.auth.sessionEnded());
        QVERIFY(c.scoutingReports().isEmpty());
        QCOMPARE(c.unsentReportCount(), 0);
        QCOMPARE(c.username(), QStringLiteral("bo"));
        QVERIFY(c.onboardingComplete());
        // The saved copy is checked besides the list in memory, or r1 could come back after a
        // restart. A missing key counts as empty.
        QVERIFY(!world.prefs.getString(QStringLiteral("scoutingReports")).value_or(QString()).contains("r1"));
    }

    // A server that never answers costs the bound, not the request time-out.
    void flushIsBounded()
    {
        ControllerWorld world;
        Timings t = controllerTimings();
        // The two limits are far apart, 100 ms for the flush and 5000 ms for a request, and the
        // test waits at most 2000 ms. A question within that time can come only from the flush
        // limit.
        t.signOutFlush = std::chrono::milliseconds(100);
        t.requestTimeout = std::chrono::milliseconds(5000);
        ScopedTimings timings(t);
        world.signIn();
        AppController &c = world.bootstrapped();
        // The report is first turned down with a 503, so that its own flush ends quickly. With the
        // silent reply from the start, the wait below would last until the request timed out.
        world.backend().setReply("POST", kMatchPath, ScriptedReply::json(503, QByteArray("{}")));
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        QTRY_VERIFY(!c.isFlushingOutbox());
        world.backend().setReply("POST", kMatchPath, ScriptedReply::silent());

        QWidget page;
        page.show();
        auto signOut = confirmAndSignOut(&page, &c, &world.auth.auth);
        QElapsedTimer waited;
        waited.start();
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleDialog(&page)), 2000);
        // The measured time is checked as well as the polling limit, since polling counts its
        // steps and not the time they really took.
        QVERIFY(waited.elapsed() < 2000);
        // The report nobody answered for still counts as waiting.
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(), signOutMessage(waiting(1)));
        dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        QVERIFY(!runTask(std::move(signOut)));
    }
};

QTEST_MAIN(TstSignOut)
#include "tst_sign_out.moc"
